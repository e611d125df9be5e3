// Gauss-Jordan inversion in place and weighted polynomial least squares by the normal equations.
#include <algorithm>
#include <cmath>
#include <utility>

#include "numerics/phystm.h"

namespace tarvena {

Matrix::Matrix(int n) : n_(n > 0 ? n : 0), a_(static_cast<std::size_t>(n_) * n_, 0.0) {}

int Matrix::size() const { return n_; }

double &Matrix::operator()(int i, int j) {
  return a_[static_cast<std::size_t>(i - 1) * n_ + static_cast<std::size_t>(j - 1)];
}

double Matrix::operator()(int i, int j) const {
  return a_[static_cast<std::size_t>(i - 1) * n_ + static_cast<std::size_t>(j - 1)];
}

namespace {

void SwapRows(Matrix &A, int n, int r1, int r2) {
  for (int j = 1; j <= n; ++j) std::swap(A(r1, j), A(r2, j));
}

void SwapColumns(Matrix &A, int n, int c1, int c2) {
  for (int k = 1; k <= n; ++k) std::swap(A(k, c1), A(k, c2));
}

// Row of the largest |A(k, i)| for k = i ... n; the first one wins a tie.
int PivotRow(const Matrix &A, int n, int i) {
  int best = i;
  for (int k = i + 1; k <= n; ++k)
    if (std::fabs(A(k, i)) > std::fabs(A(best, i))) best = k;
  return best;
}

// One Gauss-Jordan step on pivot (i, i) with value p.
void EliminateColumn(Matrix &A, int n, int i, double p) {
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

}  // namespace

NumStatus MatrixInvert(Matrix &A, int n, double &det) {
  det = 0.0;
  if (n < 1 || n > A.size()) return NumStatus::BadArguments;
  const Matrix input = A;
  std::vector<int> pivotRow(static_cast<std::size_t>(n) + 1, 0);
  double d = 1.0;
  for (int i = 1; i <= n; ++i) {
    const int r = PivotRow(A, n, i);
    const double p = A(r, i);
    if (p == 0.0 || !std::isfinite(p)) {
      A = input;
      return NumStatus::Singular;
    }
    pivotRow[static_cast<std::size_t>(i)] = r;
    if (r > i) {
      SwapRows(A, n, i, r);
      d = -d;
    }
    d *= p;
    EliminateColumn(A, n, i, p);
  }
  for (int j = n; j >= 1; --j) {
    const int r = pivotRow[static_cast<std::size_t>(j)];
    if (r != j) SwapColumns(A, n, j, r);
  }
  det = d;
  return NumStatus::Ok;
}

NumStatus PolynomialFit(int npoints, int m, std::span<const double> x, std::span<const double> y,
                        std::span<const double> sigma, std::span<double> c) {
  const bool cLongEnough = m >= 1 && c.size() >= static_cast<std::size_t>(m) + 1;
  auto clear = [&] {
    if (cLongEnough)
      for (int j = 1; j <= m; ++j) c[static_cast<std::size_t>(j)] = 0.0;
  };
  const std::size_t need = static_cast<std::size_t>(npoints > 0 ? npoints : 0) + 1;
  if (npoints < 1 || !cLongEnough || x.size() < need || y.size() < need || sigma.size() < need) {
    clear();
    return NumStatus::BadArguments;
  }
  Matrix normal(m);
  std::vector<double> rhs(static_cast<std::size_t>(m) + 1, 0.0);
  for (int i = 1; i <= npoints; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const double s = sigma[ui];
    if (s == 0.0 || !std::isfinite(s)) {
      clear();
      return NumStatus::BadArguments;
    }
    const double w = 1.0 / (s * s);
    double xj = 1.0;  // x^(j-1)
    for (int j = 1; j <= m; ++j) {
      rhs[static_cast<std::size_t>(j)] += w * xj * y[ui];
      double xk = 1.0;  // x^(k-1)
      for (int k = 1; k <= m; ++k) {
        normal(j, k) += w * xj * xk;
        xk *= x[ui];
      }
      xj *= x[ui];
    }
  }
  // A polynomial with m coefficients needs m distinct abscissae: with fewer the normal matrix is
  // singular, although rounding may leave its pivots a little off zero.
  {
    std::vector<double> abscissae(x.begin() + 1, x.begin() + 1 + npoints);
    std::sort(abscissae.begin(), abscissae.end());
    const auto distinct = std::unique(abscissae.begin(), abscissae.end()) - abscissae.begin();
    if (distinct < m) {
      clear();
      return NumStatus::Singular;
    }
  }
  double det = 0.0;
  const NumStatus status = MatrixInvert(normal, m, det);
  if (status != NumStatus::Ok) {
    clear();
    return status;
  }
  for (int j = 1; j <= m; ++j) {
    double sum = 0.0;
    for (int k = 1; k <= m; ++k) sum += normal(j, k) * rhs[static_cast<std::size_t>(k)];
    c[static_cast<std::size_t>(j)] = sum;
  }
  return NumStatus::Ok;
}

}  // namespace tarvena
