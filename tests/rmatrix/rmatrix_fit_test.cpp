// The chi-square minimisation: recovery of known parameters from synthetic data (made by
// tests/data/rmatrix/reference.py from the mpmath model with fixed Gaussian noise), the log,
// the failure codes, bounds, and the reuse of the pole conversion giving the same numbers as
// converting at every point.
#include "rmatrix/rmatrix_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace tarvena::rmatrix {
namespace {

ReactionQuantities C12p() {
  return ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
}
const Transition kCapture{0, 1, 1, 1, 1, -1.9435, 5.0};
// The parameters the synthetic data were made with: E_r, -Gamma, Gamma_gamma, C.
const std::vector<double> kTrue = {0.4215, -0.0317, 4.5e-7, 0.35};

struct Synthetic {
  std::vector<double> E, S, dS;
};

Synthetic LoadSynthetic() {
  Synthetic d;
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/synthetic_fit.dat");
  std::string line;
  std::getline(in, line); // reaction record
  while (std::getline(in, line)) {
    std::istringstream f(line);
    double e = 0, s = 0, ds = 0;
    if (f >> e >> s >> ds) {
      d.E.push_back(e);
      d.S.push_back(s);
      d.dS.push_back(ds);
    }
  }
  return d;
}

struct Fixture {
  Model model;
  FitData data;
};

Fixture Make(const Synthetic &s) {
  Fixture f;
  EXPECT_EQ(f.model.setup(C12p(), kCapture, true), ModelStatus::Ok);
  EXPECT_EQ(f.model.buildTable(s.E), ModelStatus::Ok);
  for (std::size_t i = 0; i < s.E.size(); ++i) {
    f.data.rows.push_back(static_cast<int>(i));
    f.data.Sexp.push_back(s.S[i]);
    f.data.dS.push_back(s.dS[i]);
  }
  return f;
}

TEST(RmatrixMinime, RecoversSyntheticParametersWithinErrors) {
  const Synthetic s = LoadSynthetic();
  ASSERT_EQ(s.E.size(), 40u);
  Fixture f = Make(s);
  int iteration = 0;
  std::vector<std::string> statuses;
  RunContext context;
  context.status = [&statuses](const std::string &t) { statuses.push_back(t); };
  const MinimeResult r = minime(f.model, f.data, {0.425, -0.035, 4.0e-7, 0.3}, {1, 1, 1, 1}, {}, {},
                                iteration, &context);
  ASSERT_EQ(r.status, ModelStatus::Ok);
  ASSERT_EQ(r.ifail, 0);
  for (int j = 0; j < 4; ++j) {
    EXPECT_GT(r.err[j], 0) << j;
    EXPECT_LT(std::fabs(r.x[j] - kTrue[j]), 2 * r.err[j])
        << "parameter " << j + 1 << " = " << r.x[j] << " +- " << r.err[j];
  }
  // 40 points with 5 % noise: the mean chi-square of a good fit is near 1.
  EXPECT_LT(r.chi2, 2.0);
  // The log: "Iteration 1" for the start, then one line per iteration, each shown as status.
  ASSERT_EQ(static_cast<int>(r.logLines.size()), r.iterations + 1);
  for (std::size_t k = 0; k < r.logLines.size(); ++k)
    EXPECT_EQ(r.logLines[k].rfind("Iteration " + std::to_string(k + 1) + " ", 0), 0u)
        << r.logLines[k];
  EXPECT_EQ(statuses, r.logLines);
  EXPECT_NE(r.logLines[0].find(" chi2="), std::string::npos);
  std::string joined;
  for (const auto &l : r.logLines) joined += l + "\r\n";
  EXPECT_EQ(r.log, joined);
}

TEST(RmatrixMinime, FixedParametersBoundsAndFailureCodes) {
  const Synthetic s = LoadSynthetic();
  Fixture f = Make(s);
  // C fixed: it keeps its value and its identity row gives an error of 1.
  int iteration = 0;
  MinimeResult r =
      minime(f.model, f.data, {0.425, -0.0317, 4.5e-7, 0.35}, {1, 0, 0, 0}, {}, {}, iteration);
  ASSERT_EQ(r.status, ModelStatus::Ok);
  ASSERT_EQ(r.ifail, 0);
  EXPECT_EQ(r.x[3], 0.35);
  EXPECT_EQ(r.err[3], 1.0);
  EXPECT_NEAR(r.x[0], 0.4215, 0.002);
  // A bound on the first varied parameter (by rank) holds the energy at 0.43; "0" is a real
  // bound, an empty text none.
  iteration = 0;
  r = minime(f.model, f.data, {0.44, -0.0317, 4.5e-7, 0.35}, {1, 0, 0, 0}, {"0.43"}, {""},
             iteration);
  EXPECT_GE(r.x[0], 0.43);
  // A step more than 3 times the parameter: ifail 3, parameters as given.
  iteration = 0;
  r = minime(f.model, f.data, {0.4215, -0.0317, 1e-12, 0.35}, {0, 0, 1, 0}, {}, {}, iteration);
  EXPECT_EQ(r.ifail, 3);
  EXPECT_EQ(r.x[2], 1e-12);
  // The counter beyond 30: ifail 2 at once.
  iteration = 30;
  r = minime(f.model, f.data, {0.425, -0.0317, 4.5e-7, 0.35}, {1, 0, 0, 0}, {}, {}, iteration);
  EXPECT_EQ(r.ifail, 2);
  // A varied parameter at zero leaves no relative step: a fault, not a number.
  iteration = 0;
  r = minime(f.model, f.data, {0.4215, -0.0317, 4.5e-7, 0.0}, {0, 0, 0, 1}, {}, {}, iteration);
  EXPECT_EQ(r.status, ModelStatus::Fault);
}

TEST(RmatrixMinime, StopKeepsTheLastAcceptedParameters) {
  const Synthetic s = LoadSynthetic();
  Fixture f = Make(s);
  std::atomic<bool> cancel{true};
  RunContext context;
  context.cancel = &cancel;
  int iteration = 0;
  const std::vector<double> start = {0.425, -0.035, 4.0e-7, 0.3};
  const MinimeResult r = minime(f.model, f.data, start, {1, 1, 1, 1}, {}, {}, iteration, &context);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.iterations, 1);
  // Exactly one step was judged: x is either the start or the accepted trial, and its chi-square
  // is the one returned.
  const Chi2Outcome c = chi2tot(f.model, f.data, r.x, {1, 1, 1, 1}, false);
  EXPECT_EQ(c.chi2, r.chi2);
}

TEST(RmatrixChi2tot, SharedConversionGivesTheNumbersOfAPerPointConversion) {
  const Synthetic s = LoadSynthetic();
  Fixture f = Make(s);
  const std::vector<double> x = {0.43, -0.03, 5e-7, 0.4};
  const std::vector<int> vary = {1, 1, 0, 1};
  FitCounters counters;
  const Chi2Outcome shared = chi2tot(f.model, f.data, x, vary, true, &counters);
  ASSERT_EQ(shared.status, ModelStatus::Ok);
  // One conversion per parameter vector, N model evaluations per vector.
  EXPECT_EQ(counters.linkCalls, 4);
  EXPECT_EQ(counters.modelEvaluations, 4 * 40);

  // The same sums with a fresh model (no cached channel factors) converting at every point.
  Model fresh;
  ASSERT_EQ(fresh.setup(C12p(), kCapture, true), ModelStatus::Ok);
  ASSERT_EQ(fresh.buildTable(s.E), ModelStatus::Ok);
  auto funct = [&fresh](int k, const std::vector<double> &p) {
    PoleSet observed, formal;
    observed.resize(1);
    observed.E[0] = p[0];
    observed.W[0] = p[1];
    observed.G[0] = p[2];
    EXPECT_EQ(fresh.link(observed, formal, false).status, ModelStatus::Ok);
    SPoint sp;
    EXPECT_TRUE(fresh.sfactor(k, formal, p[3], true, sp));
    return sp.S;
  };
  double chi2 = 0;
  std::vector<double> beta(4, 0.0);
  std::vector<std::vector<double>> alpha(4, std::vector<double>(4, 0.0));
  alpha[2][2] = 1;
  for (int k = 0; k < 40; ++k) {
    const double y = funct(k, x);
    const double w = 1 / (s.dS[k] * s.dS[k]);
    const double r = s.S[k] - y;
    chi2 += r * r * w;
    std::vector<double> d(4, 0.0);
    for (int j = 0; j < 4; ++j) {
      if (!vary[j]) continue;
      const double h = 1e-6 * x[j];
      std::vector<double> xj = x;
      xj[j] += h;
      d[j] = (funct(k, xj) - y) / h;
    }
    for (int j = 0; j < 4; ++j) {
      if (!vary[j]) continue;
      beta[j] += r * d[j] * w;
      for (int l = 0; l < 4; ++l)
        if (vary[l]) alpha[j][l] += d[j] * d[l] * w;
    }
  }
  EXPECT_EQ(shared.chi2, chi2 / 40);
  EXPECT_EQ(shared.beta, beta);
  EXPECT_EQ(shared.alpha, alpha);
}

TEST(RmatrixMinime, PoleConversionFailureStopsTheFit) {
  const Synthetic s = LoadSynthetic();
  Fixture f = Make(s);
  int iteration = 0;
  // A reduced width entry beyond 1/S-dot from the start.
  const MinimeResult r =
      minime(f.model, f.data, {0.4215, 5.0, 4.5e-7, 0.35}, {1, 0, 0, 0}, {}, {}, iteration);
  EXPECT_EQ(r.status, ModelStatus::WidthTooLarge);
  EXPECT_EQ(r.link.message(), "Pole 1: width too large");
  EXPECT_EQ(r.x[1], 5.0);
}

} // namespace
} // namespace tarvena::rmatrix
