// Gauss-Jordan inversion and least squares: hand-worked matrices, the exact inverse of the Hilbert
// matrix, a weighted fit solved exactly with sympy (gamma_polyfit_reference.py), and polynomial
// fits of every order 0 ... 9 against mpmath (least_squares_reference.py).
#include "numerics/phystm.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvena {
namespace {

// Copies 0-based nested rows into a Matrix indexed from 1. The order n comes from the row count,
// so each row must hold at least n entries.
Matrix MakeMatrix(const std::vector<std::vector<double>> &rows) {
  const int n = static_cast<int>(rows.size());
  Matrix m(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = rows[i - 1][j - 1];
  return m;
}

// The bound is relTol times max(1, |w|): absolute for entries near zero and relative for large
// ones. With relTol 0 every element must match exactly, which the restore and untouched checks
// rely on. Only got.size() rows and columns are compared.
void ExpectMatrixNear(const Matrix &got, const std::vector<std::vector<double>> &want,
                      double relTol, const std::string &what) {
  for (int i = 1; i <= got.size(); ++i)
    for (int j = 1; j <= got.size(); ++j) {
      const double w = want[i - 1][j - 1];
      EXPECT_NEAR(got(i, j), w, relTol * std::max(1.0, std::fabs(w)))
          << what << " element (" << i << "," << j << ")";
    }
}

// One inversion case: the input matrix, its expected inverse and determinant, and the element
// tolerance passed to ExpectMatrixNear.
struct InversionCase {
  const char *name;
  std::vector<std::vector<double>> matrix, inverse;
  double det;
  double relTol;
};

// Inverses and determinants worked by hand (cofactors) or known in closed form.
TEST(MatrixInvert, InvertsAndGivesDeterminant) {
  // The identity case uses relTol 0, so its inverse must come back exactly.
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
    // MatrixInvert overwrites a with its inverse and returns the determinant through det. The
    // order passed is the full size here.
    ASSERT_EQ(MatrixInvert(a, a.size(), det), NumStatus::Ok) << c.name;
    // The determinant bound is relative, floored at 1e-15. Identity gets 1e-15 * 1 despite relTol
    // 0; Hilbert gets 1e-11 * 1.65e-7.
    EXPECT_NEAR(det, c.det, std::max(1e-15, c.relTol) * std::fabs(c.det)) << c.name;
    ExpectMatrixNear(a, c.inverse, c.relTol, c.name);
  }
}

// With order 2 only the leading 2x2 block {{0,1},{2,3}} is inverted, giving det -2 and a(1,1) =
// -1.5. The third row and column keep their 7s exactly.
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

// On a singular matrix the status is Singular and det is set to 0 even though it entered as 99.
// The matrix is compared with tolerance 0, so it must come back bit for bit as given.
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

// An order of 0, a negative order, or one larger than the 2x2 matrix is refused. Each is refused
// before anything is touched: det becomes 0 and the matrix is unchanged.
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
  // The padding is put in front, so the given values land at indices 1..n.
  v.insert(v.begin(), 0.0);
  return v;
}

// With m = 1 the fit has only c[1]. c starts at -1, so the check also proves the slot is
// overwritten.
TEST(PolynomialFit, ConstantIsTheWeightedMean) {
  // Weights 1/sigma^2 = 1, 1/4, 4: mean = (1*1 + 2/4 + 4*4) / (1 + 1/4 + 4) = 17.5/5.25 = 10/3.
  const auto x = FromOne({0.3, 7.0, -2.0});
  const auto y = FromOne({1.0, 2.0, 4.0});
  const auto sigma = FromOne({1.0, 2.0, 0.5});
  std::vector<double> c(2, -1.0);
  // The arguments are point count, coefficient count m, the 1-indexed x, y and sigma, and c. c
  // receives c[1..m] with the constant term in c[1]; weights are 1/sigma^2.
  ASSERT_EQ(PolynomialFit(3, 1, x, y, sigma, c), NumStatus::Ok);
  EXPECT_NEAR(c[1], 10.0 / 3.0, 1e-15);
}

TEST(PolynomialFit, ExactDataWithAsManyPointsAsCoefficients) {
  // y = 2 - 3x + 0.5x^2 at x = 1, 2, 4 gives -0.5, -2, -2.
  const auto x = FromOne({1.0, 2.0, 4.0});
  const auto y = FromOne({-0.5, -2.0, -2.0});
  const auto sigma = FromOne({0.1, 1.0, 3.0});
  // m = 3 needs c of size m + 1 = 4 because c[0] is unused.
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
  // Equal sigmas make the weighted fit the ordinary one, so the hand-worked slope and intercept
  // apply.
  std::vector<double> c(3, 0.0);
  ASSERT_EQ(PolynomialFit(4, 2, x, y, sigma, c), NumStatus::Ok);
  EXPECT_NEAR(c[1], 0.9, 1e-14);
  EXPECT_NEAR(c[2], 1.9, 1e-14);
}

TEST(PolynomialFit, WeightedQuadraticMatchesExactSolution) {
  // Each vector starts with a padding 0, so x, y and sigma are 1-indexed for PolynomialFit and
  // want[j] lines up with c[j].
  std::vector<double> x{0}, y{0}, sigma{0}, want{0};
  // Rows labelled "point" carry x, y and sigma. Every other row carries one expected coefficient,
  // in order.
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
  // The count subtracts the padding element.
  const int npoints = static_cast<int>(x.size()) - 1;
  std::vector<double> c(4, 0.0);
  ASSERT_EQ(PolynomialFit(npoints, 3, x, y, sigma, c), NumStatus::Ok);
  for (int j = 1; j <= 3; ++j)
    EXPECT_NEAR(c[j], want[j], 1e-12 * std::fabs(want[j])) << "c(" << j << ")";
}

// npoints 2 gives two points. npoints 3 adds a third point at the first abscissa, still only two
// distinct values. Both are too few for three coefficients, while a line (m = 2) through two
// distinct abscissae succeeds.
TEST(PolynomialFit, FewerAbscissaeThanCoefficientsIsSingular) {
  // Two S-factor points cannot fix a parabola; rounding leaves the normal matrix's pivots a little
  // off zero, so the count of abscissae is what tells.
  const auto x = FromOne({0.130154, 0.175385, 0.130154});
  const auto y = FromOne({0.00234142, 0.00350379, 0.0025});
  const auto sigma = FromOne({0.00144624, 0.00048567, 0.001});
  std::vector<double> c(4, 7.0);
  EXPECT_EQ(PolynomialFit(2, 3, x, y, sigma, c), NumStatus::Singular);
  EXPECT_EQ(PolynomialFit(3, 3, x, y, sigma, c), NumStatus::Singular) << "a repeated abscissa";
  // A Singular result leaves the coefficients zeroed, not at their starting 7.
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(PolynomialFit(3, 2, x, y, sigma, c), NumStatus::Ok);
}

TEST(PolynomialFit, FailuresAreReportedAndClearTheCoefficients) {
  // All three abscissae are 2, so any fit with a slope is singular.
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
  // "more points" asks for 4 points from arrays of 4 elements, one of them padding. "coefficient
  // array too short" asks for m = 3 with only 3 slots, where m + 1 are needed.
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
    // Zeroing is checked only where c actually has slots 1..m.
    if (k.m >= 1 && k.cSize >= static_cast<std::size_t>(k.m) + 1) {
      for (int j = 1; j <= k.m; ++j) EXPECT_EQ(c[j], 0.0) << k.name << " c(" << j << ")";
    }
  }
}

// One line of least_squares_reference.txt.
struct LeastSquaresCase {
  // One reference case. m is the coefficient count, c and dc are the coefficients and their
  // standard uncertainties from the constant term up, and chi2 is the reference chi-square.
  std::string name;
  int m = 0;
  std::vector<double> x, y, sigma, c, dc;
  double chi2 = 0;
  bool weighted = false;
};

std::vector<LeastSquaresCase> LeastSquaresCases() {
  std::vector<LeastSquaresCase> cases;
  // A row reads: label, m, n, then n abscissae, n data, n uncertainties, m coefficients, chi^2 and
  // m uncertainties. That gives 2 + 3n + 2m + 1 numbers.
  for (const auto &row : testing::ReadReferenceTable("numerics/least_squares_reference.txt", 1)) {
    LeastSquaresCase k;
    k.name = row.labels[0] + " (line " + std::to_string(row.line) + ")";
    k.weighted = row.labels[0].find("weighted") != std::string::npos;
    const auto &v = row.values;
    k.m = static_cast<int>(v[0]);
    const auto n = static_cast<std::size_t>(v[1]);
    const auto m = static_cast<std::size_t>(k.m);
    EXPECT_EQ(v.size(), 2 + 3 * n + 2 * m + 1) << k.name;
    // A row of the wrong length is reported and skipped, so take() never reads past the end of the
    // values.
    if (v.size() != 2 + 3 * n + 2 * m + 1) continue;
    auto take = [&](std::size_t from, std::size_t count) {
      return std::vector<double>(v.begin() + static_cast<long>(from),
                                 v.begin() + static_cast<long>(from + count));
    };
    k.x = take(2, n);
    k.y = take(2 + n, n);
    k.sigma = take(2 + 2 * n, n);
    k.c = take(2 + 3 * n, m);
    // chi^2 sits right after the m coefficients; the uncertainties follow it at 3 + 3n + m.
    k.chi2 = v[2 + 3 * n + m];
    k.dc = take(3 + 3 * n + m, m);
    cases.push_back(std::move(k));
  }
  return cases;
}

// Horner's rule from the highest power down, with c[0] as the constant. For c = {1, 2, 3} at x =
// 2: 3, then 3*2+2 = 8, then 8*2+1 = 17.
double PolynomialAt(const std::vector<double> &c, double x) {
  double sum = 0.0;
  for (std::size_t j = c.size(); j-- > 0;) sum = sum * x + c[j];
  return sum;
}

// The fitted curve at the data points and half-way between neighbours.
std::vector<double> CurveAbscissae(const std::vector<double> &x) {
  std::vector<double> at = x;
  std::sort(at.begin(), at.end());
  for (std::size_t i = 0; i + 1 < x.size(); ++i) at.push_back(0.5 * (at[i] + at[i + 1]));
  return at;
}

TEST(LinearLeastSquares, PolynomialsOfEveryOrderMatchTheReference) {
  const auto cases = LeastSquaresCases();
  // The table must yield exactly 50 well-formed cases; malformed rows were dropped above.
  ASSERT_EQ(cases.size(), 50u);
  for (const auto &k : cases) {
    const std::size_t n = k.x.size(), m = static_cast<std::size_t>(k.m);
    // Row p of the design matrix is 1, x_p, x_p^2, ..., x_p^(m-1), so coefficient j multiplies
    // x^j.
    std::vector<std::vector<double>> design(n);
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t j = 0; j < m; ++j)
        design[p].push_back(std::pow(k.x[p], static_cast<double>(j)));
    // Unweighted cases go through the unit-weight path (no uncertainties given).
    const auto fit = LinearLeastSquares(
        design, k.y, k.weighted ? std::span<const double>(k.sigma) : std::span<const double>());
    ASSERT_EQ(fit.status, NumStatus::Ok) << k.name;
    ASSERT_EQ(fit.coefficients.size(), m) << k.name;
    // The degrees of freedom are points minus parameters.
    EXPECT_EQ(fit.degreesOfFreedom, static_cast<int>(n - m)) << k.name;

    // The curve itself, where the data are, to 1E-10 of the largest datum.
    const double yScale =
        std::max(1.0, std::fabs(*std::max_element(k.y.begin(), k.y.end(), [](double a, double b) {
                   return std::fabs(a) < std::fabs(b);
                 })));
    for (const double at : CurveAbscissae(k.x))
      EXPECT_NEAR(PolynomialAt(fit.coefficients, at), PolynomialAt(k.c, at), 1E-10 * yScale)
          << k.name << " at x = " << at;
    // The order-9 coefficients are ill-conditioned, so each is held to a fraction of its own
    // standard uncertainty. Largest deviations measured over the table: coefficients 8.3E-11 of
    // their uncertainty, uncertainties 4.2E-10 relative, chi^2 4.8E-14, the curve 9.3E-13.
    EXPECT_NEAR(fit.chiSquare, k.chi2, 1E-12 * std::max(1.0, k.chi2)) << k.name << " chi2";
    for (std::size_t j = 0; j < m; ++j) {
      EXPECT_NEAR(fit.coefficients[j], k.c[j], 1E-9 * k.dc[j]) << k.name << " c(" << j + 1 << ")";
      // uncertainty() is indexed from 0, like coefficients.
      EXPECT_NEAR(fit.uncertainty(static_cast<int>(j)), k.dc[j], 1E-8 * k.dc[j])
          << k.name << " dc(" << j + 1 << ")";
    }

    // PolynomialFit, indexed from 1, gives the same coefficients.
    std::vector<double> x{0}, y{0}, sigma{0}, c(m + 1, 0.0);
    x.insert(x.end(), k.x.begin(), k.x.end());
    y.insert(y.end(), k.y.begin(), k.y.end());
    sigma.insert(sigma.end(), k.sigma.begin(), k.sigma.end());
    ASSERT_EQ(PolynomialFit(static_cast<int>(n), k.m, x, y, sigma, c), NumStatus::Ok) << k.name;
    for (std::size_t j = 0; j < m; ++j) EXPECT_NEAR(c[j + 1], k.c[j], 1E-9 * k.dc[j]) << k.name;
  }
}

// Order k means k + 1 coefficients, so c needs k + 2 slots with the padding.
TEST(LinearLeastSquares, TenPointsOnALineGiveTheLineAtEveryOrder) {
  // S = 2.5 - 1.2 E at E = 0.1 ... 1.0: every polynomial of order 1 ... 9 is the line itself.
  std::vector<double> x{0}, y{0}, sigma{0};
  for (int k = 1; k <= 10; ++k) {
    x.push_back(0.1 * k);
    y.push_back(2.5 - 1.2 * x.back());
    // Odd points get sigma 0.05 and even points 0.2. The data lie exactly on the line, so the
    // weighting must not move the fit.
    sigma.push_back(k % 2 ? 0.05 : 0.2);
  }
  // The padding is dropped so CurveAbscissae sees only the ten energies.
  const std::vector<double> data(x.begin() + 1, x.end());
  for (int order = 1; order <= 9; ++order) {
    std::vector<double> c(static_cast<std::size_t>(order) + 2, 0.0);
    ASSERT_EQ(PolynomialFit(10, order + 1, x, y, sigma, c), NumStatus::Ok) << "order " << order;
    // Dropping c[0] puts the constant term first, as PolynomialAt expects.
    const std::vector<double> coef(c.begin() + 1, c.end());
    for (const double E : CurveAbscissae(data))
      EXPECT_NEAR(PolynomialAt(coef, E), 2.5 - 1.2 * E, 1E-10) << "order " << order << " E " << E;
  }
}

TEST(LinearLeastSquares, DependentColumnsAndBadInputsAreReported) {
  const std::vector<double> y{1.0, 2.0, 2.5, 4.0};
  const std::vector<double> sigma{1.0, 1.0, 1.0, 1.0};
  const std::vector<double> zeroSigma{1.0, 0.0, 1.0, 1.0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    std::vector<std::vector<double>> design;
    std::vector<double> y, sigma;
    NumStatus want;
    std::size_t m; // size of the zeroed outputs
  };
  const std::vector<Case> cases = {
      {"third column twice the second",
       {{1, 1, 2}, {1, 2, 4}, {1, 3, 6}, {1, 4, 8}},
       y,
       sigma,
       NumStatus::Singular,
       3},
      {"a column of zeros", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, y, sigma, NumStatus::Singular, 2},
      {"fewer points than parameters",
       {{1, 1, 1, 1, 1}, {1, 2, 4, 8, 16}, {1, 3, 9, 27, 81}, {1, 4, 16, 64, 256}},
       y,
       {},
       NumStatus::Singular,
       5},
      {"a zero uncertainty",
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
       y,
       zeroSigma,
       NumStatus::BadArguments,
       2},
      {"a datum that is not a number",
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
       {1.0, nan, 2.0, 3.0},
       {},
       NumStatus::BadArguments,
       2},
      {"rows of unequal length", {{1, 1}, {1}, {1, 3}, {1, 4}}, y, {}, NumStatus::BadArguments, 2},
      {"fewer data than rows",
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
       {1.0, 2.0},
       {},
       NumStatus::BadArguments,
       2},
  };
  // Every failure, whatever its status, must leave coefficients of size m and covariance of size
  // m*m filled with zeros, and chi^2 at 0.
  for (const Case &k : cases) {
    const auto fit = LinearLeastSquares(k.design, k.y, k.sigma);
    EXPECT_EQ(fit.status, k.want) << k.name;
    EXPECT_EQ(fit.coefficients, std::vector<double>(k.m, 0.0)) << k.name;
    EXPECT_EQ(fit.covariance, std::vector<double>(k.m * k.m, 0.0)) << k.name;
    EXPECT_EQ(fit.chiSquare, 0.0) << k.name;
  }
  // A polynomial of order 4 through three distinct energies (each measured twice).
  const std::vector<double> x{0, 0.1, 0.2, 0.3, 0.1, 0.2, 0.3}, s(7, 1.0), yy(7, 1.0);
  std::vector<double> c(6, 7.0);
  EXPECT_EQ(PolynomialFit(6, 5, x, yy, s, c), NumStatus::Singular);
  // Only c[1..5] are checked for zeroing; c[0] is the padding slot.
  EXPECT_EQ(std::vector<double>(c.begin() + 1, c.end()), std::vector<double>(5, 0.0));
}

} // namespace
} // namespace tarvena
