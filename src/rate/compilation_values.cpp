#include "rate/compilation_values.h"

#include "reaction/reaction.h"

#include <cmath>

namespace tarvena {

namespace {

bool sameTemperature(double a, double b) {
  return std::fabs(a - b) <= 1E-9 * std::fabs(b);
}

// Lagrange cubic through (x[k], y[k]), k = first ... first + 3, at x0.
double cubicThrough(const std::vector<double> &x, const std::vector<double> &y, std::size_t first,
                    double x0) {
  double sum = 0.0;
  for (std::size_t i = first; i < first + 4; ++i) {
    double term = y[i];
    for (std::size_t j = first; j < first + 4; ++j)
      if (j != i) term *= (x0 - x[j]) / (x[i] - x[j]);
    sum += term;
  }
  return sum;
}

} // namespace

std::optional<double> TabulatedRate(const std::vector<double> &temperatures,
                                    const std::vector<double> &rates, double T9) {
  const std::size_t n = std::min(temperatures.size(), rates.size());
  if (n == 0 || !std::isfinite(T9)) return std::nullopt;
  for (std::size_t k = 0; k < n; ++k)
    if (sameTemperature(T9, temperatures[k])) return rates[k];
  if (n < 2 || T9 < temperatures[0] || T9 > temperatures[n - 1]) return std::nullopt;

  std::size_t below = 0; // temperatures[below] < T9 < temperatures[below + 1]
  while (below + 2 < n && temperatures[below + 1] < T9) ++below;
  const std::size_t above = below + 1;

  if (n >= 4) {
    const std::size_t first = std::min(below > 0 ? below - 1 : 0, n - 4);
    bool positive = true;
    for (std::size_t k = first; k < first + 4; ++k) positive = positive && rates[k] > 0;
    if (positive) {
      std::vector<double> lnT(n), lnRate(n);
      for (std::size_t k = first; k < first + 4; ++k) {
        lnT[k] = std::log(temperatures[k]);
        lnRate[k] = std::log(rates[k]);
      }
      const double value = std::exp(cubicThrough(lnT, lnRate, first, std::log(T9)));
      if (std::isfinite(value)) return value;
    }
  }
  const double t0 = temperatures[below], t1 = temperatures[above];
  return rates[below] + (rates[above] - rates[below]) * (T9 - t0) / (t1 - t0);
}

std::optional<double> CA88RateAt(const CA88Entry &entry, double T9) {
  const auto &grid = T9Grid();
  const std::vector<double> temperatures(grid.begin(), grid.end());
  const std::vector<double> rates(entry.rate.begin() + 1, entry.rate.begin() + 61);
  return TabulatedRate(temperatures, rates, T9);
}

std::optional<std::array<double, 3>> KestoRatesAt(const KestoEntry &entry, double T9) {
  // The tabulation starts at the first grid temperature that reaches Tmin.
  const auto &grid = T9Grid();
  std::size_t start = 0;
  while (start < grid.size() && !(grid[start] > entry.lowestT9 - 0.0001)) ++start;
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(entry.n, 0)), grid.size() - start);
  const std::vector<double> temperatures(grid.begin() + static_cast<long>(start),
                                         grid.begin() + static_cast<long>(start + count));
  std::array<double, 3> limits{};
  for (int m = 1; m <= 3; ++m) {
    const auto &line = entry.rate[static_cast<std::size_t>(m)];
    const std::vector<double> rates(line.begin() + 1, line.begin() + 1 + static_cast<long>(count));
    const auto value = TabulatedRate(temperatures, rates, T9);
    if (!value) return std::nullopt;
    limits[static_cast<std::size_t>(m - 1)] = *value;
  }
  return limits;
}

} // namespace tarvena
