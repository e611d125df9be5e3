#include "rate/compilation_values.h"

#include "reaction/reaction.h"

#include <cmath>

namespace tarvena {

namespace {

bool sameTemperature(double a, double b) {
  return std::fabs(a - b) <= 1E-9 * std::fabs(b);
}

// Monotone piecewise-cubic Hermite interpolation (Fritsch and Carlson's monotonicity conditions,
// with Fritsch and Butland's weighted harmonic mean for the slopes) through (x[k], y[k]),
// k = first ... last, at x0 in [x[first], x[last]]. Interior slopes: 0 where the secants on the
// two sides differ in sign or one is 0 (a local extremum of the data stays an extremum of the
// curve), otherwise 1/d = (w1/s_left + w2/s_right)/(w1 + w2), w1 = 2 h_right + h_left,
// w2 = h_right + 2 h_left. End slopes: the three-point one-sided estimate, set to 0 when its
// sign differs from the first secant's and limited to three times that secant when the data
// turn at the second point. These slopes keep the cubic of every interval monotone between its
// two points.
double monotoneCubic(const std::vector<double> &x, const std::vector<double> &y, std::size_t first,
                     std::size_t last, double x0) {
  const std::size_t n = last - first + 1;
  std::size_t k = first; // x[k] <= x0 <= x[k + 1]
  while (k + 2 <= last && x[k + 1] < x0) ++k;
  const double h = x[k + 1] - x[k];
  const double secant = (y[k + 1] - y[k]) / h;
  if (n == 2) return y[k] + secant * (x0 - x[k]);

  auto hAt = [&](std::size_t i) { return x[i + 1] - x[i]; };
  auto secantAt = [&](std::size_t i) { return (y[i + 1] - y[i]) / hAt(i); };
  auto sign = [](double v) { return (v > 0) - (v < 0); };
  auto endSlope = [&](double h0, double h1, double s0, double s1) {
    double d = ((2 * h0 + h1) * s0 - h0 * s1) / (h0 + h1);
    if (sign(d) != sign(s0))
      d = 0;
    else if (sign(s0) != sign(s1) && std::fabs(d) > std::fabs(3 * s0))
      d = 3 * s0;
    return d;
  };
  auto slope = [&](std::size_t i) {
    if (i == first)
      return endSlope(hAt(first), hAt(first + 1), secantAt(first), secantAt(first + 1));
    if (i == last)
      return endSlope(hAt(last - 1), hAt(last - 2), secantAt(last - 1), secantAt(last - 2));
    const double sLeft = secantAt(i - 1), sRight = secantAt(i);
    if (sign(sLeft) * sign(sRight) <= 0) return 0.0;
    const double w1 = 2 * hAt(i) + hAt(i - 1), w2 = hAt(i) + 2 * hAt(i - 1);
    return (w1 + w2) / (w1 / sLeft + w2 / sRight);
  };
  const double d0 = slope(k), d1 = slope(k + 1);
  // Cubic Hermite basis on t = (x0 - x[k])/h.
  const double t = (x0 - x[k]) / h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * d0 + (-2 * t3 + 3 * t2) * y[k + 1] +
         (t3 - t2) * h * d1;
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

  if (rates[below] > 0 && rates[above] > 0) {
    // The run of consecutive positive rates around the interval, in ln-ln.
    std::size_t first = below, last = above;
    while (first > 0 && rates[first - 1] > 0) --first;
    while (last + 1 < n && rates[last + 1] > 0) ++last;
    std::vector<double> lnT(n), lnRate(n);
    for (std::size_t k = first; k <= last; ++k) {
      lnT[k] = std::log(temperatures[k]);
      lnRate[k] = std::log(rates[k]);
    }
    const double value = std::exp(monotoneCubic(lnT, lnRate, first, last, std::log(T9)));
    if (std::isfinite(value)) return value;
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
