// Rate uncertainties by Monte Carlo sampling of the measured inputs.
//
// A rate model holds the physics inputs of one rate calculation as numbers: the reaction, an
// S-factor fit with its covariance (the non-resonant part) and the resonances with their
// uncertainties. EvaluateRateModel computes the rate of one set of inputs with the rate physics of
// rate/rate_physics.h, term by term as the rate window's resonant and non-resonant methods do.
// SampleRateUncertainty draws many sets of inputs from their distributions, computes the rate of
// each and summarises the spread of the rates at every temperature (quantiles, the lognormal
// parameters, the Anderson-Darling test of lognormality and the share of each input).
//
// Plain C++, no Qt: the window and the command line build the RateModel of their rate's typed
// input (rate/uncertainty_model.h), call the sampler through the background runner and print the
// UncertaintyResult.
#pragma once

#include "common/runcontext.h"
#include "rate/broad_resonance.h"
#include "reaction/reaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvena {

// An uncertainty given either in the unit of its quantity or relative to the quantity (a width
// entered as "10%" is relative = true, value = 0.10).
struct Spread {
  double value = 0;
  bool relative = false;
  double absolute(double central) const {
    return relative ? value * (central < 0 ? -central : central) : value;
  }
};

// How a resonance enters the rate: the per-resonance choice of the rate window
// (rate/broad_resonance.h), integrated numerically wherever it is broad or its tail matters by
// default.
using ResonanceTreatment = ResonanceShape;

// One resonance, in the units of the resonance table: energies and widths in MeV, the radius in
// fm, J entered by the compound nucleus' doubling convention (2J+1 = sJ J + 1). A negative Gp is a
// strength omega gamma = -Gp entered directly (narrow term only); its uncertainty is dGp.
struct UncertainResonance {
  int l = 0;
  double J = 0, Er = 0, Gp = 0, Gg = 0, Gtot = 0, radius = 0, Ef = 0, multipole = 0;
  ResonanceTreatment treatment = ResonanceTreatment::Automatic;
  double dEr = 0; // standard deviation of Er, MeV (Gaussian)
  Spread dGp, dGg;
  // Gp is an upper limit: the proton width is drawn from the Porter-Thomas distribution of the
  // dimensionless reduced width (in units of the Wigner limit) with mean `meanReducedWidth`, cut
  // at the limit. The default 0.0045 is a mean often adopted for proton channels of light nuclei;
  // give the value that suits the nucleus and channel at hand.
  bool gpUpperLimit = false;
  double meanReducedWidth = 0.0045;
};

// The S-factor fit of the non-resonant part: S(E) = sum_j coef[j] E^j (MeV b, E in MeV), or
// exp() of it when logS, with the covariance of the coefficients (m x m, row by row; empty for
// none) and the relative standard deviation of an overall normalisation factor of the data.
struct UncertainSFactor {
  std::vector<double> coef;
  bool logS = false;
  std::vector<double> covariance;
  double normalisation = 0;
};

// The normalisation uncertainty of an S-factor fit to several data sets. Each set k carries a
// relative standard deviation sigma_k of its absolute scale (0 for none) and the weight it has in
// the least-squares fit, w_k = sum over its fitted points of 1/dS^2. The fit's normalisation
// spread is the weighted mean sum w_k sigma_k / sum w_k: the sets' scales are taken as fully
// correlated (they share standards such as stopping powers and detector efficiencies), so that
// combining sets never shrinks a systematic uncertainty; a single set keeps its own. 0 when no
// set has weight.
struct DataSetNormalisation {
  double weight = 0;
  double sigma = 0;
};
double FitNormalisation(const std::vector<DataSetNormalisation> &sets);

struct RateIntegration {
  double widths = 3;   // the non-resonant window E0 +- widths * Delta
  double points = 100; // its right-endpoint rectangles
};

struct RateModel {
  ReactionQuantities reaction;
  std::optional<UncertainSFactor> sfactor; // no non-resonant part when empty
  std::vector<UncertainResonance> resonances;
  RateIntegration integration;
};

// The rate of one set of inputs at one temperature and the terms it is the sum of.
struct RateTerms {
  double total = 0;
  double nonResonant = 0;
  std::vector<double> resonance; // narrow + tail (or the integral) of each resonance
};

// What failed and where ("Resonance 2: ...").
struct RateModelFailure {
  std::string detail;
};

struct RateModelRates {
  std::vector<RateTerms> terms; // one per temperature
  std::optional<RateModelFailure> failure;
};

// The rates of the model's inputs as they stand, at the temperatures T9.
RateModelRates EvaluateRateModel(const RateModel &model, const std::vector<double> &T9);

// ---------------------------------------------------------------------------------------------
// Random streams and the distributions of the inputs.

// The random stream of one sample: xoshiro256** seeded by splitmix64 from (seed, sample index),
// so that a sample draws the same numbers whichever thread computes it.
class SampleStream {
 public:
  SampleStream(std::uint64_t seed, std::uint64_t sample);
  std::uint64_t next();
  double uniform(); // in (0, 1)
  double normal();  // standard normal (Marsaglia's polar method)

 private:
  std::uint64_t s_[4];
  double spare_ = 0;
  bool hasSpare_ = false;
};

// Lognormal with mean m > 0 and standard deviation s >= 0:
// mu = ln m - ln(1 + s^2/m^2) / 2, sigma^2 = ln(1 + s^2/m^2).
double SampleLognormal(SampleStream &stream, double mean, double sd);

// A dimensionless reduced width from the Porter-Thomas distribution (mean times a chi^2 variable
// of one degree of freedom), drawn again until it is at or below `limit` (no cut for an infinite
// limit). limit > 0.
double SamplePorterThomas(SampleStream &stream, double mean, double limit);

// The inputs of sample `index` of a run with `seed`, which the sampler computes exactly:
//   - Er: Gaussian with standard deviation dEr, truncated at the threshold on the side of the
//     central value (drawn again until it falls there), so that a subthreshold state stays a tail
//     and a resonance above threshold keeps its narrow term; Er = 0 is not varied;
//   - Gp (or the strength -Gp) and Gg: lognormal with the central value as mean and the given
//     standard deviation; the total width follows them, the other channels' width kept;
//   - Gp marked as an upper limit: Gp = 2 P(Er) theta^2 3 Kh / a^2 (the Wigner limit), theta^2
//     from the Porter-Thomas law with mean meanReducedWidth, cut at the theta^2 of the limit, P at
//     the drawn energy; the widths of other resonances are measured values and are not rescaled
//     when their energy moves;
//   - the S-factor coefficients: multivariate normal, c + L z with L L^T the covariance
//     (Cholesky) and z standard normal; the normalisation: lognormal of mean 1.
struct SampledInputs {
  std::vector<UncertainResonance> resonances; // drawn values, uncertainties unchanged
  std::vector<double> coef;                   // drawn S-factor coefficients
  double normalisation = 1;                   // drawn normalisation factor of the S-factor
};
std::optional<SampledInputs> DrawSample(const RateModel &model, std::uint64_t seed,
                                        std::uint64_t index, std::string *failure = nullptr);

// The model with the drawn inputs in place of the central ones (the normalisation factor folded
// into the coefficients).
RateModel SampledModel(const RateModel &model, const SampledInputs &inputs);

// ---------------------------------------------------------------------------------------------
// The Monte Carlo run.

struct UncertaintySettings {
  int samples = 10000;
  std::uint64_t seed = 20100401;
  int threads = 0;          // 0: every core
  bool keepSamples = false; // return the sampled total rates (tests, charts)
};

// The summary of the sampled rates at one temperature.
struct TemperatureUncertainty {
  double T9 = 0;
  double central = 0;                   // rate of the central inputs
  double low = 0, median = 0, high = 0; // 0.16, 0.50, 0.84 quantiles
  double mu = 0, sigma = 0;             // mean and standard deviation of ln rate
  double recommended = 0;               // e^mu
  double factorUncertainty = 0;         // f.u. = e^sigma
  // Anderson-Darling A*^2 of ln rate against a normal law of estimated mean and variance, with
  // the small-sample factor (1 + 0.75/n + 2.25/n^2); above 1 the lognormal describes the samples
  // poorly (`poorLognormal`). A sampling run takes it on its first 5000 samples (all when fewer),
  // so that it measures the shape of the law rather than the number of samples.
  double andersonDarling = 0;
  bool poorLognormal = false;
  // The mean over the samples of each term's fraction of the total rate: the non-resonant part
  // and each resonance, adding up to 1.
  double shareNonResonant = 0;
  std::vector<double> shareResonance;
  // Samples whose rate is not positive; left out of mu, sigma and A^2. When no sample is positive
  // (a rate that underflows), mu = -infinity, sigma = 0 and f.u. = 1.
  int nonPositive = 0;
  int negative = 0; // of those, the samples whose rate is below zero (not an underflow)
};

struct UncertaintyResult {
  std::vector<TemperatureUncertainty> rows;
  std::optional<RateModelFailure> failure;
  bool cancelled = false;
  int samples = 0;
  std::vector<std::vector<double>> sampledRates; // [temperature][sample] when keepSamples
};

// Draws settings.samples sets of inputs and summarises their rates at the temperatures T9. The
// numbers depend on the seed and the number of samples only, not on the number of threads. The
// memory is bounded whatever the number of samples: the first 20000 are kept, and beyond them
// the quantiles come from a histogram of ln rate per temperature (bins of 1E-4, spanning the
// kept samples' range widened by half of it on either side), mu and sigma from sums.
// A sample whose rate is negative (drawn S-factor coefficients that take S below zero in the
// Gamow window) is no rate at all: the run fails naming the first temperature where it happens
// and how many samples, rather than giving quantiles below zero. A rate of 0 (an underflow far
// below the Gamow window) is a rate and stays.
// Progress counts samples; the cancel flag ends the run with `cancelled` set and no rows.
UncertaintyResult SampleRateUncertainty(const RateModel &model, const std::vector<double> &T9,
                                        const UncertaintySettings &settings = {},
                                        const RunContext *context = nullptr);

// The columns of a table of the summary (CSV, JSON, the window's grid), in order: "T9", "rate"
// (the central inputs' rate), "low", "median", "high", "mu", "sigma", "f.u.", "A2", then the
// shares: "non-resonant" and "resonance 1" ... "resonance N".
std::vector<std::string> UncertaintyColumnNames(std::size_t resonances);
std::vector<double> UncertaintyColumnValues(const TemperatureUncertainty &row);

// The lognormal summary of one temperature's rates (sorted in place): quantiles, mu, sigma, A^2.
// Shares are left empty.
TemperatureUncertainty SummariseRates(std::vector<double> &rates);

} // namespace tarvena
