// Analytic fits of computed rates: the non-resonant form
//   N_A<sigma v> = c1 T9^(-2/3) exp(-B/T9^(1/3)) (1 + a2 T9 + a3 T9^2 + ...),
// the form of a non-resonant rate in the Gamow-peak approximation with an S-factor expanded in
// powers of T9 (Fowler, Caughlan & Zimmerman, Annu. Rev. Astron. Astrophys. 13 (1975) 69):
// the rate times F = T9^(2/3) exp(B/T9^(1/3)) is a polynomial in T9, fitted by linear least
// squares.
#include "numerics/phystm.h"
#include "rate/rate_engine.h"

#include <cmath>

namespace tarvena {

std::optional<std::vector<double>> FitRateForm(const std::vector<double> &T9,
                                               std::vector<double> rates,
                                               const std::vector<double> &fitFactor, int m) {
  if (m < 1 || m > kMaxFitCoefficients) return std::nullopt;
  const std::size_t n = rates.size();
  if (T9.size() < n || fitFactor.size() < n) return std::nullopt;

  // F * rate is a polynomial in T9; vectors of PolynomialFit are indexed from 1.
  std::vector<double> x(n + 1, 0.0), y(n + 1, 0.0), sigma(n + 1, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    rates[i] *= fitFactor[i];
    x[i + 1] = T9[i];
    y[i + 1] = rates[i];
  }
  std::vector<double> c(static_cast<std::size_t>(m) + 1, 0.0);
  if (PolynomialFit(static_cast<int>(n), m, x, y, sigma, c) != NumStatus::Ok) return std::nullopt;
  c.erase(c.begin());
  // The coefficient ratios of the form divide by c(1).
  if (m > 1 && c[0] == 0) return std::nullopt;
  for (std::size_t j = 1; j < c.size(); ++j)
    if (!std::isfinite(c[j] / c[0])) return std::nullopt;
  return c;
}

} // namespace tarvena
