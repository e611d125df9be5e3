// The rate calculations as texts: what the rate window's boxes and grids hold (and what a rate
// document keeps of them) read into the engine's typed input with the lenient numeric parse `Val`
// and the input checks and messages of the window, and the engine's typed results laid out as the
// cells, headers and formula texts of the results grid with their fixed number formats.
//
// Not the engine (rate/rate_engine.h computes on numbers); this is the adapter that the rate
// window and the command line share, free of Qt. The request structs below hold texts exactly as
// typed. Notices are OK-only messages, shown in order. When `fault` is set, the window shows the
// general message "An error occured somewhere. Please check your data." with the failure's reason
// on a second line, after writing the cells that were produced before the fault.
//
// Division of the common start of the three rate computations:
//   - ComputeRate runs the reaction-record check (its messages come back as notices and `stopped`
//     is set), the "Please select a fit of the S-factor" check (notice, `stopped`) and the checks
//     of rate/rate_inputs.h (notice, `stopped`), then the engine.
//   - When `stopped` is set nothing must change in the window: the results grid is not cleared.
//     When `resultsCleared` is set the window clears the results grid and the resonant formula
//     box (then shows `formulaResonant` there), and writes `cells`. A fault found before the grid
//     is cleared (more than 60 temperatures) leaves the results of the previous run in place.
//   - The window unticks the CA88 / KESTO comparison when uncheckCA88 / uncheckKesto are set.
#pragma once

#include "common/failure.h"
#include "common/runcontext.h"
#include "rate/rate_engine.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena {

// The document section that keeps the resonances' treatments (RateRequest::resonanceShapes), one
// record (k, word) per resonance whose treatment is not automatic; older documents have none and
// open with every resonance automatic.
inline const char *const kTreatmentSection = "resonance treatments";

// Texts of the OK-only messages.
inline const char *const kSelectFitMessage = "Please select a fit of the S-factor";
inline const char *const kNotFoundCA88 = "not found in CA88";
inline const char *const kNotFoundKesto = "not found in KESTO";
inline const char *const kMultiresonanceMessage =
    "The lower temperature is too small for a multiresonance fit. Retry with higher temperatures";
// Refusals of inputs beyond the window's arrays.
inline const char *const kTooManyFitsMessage =
    "At most 10 fits can be kept. Import or reload the data to start a new series of fits.";
inline const char *const kTooManyFitPointsMessage =
    "At most 500 points can be fitted. Switch some points off or deselect a series.";
inline const char *const kTooManyExternalLinesMessage =
    "The theoretical curve has more than 100 lines; only the first 100 are used.";
inline const char *const kSingularFitMessage =
    "The fit has no unique solution (too few distinct energies for this order).";
inline const char *const kNoFitPointsMessage = "There is no data point to fit.";
// Follows "The fit is refused: N of the M points have no uncertainty (...): rows ...".
inline const char *const kMixedWeightsMessage =
    ". A fit weighted by 1/dS^2 cannot weigh them: switch them off, give them their dS, or "
    "check \"Unweighted\" to fit every point with the same weight.";
inline const char *const kTailRadiusMessage =
    "A resonance treated as a tail (below threshold, or above the Gamow peak) needs a channel "
    "radius a > 0.";

// ---------------------------------------------------------------------------------------------
// S-factor fits.

struct PolynomialFitResult {
  bool ok = false;               // false: refused (notices say why), registry unchanged
  int fitNumber = 0;             // f; the item of the fit list is "Fit " + f
  std::string formula;           // SFactorFitText of the fit
  std::string quality;           // SFactorFitQualityText of the fit, shown beside the formula
  std::string label;             // "Fit " + f, for the curve's first row in the data grid
  std::vector<CurvePoint> curve; // 11 points from Emin to Emax
  std::vector<std::string> notices;
};

// New polynomial fit of order Val(orderText) ("Order", a whole number from 0 to 9) to `points`
// (at most 500), of ln S when `logS`, every point weighted alike when `unweighted`; the curve is
// drawn between Emin and Emax. Adds the fit to `registry`. Points without an uncertainty among
// weighted ones are refused with kMixedWeightsMessage, their rows named.
PolynomialFitResult NewPolynomialFit(FitRegistry &registry, const std::vector<DataPoint> &points,
                                     const std::string &orderText, bool logS, double Emin,
                                     double Emax, bool unweighted = false);

// The formula text of a fit: "S(E)=" ["Exp("] fmtsci3(c1) {sign fmtsci3(cj) "E^" (j-1)} [" )"].
std::string SFactorFitText(const std::vector<double> &coef, bool logS);

// "chi2/nu = 0.84 (nu = 8)" and the coefficients' uncertainties "dc(1) = 1.2E-03 ...", one line
// each; "chi2/nu: no degree of freedom" when the fit has as many coefficients as points.
std::string SFactorFitQualityText(const SFactorFit &fit);

// An S-factor curve handed to the rate window by another calculation (the R-matrix or potential
// S-factor): energies in MeV (centre of mass) and S in MeV b, point by point.
struct SFactorCurve {
  std::vector<double> energy, sfactor;
  // The points' texts as the source grid shows them ("1.50000E-01"), when the curve comes from a
  // grid: the rate window's data then show these texts instead of the general number format.
  std::vector<std::array<std::string, 2>> texts;
  // What computed the curve ("R-matrix"): the data set's reference label and legend name.
  std::string source;
};

// Points of the linear interpolation from the texts of the data grid's columns E, S and dS from
// row 2 down to the first empty energy cell (row 2 is read even when it is empty).
// std::nullopt when logS and an S-factor is not positive.
std::optional<InterpolationPoints> LoadInterpolationPoints(
    const std::vector<std::array<std::string, 3>> &rows, bool logS);

// External theoretical curve: a text file of two numbers per line (energy, S).
struct ExternalCurve {
  bool ok = false;                               // false: no usable cubic (notices say why)
  std::array<double, 4> ext{};                   // ext(1) ... ext(4): ext[0] + ext[1] E + ...
  std::vector<std::array<std::string, 2>> cells; // texts for the curve's columns, rows 2, 3, ...
  std::vector<std::string> notices;
};
ExternalCurve LoadExternalCurve(const std::vector<std::string> &lines);

// Normalisation factor of the switched-on points to the theoretical cubic:
// "coefficient: " a CR LF "erreur: " e. std::nullopt (the window shows the general failure
// message) when the engine refuses (NormaliseToCubic).
std::optional<std::string> Normalize(const std::array<double, 4> &ext,
                                     const std::vector<DataPoint> &points);
// The text of a normalisation: "coefficient: " factor CR LF "erreur: " uncertainty.
std::string NormalisationText(const Normalisation &normalisation);

// ---------------------------------------------------------------------------------------------
// Rates.

struct RateRequest {
  std::array<std::string, 6> reaction;                    // A1, Z1, A2, Z2, I1, I2
  bool standardGrid = true;                               // the standard 60 temperatures
  std::string gridCount, gridStart, gridStep;             // "Number of T9", "initial T9", "step"
  bool ca88 = false, kesto = false;                       // compare with CA88, KESTO
  std::string S0, S1, S2;                                 // S(0), S'(0), S''(0)
  std::string widths = "3", points = "100", degree = "3"; // widths, points, degree of fit
  int fitIndex = -1; // the chosen S-factor curve: -1 none, 0 interpolation, 1..10 a fit
  bool logS = false; // "Fit log(S)", for the interpolation
  // A neutron curve held at its first S-factor below its first energy instead of continued as
  // 1/v (RateInput::holdBelowFirstPoint).
  bool holdBelowFirstPoint = false;
  // The data grid's columns E, S, dS from row 2 down to the first empty energy cell.
  std::vector<std::array<std::string, 3>> dataRows;
  // Resonance table rows 2 ... Nres+1: l, J, E, Gp, Gg, Gtot, a, Ef, lam.
  std::vector<std::array<std::string, 9>> resonanceRows;
  std::vector<bool> resonanceSelected; // resonance k selected in the list
  // Resonance k's treatment as typed ("automatic", "narrow", "broad", "Gamow-peak tail"); a
  // missing or empty entry is "automatic".
  std::vector<std::string> resonanceShapes;
  bool fitEachResonance = true;        // false: "Fit multiresonance"
};

// One cell written into the results grid, row and column from 1. `value` is the unrounded number
// the text shows (numeric = true), for charts and exports.
struct CellText {
  int row = 0;
  int column = 0;
  std::string text;
  double value = 0;
  bool numeric = false;
};

// The header of the Maxwellian-averaged cross section, the last column of a neutron reaction.
inline const char *const kMacsHeader = "MACS (mb)";

struct RateResult {
  std::vector<CellText> cells; // in write order, headers included
  // The non-resonant formula box: set when the non-resonant fit was written.
  std::optional<std::string> formulaNonResonant;
  std::string formulaResonant;      // the resonant formula box (emptied at the start of every run)
  std::vector<std::string> notices; // OK-only messages, in order
  bool uncheckCA88 = false, uncheckKesto = false;
  bool stopped = false; // an input check refused the run; nothing in the window changes
  bool fault = false;   // ended with the general message; cells hold what was written before
  std::optional<Failure> failure; // why, when `fault`
  bool cancelled = false;         // the run context's cancel flag stopped the loop
  bool resultsCleared = false;    // the run reached the clearing of the results grid
  int rateColumn = 0;             // c, the "Rate" column (0 when stopped before the headers)
  // Rows (of the results grid) whose non-resonant rate takes more than 1 % from energies outside
  // the interpolated data; the window marks them.
  std::vector<int> outsideRows;
  // Rows (of the results grid) marked for another reason (RateRowMarks): no rate, no analytic
  // fit at that temperature, or a fit off by more than 10 %; the window colours `columns` and
  // shows `reason` beside them.
  struct MarkedRow {
    int row = 0;
    std::vector<int> columns;
    std::string reason;
  };
  std::vector<MarkedRow> markedRows;
  int temperatureCount = 0; // N
};

// The typed input of one rate computation, read from the texts with `Val` after the checks of
// the window: the reaction record (CheckNuclei), the choice of an S-factor curve for the
// non-resonant rate, and CheckRateInputs. std::nullopt when a check refuses; `notices` then holds
// its messages in order. A fit number beyond `fits` reaches the engine as a curve that does not
// exist.
std::optional<RateInput> RateInputOf(RateMethod method, const RateRequest &request,
                                     const FitRegistry &fits, const PhysicalConstants &constants,
                                     std::vector<std::string> &notices);

// The engine's result laid out as the results grid: headers, one row per temperature, the fit
// columns, the formula texts, the notices and the marked rows.
RateResult RateCells(const RateInput &input, const RateOutput &output);

// RateInputOf, ComputeRates and RateCells in one.
RateResult ComputeRate(RateMethod method, const RateRequest &request, const FitRegistry &fits,
                       const CompilationLists &lists, const PhysicalConstants &constants,
                       const RunContext *context = nullptr);

// The formula text of an analytic rate form c(1) ... c(m) (FitRateForm):
// c(1)/T23*exp(-B/T13)*(1 + c(2)/c(1)*T^1 + ...), with CR LF line ends.
std::string RateFormText(const std::vector<double> &c, double B);

// FitRateForm, and the formula text appended to `box`. `box` is unchanged when the fit fails.
std::optional<std::vector<double>> calcul(const std::vector<double> &T9, std::vector<double> rates,
                                          const std::vector<double> &fitFactor, int m, double B,
                                          std::string &box);

} // namespace tarvena
