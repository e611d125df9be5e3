// Gauss-Jordan inversion in place, and linear least squares by Householder QR.
#include "numerics/phystm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarvena {

Matrix::Matrix(int n) : n_(n > 0 ? n : 0), a_(static_cast<std::size_t>(n_) * n_, 0.0) {}

int Matrix::size() const {
  return n_;
}

double &Matrix::operator()(int i, int j) {
  return a_[static_cast<std::size_t>(i - 1) * n_ + static_cast<std::size_t>(j - 1)];
}

double Matrix::operator()(int i, int j) const {
  return a_[static_cast<std::size_t>(i - 1) * n_ + static_cast<std::size_t>(j - 1)];
}

namespace {

void swapRows(Matrix &A, int n, int r1, int r2) {
  for (int j = 1; j <= n; ++j) std::swap(A(r1, j), A(r2, j));
}

void swapColumns(Matrix &A, int n, int c1, int c2) {
  for (int k = 1; k <= n; ++k) std::swap(A(k, c1), A(k, c2));
}

// Row of the largest |A(k, i)| for k = i ... n; the first one wins a tie.
int findPivotRow(const Matrix &A, int n, int i) {
  int best = i;
  for (int k = i + 1; k <= n; ++k)
    if (std::fabs(A(k, i)) > std::fabs(A(best, i))) best = k;
  return best;
}

// One Gauss-Jordan step on pivot (i, i) with value p.
void eliminateColumn(Matrix &A, int n, int i, double p) {
  for (int k = 1; k <= n; ++k)
    if (k != i) A(k, i) = -A(k, i) / p;
  for (int k = 1; k <= n; ++k) {
    if (k == i) continue;
    const double aki = A(k, i);
    for (int j = 1; j <= n; ++j)
      if (j != i) A(k, j) += aki * A(i, j);
  }
  for (int j = 1; j <= n; ++j)
    if (j != i) A(i, j) /= p;
  A(i, i) = 1.0 / p;
}

} // namespace

NumStatus MatrixInvert(Matrix &A, int n, double &det) {
  det = 0.0;
  if (n < 1 || n > A.size()) return NumStatus::BadArguments;
  const Matrix input = A;
  std::vector<int> pivotRow(static_cast<std::size_t>(n) + 1, 0);
  double d = 1.0;
  for (int i = 1; i <= n; ++i) {
    const int r = findPivotRow(A, n, i);
    const double p = A(r, i);
    if (p == 0.0 || !std::isfinite(p)) {
      A = input;
      return NumStatus::Singular;
    }
    pivotRow[static_cast<std::size_t>(i)] = r;
    if (r > i) {
      swapRows(A, n, i, r);
      d = -d;
    }
    d *= p;
    eliminateColumn(A, n, i, p);
  }
  for (int j = n; j >= 1; --j) {
    const int r = pivotRow[static_cast<std::size_t>(j)];
    if (r != j) swapColumns(A, n, j, r);
  }
  det = d;
  return NumStatus::Ok;
}

double LeastSquaresResult::covarianceAt(int i, int j) const {
  const auto m = static_cast<int>(coefficients.size());
  if (i < 0 || j < 0 || i >= m || j >= m ||
      covariance.size() != coefficients.size() * coefficients.size())
    return 0.0;
  return covariance[static_cast<std::size_t>(i) * static_cast<std::size_t>(m) +
                    static_cast<std::size_t>(j)];
}

double LeastSquaresResult::uncertainty(int j) const {
  return std::sqrt(std::fabs(covarianceAt(j, j)));
}

namespace {

// Marks a failed solve: status, and zeros in every output of the documented size.
LeastSquaresResult failedFit(NumStatus status, std::size_t m) {
  LeastSquaresResult r;
  r.status = status;
  r.coefficients.assign(m, 0.0);
  r.covariance.assign(m * m, 0.0);
  return r;
}

} // namespace

LeastSquaresResult LinearLeastSquares(const std::vector<std::vector<double>> &design,
                                      std::span<const double> y, std::span<const double> sigma) {
  const std::size_t n = design.size();
  const std::size_t m = n > 0 ? design.front().size() : 0;
  if (n == 0 || m == 0 || y.size() != n || (!sigma.empty() && sigma.size() != n))
    return failedFit(NumStatus::BadArguments, m);
  for (std::size_t p = 0; p < n; ++p) {
    if (design[p].size() != m || !std::isfinite(y[p])) return failedFit(NumStatus::BadArguments, m);
    if (!sigma.empty() && (sigma[p] == 0.0 || !std::isfinite(sigma[p])))
      return failedFit(NumStatus::BadArguments, m);
    for (const double v : design[p])
      if (!std::isfinite(v)) return failedFit(NumStatus::BadArguments, m);
  }
  if (n < m) return failedFit(NumStatus::Singular, m);

  // Weighted system A c = b with A_pj = X_pj / s_p, b_p = y_p / s_p; A is kept by columns, and
  // each column is scaled to unit length so that the rank test below compares like with like.
  std::vector<std::vector<double>> A(m, std::vector<double>(n));
  std::vector<double> b(n), scale(m);
  for (std::size_t p = 0; p < n; ++p) {
    const double s = sigma.empty() ? 1.0 : std::fabs(sigma[p]);
    b[p] = y[p] / s;
    for (std::size_t j = 0; j < m; ++j) A[j][p] = design[p][j] / s;
  }
  for (std::size_t j = 0; j < m; ++j) {
    double norm = 0.0;
    for (const double v : A[j]) norm = std::hypot(norm, v);
    if (norm == 0.0 || !std::isfinite(norm)) return failedFit(NumStatus::Singular, m);
    scale[j] = norm;
    for (double &v : A[j]) v /= norm;
  }

  // Householder QR: column k is reflected onto (R_kk, 0, ..., 0); the same reflections are
  // applied to the later columns and to b, which becomes Q^T b.
  std::vector<double> diagonal(m);
  for (std::size_t k = 0; k < m; ++k) {
    std::vector<double> &col = A[k];
    double alpha = 0.0;
    for (std::size_t p = k; p < n; ++p) alpha = std::hypot(alpha, col[p]);
    if (col[k] > 0) alpha = -alpha;
    diagonal[k] = alpha;
    // v = col[k..n) - alpha e_k, stored in place; v^T v = 2 alpha (alpha - col[k]).
    col[k] -= alpha;
    const double vv = -alpha * col[k];
    if (vv == 0.0) continue; // a zero column: R_kk = 0, caught by the rank test
    auto reflect = [&](std::vector<double> &target) {
      double dot = 0.0;
      for (std::size_t p = k; p < n; ++p) dot += col[p] * target[p];
      const double f = dot / vv;
      for (std::size_t p = k; p < n; ++p) target[p] -= f * col[p];
    };
    for (std::size_t j = k + 1; j < m; ++j) reflect(A[j]);
    reflect(b);
  }

  // Columns of unit length have |R_kk| <= 1; a column that lies in the span of the earlier ones
  // to rounding leaves |R_kk| of the order of n * epsilon.
  const double tolerance = 64.0 * static_cast<double>(n) * std::numeric_limits<double>::epsilon();
  for (std::size_t k = 0; k < m; ++k)
    if (!(std::fabs(diagonal[k]) > tolerance)) return failedFit(NumStatus::Singular, m);
  auto R = [&](std::size_t i, std::size_t j) { return i == j ? diagonal[i] : A[j][i]; };

  // Back substitution R z = (Q^T b)[0 .. m), then c_j = z_j / scale_j.
  std::vector<double> z(m);
  for (std::size_t i = m; i-- > 0;) {
    double sum = b[i];
    for (std::size_t j = i + 1; j < m; ++j) sum -= R(i, j) * z[j];
    z[i] = sum / diagonal[i];
  }
  // R^-1 (upper triangular) column by column; Cov = S^-1 R^-1 R^-T S^-1.
  std::vector<double> Rinv(m * m, 0.0);
  for (std::size_t col = 0; col < m; ++col) {
    for (std::size_t i = col + 1; i-- > 0;) {
      double sum = i == col ? 1.0 : 0.0;
      for (std::size_t j = i + 1; j <= col; ++j) sum -= R(i, j) * Rinv[j * m + col];
      Rinv[i * m + col] = sum / diagonal[i];
    }
  }
  LeastSquaresResult r;
  r.coefficients.resize(m);
  r.covariance.assign(m * m, 0.0);
  for (std::size_t j = 0; j < m; ++j) r.coefficients[j] = z[j] / scale[j];
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      double sum = 0.0;
      for (std::size_t k = std::max(i, j); k < m; ++k) sum += Rinv[i * m + k] * Rinv[j * m + k];
      r.covariance[i * m + j] = sum / (scale[i] * scale[j]);
    }
  // chi^2 from the residuals of the data themselves.
  for (std::size_t p = 0; p < n; ++p) {
    double model = 0.0;
    for (std::size_t j = 0; j < m; ++j) model += design[p][j] * r.coefficients[j];
    const double s = sigma.empty() ? 1.0 : sigma[p];
    const double residual = (y[p] - model) / s;
    r.chiSquare += residual * residual;
  }
  r.degreesOfFreedom = static_cast<int>(n) - static_cast<int>(m);
  bool finite = std::isfinite(r.chiSquare);
  for (const double v : r.coefficients) finite = finite && std::isfinite(v);
  for (const double v : r.covariance) finite = finite && std::isfinite(v);
  if (!finite) return failedFit(NumStatus::Overflow, m);
  r.status = NumStatus::Ok;
  return r;
}

NumStatus PolynomialFit(int npoints, int m, std::span<const double> x, std::span<const double> y,
                        std::span<const double> sigma, std::span<double> c,
                        LeastSquaresResult *fit) {
  const bool cLongEnough = m >= 1 && c.size() >= static_cast<std::size_t>(m) + 1;
  auto fail = [&](NumStatus status) {
    if (cLongEnough)
      for (int j = 1; j <= m; ++j) c[static_cast<std::size_t>(j)] = 0.0;
    if (fit) *fit = failedFit(status, m >= 1 ? static_cast<std::size_t>(m) : 0);
    return status;
  };
  const std::size_t need = static_cast<std::size_t>(npoints > 0 ? npoints : 0) + 1;
  if (npoints < 1 || !cLongEnough || x.size() < need || y.size() < need || sigma.size() < need)
    return fail(NumStatus::BadArguments);
  // A polynomial with m coefficients needs m distinct abscissae: with fewer the fit has no
  // unique solution, although rounding may leave the triangular factor a little off singular.
  {
    std::vector<double> abscissae(x.begin() + 1, x.begin() + 1 + npoints);
    std::sort(abscissae.begin(), abscissae.end());
    const auto distinct = std::unique(abscissae.begin(), abscissae.end()) - abscissae.begin();
    if (distinct < m) {
      for (int i = 1; i <= npoints; ++i)
        if (sigma[static_cast<std::size_t>(i)] == 0.0) return fail(NumStatus::BadArguments);
      return fail(NumStatus::Singular);
    }
  }
  std::vector<std::vector<double>> design(static_cast<std::size_t>(npoints));
  for (int i = 1; i <= npoints; ++i) {
    auto &row = design[static_cast<std::size_t>(i - 1)];
    double power = 1.0; // x^(j-1), by successive multiplication
    for (int j = 1; j <= m; ++j) {
      row.push_back(power);
      power *= x[static_cast<std::size_t>(i)];
    }
  }
  LeastSquaresResult result =
      LinearLeastSquares(design, y.subspan(1, static_cast<std::size_t>(npoints)),
                         sigma.subspan(1, static_cast<std::size_t>(npoints)));
  if (!result.ok()) return fail(result.status);
  for (int j = 1; j <= m; ++j)
    c[static_cast<std::size_t>(j)] = result.coefficients[static_cast<std::size_t>(j - 1)];
  if (fit) *fit = std::move(result);
  return NumStatus::Ok;
}

} // namespace tarvena
