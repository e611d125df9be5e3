// Polynomial fits of the measured S-factor, the linear interpolation of the data, the cubic
// through an external theoretical curve and the normalisation of the data to it.
#include "numerics/phystm.h"
#include "rate/rate_engine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace tarvena {

namespace {

// Least squares through PolynomialFit, whose vectors are indexed from 1.
struct WeightedPoints {
  std::vector<double> x{0.0}, y{0.0}, sigma{0.0}; // element 0 unused
  int count() const { return static_cast<int>(x.size()) - 1; }
  void add(double xi, double yi, double si) {
    x.push_back(xi);
    y.push_back(yi);
    sigma.push_back(si);
  }
};

std::optional<LeastSquaresResult> fitPolynomial(const WeightedPoints &points, int m) {
  std::vector<double> c(static_cast<std::size_t>(m) + 1, 0.0);
  LeastSquaresResult fit;
  if (PolynomialFit(points.count(), m, points.x, points.y, points.sigma, c, &fit) != NumStatus::Ok)
    return std::nullopt;
  return fit;
}

// c(1) + c(2) E + ... with the powers built by successive multiplication.
double polynomialAt(const std::vector<double> &coef, double E) {
  double sum = 0.0;
  double power = 1.0;
  for (const double cj : coef) {
    sum += cj * power;
    power *= E;
  }
  return sum;
}

Failure fitFailure(FailureCode code, std::string detail) {
  return Failure{code, "Fit", std::move(detail)};
}

} // namespace

const SFactorFit *FitRegistry::fit(int f) const {
  if (f < 1 || f > count()) return nullptr;
  return &fits_[static_cast<std::size_t>(f - 1)];
}

int FitRegistry::add(SFactorFit fit) {
  if (count() >= kMaxFits) return 0;
  fits_.push_back(std::move(fit));
  return count();
}

double EvaluateFit(const SFactorFit &fit, double E) {
  const double value = polynomialAt(fit.coef, E);
  return fit.logS ? std::exp(value) : value;
}

std::vector<std::size_t> PointsWithoutUncertainty(const std::vector<DataPoint> &points) {
  std::vector<std::size_t> bare;
  for (std::size_t k = 0; k < points.size(); ++k)
    if (!points[k].hasUncertainty || points[k].uncertainty == 0) bare.push_back(k);
  return bare;
}

Outcome<SFactorFit> FitSFactor(const std::vector<DataPoint> &points, int degree, bool logS,
                               bool unweighted) {
  if (!(degree >= 0 && degree < kMaxFitCoefficients))
    return fitFailure(FailureCode::OutOfRange, "the degree must be a whole number from 0 to " +
                                                   std::to_string(kMaxFitCoefficients - 1));
  const int m = degree + 1;
  if (points.size() > static_cast<std::size_t>(kMaxFitPoints))
    return fitFailure(FailureCode::OutOfRange,
                      "more than " + std::to_string(kMaxFitPoints) + " points");
  if (points.empty()) return fitFailure(FailureCode::InvalidInput, "no point to fit");

  // A point without an uncertainty cannot be weighted by 1/dS^2; giving it the weight 1 (in the
  // units of S) beside points weighted by about 1/dS^2 ~ 1E8 would leave it out of the fit
  // without a word. Such a mixture is refused; a fit of points none of which has an uncertainty,
  // or one asked unweighted, weights every point alike.
  const std::vector<std::size_t> bare = PointsWithoutUncertainty(points);
  if (!unweighted && !bare.empty() && bare.size() < points.size()) {
    std::string rows;
    for (std::size_t k = 0; k < bare.size(); ++k) {
      if (k == 20) {
        rows += ", ...";
        break;
      }
      const DataPoint &p = points[bare[k]];
      rows += (k ? ", " : "") + std::to_string(p.row > 0 ? p.row : int(bare[k]) + 1);
    }
    const bool one = bare.size() == 1;
    return fitFailure(FailureCode::InvalidInput,
                      std::to_string(bare.size()) + " of the " + std::to_string(points.size()) +
                          (one ? " points has" : " points have") +
                          " no uncertainty (dS = 0 or no dS column): " +
                          (points[bare[0]].row > 0 ? "row" : "point") + (one ? " " : "s ") +
                          rows);
  }
  const bool weightEveryPointAlike = unweighted || !bare.empty();

  WeightedPoints weighted;
  for (const DataPoint &p : points) {
    double y = p.sfactor;
    double sigma = weightEveryPointAlike ? 1.0 : p.uncertainty;
    if (logS) {
      // The relative uncertainty of S is the absolute uncertainty of ln S.
      if (!(y > 0))
        return fitFailure(FailureCode::InvalidInput,
                          "ln S needs S-factors greater than 0 at every point");
      if (!weightEveryPointAlike) sigma = sigma / y;
      y = std::log(y);
    }
    weighted.add(p.energy, y, sigma);
  }

  const auto solved = fitPolynomial(weighted, m);
  if (!solved)
    return fitFailure(FailureCode::NoSolution,
                      "no unique solution (too few distinct energies for this degree)");

  SFactorFit fit;
  fit.order = m;
  fit.logS = logS;
  fit.coef = solved->coefficients;
  for (int j = 0; j < m; ++j) fit.uncertainty.push_back(solved->uncertainty(j));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) fit.covariance.push_back(solved->covarianceAt(i, j));
  fit.chiSquare = solved->chiSquare;
  fit.degreesOfFreedom = solved->degreesOfFreedom;
  // Weights of 1 say nothing about the scatter of the points: the coefficients' covariance of an
  // unweighted fit is (A^T A)^-1 times the variance of the residuals, chi^2/nu.
  if (weightEveryPointAlike && fit.degreesOfFreedom > 0) {
    const double variance = fit.chiSquare / fit.degreesOfFreedom;
    for (double &c : fit.covariance) c *= variance;
    for (double &u : fit.uncertainty) u *= std::sqrt(variance);
  }
  return fit;
}

std::optional<InterpolationPoints> InterpolationOf(const std::vector<DataPoint> &data, bool logS) {
  struct Row {
    double energy, value, sigma;
  };
  std::vector<Row> read;
  for (const DataPoint &p : data) {
    double Y = p.sfactor;
    double sigma = p.uncertainty;
    if (logS) {
      if (!(Y > 0)) return std::nullopt; // no logarithm of a non-positive S-factor
      sigma /= Y;                        // the relative uncertainty of S is the uncertainty of ln S
      Y = std::log(Y);
    }
    read.push_back({p.energy, Y, sigma});
  }
  std::stable_sort(read.begin(), read.end(),
                   [](const Row &a, const Row &b) { return a.energy < b.energy; });

  InterpolationPoints points;
  points.logS = logS;
  for (std::size_t first = 0; first < read.size();) {
    std::size_t end = first;
    while (end < read.size() && read[end].energy - read[first].energy < 1E-6) ++end;
    bool weighted = true;
    for (std::size_t k = first; k < end; ++k) weighted = weighted && read[k].sigma > 0;
    double energy = 0, weightedValue = 0, weights = 0;
    for (std::size_t k = first; k < end; ++k) {
      const double w = weighted ? 1.0 / (read[k].sigma * read[k].sigma) : 1.0;
      energy += read[k].energy;
      weightedValue += w * read[k].value;
      weights += w;
    }
    if (!(weights > 0) || !std::isfinite(weights)) return std::nullopt;
    points.energy.push_back(energy / static_cast<double>(end - first));
    points.value.push_back(weightedValue / weights);
    first = end;
  }
  return points;
}

std::optional<double> interlin(const InterpolationPoints &points, double E) {
  const auto &x = points.energy;
  const auto &y = points.value;
  const std::size_t n = x.size();
  auto finish = [&](double value) { return points.logS ? std::exp(value) : value; };
  // The points are sorted by energy (InterpolationOf), so the bracket is found by
  // bisection: a long curve handed over by another calculation costs log n per energy.
  const auto near = std::lower_bound(x.begin(), x.end(), E - 1E-6);
  for (auto it = near; it != x.end() && *it < E + 1E-6; ++it)
    if (std::fabs(*it - E) < 1E-6) return finish(y[static_cast<std::size_t>(it - x.begin())]);
  if (n < 2) return std::nullopt;

  // Beyond the data the S-factor is held at its end value: a straight line through the last two
  // points, carried up to the Gamow window of a high temperature, can go negative.
  if (E <= x[0]) return finish(y[0]);
  if (E >= x[n - 1]) return finish(y[n - 1]);
  const std::size_t i2 =
      static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), E) - x.begin());
  const std::size_t i1 = i2 - 1;
  const double width = x[i2] - x[i1];
  if (!(width > 0)) return std::nullopt;
  return finish(y[i1] + (y[i2] - y[i1]) * (E - x[i1]) / width);
}

Outcome<std::array<double, 4>> FitCubic(const std::vector<CurvePoint> &curve) {
  WeightedPoints points;
  for (const CurvePoint &p : curve) points.add(p.energy, p.sfactor, 1.0);
  if (points.count() == 0)
    return Failure{FailureCode::InvalidInput, "Theoretical curve", "no point to fit"};
  const auto cubic = fitPolynomial(points, 4);
  if (!cubic)
    return Failure{FailureCode::NoSolution, "Theoretical curve",
                   "the cubic has no unique solution (fewer than four distinct energies)"};
  std::array<double, 4> ext{};
  for (std::size_t j = 0; j < 4; ++j) ext[j] = cubic->coefficients[j];
  return ext;
}

Outcome<Normalisation> NormaliseToCubic(const std::array<double, 4> &ext,
                                        const std::vector<DataPoint> &points) {
  double weightedRatios = 0.0; // sum of (S/th)/sigma^2
  double weights = 0.0;        // sum of 1/sigma^2
  for (const DataPoint &p : points) {
    const double E = p.energy;
    const double theory = ext[0] + ext[1] * E + ext[2] * E * E + ext[3] * E * E * E;
    if (theory == 0)
      return Failure{FailureCode::InvalidInput, "Theoretical curve",
                     "the cubic vanishes at a data point's energy"};
    double sigma = (p.hasUncertainty ? p.uncertainty : 0.0) / theory;
    if (sigma == 0) sigma = 1.0;
    weightedRatios += (p.sfactor / theory) / (sigma * sigma);
    weights += 1.0 / (sigma * sigma);
  }
  if (!(weights > 0) || !std::isfinite(weights))
    return Failure{FailureCode::InvalidInput, "Data", "no point to normalise"};
  Normalisation n;
  n.factor = weightedRatios / weights;
  n.uncertainty = 1.0 / std::sqrt(weights);
  if (!std::isfinite(n.factor) || !std::isfinite(n.uncertainty))
    return Failure{FailureCode::Numerical, "Data", "the normalisation factor is not finite"};
  return n;
}

} // namespace tarvena
