// Analytic fits of computed rates: the non-resonant form
//   N_A<sigma v> = c1 T9^(-2/3) exp(-B/T9^(1/3)) (1 + a2 T9 + a3 T9^2 + ...)
// and the general linear least squares used for the multiresonance form.
#include "rate/rate_engine.h"

#include "common/format.h"
#include "numerics/phystm.h"

#include <cmath>

namespace tarvena {

std::vector<double> calcul(const std::vector<double> &T9, std::vector<double> rates,
                           const std::vector<double> &fitFactor, int m, double B,
                           std::string &box) {
  if (m < 1 || m > kMaxFitCoefficients) throw CalcFault("number of rate-fit coefficients");
  const std::size_t n = rates.size();
  if (T9.size() < n || fitFactor.size() < n) throw CalcFault("temperature index beyond the grid");

  // F * rate is a polynomial in T9; vectors of PolynomialFit are indexed from 1.
  std::vector<double> x(n + 1, 0.0), y(n + 1, 0.0), sigma(n + 1, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    rates[i] *= fitFactor[i];
    x[i + 1] = T9[i];
    y[i + 1] = rates[i];
  }
  std::vector<double> c(static_cast<std::size_t>(m) + 1, 0.0);
  if (PolynomialFit(static_cast<int>(n), m, x, y, sigma, c) != NumStatus::Ok)
    throw CalcFault("rate fit failed");
  c.erase(c.begin());
  // The coefficient ratios of the formula divide by c(1).
  if (m > 1 && c[0] == 0) throw CalcFault("division by zero: first rate-fit coefficient");

  box += fmtsci10(2, c[0]) + "/T23*exp(-" + fmtfix6(3, B) + "/T13)" + "\r\n" + "*(1";
  for (std::size_t j = 1; j < c.size(); ++j) {
    const double ratio = c[j] / c[0];
    if (ratio >= 0) box += "+";
    box += fmtsci10(3, ratio) + "*T^" + std::to_string(j);
  }
  box += std::string(")") + "\r\n" + "\r\n";
  return c;
}

std::vector<double> lsqfit(const std::vector<std::vector<double>> &basis,
                           const std::vector<double> &y) {
  if (basis.empty() || basis.size() != y.size()) throw CalcFault("least squares without points");
  const int m = static_cast<int>(basis.front().size());
  Matrix normal(m);
  std::vector<double> rhs(static_cast<std::size_t>(m), 0.0);
  for (std::size_t p = 0; p < basis.size(); ++p) {
    for (int i = 0; i < m; ++i) {
      rhs[static_cast<std::size_t>(i)] += basis[p][static_cast<std::size_t>(i)] * y[p];
      for (int j = 0; j < m; ++j)
        normal(i + 1, j + 1) +=
            basis[p][static_cast<std::size_t>(i)] * basis[p][static_cast<std::size_t>(j)];
    }
  }
  double det = 0.0;
  if (MatrixInvert(normal, m, det) != NumStatus::Ok) throw CalcFault("singular normal matrix");
  std::vector<double> c(static_cast<std::size_t>(m), 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      c[static_cast<std::size_t>(i)] += normal(i + 1, j + 1) * rhs[static_cast<std::size_t>(j)];
  for (const double ci : c)
    if (!std::isfinite(ci)) throw CalcFault("non-finite least-squares coefficient");
  return c;
}

}  // namespace tarvena
