// Rate engine: thermonuclear reaction rates N_A<sigma v> (cm^3 mol^-1 s^-1) of a two-body
// reaction on a temperature grid (T9), from S-factor fits (non-resonant part), from resonance
// parameters (narrow resonances and Breit-Wigner tails) or in the simple Gamow-peak
// approximation; analytic fits of the computed rates; comparison with the CA88 and KESTO
// compilations; the polynomial S-factor fits, the linear interpolation of the data and the
// external theoretical curve with its normalisation.
//
// The engine is plain C++: the rate window reads its controls into the request structs below
// (texts exactly as typed, the engine applies the lenient numeric parse `Val`), calls an entry
// point, writes the returned cells and formula texts into its grid and boxes, and passes the
// returned notices, in order, to the message service as OK-only messages. When `fault` is set,
// the window shows the general message "An error occured somewhere. Please check your data."
// after writing the cells that were produced before the fault. No entry point throws.
//
// The rate physics itself (Gamow peak, simple approximation, penetration factors, narrow and tail
// rates, non-resonant integral) is in rate/rate_physics.h; ComputeRate lays its numbers out as
// the cells and headers of the results grid.
//
// Division of the common start of the three compute commands:
//   - ComputeRate runs the whole common start itself: the reaction-record check (its messages
//     come back as notices and `stopped` is set), the "Please select a fit of the S-factor"
//     check (notice, `stopped`), the temperature grid, the headers, the compilation search.
//   - When `stopped` is set nothing must change in the window: the results grid is not cleared.
//     When `resultsCleared` is set the window clears the results grid and RichTextBox4 (then
//     shows `formulaResonant` there), and writes `cells`. A fault found before the grid is
//     cleared (more than 60 temperatures) leaves the results of the previous run in place.
//   - The window unchecks Check2(0) / Check2(1) when uncheckCA88 / uncheckKesto are set.
#pragma once

#include "common/runcontext.h"
#include "reaction/reaction.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena {

struct CompilationLists; // reaction/compilations.h

// ---------------------------------------------------------------------------------------------
// Limits of the window's arrays.
inline constexpr int kMaxTemperatures = 60;
inline constexpr int kMaxResonances = 100;
inline constexpr int kMaxOrbitalL = 11;
inline constexpr int kMaxFits = 10;
inline constexpr int kMaxFitPoints = 500;
inline constexpr int kMaxExternalLines = 100;
inline constexpr int kMaxFitCoefficients = 10;

// Texts of the OK-only messages the engine returns as notices.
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

// ---------------------------------------------------------------------------------------------
// S-factor fits.

// One polynomial fit of S or of ln S: S(E) = sum_j coef[j] E^j, j = 0 ... order-1
// (coef[0] is the coefficient c(1) of the formula), exp() of it when `logS`.
struct SFactorFit {
  int order = 0;            // number of coefficients m = Order + 1
  bool logS = false;        // fit of ln S ("Fit log(S)")
  std::vector<double> coef; // m coefficients
  std::string text;         // formula text, e.g. "S(E)=  1.234E00 +  5.000E-01 E^1"
  // Quality of the least-squares fit: standard uncertainties of the coefficients (of ln S when
  // logS) from the points' uncertainties (1 for points without dS), chi^2 and its degrees of
  // freedom.
  std::vector<double> uncertainty;
  // Their covariance (m x m, row by row), the input of the sampled uncertainty of the rate; empty
  // for a fit read from a document that did not keep it.
  std::vector<double> covariance;
  double chiSquare = 0;
  int degreesOfFreedom = 0;
};

// The fits kept by the window, numbered 1 ... 10 (0 is the linear interpolation).
class FitRegistry {
 public:
  int count() const { return static_cast<int>(fits_.size()); }
  const SFactorFit *fit(int f) const; // f = 1 ... count(); nullptr beyond
  void clear() { fits_.clear(); }     // imports and every "&Data" command empty the registry
  int add(SFactorFit fit);            // the new fit number; 0 (nothing added) when 10 are kept
 private:
  std::vector<SFactorFit> fits_;
};

// One measured point as the window selected it (series checked in the figure options, point
// switched on). `hasUncertainty` is false when the point's series has no dS column.
struct DataPoint {
  double energy = 0;      // MeV, centre of mass
  double sfactor = 0;     // MeV b
  double uncertainty = 0; // MeV b
  bool hasUncertainty = true;
};

struct CurvePoint {
  double energy = 0;
  double sfactor = 0;
};

struct PolynomialFitResult {
  bool ok = false;               // false: refused (notices say why), registry unchanged
  int fitNumber = 0;             // f; the combo item is "Fit " + f
  std::string formula;           // text(f), for RichTextBox1
  std::string quality;           // SFactorFitQualityText of the fit, shown beside the formula
  std::string label;             // "Fit " + f, for column 17 of the curve's first row
  std::vector<CurvePoint> curve; // 11 points from Emin to Emax, for columns 15 and 16
  std::vector<std::string> notices;
};

// New polynomial fit of order Val(orderText) to `points` (at most 500), of ln S when `logS`;
// the curve is drawn between the plot limits Emin and Emax. Adds the fit to `registry`.
PolynomialFitResult NewPolynomialFit(FitRegistry &registry, const std::vector<DataPoint> &points,
                                     const std::string &orderText, bool logS, double Emin,
                                     double Emax);

// The formula text of a fit: "S(E)=" ["Exp("] fmtsci3(c1) {sign fmtsci3(cj) "E^" (j-1)} [" )"].
std::string SFactorFitText(const std::vector<double> &coef, bool logS);

// "chi2/nu = 0.84 (nu = 8)" and the coefficients' uncertainties "dc(1) = 1.2E-03 ...", one line
// each; "chi2/nu: no degree of freedom" when the fit has as many coefficients as points.
std::string SFactorFitQualityText(const SFactorFit &fit);

// S-factor of a polynomial fit at energy E (MeV).
double EvaluateFit(const SFactorFit &fit, double E);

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

// Points of the linear interpolation (fit 0): the energy, S and dS columns of the data grid from
// row 2 down to the first empty energy cell, ln S when `logS`. The data sets of a grid follow one
// another, so their energies need not increase down the grid: the points are sorted by energy,
// and rows at the same energy (within 1E-6 MeV) become one point, S (or ln S) averaged with the
// weights 1/dS^2 (1/(dS/S)^2 for ln S) when every one of them has dS > 0, equally otherwise.
struct InterpolationPoints {
  std::vector<double> energy;
  std::vector<double> value; // S, or ln S when logS
  bool logS = false;
};
// `rows` are the texts of columns 1, 2 and 3 from row 2 to the first empty energy cell.
// std::nullopt when logS and an S-factor is not positive.
std::optional<InterpolationPoints> LoadInterpolationPoints(
    const std::vector<std::array<std::string, 3>> &rows, bool logS);

// Linear interpolation of the points (sorted by energy) at energy E; beyond the first and the last
// point the end value is held. std::nullopt when E is not a tabulated energy and there are fewer
// than two points, or the two bracketing points share their energy.
std::optional<double> interlin(const InterpolationPoints &points, double E);

// External theoretical curve: a text file of two numbers per line (energy, S).
struct ExternalCurve {
  bool ok = false;                               // false: no usable cubic (notices say why)
  std::array<double, 4> ext{};                   // ext(1) ... ext(4): ext[0] + ext[1] E + ...
  std::vector<std::array<std::string, 2>> cells; // texts for columns 15, 16 of rows 2, 3, ...
  std::vector<std::string> notices;
};
ExternalCurve LoadExternalCurve(const std::vector<std::string> &lines);

// Normalisation factor of the switched-on points to the theoretical cubic:
// "coefficient: " a CR LF "erreur: " e. std::nullopt (the window shows the general failure
// message) when the cubic vanishes at a point's energy, no point contributes, or the factor is
// not finite.
std::optional<std::string> Normalize(const std::array<double, 4> &ext,
                                     const std::vector<DataPoint> &points);

// ---------------------------------------------------------------------------------------------
// Rates.

enum class RateMethod { NonResonant = 0, Resonant = 1, Simple = 4 }; // Command4(0), (1), (4)

struct RateRequest {
  std::array<std::string, 6> reaction;                    // Text2(0..5): A1, Z1, A2, Z2, I1, I2
  bool standardGrid = true;                               // Option1(1)
  std::string gridCount, gridStart, gridStep;             // Text3(0..2)
  bool ca88 = false, kesto = false;                       // Check2(0), Check2(1)
  std::string S0, S1, S2;                                 // txts0(0..2): S(0), S'(0), S''(0)
  std::string widths = "3", points = "100", degree = "3"; // Text4(0..2)
  int fitIndex = -1; // Combo1.ListIndex: -1 none, 0 interpolation, 1..10
  bool logS = false; // Check1, for the interpolation set-up
  // Data grid columns 1 to 3 (E, S, dS) from row 2 down to the first empty energy cell.
  std::vector<std::array<std::string, 3>> dataRows;
  // Resonance grid rows 2 ... Nres+1, columns l, J, E, Gp, Gg, Gtot, a, Ef, lam.
  std::vector<std::array<std::string, 9>> resonanceRows;
  std::vector<bool> resonanceSelected; // List1.Selected(k-1) for resonance k
  bool fitEachResonance = true;        // optfit(0); false = optfit(1) "Fit multiresonance"
};

// One cell written into the results grid ("Rates"), row and column from 1. `value` is the
// unrounded number the text shows (numeric = true), for charts and checks.
struct CellText {
  int row = 0;
  int column = 0;
  std::string text;
  double value = 0;
  bool numeric = false;
};

struct RateResult {
  std::vector<CellText> cells; // in write order, headers included
  // RichTextBox2: set when the non-resonant fit was written (the box is emptied and gets this).
  std::optional<std::string> formulaNonResonant;
  std::string formulaResonant;      // RichTextBox4 (emptied at the start of every run)
  std::vector<std::string> notices; // OK-only messages, in order
  bool uncheckCA88 = false, uncheckKesto = false;
  bool stopped = false;        // an input check refused the run; nothing in the window changes
  bool fault = false;          // ended with the general message; cells hold what was written before
  bool cancelled = false;      // the run context's cancel flag stopped the loop
  bool resultsCleared = false; // the run reached the clearing of the results grid
  int rateColumn = 0;          // c, the "Rate" column (0 when stopped before the headers)
  // Rows (of the results grid) whose non-resonant rate takes more than 1 % from energies outside
  // the interpolated data; the window marks them.
  std::vector<int> outsideRows;
  int temperatureCount = 0; // N
};

// `calcul`: fits F(i)*rate(i) ~ c(1) + c(2) T9 + ... + c(m) T9^(m-1) with unit uncertainties,
// i = 1 ... rates.size() (the first temperatures of T9 and fitFactor), and appends the formula
// c(1)/T23*exp(-B/T13)*(1 + c(2)/c(1)*T^1 + ...) to `box`. Returns c(1) ... c(m) as c[0 .. m-1].
// std::nullopt, with `box` unchanged, for a singular fit, m outside 1 ... 10, fewer factors or
// temperatures than rates, c(1) = 0 when m > 1, or a coefficient that is not finite.
std::optional<std::vector<double>> calcul(const std::vector<double> &T9, std::vector<double> rates,
                                          const std::vector<double> &fitFactor, int m, double B,
                                          std::string &box);

RateResult ComputeRate(RateMethod method, const RateRequest &request, const FitRegistry &fits,
                       const CompilationLists &lists, const PhysicalConstants &constants,
                       const RunContext *context = nullptr);

} // namespace tarvena
