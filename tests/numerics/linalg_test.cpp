// Gauss-Jordan inversion and polynomial least squares: hand-worked matrices, the exact inverse
// of the Hilbert matrix, and a weighted fit solved exactly with sympy (gamma_polyfit_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/phystm.h"
#include "support/reference_table.h"

namespace tarvena {
namespace {

Matrix MakeMatrix(const std::vector<std::vector<double>> &rows) {
  const int n = static_cast<int>(rows.size());
  Matrix m(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = rows[i - 1][j - 1];
  return m;
}

void ExpectMatrixNear(const Matrix &got, const std::vector<std::vector<double>> &want,
                      double relTol, const std::string &what) {
  for (int i = 1; i <= got.size(); ++i)
    for (int j = 1; j <= got.size(); ++j) {
      const double w = want[i - 1][j - 1];
      EXPECT_NEAR(got(i, j), w, relTol * std::max(1.0, std::fabs(w)))
          << what << " element (" << i << "," << j << ")";
    }
}

struct InversionCase {
  const char *name;
  std::vector<std::vector<double>> matrix, inverse;
  double det;
  double relTol;
};

// Inverses and determinants worked by hand (cofactors) or known in closed form.
TEST(MatrixInvert, InvertsAndGivesDeterminant) {
  const std::vector<InversionCase> cases = {
      {"identity 4x4",
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
       1.0,
       0.0},
      // Zero in the top-left corner: one row interchange, det = 0*3 - 1*2 = -2.
      {"2x2 needing a row interchange", {{0, 1}, {2, 3}}, {{-1.5, 0.5}, {1, 0}}, -2.0, 1e-15},
      // det = 0(1-0) - 2(1-0) + 1(0-3) = -5; inverse = adjugate / det.
      {"3x3 with zero pivot",
       {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}},
       {{-0.2, 0.4, 0.2}, {0.2, 0.6, -0.2}, {0.6, -1.2, 0.4}},
       -5.0,
       1e-14},
      // Hilbert matrix H(i,j) = 1/(i+j-1): integer inverse, det = 1/6048000.
      {"Hilbert 4x4",
       {{1, 1. / 2, 1. / 3, 1. / 4},
        {1. / 2, 1. / 3, 1. / 4, 1. / 5},
        {1. / 3, 1. / 4, 1. / 5, 1. / 6},
        {1. / 4, 1. / 5, 1. / 6, 1. / 7}},
       {{16, -120, 240, -140},
        {-120, 1200, -2700, 1680},
        {240, -2700, 6480, -4200},
        {-140, 1680, -4200, 2800}},
       1.0 / 6048000.0,
       1e-11},
  };
  for (const InversionCase &c : cases) {
    Matrix a = MakeMatrix(c.matrix);
    double det = 0.0;
    ASSERT_EQ(MatrixInvert(a, a.size(), det), NumStatus::Ok) << c.name;
    EXPECT_NEAR(det, c.det, std::max(1e-15, c.relTol) * std::fabs(c.det)) << c.name;
    ExpectMatrixNear(a, c.inverse, c.relTol, c.name);
  }
}

TEST(MatrixInvert, InvertsLeadingBlockOnly) {
  Matrix a = MakeMatrix({{0, 1, 7}, {2, 3, 7}, {7, 7, 7}});
  double det = 0.0;
  ASSERT_EQ(MatrixInvert(a, 2, det), NumStatus::Ok);
  EXPECT_DOUBLE_EQ(det, -2.0);
  EXPECT_DOUBLE_EQ(a(1, 1), -1.5);
  EXPECT_DOUBLE_EQ(a(2, 1), 1.0);
  EXPECT_EQ(a(1, 3), 7.0);
  EXPECT_EQ(a(3, 3), 7.0);
}

TEST(MatrixInvert, ReportsSingularAndRestoresTheMatrix) {
  const std::vector<std::pair<const char *, std::vector<std::vector<double>>>> cases = {
      {"proportional rows", {{1, 2}, {2, 4}}},
      {"zero column", {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}}},
      {"zero matrix", {{0, 0}, {0, 0}}},
  };
  for (const auto &[name, rows] : cases) {
    Matrix a = MakeMatrix(rows);
    double det = 99.0;
    EXPECT_EQ(MatrixInvert(a, a.size(), det), NumStatus::Singular) << name;
    EXPECT_EQ(det, 0.0) << name;
    ExpectMatrixNear(a, rows, 0.0, name);
  }
}

TEST(MatrixInvert, RejectsBadOrder) {
  Matrix a = MakeMatrix({{1, 2}, {3, 4}});
  double det = 5.0;
  for (const int n : {0, -1, 3}) {
    EXPECT_EQ(MatrixInvert(a, n, det), NumStatus::BadArguments) << "n=" << n;
    EXPECT_EQ(det, 0.0);
    ExpectMatrixNear(a, {{1, 2}, {3, 4}}, 0.0, "untouched");
  }
}

// Vectors indexed from 1: element 0 is padding.
std::vector<double> FromOne(std::vector<double> v) {
  v.insert(v.begin(), 0.0);
  return v;
}

TEST(PolynomialFit, ConstantIsTheWeightedMean) {
  // Weights 1/sigma^2 = 1, 1/4, 4: mean = (1*1 + 2/4 + 4*4) / (1 + 1/4 + 4) = 17.5/5.25 = 10/3.
  const auto x = FromOne({0.3, 7.0, -2.0});
  const auto y = FromOne({1.0, 2.0, 4.0});
  const auto sigma = FromOne({1.0, 2.0, 0.5});
  std::vector<double> c(2, -1.0);
  ASSERT_EQ(PolynomialFit(3, 1, x, y, sigma, c), NumStatus::Ok);
  EXPECT_NEAR(c[1], 10.0 / 3.0, 1e-15);
}

TEST(PolynomialFit, ExactDataWithAsManyPointsAsCoefficients) {
  // y = 2 - 3x + 0.5x^2 at x = 1, 2, 4 gives -0.5, -2, -2.
  const auto x = FromOne({1.0, 2.0, 4.0});
  const auto y = FromOne({-0.5, -2.0, -2.0});
  const auto sigma = FromOne({0.1, 1.0, 3.0});
  std::vector<double> c(4, 0.0);
  ASSERT_EQ(PolynomialFit(3, 3, x, y, sigma, c), NumStatus::Ok);
  // The normal equations square the condition number of the Vandermonde system: measured 3E-13.
  EXPECT_NEAR(c[1], 2.0, 1e-11);
  EXPECT_NEAR(c[2], -3.0, 1e-11);
  EXPECT_NEAR(c[3], 0.5, 1e-11);
}

TEST(PolynomialFit, StraightLineByHand) {
  // x = 0..3, y = 1, 3, 4, 7, equal weights: mean x 1.5, mean y 3.75,
  // slope = sum(dx dy)/sum(dx^2) = 9.5/5 = 1.9, intercept = 3.75 - 1.9*1.5 = 0.9.
  const auto x = FromOne({0, 1, 2, 3});
  const auto y = FromOne({1, 3, 4, 7});
  const auto sigma = FromOne({0.5, 0.5, 0.5, 0.5});
  std::vector<double> c(3, 0.0);
  ASSERT_EQ(PolynomialFit(4, 2, x, y, sigma, c), NumStatus::Ok);
  EXPECT_NEAR(c[1], 0.9, 1e-14);
  EXPECT_NEAR(c[2], 1.9, 1e-14);
}

TEST(PolynomialFit, WeightedQuadraticMatchesExactSolution) {
  std::vector<double> x{0}, y{0}, sigma{0}, want{0};
  for (const auto &row : testing::ReadReferenceTable("numerics/polyfit_reference.txt", 1)) {
    if (row.labels[0] == "point") {
      x.push_back(row.values[0]);
      y.push_back(row.values[1]);
      sigma.push_back(row.values[2]);
    } else {
      want.push_back(row.values[0]);
    }
  }
  ASSERT_EQ(want.size(), 4u);
  const int npoints = static_cast<int>(x.size()) - 1;
  std::vector<double> c(4, 0.0);
  ASSERT_EQ(PolynomialFit(npoints, 3, x, y, sigma, c), NumStatus::Ok);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(c[j], want[j], 1e-12 * std::fabs(want[j])) << "c(" << j << ")";
}

TEST(PolynomialFit, FewerAbscissaeThanCoefficientsIsSingular) {
  // Two S-factor points cannot fix a parabola; rounding leaves the normal matrix's pivots a little
  // off zero, so the count of abscissae is what tells.
  const auto x = FromOne({0.130154, 0.175385, 0.130154});
  const auto y = FromOne({0.00234142, 0.00350379, 0.0025});
  const auto sigma = FromOne({0.00144624, 0.00048567, 0.001});
  std::vector<double> c(4, 7.0);
  EXPECT_EQ(PolynomialFit(2, 3, x, y, sigma, c), NumStatus::Singular);
  EXPECT_EQ(PolynomialFit(3, 3, x, y, sigma, c), NumStatus::Singular) << "a repeated abscissa";
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(PolynomialFit(3, 2, x, y, sigma, c), NumStatus::Ok);
}

TEST(PolynomialFit, FailuresAreReportedAndClearTheCoefficients) {
  const auto x = FromOne({2.0, 2.0, 2.0});
  const auto y = FromOne({1.0, 2.0, 3.0});
  const auto sigma = FromOne({1.0, 1.0, 1.0});
  const auto zeroSigma = FromOne({1.0, 0.0, 1.0});
  struct Case {
    const char *name;
    int npoints, m;
    std::span<const double> sigma;
    std::size_t cSize;
    NumStatus want;
  };
  const std::vector<Case> cases = {
      {"a straight line through one abscissa", 3, 2, sigma, 3, NumStatus::Singular},
      {"zero uncertainty", 3, 2, zeroSigma, 3, NumStatus::BadArguments},
      {"no points", 0, 2, sigma, 3, NumStatus::BadArguments},
      {"no coefficients", 3, 0, sigma, 1, NumStatus::BadArguments},
      {"more points than the arrays hold", 3 + 1, 2, sigma, 3, NumStatus::BadArguments},
      {"coefficient array too short", 3, 3, sigma, 3, NumStatus::BadArguments},
  };
  for (const Case &k : cases) {
    std::vector<double> c(k.cSize, 7.0);
    EXPECT_EQ(PolynomialFit(k.npoints, k.m, x, y, k.sigma, c), k.want) << k.name;
    if (k.m >= 1 && k.cSize >= static_cast<std::size_t>(k.m) + 1) {
      for (int j = 1; j <= k.m; ++j) EXPECT_EQ(c[j], 0.0) << k.name << " c(" << j << ")";
    }
  }
}

}  // namespace
}  // namespace tarvena
