// The R-matrix calculation: a capture transition, the poles and the bound-state amplitude C, and
// the data or the energies in; both pole forms, the S-factor at every energy, the chi-square and,
// for a minimisation, the fitted parameters with their errors and covariance out. Numbers in and
// numbers out: nothing here reads or writes text, and every failure names the input it concerns
// ("Pole 2: ...", "Data row 7: ...", "Parameter 3: ..."). No Qt.
#pragma once

#include "common/failure.h"
#include "common/runcontext.h"
#include "reaction/reaction.h"
#include "rmatrix/rmatrix_fit.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvena::rmatrix {

enum class Mode {
  ObservedToCalculated = 0, // "Observed -> calculated"
  CalculatedToObserved = 1, // "Calculated -> observed"
  AtExperimentalPoints = 2, // "S-factor (at experimental points)"
  AtEnergies = 3,           // "S-factor at energies:"
  Minimization = 4          // "Minimization (double click on parameters to vary)..."
};

// The capture transition as the user gives it: entrance partial wave Li, spin Ji of the resonant
// state, multipole order L (1 or 2), final-state partial wave Lf and spin Jf, final-state energy
// Ef (MeV, below 0 for a bound state) and channel radius a (fm). Ji and Jf follow the reaction's
// doubling convention (doubled when the compound nucleus has a half-integer spin).
struct TransitionInput {
  double Li = 0, Ji = 0, L = 1, Lf = 0, Jf = 0, Ef = 0, a = 0;
};

// One pole: observed form (resonance energy E_r, width entry -Gamma or reduced width gamma^2,
// gamma width Gamma_gamma with the sign of its amplitude) or formal form (pole energy E_lambda,
// reduced width gamma^2, signed gamma strength). MeV.
struct Pole {
  double E = 0, W = 0, G = 0;
};

// One experimental point. `number` is the number by which the user knows it (its row in the data
// table); 0 names it by its position from 1.
struct DataPoint {
  double E = 0, S = 0, dS = 0; // MeV, MeV b, MeV b
  bool removed = false;        // kept out of the chi-square and the fit
  int number = 0;
};

struct RMatrixProblem {
  ReactionQuantities reaction;
  TransitionInput transition;
  Mode mode = Mode::ObservedToCalculated;
  // The poles: in the formal form for CalculatedToObserved, in the observed form otherwise (the
  // start of a minimisation).
  std::vector<Pole> poles;
  double C = 0; // bound-state amplitude; 0 switches the direct capture off
  // The energies of AtEnergies (MeV); the other modes compute at the data points.
  std::vector<double> energies;
  std::vector<DataPoint> data;
  bool logMode = false; // chi-square of ln S
  // Minimisation: the varied parameters and their bounds, by index in the parameter vector (E, W,
  // G of pole 1, of pole 2, ..., then C); missing entries are fixed and unbounded.
  std::vector<bool> vary;
  std::vector<ParameterBound> bounds;
  // The fitted values as the caller keeps them (a window keeps the digits its cells show): the
  // poles, the S-factor and the chi-square after a fit are computed from these, so that a new
  // calculation from the kept values gives the same numbers. Empty: at full precision.
  std::function<double(double)> keepFitted;
  // The errors of a fit: unscaled (the chi-square rising by 1) when false; scaled by
  // sqrt(chi2 / nu) (the chi-square rising by chi2 / nu) when true, for a fit whose scatter
  // exceeds its error bars.
  bool scaleErrors = false;
};

// One energy of the results: the experimental S-factor (at the data points), the calculated one
// and its internal and external parts, and the phase shift.
struct SFactorRow {
  double E = 0;
  std::optional<double> Sexp; // MeV b, at the data points only
  bool removed = false;
  double S = 0, Sint = 0, Sext = 0; // MeV b
  double deltaDeg = 0;              // degrees
};

enum class FitStop {
  Converged,
  NoProgress,     // no step lowers the chi-square, yet it has not settled
  IterationLimit, // more than kMaxIterations
  AtBound,        // a varied parameter ended at one of its bounds
  ZeroWidth,      // a width entry or gamma width ran to zero
  Cancelled       // stopped by the user: the parameters of the last accepted step
};

struct FitOutcome {
  FitStop stop = FitStop::Converged;
  std::vector<double> parameters; // the whole vector at full precision (fitted or last accepted)
  std::vector<double> errors;     // standard errors, 0 for fixed parameters (after convergence)
  std::vector<int> varied;        // indices of the varied parameters, ascending
  // Covariance of the varied parameters in the order of `varied` (after convergence): the errors
  // are the square roots of its diagonal.
  std::vector<std::vector<double>> covariance;
  // The 68 % interval of each parameter from the chi-square profile (by parameter index; a side
  // the profile cannot reach has no value), after convergence.
  std::vector<std::optional<double>> lower, upper;
  // The factor the errors, the covariance (squared) and the profile's rise carry: 1 unscaled,
  // sqrt(chi2 / nu) scaled.
  double errorScale = 1;
  bool errorsScaled = false;
  std::vector<IterationEntry> log; // the first entry is the start
  int iterations = 0;
  FitCounters counters;
};

struct RMatrixSolution {
  Mode mode = Mode::ObservedToCalculated;
  PoleSet observed, formal; // both forms of the poles after the run
  double C = 0;
  std::vector<SFactorRow> rows;
  std::optional<double> chi2; // mean chi-square over the points taking part (data modes)
  int pointsUsed = 0;         // data points not removed
  std::optional<FitOutcome> fit;
  std::vector<std::string> notices; // messages of the calculation that did not stop it
  long coulombEvaluations = 0; // Coulomb-function calls: channel factors and external integrals
};

// Runs the calculation of `problem.mode`. A failure names the input; those of the kinds
// NoSolution and NotConverged ("Donnees incompatibles", "Pole 1: width too large", "Pole 2: no
// convergence") are answers of the physics the user mends, the others values without a number.
// `observer` sees every minimisation log entry as it is made.
Outcome<RMatrixSolution> SolveRMatrix(const RMatrixProblem &problem,
                                      const RunContext *context = nullptr,
                                      const IterationObserver &observer = {});

// The S-factor at fixed energies for many parameter vectors (the sampling of a fit's
// uncertainty): the transition, the bound state and the per-energy table of `problem` are set
// up once; each vector (E, W, G of each pole in the observed form, then C) then costs one pole
// conversion and the sums at each energy. The problem's C must not be 0 when C is to vary (the
// external part is set up only for a C that is not 0). Not for use from several threads at once.
class SFactorCurves {
 public:
  static Outcome<SFactorCurves> Make(const RMatrixProblem &problem,
                                     const std::vector<double> &energies);
  // S (MeV b) at every energy; false when the vector has no finite S-factor.
  bool curve(const std::vector<double> &x, std::vector<double> &S) const;
  const std::vector<double> &energies() const { return energies_; }

 private:
  Model model_;
  std::vector<double> energies_;
};

} // namespace tarvena::rmatrix
