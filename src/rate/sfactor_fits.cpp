// Polynomial fits of the measured S-factor, the linear interpolation of the data and the
// external theoretical curve with the normalisation of the data to it.
#include "common/format.h"
#include "numerics/phystm.h"
#include "rate/rate_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvena {

namespace {

// "Order" holds the degree of the polynomial: "1.5" or "x" would silently give another fit.
std::string orderRefusal(const std::string &orderText) {
  return "\"Order\" accepts a whole number from 0 to 9; it holds \"" + Trim(orderText) + "\".";
}
inline const char *const kLogOfNonPositiveMessage =
    "Fit log(S) needs S-factors greater than 0 at every point fitted.";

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

// A number of the quality text: "1.234E-03".
std::string shortNumber(double x) {
  return std::isfinite(x) ? Trim(fmtsci3(x)) : "-";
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

std::string SFactorFitText(const std::vector<double> &coef, bool logS) {
  std::string text = "S(E)=";
  if (logS) text += "Exp(";
  text += fmtsci3(coef.at(0));
  for (std::size_t j = 1; j < coef.size(); ++j) {
    if (coef[j] >= 0) text += "+";
    text += fmtsci3(coef[j]) + "E^" + std::to_string(j);
  }
  if (logS) text += " )";
  return text;
}

std::string SFactorFitQualityText(const SFactorFit &fit) {
  std::string text;
  if (fit.degreesOfFreedom > 0) {
    text = "chi2/nu = " + shortNumber(fit.chiSquare / fit.degreesOfFreedom) +
           " (nu = " + std::to_string(fit.degreesOfFreedom) + ")";
  } else {
    text = "chi2/nu: no degree of freedom";
  }
  text += "\r\n";
  for (std::size_t j = 0; j < fit.uncertainty.size(); ++j) {
    if (j > 0) text += "  ";
    text += "dc(" + std::to_string(j + 1) + ") = " + shortNumber(fit.uncertainty[j]);
  }
  return text;
}

double EvaluateFit(const SFactorFit &fit, double E) {
  const double value = polynomialAt(fit.coef, E);
  return fit.logS ? std::exp(value) : value;
}

PolynomialFitResult NewPolynomialFit(FitRegistry &registry, const std::vector<DataPoint> &points,
                                     const std::string &orderText, bool logS, double Emin,
                                     double Emax) {
  PolynomialFitResult result;
  if (registry.count() >= kMaxFits) {
    result.notices.emplace_back(kTooManyFitsMessage);
    return result;
  }
  const double order = Val(orderText);
  if (!IsNumber(orderText) || order != std::floor(order) ||
      !(order >= 0 && order < kMaxFitCoefficients)) {
    result.notices.push_back(orderRefusal(orderText));
    return result;
  }
  const int m = static_cast<int>(order) + 1;
  if (points.size() > static_cast<std::size_t>(kMaxFitPoints)) {
    result.notices.emplace_back(kTooManyFitPointsMessage);
    return result;
  }
  if (points.empty()) {
    result.notices.emplace_back(kNoFitPointsMessage);
    return result;
  }

  WeightedPoints weighted;
  for (const DataPoint &p : points) {
    double y = p.sfactor;
    double sigma = p.hasUncertainty ? p.uncertainty : 1.0;
    if (logS) {
      // The relative uncertainty of S is the absolute uncertainty of ln S.
      if (!(y > 0)) {
        result.notices.emplace_back(kLogOfNonPositiveMessage);
        return result;
      }
      sigma = sigma / y;
      y = std::log(y);
    }
    if (sigma == 0) sigma = 1.0;
    weighted.add(p.energy, y, sigma);
  }

  const auto solved = fitPolynomial(weighted, m);
  if (!solved) {
    result.notices.emplace_back(kSingularFitMessage);
    return result;
  }

  SFactorFit fit;
  fit.order = m;
  fit.logS = logS;
  fit.coef = solved->coefficients;
  fit.text = SFactorFitText(fit.coef, logS);
  for (int j = 0; j < m; ++j) fit.uncertainty.push_back(solved->uncertainty(j));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) fit.covariance.push_back(solved->covarianceAt(i, j));
  fit.chiSquare = solved->chiSquare;
  fit.degreesOfFreedom = solved->degreesOfFreedom;

  // Curve of the fit between the plot limits, 11 points.
  const double step = (Emax - Emin) / 10.0;
  for (int k = 0; k <= 10; ++k) {
    const double E = Emin + k * step;
    const double S = EvaluateFit(fit, E);
    if (std::isfinite(E) && std::isfinite(S)) result.curve.push_back({E, S});
  }

  result.formula = fit.text;
  result.quality = SFactorFitQualityText(fit);
  result.fitNumber = registry.add(std::move(fit));
  result.label = "Fit " + std::to_string(result.fitNumber);
  result.ok = true;
  return result;
}

std::optional<InterpolationPoints> LoadInterpolationPoints(
    const std::vector<std::array<std::string, 3>> &rows, bool logS) {
  struct Row {
    double energy, value, sigma;
  };
  std::vector<Row> read;
  // The set-up reads row 2 even when it is empty, then every row down to the first empty
  // energy cell.
  const std::size_t count = rows.empty() ? 1 : rows.size();
  for (std::size_t n = 0; n < count; ++n) {
    const double E = rows.empty() ? 0.0 : Val(rows[n][0]);
    double Y = rows.empty() ? 0.0 : Val(rows[n][1]);
    double sigma = rows.empty() ? 0.0 : Val(rows[n][2]);
    if (logS) {
      if (!(Y > 0)) return std::nullopt; // no logarithm of a non-positive S-factor
      sigma /= Y;                        // the relative uncertainty of S is the uncertainty of ln S
      Y = std::log(Y);
    }
    read.push_back({E, Y, sigma});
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
  // The points are sorted by energy (LoadInterpolationPoints), so the bracket is found by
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

ExternalCurve LoadExternalCurve(const std::vector<std::string> &lines) {
  ExternalCurve curve;
  std::size_t count = lines.size();
  if (count > static_cast<std::size_t>(kMaxExternalLines)) {
    curve.notices.emplace_back(kTooManyExternalLinesMessage);
    count = static_cast<std::size_t>(kMaxExternalLines);
  }
  WeightedPoints points;
  for (std::size_t n = 0; n < count; ++n) {
    const auto fields = SplitFields(lines[n]);
    const std::string energy = fields.size() > 0 ? fields[0] : std::string();
    const std::string sfactor = fields.size() > 1 ? fields[1] : std::string();
    curve.cells.push_back({energy, sfactor});
    points.add(Val(energy), Val(sfactor), 1.0);
  }
  if (points.count() == 0) {
    curve.notices.emplace_back(kNoFitPointsMessage);
    return curve;
  }
  const auto cubic = fitPolynomial(points, 4);
  if (!cubic) {
    curve.notices.emplace_back(kSingularFitMessage);
    return curve;
  }
  for (std::size_t j = 0; j < 4; ++j) curve.ext[j] = cubic->coefficients[j];
  curve.ok = true;
  return curve;
}

std::optional<std::string> Normalize(const std::array<double, 4> &ext,
                                     const std::vector<DataPoint> &points) {
  double weightedRatios = 0.0; // sum of (S/th)/sigma^2
  double weights = 0.0;        // sum of 1/sigma^2
  for (const DataPoint &p : points) {
    const double E = p.energy;
    const double theory = ext[0] + ext[1] * E + ext[2] * E * E + ext[3] * E * E * E;
    if (theory == 0) return std::nullopt; // the theoretical curve vanishes at a data point
    double sigma = (p.hasUncertainty ? p.uncertainty : 0.0) / theory;
    if (sigma == 0) sigma = 1.0;
    weightedRatios += (p.sfactor / theory) / (sigma * sigma);
    weights += 1.0 / (sigma * sigma);
  }
  if (!(weights > 0) || !std::isfinite(weights)) return std::nullopt; // no point to normalise
  const double factor = weightedRatios / weights;
  const double error = 1.0 / std::sqrt(weights);
  if (!std::isfinite(factor) || !std::isfinite(error)) return std::nullopt;
  return "coefficient: " + fmtGeneral(factor) + "\r\n" + "erreur: " + fmtGeneral(error);
}

} // namespace tarvena
