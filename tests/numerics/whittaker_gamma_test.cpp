// Whittaker function against mpmath's whitw (whittaker_reference.py) and the closed form
// W_{0,1/2}(z) = e^(-z/2); Gamma function against mpmath (gamma_polyfit_reference.py) and its
// exact values.
#include "numerics/phystm.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace tarvena {
namespace {

double RelativeError(double got, double want) {
  return std::fabs(got - want) / std::fabs(want);
}

TEST(GammaFn, ExactAndReferenceValues) {
  EXPECT_EQ(GammaFn(2.0).value_or(0.0), 1.0); // exactly
  const double pi = std::acos(-1.0);
  const struct {
    double x, want;
  } exact[] = {{1.0, 1.0}, {0.5, std::sqrt(pi)}, {5.0, 24.0}, {1.5, std::sqrt(pi) / 2}, {3.0, 2.0}};
  for (const auto &c : exact)
    EXPECT_LE(RelativeError(GammaFn(c.x).value_or(0.0), c.want), 1e-14) << "x=" << c.x;

  for (const auto &row : testing::ReadReferenceTable("numerics/gamma_reference.txt", 0)) {
    const double x = row.values[0];
    // Tolerances: 1E-14 on the Chebyshev range and a few recurrence steps. Below 1E-6 the
    // two-term small-argument form 1/(x(1 + gamma x)) is used; its relative error is
    // (pi^2/12 - gamma^2/2) x^2 = 0.66 x^2, i.e. 6.6E-13 at x = 1E-6. Far up the recurrence
    // (x > 20) every factor adds a rounding: up to 170 factors, about 170 * 1.1E-16.
    const double tolerance = x <= 1e-6 ? 1e-12 : (x > 20.0 ? 3e-14 : 1e-14);
    EXPECT_LE(RelativeError(GammaFn(x).value_or(0.0), row.values[1]), tolerance) << "x=" << x;
  }
}

TEST(GammaFn, NoValueOutsideThePositiveAxisOrTheDoubleRange) {
  // Gamma(171.6) = 1.6E308 is the last value below the largest double.
  for (const double x : {0.0, -0.5, -3.0, -1e-9, std::numeric_limits<double>::quiet_NaN(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity(), 171.7, 172.0, 1e300})
    EXPECT_FALSE(GammaFn(x).has_value()) << "x=" << x;
  EXPECT_TRUE(GammaFn(171.5).has_value());
}

// Accuracy of the 24-point Gauss-Laguerre rule with range scaling, measured against whitw.
// Bound-state channels (kappa = -eta, mu = L + 1/2, z = 2|k|r, r = 3...30 fm): worst 7.1E-6
// (16O ground state as alpha+12C, L = 0), below 1E-7 for p-wave 8B, d-wave 17F and the neutron.
// Generic small |kappa| with mu = 1/2 or 3/2: the integrand t^(mu-kappa-1/2) has a non-integer
// power at t = 0 that the rule resolves poorly; worst 2.4E-3 (kappa = -1/2, mu = 1/2, z = 0.1).
double WhittakerTolerance(const std::string &label) {
  return label == "generic" ? 3e-3 : 1e-5;
}

TEST(WhittakerW, MatchesMpmathWhitw) {
  double worstBound = 0.0, worstGeneric = 0.0;
  int count = 0;
  for (const auto &row : testing::ReadReferenceTable("numerics/whittaker_reference.txt", 1)) {
    const double kappa = row.values[0], mu = row.values[1], z = row.values[2];
    double w = 0.0, dw = 0.0;
    ASSERT_EQ(WhittakerW(kappa, mu, z, w, dw), NumStatus::Ok) << row.labels[0];
    const double errW = RelativeError(w, row.values[3]);
    const double errDW = RelativeError(dw, row.values[4]);
    double &worst = row.labels[0] == "generic" ? worstGeneric : worstBound;
    worst = std::max({worst, errW, errDW});
    const double tolerance = WhittakerTolerance(row.labels[0]);
    EXPECT_LE(errW, tolerance) << row.labels[0] << " kappa=" << kappa << " mu=" << mu << " z=" << z;
    EXPECT_LE(errDW, tolerance) << row.labels[0] << " dW kappa=" << kappa << " mu=" << mu
                                << " z=" << z;
    ++count;
  }
  EXPECT_GT(count, 90);
  std::printf("  WhittakerW worst relative error: bound states %.3g, generic %.3g (%d cases)\n",
              worstBound, worstGeneric, count);
}

TEST(WhittakerW, ZeroKappaHalfMuIsExponential) {
  for (const double z : {1e-3, 0.1, 1.0, 4.0, 17.0, 60.0}) {
    double w = 0.0, dw = 0.0;
    ASSERT_EQ(WhittakerW(0.0, 0.5, z, w, dw), NumStatus::Ok) << "z=" << z;
    EXPECT_LE(RelativeError(w, std::exp(-z / 2)), 1e-12) << "z=" << z;
    EXPECT_LE(RelativeError(dw, -std::exp(-z / 2) / 2), 1e-12) << "z=" << z;
  }
}

TEST(WhittakerW, BadArgumentsAreReported) {
  const struct {
    const char *name;
    double kappa, mu, z;
  } cases[] = {
      {"z = 0", -1.0, 0.5, 0.0},
      {"z < 0", -1.0, 0.5, -2.0},
      {"z NaN", -1.0, 0.5, std::numeric_limits<double>::quiet_NaN()},
      {"mu - kappa + 1/2 = 0 (integral diverges)", 1.0, 0.5, 1.0},
      {"mu - kappa + 1/2 < 0", 3.2, 1.5, 1.0},
  };
  for (const auto &c : cases) {
    double w = 5.0, dw = 5.0;
    EXPECT_EQ(WhittakerW(c.kappa, c.mu, c.z, w, dw), NumStatus::BadArguments) << c.name;
    EXPECT_EQ(w, 0.0) << c.name;
    EXPECT_EQ(dw, 0.0) << c.name;
  }
}

// a = mu - kappa + 1/2 = 201: Gamma(a) leaves the double range, and W is reported as overflowing
// rather than returned as 0.
TEST(WhittakerW, GammaBeyondTheDoubleRangeIsAnOverflow) {
  double w = 5.0, dw = 5.0;
  EXPECT_EQ(WhittakerW(-200.0, 0.5, 1.0, w, dw), NumStatus::Overflow);
  EXPECT_EQ(w, 0.0);
  EXPECT_EQ(dw, 0.0);
}

} // namespace
} // namespace tarvena
