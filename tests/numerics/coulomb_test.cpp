// Coulomb wave functions against mpmath references (coulomb_reference.py), textbook identities
// (Riccati-Bessel functions at eta = 0, the Wronskian) and the failure and bad-input statuses.
#include "numerics/phystm.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace tarvena {
namespace {

using testing::ReadReferenceTable;
using testing::ReferenceRow;

struct CoulombCase {
  std::string label;
  int L;
  double eta, rho;
  double F, Fp, G, Gp;
};

std::vector<CoulombCase> ReadCoulombCases() {
  std::vector<CoulombCase> cases;
  for (const ReferenceRow &row : ReadReferenceTable("numerics/coulomb_reference.txt", 2)) {
    const std::vector<double> &v = row.values;
    cases.push_back({row.labels[0], std::stoi(row.labels[1]), v[0], v[1], v[2], v[3], v[4], v[5]});
  }
  return cases;
}

double TurningPoint(double eta, int L) {
  return eta + std::sqrt(eta * eta + L * (L + 1.0));
}

std::string Describe(const CoulombCase &c) {
  char text[160];
  std::snprintf(text, sizeof text, "%s L=%d eta=%.6g rho=%.6g", c.label.c_str(), c.L, c.eta, c.rho);
  return text;
}

// Error measure. Inside the turning point F and G are monotonic and have no zeros: the error is
// relative to the value. Outside they oscillate with amplitude sqrt(F^2 + G^2) (and
// sqrt(F'^2 + G'^2) for the derivatives); a value near a node of F has no meaningful relative
// error, so the error there is taken relative to that amplitude.
struct CoulombErrors {
  double F, Fp, G, Gp;
  double Max() const { return std::max({F, Fp, G, Gp}); }
};

CoulombErrors Errors(const CoulombCase &c, const CoulombValues &v) {
  const bool outside = c.rho >= TurningPoint(c.eta, c.L);
  const double amplitude = outside ? std::hypot(c.F, c.G) : 0.0;
  const double slopeAmplitude = outside ? std::hypot(c.Fp, c.Gp) : 0.0;
  auto err = [](double got, double ref, double scale) {
    return std::fabs(got - ref) / std::max(std::fabs(ref), scale);
  };
  return {err(v.F, c.F, amplitude), err(v.Fp, c.Fp, slopeAmplitude), err(v.G, c.G, amplitude),
          err(v.Gp, c.Gp, slopeAmplitude)};
}

// Regions of (L, eta, rho), reported separately because different parts of the method serve
// them. Outside the turning point the continued fractions stop at 1E-10 relative. Below the
// turning point G and G' are carried inward by Taylor series summed to full precision. That
// includes the centrifugal turning point sqrt(L(L+1)) of neutral channels. The goal is 1E-7
// everywhere; the measured worst error of each region in coulomb_reference.txt is in the comments.
constexpr double kGoal = 1e-7;

const char *RegionOf(const CoulombCase &c) {
  const double turn = TurningPoint(c.eta, c.L);
  const bool nuclear = c.label.find(':') != std::string::npos;
  if (c.rho >= turn) return "outside the turning point";              // 1.4E-9
  if (std::fabs(c.eta) < 1e-6) return "neutral, inside sqrt(L(L+1))"; // 2.6E-12
  if (nuclear) return "nuclear cases inside the turning point";       // 1.2E-10
  if (c.rho >= 0.1) return "inside, rho >= 0.1";                      // 1.6E-9
  return "inside, rho < 0.1";                                         // 5.5E-10
}

TEST(CoulombFG, MatchesMpmathReferenceForEachL) {
  const std::vector<CoulombCase> cases = ReadCoulombCases();
  ASSERT_GT(cases.size(), 400u);
  std::map<std::string, double> worstByRegion;
  for (const CoulombCase &c : cases) {
    const char *region = RegionOf(c);
    const CoulombValues v = CoulombAt(c.rho, c.eta, c.L);
    ASSERT_EQ(v.status, NumStatus::Ok) << Describe(c);
    const CoulombErrors e = Errors(c, v);
    worstByRegion[region] = std::max(worstByRegion[region], e.Max());
    EXPECT_LE(e.Max(), kGoal) << Describe(c) << " [" << region << "] errors F=" << e.F
                              << " F'=" << e.Fp << " G=" << e.G << " G'=" << e.Gp;
  }
  for (const auto &[name, worst] : worstByRegion)
    std::printf("  worst error %-45s %.3g\n", name.c_str(), worst);
}

// One call for L = 0..11 (downward recurrence of F, upward of G) gives what the single-L calls
// give, and every returned L satisfies the Wronskian F'G - FG' = 1.
TEST(CoulombFG, RangeOfLAgreesWithSingleLAndKeepsTheWronskian) {
  constexpr int kLmax = 11;
  for (const double eta : {0.0, 0.1, 1.0, 5.0, 10.0, 20.0, 40.0, -1.0, -5.0})
    for (const double rho : {0.1, 1.0, 5.0, 10.0, 20.0, 50.0}) {
      std::vector<double> fc(kLmax + 2), fcp(kLmax + 2), gc(kLmax + 2), gcp(kLmax + 2);
      const NumStatus status = CoulombFG(rho, eta, 0, kLmax, fc, fcp, gc, gcp);
      ASSERT_EQ(status, NumStatus::Ok) << "eta=" << eta << " rho=" << rho;
      for (int L = 0; L <= kLmax; ++L) {
        const double wronskian = fcp[L + 1] * gc[L + 1] - fc[L + 1] * gcp[L + 1];
        EXPECT_NEAR(wronskian, 1.0, kGoal) << "L=" << L << " eta=" << eta << " rho=" << rho;
      }
      // L = 0 is computed the same way on both paths; higher L come from the recurrences, which
      // must agree with a direct evaluation wherever that one is reliable (outside the turning
      // point).
      for (int L = 0; L <= kLmax; ++L) {
        if (rho < TurningPoint(eta, L)) continue;
        const CoulombValues v = CoulombAt(rho, eta, L);
        ASSERT_EQ(v.status, NumStatus::Ok);
        const double scale = std::hypot(v.F, v.G);
        EXPECT_NEAR(fc[L + 1], v.F, kGoal * scale) << "L=" << L << " eta=" << eta << " rho=" << rho;
        EXPECT_NEAR(gc[L + 1], v.G, kGoal * scale) << "L=" << L << " eta=" << eta << " rho=" << rho;
      }
    }
}

// eta = 0: Riccati-Bessel functions, F0 = sin, G0 = cos, F1 = sin/rho - cos, G1 = cos/rho + sin.
TEST(CoulombFG, NeutralChannelGivesRiccatiBessel) {
  for (const double rho : {0.05, 0.3, 1.0, 2.5, 7.0, 33.0}) {
    std::vector<double> fc(3), fcp(3), gc(3), gcp(3);
    ASSERT_EQ(CoulombFG(rho, 0.0, 0, 1, fc, fcp, gc, gcp), NumStatus::Ok) << rho;
    const double s = std::sin(rho), c = std::cos(rho);
    const double tol = 1e-7;
    EXPECT_NEAR(fc[1], s, tol) << "F0 rho=" << rho;
    EXPECT_NEAR(fcp[1], c, tol) << "F0' rho=" << rho;
    EXPECT_NEAR(gc[1], c, tol) << "G0 rho=" << rho;
    EXPECT_NEAR(gcp[1], -s, tol) << "G0' rho=" << rho;
    const double f1 = s / rho - c, g1 = c / rho + s;
    EXPECT_NEAR(fc[2], f1, tol * std::max(1.0, std::fabs(f1))) << "F1 rho=" << rho;
    EXPECT_NEAR(gc[2], g1, tol * std::max(1.0, std::fabs(g1))) << "G1 rho=" << rho;
  }
}

// Either side of the turning point (G carried inward below it, continued fractions above it) the
// values join continuously, for neutral channels at sqrt(L(L+1)) as well.
TEST(CoulombFG, ContinuousAcrossTheTurningPoint) {
  for (const double eta : {0.0, 1e-7, 2e-6, 0.5, 3.0, 12.0})
    for (const int L : {0, 2, 4}) {
      const double turn = TurningPoint(eta, L);
      if (turn <= 0.0) continue;
      const CoulombValues below = CoulombAt(turn * (1 - 1e-9), eta, L);
      const CoulombValues above = CoulombAt(turn * (1 + 1e-9), eta, L);
      ASSERT_TRUE(below.ok() && above.ok()) << "eta=" << eta << " L=" << L;
      EXPECT_NEAR(below.F, above.F, kGoal * std::fabs(above.F)) << "eta=" << eta << " L=" << L;
      EXPECT_NEAR(below.G, above.G, kGoal * std::fabs(above.G)) << "eta=" << eta << " L=" << L;
    }
}

TEST(CoulombFG, BadArgumentsAreReportedWithoutWriting) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *name;
    double rho, eta;
    int lmin, lmax;
    std::size_t size;
  } cases[] = {
      {"rho = 0", 0.0, 1.0, 0, 0, 2},
      {"rho < 0", -1.0, 1.0, 0, 0, 2},
      {"rho NaN", nan, 1.0, 0, 0, 2},
      {"eta NaN", 1.0, nan, 0, 0, 2},
      {"Lmin > Lmax", 1.0, 1.0, 3, 2, 5},
      {"Lmin < 0", 1.0, 1.0, -1, 2, 5},
      {"arrays hold Lmax+1 elements", 1.0, 1.0, 0, 3, 4},
      {"arrays empty", 1.0, 1.0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    std::vector<double> fc(c.size, 7.0), fcp(c.size, 7.0), gc(c.size, 7.0), gcp(c.size, 7.0);
    EXPECT_EQ(CoulombFG(c.rho, c.eta, c.lmin, c.lmax, fc, fcp, gc, gcp), NumStatus::BadArguments)
        << c.name;
    for (std::size_t i = 0; i < c.size; ++i)
      EXPECT_TRUE(fc[i] == 7.0 && fcp[i] == 7.0 && gc[i] == 7.0 && gcp[i] == 7.0) << c.name;
  }
  EXPECT_EQ(CoulombAt(1.0, 1.0, -1).status, NumStatus::BadArguments);
}

// A continued fraction that runs past its order limit, or an inward integration whose G'
// exceeds 1E+300, is reported, and F, F', G, G' are zero for every requested L.
TEST(CoulombFG, FailuresAreReportedAndZeroTheOutputs) {
  const struct {
    const char *name;
    double rho, eta;
    int lmin, lmax;
    NumStatus want;
  } cases[] = {
      {"CF1 beyond 20000 terms (rho = 1E5)", 1e5, 0.0, 0, 2, NumStatus::NotConverged},
      {"CF2 beyond 46000 terms (rho = 1E-12, eta = -1E-3, L = 0)", 1e-12, -1e-3, 0, 0,
       NumStatus::NotConverged},
      {"inward G' beyond 1E+300 (eta = 250, rho = 0.01)", 0.01, 250.0, 0, 3, NumStatus::Overflow},
      {"inward G' beyond 1E+300 (neutral, L = 100, rho = 0.01)", 0.01, 0.0, 100, 100,
       NumStatus::Overflow},
  };
  for (const auto &c : cases) {
    const std::size_t n = static_cast<std::size_t>(c.lmax) + 2;
    std::vector<double> fc(n, 7.0), fcp(n, 7.0), gc(n, 7.0), gcp(n, 7.0);
    EXPECT_EQ(CoulombFG(c.rho, c.eta, c.lmin, c.lmax, fc, fcp, gc, gcp), c.want) << c.name;
    for (int L = c.lmin; L <= c.lmax; ++L)
      EXPECT_TRUE(fc[L + 1] == 0.0 && fcp[L + 1] == 0.0 && gc[L + 1] == 0.0 && gcp[L + 1] == 0.0)
          << c.name << " L=" << L;
  }
}

} // namespace
} // namespace tarvena
