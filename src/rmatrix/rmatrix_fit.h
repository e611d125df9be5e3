// Chi-square minimisation of the pole parameters and the bound-state amplitude C: a scaled
// trust-region Levenberg-Marquardt iteration (GSL's nonlinear least squares) on the weighted
// residuals, with forward-difference derivatives, converged on the relative step and the
// gradient. Bounds are kept by a smooth change of variables inside them.
//
// Parameter vector x (from 0 here): for pole p (from 0) x[3p] its resonance energy, x[3p+1] its
// width entry, x[3p+2] its gamma width, all in the observed form; the last entry is C.
#pragma once

#include "common/runcontext.h"
#include "rmatrix/rmatrix_model.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvena::rmatrix {

inline const char *const kSelectParametersMessage = "Please select parameters for minimization";
std::string ifailMessage(int ifail); // "Ifail=" & code & ". Try other starting values"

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

struct MinimeResult {
  ModelStatus status = ModelStatus::Ok; // Fault, or a pole-conversion failure (see link)
  LinkOutcome link;
  int ifail = 0;           // 1 no further progress possible, 2 more than kMaxIterations
  bool cancelled = false;  // stopped by the user: x holds the last accepted vector
  std::vector<double> x;   // fitted (or last accepted) parameters
  std::vector<double> err; // standard errors of the varied parameters, 0 for fixed ones
  double chi2 = 0;
  std::string header;                // the log's column titles
  std::vector<std::string> logLines; // one line per iteration, the first for the start
  std::string log;                   // header and lines, each ended by "\r\n" (only on success)
  int iterations = 0;
  FitCounters counters;
};

inline constexpr int kMaxIterations = 100;

// Names of the parameters in messages and in the log: "E1", "G1", "Gg1", ..., "C".
std::string parameterName(int index, int n);

// The bounds of the varied parameters (texts by rank, empty = none) checked before a fit: a
// message naming the parameter when a bound is not a number, when min is not below max, or when
// the start lies outside its bounds; nothing when the fit can start.
std::optional<std::string> checkBounds(const std::vector<double> &x, const std::vector<int> &vary,
                                       const std::vector<std::string> &lo,
                                       const std::vector<std::string> &hi);

// `minime`. `lo`, `hi`: bound texts by rank among the varied parameters, empty = no bound; they
// must have passed checkBounds. `iteration` is the window's counter (reset by the calculation
// before the call). The errors are those of the covariance (J^T W J)^-1 at the minimum, not
// scaled by the chi-square.
MinimeResult minime(const Model &model, const FitData &data, std::vector<double> x,
                    const std::vector<int> &vary, const std::vector<std::string> &lo,
                    const std::vector<std::string> &hi, int &iteration,
                    const RunContext *context = nullptr);

} // namespace tarvena::rmatrix
