// The chi-square minimisation: recovery of known parameters from synthetic data (made by
// tests/data/rmatrix/reference.py from the mpmath model with fixed Gaussian noise), the log,
// the failure codes, bounds, and the reuse of the pole conversion giving the same numbers as
// converting at every point.
#include "rmatrix/rmatrix_fit.h"

#include "rmatrix/rmatrix_adapter.h"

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
  // The log lines are said as the window's adapter words them.
  const std::vector<int> varied = {0, 1, 2, 3};
  const IterationObserver observer = [&](const IterationEntry &e) {
    context.say(logLine(e, varied));
  };
  const MinimeResult r = minime(f.model, f.data, {0.425, -0.035, 4.0e-7, 0.3}, {1, 1, 1, 1}, {},
                                iteration, &context, observer);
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
  ASSERT_EQ(r.varied, varied);
  std::vector<std::string> logLines;
  for (const IterationEntry &e : r.log) logLines.push_back(logLine(e, r.varied));
  ASSERT_EQ(static_cast<int>(logLines.size()), r.iterations + 1);
  for (std::size_t k = 0; k < logLines.size(); ++k)
    EXPECT_EQ(logLines[k].rfind("Iteration " + std::to_string(k + 1) + " ", 0), 0u) << logLines[k];
  EXPECT_EQ(statuses, logLines);
  EXPECT_NE(logLines[0].find(" chi2="), std::string::npos);
  // The header names the varied parameters; each line carries the vector its chi-square belongs
  // to, its minus signs attached.
  EXPECT_EQ(logHeader(r.varied, 4), "Iteration n E1 G1 Gg1 C chi2");
  std::string joined = logHeader(r.varied, 4) + "\r\n";
  for (const auto &l : logLines) joined += l + "\r\n";
  EXPECT_EQ(logText(r.log, r.varied, 4), joined);
  EXPECT_EQ(logLines[0].rfind("Iteration 1 4.250E-01 -3.500E-02 4.000E-07 3.000E-01  chi2=", 0), 0u)
      << logLines[0];
  const Chi2Outcome last = chi2tot(f.model, f.data, r.x, {1, 1, 1, 1}, false);
  EXPECT_NEAR(last.chi2, r.chi2, 1e-12 * r.chi2);
}

TEST(RmatrixMinime, FixedParametersBoundsAndFailureCodes) {
  const Synthetic s = LoadSynthetic();
  Fixture f = Make(s);
  // C fixed: it keeps its value and has no error of its own.
  int iteration = 0;
  MinimeResult r =
      minime(f.model, f.data, {0.425, -0.0317, 4.5e-7, 0.35}, {1, 0, 0, 0}, {}, iteration);
  ASSERT_EQ(r.status, ModelStatus::Ok);
  ASSERT_EQ(r.ifail, 0);
  EXPECT_EQ(r.x[3], 0.35);
  EXPECT_EQ(r.err[3], 0.0);
  EXPECT_NEAR(r.x[0], 0.4215, 0.002);
  // A lower bound on the energy holds it at 0.43 or above, from a start on the other side of the
  // minimum; an upper bound on C holds it at 0.4.
  iteration = 0;
  r = minime(f.model, f.data, {0.44, -0.0317, 4.5e-7, 0.35}, {1, 0, 0, 0}, {{0.43, std::nullopt}},
             iteration);
  EXPECT_GE(r.x[0], 0.43);
  EXPECT_LT(r.x[0], 0.4302);
  iteration = 0;
  r = minime(f.model, f.data, {0.4215, -0.0317, 4.5e-7, 0.5}, {0, 0, 0, 1},
             {{}, {}, {}, {std::nullopt, 0.4}}, iteration);
  EXPECT_LE(r.x[3], 0.4);
  // C wants 0.35: held below 0.3 it runs to the bound, and the fit says it stopped there,
  // without errors, instead of calling it a minimum.
  iteration = 0;
  r = minime(f.model, f.data, {0.4215, -0.0317, 4.5e-7, 0.25}, {1, 1, 1, 1},
             {{}, {}, {}, {std::nullopt, 0.3}}, iteration);
  EXPECT_EQ(r.ifail, 3);
  EXPECT_EQ(r.atBound, std::vector<int>{3});
  EXPECT_TRUE(r.err.empty());
  EXPECT_EQ(stopMessage(r), "Not converged: the fit stopped at a bound of parameter 4 (C)");
  // The counter beyond its limit: ifail 2 at once, parameters as given.
  iteration = kMaxIterations;
  r = minime(f.model, f.data, {0.425, -0.0317, 4.5e-7, 0.35}, {1, 0, 0, 0}, {}, iteration);
  EXPECT_EQ(r.ifail, 2);
  EXPECT_EQ(r.x[0], 0.425);
}

TEST(RmatrixMinime, BoundsAreCheckedBeforeTheFit) {
  const std::vector<double> x = {0.42, -0.035, 6.7e-7, 0.4};
  const std::vector<int> vary = {1, 0, 1, 1}; // ranks: E1 -> 1, Gg1 -> 2, C -> 3
  struct Case {
    std::vector<std::string> lo, hi;
    std::string message; // empty: the fit may start
  };
  const std::vector<Case> cases = {
      {{"0.4", "", "0"}, {"0.5", "", ""}, ""},
      {{"", "abc"},
       {},
       "The \"min\" bound of parameter 3 (Gg1) accepts a number or nothing; "
       "it holds \"abc\"."},
      {{},
       {"", "", " 1e400 "},
       "The \"max\" bound of parameter 4 (C) accepts a number or "
       "nothing; it holds \"1e400\"."},
      {{"0.5"},
       {"0.4"},
       "The bounds of parameter 1 (E1) are not in order: min (0.5) must be "
       "below max (0.4)."},
      {{"0.4"},
       {"0.4"},
       "The bounds of parameter 1 (E1) are not in order: min (0.4) must be "
       "below max (0.4)."},
      {{"", "", "0.5"},
       {},
       "The start of parameter 4 (C) (0.4) lies outside its bounds "
       "0.5 ... +inf."},
      {{},
       {"", "1e-7"},
       "The start of parameter 3 (Gg1) (6.7E-07) lies outside its bounds "
       "-inf ... 1e-7."},
  };
  for (const Case &c : cases) {
    const std::optional<std::string> m = checkBounds(x, vary, c.lo, c.hi);
    EXPECT_EQ(m.value_or(""), c.message);
  }
}

TEST(RmatrixMinime, StopKeepsTheLastAcceptedParameters) {
  const Synthetic s = LoadSynthetic();
  Fixture f = Make(s);
  std::atomic<bool> cancel{true};
  RunContext context;
  context.cancel = &cancel;
  int iteration = 0;
  const std::vector<double> start = {0.425, -0.035, 4.0e-7, 0.3};
  const MinimeResult r = minime(f.model, f.data, start, {1, 1, 1, 1}, {}, iteration, &context);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.iterations, 1);
  // Exactly one step was judged: x is either the start or the accepted trial, and its chi-square
  // is the one returned.
  const Chi2Outcome c = chi2tot(f.model, f.data, r.x, {1, 1, 1, 1}, false);
  EXPECT_NEAR(c.chi2, r.chi2, 1e-12 * r.chi2);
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
      minime(f.model, f.data, {0.4215, 5.0, 4.5e-7, 0.35}, {1, 0, 0, 0}, {}, iteration);
  EXPECT_EQ(r.status, ModelStatus::WidthTooLarge);
  EXPECT_EQ(r.link.message(), "Pole 1: width too large");
  EXPECT_EQ(r.x[1], 5.0);
}

} // namespace
} // namespace tarvena::rmatrix

namespace tarvena::rmatrix {
namespace {

// The fixture of tests/data/rmatrix/fit22.py: 22 points from E_r = 0.42 MeV, Gamma = 35 keV,
// Gamma_gamma = 0.67 eV, C = 0.4 with 5 % noise, and the true minimum found there by scipy
// from the mpmath model, with its covariance errors.
struct Minimum {
  std::vector<double> x, err;
  double chi2 = 0;
};

Minimum LoadMinimum() {
  Minimum m;
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/fit22_minimum.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    double v = 0;
    if (key == "x")
      while (f >> v) m.x.push_back(v);
    if (key == "err")
      while (f >> v) m.err.push_back(v);
    if (key == "chi2_per_point") f >> m.chi2;
  }
  return m;
}

TEST(RmatrixMinime, ReachesTheTrueMinimumFromDistantStarts) {
  Synthetic s;
  {
    std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/fit22.dat");
    std::string line;
    std::getline(in, line);
    double e = 0, S = 0, d = 0;
    while (in >> e >> S >> d) {
      s.E.push_back(e);
      s.S.push_back(S);
      s.dS.push_back(d);
    }
  }
  ASSERT_EQ(s.E.size(), 22u);
  const Minimum truth = LoadMinimum();
  ASSERT_EQ(truth.x.size(), 4u);
  ASSERT_EQ(truth.err.size(), 4u);
  Fixture f = Make(s);
  // Starts: the one the old stopping rule left at 18 per point, starts 3 standard errors away in
  // every parameter at once, and one with the resonance energy a whole width (35 keV) above.
  // (From a width below, the width entry crosses zero, where its meaning changes from a total
  // to a reduced width: that start needs a bound on it.)
  const std::vector<std::vector<double>> starts = {
      {0.425, -0.040, 6.0e-7, 0.45},     {0.4218, -0.0372, 7.3e-7, 0.42},
      {0.4188, -0.0319, 5.98e-7, 0.375}, {0.455, -0.030, 8.0e-7, 0.35},
      {0.4218, -0.0319, 5.98e-7, 0.42},
  };
  for (const auto &start : starts) {
    int iteration = 0;
    const MinimeResult r = minime(f.model, f.data, start, {1, 1, 1, 1}, {}, iteration);
    ASSERT_EQ(r.status, ModelStatus::Ok) << "start E = " << start[0];
    ASSERT_EQ(r.ifail, 0) << "start E = " << start[0];
    EXPECT_NEAR(r.chi2, truth.chi2, 1e-3 * truth.chi2) << "start E = " << start[0];
    for (int j = 0; j < 4; ++j) {
      EXPECT_LT(std::fabs(r.x[j] - truth.x[j]), 0.2 * truth.err[j])
          << "start E = " << start[0] << ", parameter " << j + 1 << " = " << r.x[j];
      EXPECT_NEAR(r.err[j], truth.err[j], 0.1 * truth.err[j])
          << "start E = " << start[0] << ", error of parameter " << j + 1;
    }
  }
}

} // namespace
} // namespace tarvena::rmatrix

namespace tarvena::rmatrix {
namespace {

// Fit fixtures of tests/data/rmatrix/fit_table.py: one-pole data sets at 22 energies from 0.15
// to 1 MeV with 5 % errors, starts up to 30 % off in every parameter at once, and the minimum of
// each set found there by scipy (trust region with Jacobian scaling, from many starts).
struct TableSet {
  Synthetic data;
  std::vector<std::vector<double>> starts;
  Minimum minimum;
  std::vector<double> profileLower, profileUpper; // the first set's 68 % profile intervals
};

std::vector<TableSet> LoadFitTable() {
  std::vector<TableSet> sets;
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/fit_table.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    std::vector<double> v;
    double x = 0;
    while (f >> x) v.push_back(x);
    if (key == "set") sets.emplace_back();
    if (sets.empty()) continue;
    TableSet &s = sets.back();
    if (key == "S" && v.size() == 3) {
      s.data.E.push_back(v[0]);
      s.data.S.push_back(v[1]);
      s.data.dS.push_back(v[2]);
    }
    if (key == "start") s.starts.push_back(v);
    if (key == "min") s.minimum.x = v;
    if (key == "err") s.minimum.err = v;
    if (key == "chi2_per_point" && !v.empty()) s.minimum.chi2 = v[0];
    if (key == "profile_lower") s.profileLower = v;
    if (key == "profile_upper") s.profileUpper = v;
  }
  return sets;
}

TEST(RmatrixMinime, ReachesTheMinimumOfEveryTableSetFromEveryStart) {
  const std::vector<TableSet> sets = LoadFitTable();
  ASSERT_GE(sets.size(), 5u);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const TableSet &set = sets[k];
    ASSERT_EQ(set.data.E.size(), 22u);
    ASSERT_EQ(set.minimum.x.size(), 4u);
    ASSERT_EQ(set.minimum.err.size(), 4u);
    Fixture f = Make(set.data);
    for (const auto &start : set.starts) {
      int iteration = 0;
      const MinimeResult r = minime(f.model, f.data, start, {1, 1, 1, 1}, {}, iteration);
      const std::string where = "set " + std::to_string(k + 1) + ", start " +
                                std::to_string(start[0]) + " " + std::to_string(start[1]) + " " +
                                std::to_string(start[2]) + " " + std::to_string(start[3]);
      ASSERT_EQ(r.status, ModelStatus::Ok) << where;
      EXPECT_EQ(r.ifail, 0) << where << ": " << stopMessage(r) << ", chi2 " << r.chi2;
      EXPECT_NEAR(r.chi2, set.minimum.chi2, 0.02 * set.minimum.chi2) << where;
      for (int j = 0; j < 4; ++j)
        EXPECT_LT(std::fabs(r.x[j] - set.minimum.x[j]), 0.2 * set.minimum.err[j])
            << where << ", parameter " << j + 1 << " = " << r.x[j] << " against "
            << set.minimum.x[j];
    }
  }
}

TEST(RmatrixMinime, SameFitSameNumbers) {
  // The case of the first table set and start, run twice in a row and once more after another
  // fit on the same model (whose channel-factor cache then holds other energies).
  const std::vector<TableSet> sets = LoadFitTable();
  ASSERT_GE(sets.size(), 2u);
  Fixture f = Make(sets[0].data);
  const std::vector<double> start = sets[0].starts[0];
  int iteration = 0;
  const MinimeResult a = minime(f.model, f.data, start, {1, 1, 1, 1}, {}, iteration);
  iteration = 0;
  const MinimeResult b = minime(f.model, f.data, start, {1, 1, 1, 1}, {}, iteration);
  iteration = 0;
  (void)minime(f.model, f.data, sets[0].starts[1], {1, 1, 1, 1}, {}, iteration);
  iteration = 0;
  const MinimeResult c = minime(f.model, f.data, start, {1, 1, 1, 1}, {}, iteration);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.x, c.x);
  EXPECT_EQ(a.chi2, b.chi2);
  EXPECT_EQ(a.chi2, c.chi2);
  EXPECT_EQ(a.err, c.err);
  EXPECT_EQ(a.iterations, c.iterations);
}

TEST(RmatrixProfile, IntervalsOfTheIndependentProfile) {
  const std::vector<TableSet> sets = LoadFitTable();
  ASSERT_FALSE(sets.empty());
  const TableSet &set = sets[0];
  ASSERT_EQ(set.profileLower.size(), 4u);
  ASSERT_EQ(set.profileUpper.size(), 4u);
  Fixture f = Make(set.data);
  int iteration = 0;
  const MinimeResult fit = minime(f.model, f.data, set.minimum.x, {1, 1, 1, 1}, {}, iteration);
  ASSERT_EQ(fit.ifail, 0);
  const std::vector<ProfileInterval> profile = profileIntervals(f.model, f.data, fit, {}, 1.0);
  ASSERT_EQ(profile.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    ASSERT_TRUE(profile[j].lower && profile[j].upper) << j;
    EXPECT_NEAR(*profile[j].lower, set.profileLower[j], 0.01 * set.minimum.err[j]) << j;
    EXPECT_NEAR(*profile[j].upper, set.profileUpper[j], 0.01 * set.minimum.err[j]) << j;
  }
  // The energy's interval is visibly asymmetric here (the next local minimum lies just above).
  EXPECT_GT(std::fabs((*profile[0].upper - fit.x[0]) - (fit.x[0] - *profile[0].lower)),
            0.03 * set.minimum.err[0]);
}

TEST(RmatrixProfile, NearlyLinearProblemGivesTheCovarianceErrors) {
  // Noise-free data with 0.2 % errors: over one standard error the model is linear in the
  // parameters to a part in a thousand, and the profile interval is x +- err.
  const std::vector<TableSet> sets = LoadFitTable();
  ASSERT_FALSE(sets.empty());
  Synthetic s = sets[0].data;
  Fixture f = Make(s);
  std::vector<double> y;
  LinkOutcome link;
  ASSERT_TRUE(functAll(f.model, f.data, sets[0].minimum.x, y, link));
  for (std::size_t k = 0; k < y.size(); ++k) {
    f.data.Sexp[k] = y[k];
    f.data.dS[k] = 0.002 * y[k];
  }
  int iteration = 0;
  const MinimeResult fit = minime(f.model, f.data, sets[0].minimum.x, {1, 1, 1, 1}, {}, iteration);
  ASSERT_EQ(fit.ifail, 0);
  // Scaled by sqrt(chi2 / nu) of the unscaled problem itself (a rise of 4 is twice the errors).
  const std::vector<ProfileInterval> profile = profileIntervals(f.model, f.data, fit, {}, 4.0);
  for (int j = 0; j < 4; ++j) {
    ASSERT_TRUE(profile[j].lower && profile[j].upper) << j;
    EXPECT_NEAR(fit.x[j] - *profile[j].lower, 2 * fit.err[j], 0.01 * fit.err[j]) << j;
    EXPECT_NEAR(*profile[j].upper - fit.x[j], 2 * fit.err[j], 0.01 * fit.err[j]) << j;
  }
}

} // namespace
} // namespace tarvena::rmatrix
