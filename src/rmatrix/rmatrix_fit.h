// Chi-square minimisation of the pole parameters and the bound-state amplitude C: a scaled
// trust-region Levenberg-Marquardt iteration (GSL's nonlinear least squares) on the weighted
// residuals, with central-difference derivatives, converged when the Gauss-Newton step would
// lower the chi-square by a negligible amount (a test in the units of the errors, whatever the
// units of the parameters). From that minimum a fixed search of its neighbourhood (descents
// started a few standard errors away along the principal axes of the covariance) moves the fit
// to a lower minimum nearby when there is one. Bounds are kept by a smooth change of variables
// inside them.
//
// Parameter vector x (from 0 here): for pole p (from 0) x[3p] its resonance energy, x[3p+1] its
// width entry, x[3p+2] its gamma width, all in the observed form; the last entry is C.
#pragma once

#include "common/failure.h"
#include "common/runcontext.h"
#include "rmatrix/rmatrix_model.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvena::rmatrix {

inline const char *const kSelectParametersMessage = "Please select parameters for minimization";
std::string ifailMessage(int ifail); // "Ifail=" & code & ". Try other starting values"
struct MinimeResult;
// Why a fit stopped before a minimum, in plain words naming the parameters concerned; empty for
// a converged fit.
std::string stopMessage(const MinimeResult &fit);

// The points that take part in the fit: rows of the model's table with their data.
struct FitData {
  std::vector<int> rows;
  std::vector<double> Sexp, dS;
  int size() const { return static_cast<int>(rows.size()); }
};

// The model evaluated for one parameter vector: the pole conversion is done once per vector and
// shared by every data point (it does not depend on the point), which gives the same numbers as
// converting at each point.
struct Chi2Outcome {
  ModelStatus status = ModelStatus::Ok;
  LinkOutcome link; // set when the pole conversion failed
  double chi2 = 0;
  std::vector<std::vector<double>> alpha; // n x n, from 0
  std::vector<double> beta;
};

// Work counters: model evaluations as one per data point and parameter vector (the cost the
// plain method pays), and the pole conversions actually run.
struct FitCounters {
  long modelEvaluations = 0;
  long linkCalls = 0;
};

// `funct` for every fit point at once: S(x) at each point. False on a fault; `link` tells a
// pole-conversion failure.
bool functAll(const Model &model, const FitData &data, const std::vector<double> &x,
              std::vector<double> &y, LinkOutcome &link, FitCounters *counters = nullptr);

// `chi2tot`: mean chi-square, and with derivatives the curvature matrix and gradient.
Chi2Outcome chi2tot(const Model &model, const FitData &data, const std::vector<double> &x,
                    const std::vector<int> &vary, bool withDerivatives,
                    FitCounters *counters = nullptr);

// The limits of one parameter of the fit; a missing side is no limit.
struct ParameterBound {
  std::optional<double> lo, hi;
};

// One entry of the minimisation log: its number (1 for the start), the mean chi-square and the
// whole parameter vector it belongs to.
struct IterationEntry {
  int iteration = 0;
  double chi2 = 0;
  std::vector<double> x;
};
using IterationObserver = std::function<void(const IterationEntry &)>;

struct MinimeResult {
  ModelStatus status = ModelStatus::Ok; // Fault, or a pole-conversion failure (see link)
  LinkOutcome link;
  Failure failure; // what went wrong when status is Fault
  // 0 converged; 1 no further progress possible, 2 more than kMaxIterations, 3 a parameter
  // ended at one of its bounds (atBound), 4 a width ran to zero (atZero): stops, not minima.
  int ifail = 0;
  std::vector<int> atBound, atZero; // parameter indices into x
  bool cancelled = false;           // stopped by the user: x holds the last accepted vector
  std::vector<double> x;            // fitted (or last accepted) parameters
  std::vector<double> err;          // standard errors of the varied parameters, 0 for fixed ones
  // The varied parameters (indices into x, ascending) and their covariance matrix, in that order
  // (only after a converged fit).
  std::vector<int> varied;
  std::vector<std::vector<double>> covariance;
  double chi2 = 0;
  std::vector<IterationEntry> log; // one entry per iteration, the first for the start
  int iterations = 0;
  FitCounters counters;
};

inline constexpr int kMaxIterations = 100;

// Names of the parameters in messages and in the log: "E1", "G1", "Gg1", ..., "C".
std::string parameterName(int index, int n);

// The bounds of the varied parameters (by parameter index; missing entries have none) checked
// before a fit: the failure names the parameter ("Parameter 3") when a bound is not finite,
// when the lower bound is not below the upper one, or when the start lies outside them.
std::optional<Failure> boundsFailure(const std::vector<double> &x, const std::vector<int> &vary,
                                     const std::vector<ParameterBound> &bounds);

// `minime`. `bounds` by parameter index (missing entries: none); they must have passed
// boundsFailure. `iteration` is the window's counter (reset by the calculation before the call).
// The errors are those of the covariance (J^T W J)^-1 at the minimum, not scaled by the
// chi-square. `observer` sees every log entry as it is made.
MinimeResult minime(const Model &model, const FitData &data, std::vector<double> x,
                    const std::vector<int> &vary, const std::vector<ParameterBound> &bounds,
                    int &iteration, const RunContext *context = nullptr,
                    const IterationObserver &observer = {});

// The asymmetric interval of each varied parameter from the chi-square profile: the two values
// where the chi-square (the sum), minimised over the other varied parameters, rises by
// `deltaChi2` above its minimum (1 for the 68 % interval of one parameter). `fit` is a converged
// fit of these data (its x, chi2 and covariance). Entries by parameter index; a side the
// profile cannot reach (a bound, a width that would change sign, a fit of the others that does
// not converge) has no value.
struct ProfileInterval {
  std::optional<double> lower, upper;
};
std::vector<ProfileInterval> profileIntervals(const Model &model, const FitData &data,
                                              const MinimeResult &fit,
                                              const std::vector<ParameterBound> &bounds,
                                              double deltaChi2);

} // namespace tarvena::rmatrix
