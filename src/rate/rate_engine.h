// Rate engine: thermonuclear reaction rates N_A<sigma v> (cm^3 mol^-1 s^-1) of a two-body
// reaction on a temperature grid (T9), from an S-factor curve (non-resonant part), from resonance
// parameters (narrow resonances and Breit-Wigner tails) or in the simple Gamow-peak
// approximation; analytic fits of the computed rates; comparison with the CA88 and KESTO
// compilations; the polynomial S-factor fits, the linear interpolation of the data and the
// normalisation of the data to an external theoretical curve.
//
// Numbers in, numbers out: the input is the reaction, the temperatures, the S-factor curve and the
// resonances as doubles; the result holds every number at full precision and, when the
// calculation could not finish, the Failure naming the input it concerns. Nothing here parses or
// formats text. No entry point throws.
//
// The rate physics itself (Gamow peak, simple approximation, penetration factors, narrow and tail
// rates, non-resonant integral) is in rate/rate_physics.h. The Monte Carlo model of
// rate/uncertainty.h computes the same rates term by term; RateModelOf gives it the inputs of a
// rate calculation.
#pragma once

#include "common/failure.h"
#include "common/runcontext.h"
#include "rate/broad_resonance.h"
#include "rate/rate_physics.h"
#include "rate/uncertainty.h"
#include "reaction/reaction.h"

#include <array>
#include <optional>
#include <vector>

namespace tarvena {

struct CompilationLists; // reaction/compilations.h

// ---------------------------------------------------------------------------------------------
// Limits of a calculation.
inline constexpr int kMaxTemperatures = 60;
inline constexpr int kMaxResonances = 100;
inline constexpr int kMaxOrbitalL = 11;
inline constexpr int kMaxFits = 10;
inline constexpr int kMaxFitPoints = 500;
inline constexpr int kMaxExternalLines = 100;
inline constexpr int kMaxFitCoefficients = 10;

// ---------------------------------------------------------------------------------------------
// S-factor fits.

// One polynomial fit of S or of ln S: S(E) = sum_j coef[j] E^j, j = 0 ... order-1
// (coef[0] is the coefficient c(1) of the formula), exp() of it when `logS`.
struct SFactorFit {
  int order = 0;            // number of coefficients m = degree + 1
  bool logS = false;        // fit of ln S
  std::vector<double> coef; // m coefficients
  // Quality of the least-squares fit: standard uncertainties of the coefficients (of ln S when
  // logS) from the points' uncertainties (from the scatter of the points for an unweighted fit),
  // chi^2 and its degrees of freedom.
  std::vector<double> uncertainty;
  // Their covariance (m x m, row by row), the input of the sampled uncertainty of the rate; empty
  // for a fit read from a document that did not keep it.
  std::vector<double> covariance;
  double chiSquare = 0;
  int degreesOfFreedom = 0;
};

// The fits kept for one set of data, numbered 1 ... 10 (0 is the linear interpolation).
class FitRegistry {
 public:
  int count() const { return static_cast<int>(fits_.size()); }
  const SFactorFit *fit(int f) const; // f = 1 ... count(); nullptr beyond
  void clear() { fits_.clear(); }
  int add(SFactorFit fit); // the new fit number; 0 (nothing added) when 10 are kept
 private:
  std::vector<SFactorFit> fits_;
};

// One measured point. `hasUncertainty` is false when the point's data set has no dS.
struct DataPoint {
  double energy = 0;      // MeV, centre of mass
  double sfactor = 0;     // MeV b
  double uncertainty = 0; // MeV b
  bool hasUncertainty = true;
  int row = 0; // where the point stands (a data grid's row), for messages; 0 when unknown
};

struct CurvePoint {
  double energy = 0;
  double sfactor = 0;
};

// Least-squares polynomial of `degree` (0 ... 9) through at most 500 points, of ln S when `logS`,
// weighted by 1/dS^2 (dS/S for ln S). A point without an uncertainty (dS = 0, or a data set
// without a dS column) has no weight of that kind: when every point lacks one, or when
// `unweighted` is asked, every point has the weight 1; a fit that mixes points with and without
// an uncertainty is refused, naming the points' rows. Failures: "Fit":
// degree outside 0 ... 9, too many points, no point, points without an uncertainty among
// weighted ones, a non-positive S for ln S, no unique solution (fewer distinct energies than
// coefficients). The covariance of an unweighted fit is scaled by chi^2/nu, the variance of its
// residuals.
Outcome<SFactorFit> FitSFactor(const std::vector<DataPoint> &points, int degree, bool logS,
                               bool unweighted = false);

// The points of `points` that carry no uncertainty (no dS column, or dS = 0), by index.
std::vector<std::size_t> PointsWithoutUncertainty(const std::vector<DataPoint> &points);

// S-factor of a polynomial fit at energy E (MeV).
double EvaluateFit(const SFactorFit &fit, double E);

// Points of the linear interpolation (fit 0). The data sets of a grid follow one another, so
// their energies need not increase: the points are sorted by energy, and points at the same
// energy (within 1E-6 MeV) become one, S (or ln S) averaged with the weights 1/dS^2
// (1/(dS/S)^2 for ln S) when every one of them has dS > 0, equally otherwise.
struct InterpolationPoints {
  std::vector<double> energy;
  std::vector<double> value; // S, or ln S when logS
  bool logS = false;
};
// std::nullopt when logS and an S-factor is not positive, or when points cannot be averaged.
std::optional<InterpolationPoints> InterpolationOf(const std::vector<DataPoint> &points, bool logS);

// Linear interpolation of the points (sorted by energy) at energy E; beyond the first and the last
// point the end value is held. std::nullopt when E is not a tabulated energy and there are fewer
// than two points, or the two bracketing points share their energy.
std::optional<double> interlin(const InterpolationPoints &points, double E);

// The cubic ext[0] + ext[1] E + ext[2] E^2 + ext[3] E^3 through a theoretical curve (unit
// weights). Failures: no point, no unique solution.
Outcome<std::array<double, 4>> FitCubic(const std::vector<CurvePoint> &curve);

// Normalisation factor of measured points to the theoretical cubic: the weighted mean of S/th
// with weights th^2/dS^2 (1 without dS), and its uncertainty. Failures: the cubic vanishes at a
// point's energy, no point contributes, or the factor is not finite.
struct Normalisation {
  double factor = 0;
  double uncertainty = 0;
};
Outcome<Normalisation> NormaliseToCubic(const std::array<double, 4> &ext,
                                        const std::vector<DataPoint> &points);

// ---------------------------------------------------------------------------------------------
// Rates.

// Total: the non-resonant rate of the chosen S-factor curve plus every selected resonance.
enum class RateMethod { NonResonant = 0, Resonant = 1, Simple = 4, Total = 5 };

// The entrance channel: mass numbers, charges and spins.
struct RateReaction {
  double A1 = 0, Z1 = 0, A2 = 0, Z2 = 0, I1 = 0, I2 = 0;
};

// S(0) (MeV b), S'(0) (b) and S''(0) (MeV^-1 b) of the simple approximation.
struct SFactorExpansion {
  double S0 = 0, S1 = 0, S2 = 0;
};

// One resonance: l, J (by the compound nucleus' doubling convention), Er, Gp, Gg, Gtot (MeV; a
// negative Gp is a strength omega gamma = -Gp entered directly), the channel radius (fm), the
// final-state energy Ef of the gamma transition (MeV) and its multipolarity lambda. Resonances
// not selected keep their place (and number) but take no part.
// `shape` chooses how it enters the rate (rate/broad_resonance.h): by default integrated wherever
// it is broad or its tail matters, the narrow term elsewhere.
struct RateResonance {
  double l = 0, J = 0, Er = 0, Gp = 0, Gg = 0, Gtot = 0, radius = 0, Ef = 0, multipole = 0;
  bool selected = true;
  ResonanceShape shape = ResonanceShape::Automatic;
};

struct RateInput {
  RateMethod method = RateMethod::NonResonant;
  RateReaction reaction;
  PhysicalConstants constants;
  std::vector<double> T9; // the temperature grid, at most 60

  // Simple approximation.
  SFactorExpansion expansion;

  // Non-resonant rate: the S-factor fit, or (fitNumber = 0) the linear interpolation of `data`
  // (of ln S when dataLogS). fitNumber names the curve in failures; a fitNumber >= 1 without a fit
  // is a curve that does not exist.
  int fitNumber = 0;
  std::optional<SFactorFit> fit;
  std::vector<DataPoint> data;
  bool dataLogS = false;
  // Below the first point of the interpolated data of a reaction without Coulomb barrier (a
  // neutron, S = sigma E) the cross section continues as 1/v, S = S(E1) sqrt(E/E1), the s-wave
  // behaviour; with holdBelowFirstPoint the S-factor is held at S(E1) instead, as for charged
  // particles (sigma then falls as 1/E).
  bool holdBelowFirstPoint = false;
  // The Gamow window E0 +- widths Delta and its points (the rest of the settings is the Monte
  // Carlo model's).
  RateIntegration integration;
  int fitDegree = 3; // the analytic fit of the non-resonant rate: a polynomial of this degree
  bool analyticFits = true; // false: the rates alone, no analytic fit (one temperature at a time)

  // Resonant rate.
  std::vector<RateResonance> resonances;
  bool fitEachResonance = true; // false: one multiresonance form for the narrow terms

  // Compilations shown beside the rate.
  bool compareCA88 = false, compareKesto = false;
};

// The terms of one selected resonance at one temperature. `tail` is 0 where the resonance is not
// seen through its tail; a resonance entered by its strength (Gp < 0) has no tail, one at or
// below threshold no narrow term (see RateResonanceColumns). Where the resonance is integrated,
// `tail` is what the integral adds to the narrow term (negative where the narrow term is too
// high), so that tail + narrow is the resonance's rate.
struct ResonanceTerms {
  double tail = 0;
  double narrow = 0;
};

// Which terms a selected resonance has, in the order of the resonance list.
struct RateResonanceColumns {
  int resonance = 0; // 1-based number in the resonance list
  double Er = 0;
  bool tail = false;   // Gp >= 0
  bool narrow = false; // Er > 0
};

struct RateRow {
  double T9 = 0;
  double E0 = 0;      // Gamow peak, MeV
  double deltaE0 = 0; // its 1/e width, MeV
  double fitFactor = 0;
  std::optional<double> ca88;                 // the compilation at this T9, when tabulated
  std::optional<std::array<double, 3>> kesto; // lower limit, adopted, upper limit
  std::optional<double> rate; // absent where it cannot be computed (noRate), or a failure stopped
  std::optional<double> nonResonant;          // the total's non-resonant term
  std::vector<ResonanceTerms> resonances;     // per entry of RateOutput::resonanceColumns
  std::optional<double> analyticFit;          // the fitted analytic form at this T9
  bool outsideData = false; // > 1 % of the non-resonant rate from outside the interpolated data
  // Marks of the row, facts for any writer to print (RateRowMarks words them):
  std::string noRate;       // why there is no rate at this temperature (empty: there is one)
  bool noFitFactor = false; // exp(3 E0/kT) is beyond the double range: the rate stands, but the
                            // row takes no part in the analytic fit and has no "Test fit"
  bool fitOff = false;      // the analytic fit is off the rate by more than kFitOffLimit
  bool belowRange = false;  // the rate is 0 because exp(-3 E0/kT) is below the double range
};

// A row whose analytic fit differs from its rate by more than this (the "Accuracy"
// |2 (rate - fit) / (rate + fit)|) is marked: the formula does not hold there.
inline constexpr double kFitOffLimit = 0.10;

// The marks of a row in short words ("no rate: ...", "rate below the double range, shown as 0",
// "no analytic fit: exp(3 E0/kT) out of range", "fit off by more than 10 %", "rate leans on data
// end values"), in that order; empty when the row is not marked.
std::vector<std::string> RateRowMarks(const RateRow &row);

// The analytic form of a narrow resonance: N_A<sigma v> = W T9^(-3/2) exp(-exponent / T9).
struct NarrowForm {
  double Er = 0;
  double W = 0;
  double exponent = 0;
  std::optional<double> T0; // the temperature scale printed beside it (none without a barrier)
};

struct ResonanceFit {
  int resonance = 0; // 1-based number in the resonance list
  std::optional<NarrowForm> narrow;
  // The tail's analytic form c(1) ... c(3) of F * tail = c(1) + c(2) T9 + c(3) T9^2, when fitted
  // (each resonance fitted alone and more than three temperatures with a tail).
  std::vector<double> tail;
};

struct RateOutput {
  RateMethod method = RateMethod::NonResonant;
  // The run reached the temperature grid (a result table exists), and its headers.
  bool tableReached = false;
  bool headersReady = false;
  bool ca88Missing = false, kestoMissing = false; // asked for and not found for this reaction
  bool ca88Shown = false, kestoShown = false;
  std::vector<RateResonanceColumns> resonanceColumns;
  std::vector<RateRow> rows;       // in order of T9; the last one may be incomplete after a failure
  double B = 0;                    // exponent coefficient of the non-resonant form
  std::vector<double> analyticFit; // c(1) ... c(m) of the non-resonant form
  std::vector<ResonanceFit> resonanceFits;
  std::optional<std::array<double, 3>> multiresonance; // ln rate = c1 + c2 ln T9 + c3 / T9
  bool multiresonanceTooCold = false; // a narrow sum of 0 at the lowest temperatures
  // Non-resonant findings: temperatures where more than 1 % of the rate comes from outside the
  // interpolated data (whose energies are dataRange), and where the integral was refined.
  std::vector<double> outsideT9;
  EnergyRange dataRange;
  bool oneOverVBelowData = false; // below dataRange.low the cross section continued as 1/v
  std::vector<double> refinedT9;
  double mostPoints = 0;
  bool allConverged = true;
  // Temperatures without a rate, rows without the analytic fit's factor, rows where the fit is
  // off by more than kFitOffLimit (each in grid order).
  std::vector<double> noRateT9, belowRangeT9, noFitFactorT9, fitOffT9;
  // Why an analytic fit was not made (fewer usable temperatures than coefficients, a fit
  // without unique solution); the rates stand. Empty when every fit asked for was made.
  std::vector<std::string> fitsSkipped;
  bool cancelled = false;
  std::optional<Failure> failure;
};

// The detail of the failure of a tail without channel radius.
inline const char *const kTailRadiusDetail = "channel radius must be > 0";

RateOutput ComputeRates(const RateInput &input, const CompilationLists &lists,
                        const RunContext *context = nullptr);

// Fits F(i) * rate(i) ~ c(1) + c(2) T9 + ... + c(m) T9^(m-1) with unit uncertainties,
// i = 1 ... rates.size(), the analytic form c(1)/T9^(2/3) exp(-B/T9^(1/3)) (1 + c(2)/c(1) T9 + ...)
// of a rate. std::nullopt for a singular fit, m outside 1 ... 10, fewer factors or temperatures
// than rates, c(1) = 0 when m > 1, or a coefficient ratio that is not finite.
std::optional<std::vector<double>> FitRateForm(const std::vector<double> &T9,
                                               std::vector<double> rates,
                                               const std::vector<double> &fitFactor, int m);

// The Monte Carlo model of the same rate: the reaction, the S-factor fit with its covariance
// (non-resonant method with a fit) and the selected resonances (resonant method); both for the
// total.
RateModel RateModelOf(const RateInput &input);

} // namespace tarvena
