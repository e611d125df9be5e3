// Chi-square minimisation of the pole parameters and the bound-state amplitude C by a damped
// least-squares (Levenberg-Marquardt) iteration with forward-difference derivatives.
//
// Parameter vector x (from 0 here): for pole p (from 0) x[3p] its resonance energy, x[3p+1] its
// width entry, x[3p+2] its gamma width, all in the observed form; the last entry is C.
#pragma once

#include "common/runcontext.h"
#include "rmatrix/rmatrix_model.h"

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
  int ifail = 0;           // 1 damping above 10, 2 more than 30 iterations, 3 step too large
  bool cancelled = false;  // stopped by the user: x holds the last accepted vector
  std::vector<double> x;   // fitted (or last accepted) parameters
  std::vector<double> err; // standard errors (only on success)
  double chi2 = 0;
  std::vector<std::string> logLines; // one line per iteration
  std::string log;                   // the lines, each ended by "\r\n" (only on success)
  int iterations = 0;
  FitCounters counters;
};

// `minime`. `lo`, `hi`: bound texts by rank among the varied parameters, empty = no bound.
// `iteration` is the window's counter (reset by the calculation before the call).
MinimeResult minime(const Model &model, const FitData &data, std::vector<double> x,
                    const std::vector<int> &vary, const std::vector<std::string> &lo,
                    const std::vector<std::string> &hi, int &iteration,
                    const RunContext *context = nullptr);

} // namespace tarvena::rmatrix
