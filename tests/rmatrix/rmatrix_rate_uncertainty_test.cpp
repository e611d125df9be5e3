// The rate of a fitted R-matrix curve and its sampled uncertainty: for a fit whose S-factor is
// nearly linear in its parameters over their errors, the sampled spread of ln(rate) is the linear
// (delta-method) propagation of the covariance through the rate integral; the same seed gives the
// same numbers.
#include "rate/curve_uncertainty.h"
#include "rmatrix/rmatrix_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace tarvena::rmatrix {
namespace {

// The first data set of tests/data/rmatrix/fit_table.txt and its minimum.
RMatrixProblem FirstTableSet() {
  RMatrixProblem q;
  q.reaction = ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
  q.transition = {0, 1, 1, 1, 1, -1.9435, 5};
  q.mode = Mode::Minimization;
  q.vary = {true, true, true, true};
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/fit_table.txt");
  std::string line;
  int sets = 0;
  while (std::getline(in, line) && sets < 2) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    if (key == "set") ++sets;
    double a = 0, b = 0, c = 0, d = 0;
    if (sets == 1 && key == "S" && f >> a >> b >> c)
      q.data.push_back({a, b, c, false, static_cast<int>(q.data.size()) + 1});
    if (sets == 1 && key == "min" && f >> a >> b >> c >> d) {
      q.poles = {{a, b, c}};
      q.C = d;
    }
  }
  return q;
}

TEST(CurveUncertainty, SampledSpreadIsTheLinearPropagation) {
  const RMatrixProblem q = FirstTableSet();
  ASSERT_EQ(q.data.size(), 22u);
  const Outcome<RMatrixSolution> fitted = SolveRMatrix(q);
  ASSERT_TRUE(fitted.ok()) << fitted.failure().reason();
  ASSERT_TRUE(fitted->fit && fitted->fit->stop == FitStop::Converged);
  const FitOutcome &fit = *fitted->fit;

  std::vector<double> energies;
  for (int k = 1; k <= 200; ++k) energies.push_back(0.005 * k);
  const Outcome<SFactorCurves> curves = SFactorCurves::Make(q, energies);
  ASSERT_TRUE(curves.ok()) << curves.failure().reason();
  FittedCurve handed;
  handed.reaction = {1, 1, 12, 6, 1, 0};
  handed.energies = energies;
  handed.centre = fit.parameters;
  handed.varied = fit.varied;
  // A hundredth of the covariance: over a tenth of the fit's errors the curve is linear in the
  // parameters to well below the 5 % this test allows.
  handed.covariance = fit.covariance;
  for (auto &row : handed.covariance)
    for (double &c : row) c *= 0.01;
  handed.curve = [&curves](const std::vector<double> &x, std::vector<double> &S) {
    return curves->curve(x, S);
  };
  handed.curveForThread = [&curves]() -> CurveOfParameters {
    auto own = std::make_shared<rmatrix::SFactorCurves>(*curves);
    return [own](const std::vector<double> &x, std::vector<double> &S) { return own->curve(x, S); };
  };
  const std::vector<double> T9 = {0.1, 0.5, 2.0};

  // The delta method: sigma(ln rate)^2 = g^T V g, g the gradient of ln rate by central
  // differences over a tenth of each (reduced) error.
  const std::size_t p = fit.varied.size();
  std::vector<std::vector<double>> g(T9.size(), std::vector<double>(p, 0.0));
  for (std::size_t k = 0; k < p; ++k) {
    const double h = 0.1 * std::sqrt(handed.covariance[k][k]);
    std::vector<double> up = fit.parameters, down = fit.parameters;
    up[static_cast<std::size_t>(fit.varied[k])] += h;
    down[static_cast<std::size_t>(fit.varied[k])] -= h;
    const auto ru = CurveRate(handed, up, T9), rd = CurveRate(handed, down, T9);
    ASSERT_TRUE(ru.ok() && rd.ok());
    for (std::size_t t = 0; t < T9.size(); ++t)
      g[t][k] = (std::log((*ru)[t]) - std::log((*rd)[t])) / (2 * h);
  }
  const Outcome<CurveUncertainty> sampled = SampleCurveUncertainty(handed, T9, 4000, 11);
  ASSERT_TRUE(sampled.ok()) << sampled.failure().reason();
  ASSERT_EQ(sampled->rows.size(), T9.size());
  for (std::size_t t = 0; t < T9.size(); ++t) {
    double variance = 0;
    for (std::size_t k = 0; k < p; ++k)
      for (std::size_t l = 0; l < p; ++l) variance += g[t][k] * handed.covariance[k][l] * g[t][l];
    const double delta = std::sqrt(variance);
    ASSERT_GT(delta, 0);
    EXPECT_NEAR(sampled->rows[t].sigma / delta, 1.0, 0.05) << "T9 = " << T9[t];
    EXPECT_NEAR(std::log(sampled->rows[t].factorUncertainty) / delta, 1.0, 0.05) << T9[t];
    EXPECT_LT(sampled->rows[t].low, sampled->rows[t].median);
    EXPECT_LT(sampled->rows[t].median, sampled->rows[t].high);
  }
  // The band of S: ordered at every energy, around the fitted curve near the resonance.
  ASSERT_EQ(sampled->Slow.size(), energies.size());
  std::vector<double> S;
  ASSERT_TRUE(curves->curve(fit.parameters, S));
  for (std::size_t e = 0; e < energies.size(); ++e) {
    EXPECT_LE(sampled->Slow[e], sampled->Smedian[e]);
    EXPECT_LE(sampled->Smedian[e], sampled->Shigh[e]);
  }
  EXPECT_LT(sampled->Slow[83], S[83]); // 0.42 MeV
  EXPECT_GT(sampled->Shigh[83], S[83]);

  // The same seed, the same numbers, on one thread or three; another seed, other numbers.
  const Outcome<CurveUncertainty> again = SampleCurveUncertainty(handed, T9, 4000, 11, 1);
  const Outcome<CurveUncertainty> three = SampleCurveUncertainty(handed, T9, 4000, 11, 3);
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three->Smedian, sampled->Smedian);
  const Outcome<CurveUncertainty> other = SampleCurveUncertainty(handed, T9, 4000, 12);
  ASSERT_TRUE(again.ok() && other.ok());
  for (std::size_t t = 0; t < T9.size(); ++t) {
    EXPECT_EQ(again->rows[t].median, sampled->rows[t].median);
    EXPECT_EQ(again->rows[t].sigma, sampled->rows[t].sigma);
    EXPECT_EQ(three->rows[t].sigma, sampled->rows[t].sigma);
    EXPECT_NE(other->rows[t].median, sampled->rows[t].median);
  }
}

TEST(CurveUncertainty, CovarianceThatIsNotPositiveDefiniteIsRefused) {
  FittedCurve handed;
  handed.reaction = {1, 1, 12, 6, 1, 0};
  handed.energies = {0.1, 0.2, 0.3};
  handed.centre = {1.0};
  handed.varied = {0};
  handed.covariance = {{-1.0}};
  handed.curve = [](const std::vector<double> &x, std::vector<double> &S) {
    S = {x[0] * 1e-3, x[0] * 1e-3, x[0] * 1e-3};
    return true;
  };
  const Outcome<CurveUncertainty> r = SampleCurveUncertainty(handed, {1.0}, 100, 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().input, "Covariance");
}

} // namespace
} // namespace tarvena::rmatrix
