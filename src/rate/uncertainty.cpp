// Monte Carlo rate uncertainties: the rate of one set of inputs (the rate window's physics, term
// by term), the laws the inputs are drawn from, and the sampling run with its summary.
#include "rate/uncertainty.h"

#include "common/format.h"
#include "rate/rate_physics.h"
#include "rate/uncertainty_evaluator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace tarvena {

// ---------------------------------------------------------------------------------------------
// Random streams.

namespace {

std::uint64_t splitmix64(std::uint64_t &state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

} // namespace

SampleStream::SampleStream(std::uint64_t seed, std::uint64_t sample) {
  // The seed and the sample index are mixed through two rounds of splitmix64 so that neighbouring
  // samples (and neighbouring seeds) start from unrelated states.
  std::uint64_t mix = seed;
  std::uint64_t state = splitmix64(mix) ^ (sample * 0xD1B54A32D192ED03ULL);
  for (auto &word : s_) word = splitmix64(state);
}

std::uint64_t SampleStream::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

double SampleStream::uniform() {
  // 53 random bits, shifted by half a step so that neither 0 nor 1 occurs.
  return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53;
}

double SampleStream::normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  double u, v, s;
  do {
    u = 2.0 * uniform() - 1.0;
    v = 2.0 * uniform() - 1.0;
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  const double factor = std::sqrt(-2.0 * std::log(s) / s);
  spare_ = v * factor;
  hasSpare_ = true;
  return u * factor;
}

double SampleLognormal(SampleStream &stream, double mean, double sd) {
  if (!(sd > 0) || !(mean > 0)) return mean;
  const double ratio = sd / mean;
  const double variance = std::log1p(ratio * ratio);
  const double mu = std::log(mean) - 0.5 * variance;
  return std::exp(mu + std::sqrt(variance) * stream.normal());
}

double SamplePorterThomas(SampleStream &stream, double mean, double limit) {
  // theta^2 = mean z^2 with z standard normal; the cut theta^2 <= limit is |z| <= b. For a small b
  // the normal is drawn on [0, b] by rejection from the uniform law (acceptance exp(-z^2/2) >=
  // 0.61); otherwise by drawing the normal again (acceptance >= 0.68).
  const double b = std::sqrt(limit / mean);
  if (b < 1.0) {
    for (;;) {
      const double z = b * stream.uniform();
      if (stream.uniform() <= std::exp(-0.5 * z * z)) return std::min(mean * z * z, limit);
    }
  }
  for (;;) {
    const double z = stream.normal();
    if (std::abs(z) <= b) return std::min(mean * z * z, limit);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing the inputs of one sample.

namespace {

// A resonance energy drawn from a Gaussian that keeps the side of the threshold it was given on:
// a state below threshold stays below (its rate is a tail at every temperature), a resonance above
// stays above (its narrow term and its tail keep their meaning). Energies on the wrong side are
// drawn again, which is the Gaussian truncated at the threshold; since the central value is on
// the kept side, at least half of the draws are kept. A resonance at exactly 0 keeps its energy.
double drawResonanceEnergy(SampleStream &stream, double Er, double dEr) {
  if (!(dEr > 0) || Er == 0) return Er;
  for (;;) {
    const double E = Er + dEr * stream.normal();
    if ((E > 0) == (Er > 0) && E != 0) return E;
  }
}

// The Wigner limit 3 hbar^2 / (2 mu a^2) = 3 Kh / a^2, MeV.
double wignerWidth(double radius, const ReactionQuantities &q) {
  return 3.0 * q.Kh / (radius * radius);
}

} // namespace

std::optional<SampledInputs> DrawSample(const RateModel &model, std::uint64_t seed,
                                        std::uint64_t index, std::string *failure) {
  SampledInputs inputs;
  UncertaintyEvaluator evaluator;
  if (auto bad = evaluator.prepareSampling(model)) {
    if (failure) *failure = bad->detail;
    return std::nullopt;
  }
  SampleStream stream(seed, index);
  evaluator.draw(stream, inputs);
  return inputs;
}

RateModel SampledModel(const RateModel &model, const SampledInputs &inputs) {
  RateModel sampled = model;
  sampled.resonances = inputs.resonances;
  if (sampled.sfactor) {
    UncertainSFactor &s = *sampled.sfactor;
    s.coef = inputs.coef;
    if (!s.coef.empty()) {
      if (s.logS) {
        s.coef[0] += std::log(inputs.normalisation);
      } else {
        for (double &c : s.coef) c *= inputs.normalisation;
      }
    }
  }
  return sampled;
}

// ---------------------------------------------------------------------------------------------
// The evaluator: the rate of one set of inputs at every temperature.

std::optional<RateModelFailure> UncertaintyEvaluator::prepareSampling(const RateModel &model) {
  model_ = &model;
  const ReactionQuantities &q = model.reaction;
  const std::size_t n = model.resonances.size();
  omega_.assign(n, 0);
  otherWidth_.assign(n, 0);
  penetrationAtEr_.assign(n, 0.5);
  reducedLimit_.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const UncertainResonance &r = model.resonances[k];
    const std::string name = "Resonance " + std::to_string(k + 1) + ": ";
    if (r.l < 0 || r.l > 11) return RateModelFailure{name + "l must lie between 0 and 11"};
    // The other channels' width is kept at its central value when Gp and Gg are drawn.
    const ResonanceStatistics stats = ResonanceStatisticsOf(r.J, r.Er, r.Gp, r.Gg, r.Gtot, q);
    omega_[k] = stats.omega;
    otherWidth_[k] = stats.otherWidth;
    if (r.Er > 0 && r.radius > 0) {
      const auto P = PenetrationFactor(r.l, r.radius, r.Er, q);
      if (!P) return RateModelFailure{name + "no penetration factor at Er"};
      penetrationAtEr_[k] = *P;
    }
    if (r.treatment == ResonanceTreatment::Broad && (r.Gp < 0 || !(r.radius > 0)))
      return RateModelFailure{name + "a broad resonance needs Gp >= 0 and a channel radius a > 0"};
    if (r.gpUpperLimit) {
      if (!(r.radius > 0))
        return RateModelFailure{name + "an upper limit of Gp needs a channel radius a > 0"};
      if (!(r.Gp > 0)) return RateModelFailure{name + "an upper limit of Gp must be positive"};
      if (!(r.meanReducedWidth > 0))
        return RateModelFailure{name + "the mean reduced width must be positive"};
      reducedLimit_[k] = r.Gp / (2.0 * penetrationAtEr_[k] * wignerWidth(r.radius, model.reaction));
    } else if (r.dGp.absolute(r.Gp) > 0 && r.Gp == 0) {
      return RateModelFailure{name + "a width with an uncertainty must not be 0"};
    }
    if (r.dGg.absolute(r.Gg) > 0 && !(r.Gg > 0))
      return RateModelFailure{name + "a width with an uncertainty must be positive"};
  }
  cholesky_.clear();
  if (model.sfactor && !model.sfactor->covariance.empty()) {
    const std::size_t m = model.sfactor->coef.size();
    if (model.sfactor->covariance.size() != m * m)
      return RateModelFailure{"S-factor fit: the covariance must have m x m elements"};
    if (!choleskyFactor(model.sfactor->covariance, m))
      return RateModelFailure{"S-factor fit: the covariance is not positive semi-definite"};
  }
  return std::nullopt;
}

// Lower triangle L with L L^T = C. A pivot that vanishes (a coefficient without uncertainty)
// leaves its column zero; a clearly negative pivot refuses the matrix.
bool UncertaintyEvaluator::choleskyFactor(const std::vector<double> &C, std::size_t m) {
  cholesky_.assign(m * m, 0.0);
  for (std::size_t j = 0; j < m; ++j) {
    double pivot = C[j * m + j];
    for (std::size_t k = 0; k < j; ++k) pivot -= cholesky_[j * m + k] * cholesky_[j * m + k];
    const double scale = std::abs(C[j * m + j]);
    if (pivot < -1e-10 * scale || !std::isfinite(pivot)) return false;
    if (pivot <= 1e-14 * scale || pivot <= 0) continue;
    const double Ljj = std::sqrt(pivot);
    cholesky_[j * m + j] = Ljj;
    for (std::size_t i = j + 1; i < m; ++i) {
      double sum = C[i * m + j];
      for (std::size_t k = 0; k < j; ++k) sum -= cholesky_[i * m + k] * cholesky_[j * m + k];
      cholesky_[i * m + j] = sum / Ljj;
    }
  }
  return true;
}

// The laws of the inputs, drawn in a fixed order (resonance by resonance: Er, Gp, Gg; then the
// S-factor coefficients and the normalisation) so that a sample's numbers depend on its stream
// only.
void UncertaintyEvaluator::draw(SampleStream &stream, SampledInputs &inputs) const {
  const RateModel &model = *model_;
  const ReactionQuantities &q = model.reaction;
  inputs.resonances = model.resonances;
  for (std::size_t k = 0; k < model.resonances.size(); ++k) {
    const UncertainResonance &c = model.resonances[k];
    UncertainResonance &r = inputs.resonances[k];
    r.Er = drawResonanceEnergy(stream, c.Er, c.dEr);
    if (c.gpUpperLimit) {
      // The proton width of a reduced width drawn below the limit, at the drawn energy.
      const double theta2 = SamplePorterThomas(stream, c.meanReducedWidth, reducedLimit_[k]);
      double P = penetrationAtEr_[k];
      if (r.Er != c.Er && r.Er > 0) {
        const auto drawn = PenetrationFactor(c.l, c.radius, r.Er, q);
        P = drawn ? *drawn : std::numeric_limits<double>::quiet_NaN();
      }
      r.Gp = 2.0 * P * theta2 * wignerWidth(c.radius, q);
    } else if (c.Gp < 0) {
      r.Gp = -SampleLognormal(stream, -c.Gp, c.dGp.absolute(c.Gp)); // a strength entered as -Gp
    } else {
      r.Gp = SampleLognormal(stream, c.Gp, c.dGp.absolute(c.Gp));
    }
    r.Gg = SampleLognormal(stream, c.Gg, c.dGg.absolute(c.Gg));
    // The total width follows the drawn partial widths; a strength entered as -Gp has none.
    if (c.Er != 0 && c.Gp >= 0) r.Gtot = otherWidth_[k] + (r.Er > 0 ? r.Gp : 0.0) + r.Gg;
  }
  inputs.normalisation = 1.0;
  inputs.coef.clear();
  if (model.sfactor) {
    const UncertainSFactor &s = *model.sfactor;
    inputs.coef = s.coef;
    const std::size_t m = s.coef.size();
    if (!cholesky_.empty()) {
      std::vector<double> normals(m);
      for (double &z : normals) z = stream.normal();
      for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j <= i; ++j) inputs.coef[i] += cholesky_[i * m + j] * normals[j];
    }
    inputs.normalisation = SampleLognormal(stream, 1.0, s.normalisation);
  }
}

// ---------------------------------------------------------------------------------------------
// The rate of the model's own inputs.

RateModelRates EvaluateRateModel(const RateModel &model, const std::vector<double> &T9) {
  RateModelRates rates;
  UncertaintyEvaluator evaluator;
  if (auto bad = evaluator.prepareSampling(model)) {
    rates.failure = bad;
    return rates;
  }
  if (auto bad = evaluator.prepareTemperatures(T9, /*direct=*/true)) {
    rates.failure = bad;
    return rates;
  }
  if (auto bad = evaluator.evaluate(evaluator.centralInputs(), rates.terms)) {
    rates.failure = bad;
    rates.terms.clear();
  }
  return rates;
}

// ---------------------------------------------------------------------------------------------
// Summary of the sampled rates.

namespace {

// Quantile p of sorted values by linear interpolation between order statistics at (n - 1) p.
double quantile(const std::vector<double> &sorted, double p) {
  if (sorted.empty()) return 0.0;
  const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
  const std::size_t below = static_cast<std::size_t>(std::floor(h));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (h - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

// ln Phi(z) and ln(1 - Phi(z)) of the standard normal law, through erfc so that the far tails
// keep their digits.
double logNormalCdf(double z) {
  return std::log(0.5 * std::erfc(-z / std::sqrt(2.0)));
}
double logNormalSurvival(double z) {
  return std::log(0.5 * std::erfc(z / std::sqrt(2.0)));
}

} // namespace

TemperatureUncertainty SummariseRates(std::vector<double> &rates) {
  TemperatureUncertainty row;
  std::sort(rates.begin(), rates.end());
  row.low = quantile(rates, 0.16);
  row.median = quantile(rates, 0.50);
  row.high = quantile(rates, 0.84);
  // ln rate of the positive samples (ascending, since the rates are sorted).
  std::vector<double> lnRate;
  lnRate.reserve(rates.size());
  for (const double rate : rates) {
    if (rate > 0) {
      lnRate.push_back(std::log(rate));
    } else {
      ++row.nonPositive;
      if (rate < 0) ++row.negative;
    }
  }
  const double n = static_cast<double>(lnRate.size());
  if (lnRate.empty()) {
    // No positive rate (the rate underflows at this temperature): ln rate is -infinity in every
    // sample, a degenerate law without spread.
    row.mu = -std::numeric_limits<double>::infinity();
    row.factorUncertainty = 1.0;
    return row;
  }
  double mean = 0.0;
  for (const double x : lnRate) mean += x;
  mean /= n;
  double squares = 0.0;
  for (const double x : lnRate) squares += (x - mean) * (x - mean);
  // Samples that are all alike (inputs without uncertainty) have no spread; the rounding of the
  // mean must not turn into one.
  const bool alike = lnRate.front() == lnRate.back();
  if (alike) mean = lnRate.front();
  const double sd = lnRate.size() > 1 && !alike ? std::sqrt(squares / (n - 1.0)) : 0.0;
  row.mu = mean;
  row.sigma = sd;
  row.recommended = std::exp(mean);
  row.factorUncertainty = std::exp(sd);
  if (sd > 0 && lnRate.size() > 1) {
    // A^2 = -n - (1/n) sum_i (2i - 1) [ln Phi(z_i) + ln(1 - Phi(z_(n+1-i)))], for the ordered
    // z_i = (x_i - mean)/sd; with mean and variance estimated from the same samples the
    // statistic is taken as A*^2 = A^2 (1 + 0.75/n + 2.25/n^2) (D'Agostino and Stephens,
    // Goodness-of-Fit Techniques, 1986, table 4.7), whose 1 % point is 1.035.
    const std::size_t count = lnRate.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double zi = (lnRate[i] - mean) / sd;
      const double zj = (lnRate[count - 1 - i] - mean) / sd;
      sum += (2.0 * static_cast<double>(i) + 1.0) * (logNormalCdf(zi) + logNormalSurvival(zj));
    }
    const double A2 = -n - sum / n;
    row.andersonDarling = A2 * (1.0 + 0.75 / n + 2.25 / (n * n));
    row.poorLognormal = row.andersonDarling > 1.0;
  }
  return row;
}

// ---------------------------------------------------------------------------------------------
// The sampling run.

namespace {

// The samples are cut into a fixed number of chunks whatever the number of threads; the sums
// (shares, ln rate and its square) are taken chunk by chunk and the chunks added in order, so
// that they, like the sample rates, do not depend on which thread computed what.
constexpr int kChunks = 64;
// Samples evaluated together, temperature by temperature (see UncertaintyEvaluator).
constexpr int kGroup = 16;
// The first samples are kept exactly; beyond them each temperature's rates go into a histogram of
// ln rate whose range the kept samples set. Its bins are kBinWidth wide in ln rate (a quantile
// read from it is within 1E-4 of the exact one, relative), at most kMostBins of them (wider bins
// for a rate that spans more than 40 e-folds).
constexpr int kKeptSamples = 20000;
constexpr double kBinWidth = 1E-4;
constexpr std::size_t kMostBins = 400000;

struct ChunkSums {
  std::vector<double> share; // [temperature][term]: non-resonant, then each resonance
  std::vector<int> count;    // [temperature]: samples with a positive rate
  std::vector<double> ln, lnSquare; // [temperature]: ln rate - shift and its square
};

// The histogram of ln rate at one temperature: bins from `low` of width `width`, counted by all
// threads at once; samples below or above the range and samples that are not positive counted
// apart (below everything).
struct LnHistogram {
  double low = 0, width = kBinWidth;
  std::vector<std::atomic<std::uint32_t>> bins;
  std::atomic<std::uint64_t> under{0}, over{0}, nonPositive{0};
  void add(double rate) {
    if (!(rate > 0)) {
      nonPositive.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    const double x = (std::log(rate) - low) / width;
    if (x < 0) {
      under.fetch_add(1, std::memory_order_relaxed);
    } else if (x >= static_cast<double>(bins.size())) {
      over.fetch_add(1, std::memory_order_relaxed);
    } else {
      bins[static_cast<std::size_t>(x)].fetch_add(1, std::memory_order_relaxed);
    }
  }
  // Quantile p by the same rule as of a sorted set, position (n - 1) p, the position within a
  // bin taken uniformly. std::nullopt when the quantile falls outside the bins.
  std::optional<double> quantile(double p) const {
    const std::uint64_t n = nonPositive + under + over + total();
    const double h = (static_cast<double>(n) - 1.0) * p;
    double below = static_cast<double>(nonPositive + under);
    if (h < below) return nonPositive > 0 && h < static_cast<double>(nonPositive)
                              ? std::optional<double>(0.0)
                              : std::nullopt;
    for (std::size_t j = 0; j < bins.size(); ++j) {
      const double c = bins[j].load(std::memory_order_relaxed);
      if (h < below + c) return std::exp(low + width * (j + (h - below + 0.5) / c));
      below += c;
    }
    return std::nullopt;
  }
  std::uint64_t total() const {
    std::uint64_t t = 0;
    for (const auto &b : bins) t += b.load(std::memory_order_relaxed);
    return t;
  }
};

// A*^2 of the first kAndersonSamples samples (or all, when fewer): a measure of the shape of the
// law of ln rate that does not grow with the number of samples drawn.
constexpr std::size_t kAndersonSamples = 5000;

} // namespace

UncertaintyResult SampleRateUncertainty(const RateModel &model, const std::vector<double> &T9,
                                        const UncertaintySettings &settings,
                                        const RunContext *context) {
  UncertaintyResult result;
  const int samples = std::max(settings.samples, 1);
  result.samples = samples;
  UncertaintyEvaluator evaluator;
  if (auto bad = evaluator.prepareSampling(model)) {
    result.failure = bad;
    return result;
  }
  const RateModelRates central = EvaluateRateModel(model, T9);
  if (central.failure) {
    result.failure = central.failure;
    return result;
  }
  if (auto bad = evaluator.prepareTemperatures(T9, /*direct=*/false)) {
    result.failure = bad;
    return result;
  }

  const std::size_t nT = T9.size();
  const std::size_t nTerms = model.resonances.size() + 1;
  const int kept = settings.keepSamples ? samples : std::min(samples, kKeptSamples);
  // The kept samples' rates at every temperature, and the histograms of the others.
  std::vector<std::vector<double>> rates(nT, std::vector<double>(static_cast<std::size_t>(kept)));
  std::vector<LnHistogram> histograms(kept < samples ? nT : 0);
  // ln rate is summed about the central rate's logarithm, which keeps the sums' digits.
  std::vector<double> shift(nT, 0.0);
  for (std::size_t i = 0; i < nT; ++i)
    if (central.terms[i].total > 0) shift[i] = std::log(central.terms[i].total);
  std::vector<ChunkSums> sums(kChunks);
  for (ChunkSums &c : sums) {
    c.share.assign(nT * nTerms, 0.0);
    c.count.assign(nT, 0);
    c.ln.assign(nT, 0.0);
    c.lnSquare.assign(nT, 0.0);
  }

  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::optional<RateModelFailure> failure;

  // Samples first ... last - 1 in kChunks chunks on the threads.
  const auto runSamples = [&](int first, int last) {
    const int chunkSize = (last - first + kChunks - 1) / kChunks;
    std::atomic<int> nextChunk{0};
    std::condition_variable finished;
    int running = 0;
    auto work = [&]() {
      std::vector<SampledInputs> inputs(kGroup);
      std::vector<std::vector<RateTerms>> terms(kGroup);
      for (;;) {
        const int chunk = nextChunk.fetch_add(1);
        if (chunk >= kChunks || stop.load()) break;
        ChunkSums &sum = sums[static_cast<std::size_t>(chunk)];
        const int begin = first + chunk * chunkSize, end = std::min(last, begin + chunkSize);
        for (int group = begin; group < end && !stop.load(std::memory_order_relaxed);
             group += kGroup) {
          const int count = std::min(kGroup, end - group);
          for (int g = 0; g < count; ++g) {
            SampleStream stream(settings.seed, static_cast<std::uint64_t>(group + g));
            evaluator.draw(stream, inputs[static_cast<std::size_t>(g)]);
          }
          std::size_t failed = 0;
          if (auto bad = evaluator.evaluateGroup(inputs.data(), static_cast<std::size_t>(count),
                                                 terms.data(), failed)) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!failure)
              failure = RateModelFailure{"Sample " + std::to_string(group + failed + 1) + ": " +
                                         bad->detail};
            stop = true;
            break;
          }
          for (int g = 0; g < count; ++g) {
            const int s = group + g;
            for (std::size_t i = 0; i < nT; ++i) {
              const RateTerms &t = terms[static_cast<std::size_t>(g)][i];
              if (s < kept) {
                rates[i][static_cast<std::size_t>(s)] = t.total;
              } else {
                histograms[i].add(t.total);
              }
              if (!(t.total > 0)) continue;
              double *share = &sum.share[i * nTerms];
              share[0] += t.nonResonant / t.total;
              for (std::size_t k = 0; k + 1 < nTerms; ++k)
                share[k + 1] += t.resonance[k] / t.total;
              ++sum.count[i];
              const double x = std::log(t.total) - shift[i];
              sum.ln[i] += x;
              sum.lnSquare[i] += x * x;
            }
          }
          done.fetch_add(count, std::memory_order_relaxed);
        }
      }
      const std::lock_guard<std::mutex> lock(mutex);
      --running;
      finished.notify_all();
    };
    int threads = settings.threads > 0 ? settings.threads
                                       : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, kChunks);
    std::vector<std::thread> pool;
    running = threads;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    // This thread reports progress and watches the cancel flag while the workers sample.
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (running > 0) {
        finished.wait_for(lock, std::chrono::milliseconds(50));
        lock.unlock();
        if (context) {
          if (context->cancelled()) stop = true;
          context->report(done.load(), samples);
        }
        lock.lock();
      }
    }
    for (std::thread &t : pool) t.join();
  };

  runSamples(0, kept);
  if (kept < samples && !stop.load()) {
    // The histograms span the kept samples' ln rate widened by half its range on either side.
    for (std::size_t i = 0; i < nT; ++i) {
      LnHistogram &h = histograms[i];
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (const double r : rates[i])
        if (r > 0) {
          lo = std::min(lo, std::log(r));
          hi = std::max(hi, std::log(r));
        }
      if (!(hi >= lo)) lo = hi = 0;
      const double span = hi - lo;
      h.low = lo - 0.5 * span - 10 * kBinWidth;
      const double range = (hi + 0.5 * span + 10 * kBinWidth) - h.low;
      h.width = std::max(kBinWidth, range / static_cast<double>(kMostBins));
      h.bins = std::vector<std::atomic<std::uint32_t>>(
          static_cast<std::size_t>(std::ceil(range / h.width)) + 1);
      for (const double r : rates[i]) h.add(r);
    }
    runSamples(kept, samples);
  }
  if (context && !failure && !context->cancelled()) context->report(samples, samples);
  if (failure) {
    result.failure = failure;
    return result;
  }
  if (context && context->cancelled()) {
    result.cancelled = true;
    return result;
  }

  result.rows.reserve(nT);
  for (std::size_t i = 0; i < nT; ++i) {
    // A^2 of the first samples, whatever their number.
    std::vector<double> first(rates[i].begin(),
                              rates[i].begin() + static_cast<long>(std::min(
                                                     rates[i].size(), kAndersonSamples)));
    const TemperatureUncertainty shape = SummariseRates(first);
    TemperatureUncertainty row;
    if (histograms.empty()) {
      if (settings.keepSamples) {
        std::vector<double> sorted = rates[i];
        row = SummariseRates(sorted);
      } else {
        row = SummariseRates(rates[i]);
        std::vector<double>().swap(rates[i]);
      }
    } else {
      const LnHistogram &h = histograms[i];
      row.low = h.quantile(0.16).value_or(NAN);
      row.median = h.quantile(0.50).value_or(NAN);
      row.high = h.quantile(0.84).value_or(NAN);
      row.nonPositive = static_cast<int>(h.nonPositive.load());
      double n = 0, ln = 0, lnSquare = 0;
      for (const ChunkSums &c : sums) {
        n += c.count[i];
        ln += c.ln[i];
        lnSquare += c.lnSquare[i];
      }
      if (n == 0) {
        row.mu = -std::numeric_limits<double>::infinity();
        row.factorUncertainty = 1.0;
      } else {
        const double mean = ln / n;
        const double variance = n > 1 ? std::max(0.0, (lnSquare - n * mean * mean) / (n - 1)) : 0;
        row.mu = shift[i] + mean;
        row.sigma = std::sqrt(variance);
        row.recommended = std::exp(row.mu);
        row.factorUncertainty = std::exp(row.sigma);
      }
    }
    row.andersonDarling = shape.andersonDarling;
    row.poorLognormal = shape.poorLognormal;
    row.T9 = T9[i];
    if (row.negative > 0) {
      result.rows.clear();
      result.failure = RateModelFailure{
          "at T9 = " + fmtGeneral(T9[i]) + ", " + std::to_string(row.negative) + " of " +
          std::to_string(samples) +
          " sampled rates are negative: the drawn inputs (typically the coefficients of an "
          "S-factor fit whose covariance is wide against them) take the rate below zero. Narrow "
          "the uncertainties, or fit log S, whose samples stay positive."};
      return result;
    }
    row.central = central.terms[i].total;
    std::vector<double> share(nTerms, 0.0);
    int count = 0;
    for (const ChunkSums &c : sums) {
      for (std::size_t k = 0; k < nTerms; ++k) share[k] += c.share[i * nTerms + k];
      count += c.count[i];
    }
    if (count > 0) {
      row.shareNonResonant = share[0] / count;
      row.shareResonance.assign(share.begin() + 1, share.end());
      for (double &x : row.shareResonance) x /= count;
    } else {
      row.shareResonance.assign(nTerms - 1, 0.0);
    }
    result.rows.push_back(std::move(row));
  }
  if (settings.keepSamples) result.sampledRates = std::move(rates);
  return result;
}

std::vector<std::string> UncertaintyColumnNames(std::size_t resonances) {
  std::vector<std::string> names = {"T9", "rate",  "low",  "median", "high",
                                    "mu", "sigma", "f.u.", "A2",     "non-resonant"};
  for (std::size_t k = 1; k <= resonances; ++k) names.push_back("resonance " + std::to_string(k));
  return names;
}

std::vector<double> UncertaintyColumnValues(const TemperatureUncertainty &row) {
  std::vector<double> values = {row.T9,
                                row.central,
                                row.low,
                                row.median,
                                row.high,
                                row.mu,
                                row.sigma,
                                row.factorUncertainty,
                                row.andersonDarling,
                                row.shareNonResonant};
  values.insert(values.end(), row.shareResonance.begin(), row.shareResonance.end());
  return values;
}

double FitNormalisation(const std::vector<DataSetNormalisation> &sets) {
  double weights = 0, weighted = 0;
  for (const DataSetNormalisation &set : sets)
    if (set.weight > 0 && std::isfinite(set.weight) && set.sigma >= 0) {
      weights += set.weight;
      weighted += set.weight * set.sigma;
    }
  return weights > 0 ? weighted / weights : 0;
}

} // namespace tarvena
