// Monte Carlo uncertainty of the rate of a fitted S-factor curve.
#include "rate/curve_uncertainty.h"

#include "reaction/compilations.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

namespace tarvena {

namespace {

// The rate of the curve S at the fit's energies.
Outcome<std::vector<double>> rateOfCurve(const FittedCurve &fit, const std::vector<double> &S,
                                         const std::vector<double> &T9) {
  // The curve is handed to the engine as data points at the fit's energies with zero uncertainty
  // and fit number 0, the same input RateInputOf builds for the interpolated data, with empty
  // compilation lists so no compilation is looked up.
  RateInput input;
  input.method = RateMethod::NonResonant;
  input.reaction = fit.reaction;
  input.constants = fit.constants;
  input.T9 = T9;
  input.fitNumber = 0;
  input.fitDegree = 0;
  input.data.reserve(S.size());
  // S is indexed against fit.energies; both callers first check that S has one value per energy.
  for (std::size_t i = 0; i < S.size(); ++i)
    input.data.push_back({fit.energies[i], S[i], 0, false});
  const RateOutput out = ComputeRates(input, CompilationLists{});
  if (out.failure) return *out.failure;
  std::vector<double> rates;
  // One temperature without a rate fails the whole curve, and so does a shorter run, so a returned
  // vector lines up with T9 index by index.
  for (const RateRow &row : out.rows) {
    if (!row.rate) return Failure{FailureCode::Numerical, "Rate", "a temperature has no rate"};
    rates.push_back(*row.rate);
  }
  if (rates.size() != T9.size())
    return Failure{FailureCode::Numerical, "Rate", "the run ended before its last temperature"};
  return rates;
}

// Lower Cholesky factor of a symmetric positive-definite matrix; empty when it is not.
std::vector<std::vector<double>> cholesky(const std::vector<std::vector<double>> &a) {
  // Row by row, L[i][j] = (a[i][j] - sum over k<j of L[i][k] L[j][k]) / L[j][j], and the diagonal
  // takes the square root; only the lower triangle of a is read. Example: a = [[4,2],[2,5]] gives
  // L = [[2,0],[1,2]].
  const std::size_t n = a.size();
  std::vector<std::vector<double>> L(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].size() != n) return {};
    for (std::size_t j = 0; j <= i; ++j) {
      double s = a[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
      if (i == j) {
        // The negated test also catches a NaN pivot; zero, negative or NaN gives the empty result
        // the caller reports as not positive definite.
        if (!(s > 0) || !std::isfinite(s)) return {};
        L[i][i] = std::sqrt(s);
      } else {
        L[i][j] = s / L[j][j];
      }
    }
  }
  return L;
}

} // namespace

Outcome<std::vector<double>> CurveRate(const FittedCurve &fit, const std::vector<double> &x,
                                       const std::vector<double> &T9) {
  std::vector<double> S;
  if (!fit.curve || !fit.curve(x, S) || S.size() != fit.energies.size())
    return Failure{FailureCode::Numerical, "S-factor", "the curve has no finite value"};
  return rateOfCurve(fit, S, T9);
}

namespace {

double quantile(std::vector<double> &v, double q) {
  // Nearest rank below, without interpolation: 1000 values and q = 0.16 give index floor(159.84) =
  // 159. nth_element reorders v in place.
  const std::size_t k = static_cast<std::size_t>(std::floor(q * static_cast<double>(v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

} // namespace

Outcome<CurveUncertainty> SampleCurveUncertainty(const FittedCurve &fit,
                                                 const std::vector<double> &T9, int samples,
                                                 std::uint64_t seed, int threads) {
  CurveUncertainty out;
  const Outcome<std::vector<double>> central = CurveRate(fit, fit.centre, T9);
  if (!central) return central.failure();
  out.rate = *central;
  const std::vector<std::vector<double>> L = cholesky(fit.covariance);
  if (L.empty() || L.size() != fit.varied.size())
    return Failure{FailureCode::InvalidInput, "Covariance",
                   "the covariance of the fitted parameters is not positive definite"};
  const std::size_t p = fit.varied.size();
  // hardware_concurrency may return 0; the clamp then leaves one worker.
  int workers = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  if (!fit.curveForThread) workers = 1;
  workers = std::clamp(workers, 1, 64);
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<std::vector<double>> rates(T9.size()), curves(fit.energies.size());
  std::vector<double> z(p);
  int drawn = 0;
  // Batches of draws, evaluated in parallel, kept in the order drawn.
  while (out.samples < samples) {
    // Each batch draws exactly the number still missing, so rejected draws are replaced in the
    // next batch.
    const int batch = samples - out.samples;
    // The budget is 2 samples + 10 draws in all: 100 samples allow 210 draws.
    if (drawn + batch > 2 * samples + 10)
      return Failure{FailureCode::Numerical, "Samples",
                     "more than half of the drawn parameter sets have no S-factor curve"};
    // Every draw starts at the centre and only the varied indices move by L z, whose covariance is
    // L L^T, the fitted covariance.
    std::vector<std::vector<double>> draws(static_cast<std::size_t>(batch), fit.centre);
    for (std::vector<double> &x : draws) {
      // All normal numbers come from one engine on this thread before any evaluation, so they
      // depend on the seed alone.
      for (double &v : z) v = normal(engine);
      for (std::size_t i = 0; i < p; ++i) {
        double shift = 0;
        for (std::size_t k = 0; k <= i; ++k) shift += L[i][k] * z[k];
        x[static_cast<std::size_t>(fit.varied[i])] += shift;
      }
    }
    drawn += batch;
    std::vector<std::vector<double>> S(draws.size()), R(draws.size());
    std::vector<char> ok(draws.size(), 0);
    // Worker w takes draws w, w + workers, and so on, and writes only those slots of S, R and ok;
    // ok holds chars because vector<bool> packs elements into shared bits.
    auto evaluate = [&](int worker) {
      const CurveOfParameters curve = workers > 1 ? fit.curveForThread() : fit.curve;
      for (std::size_t d = static_cast<std::size_t>(worker); d < draws.size();
           d += static_cast<std::size_t>(workers)) {
        if (!curve(draws[d], S[d]) || S[d].size() != fit.energies.size()) continue;
        const Outcome<std::vector<double>> r = rateOfCurve(fit, S[d], T9);
        if (!r) continue;
        R[d] = *r;
        ok[d] = 1;
      }
    };
    if (workers == 1) {
      evaluate(0);
    } else {
      std::vector<std::thread> pool;
      for (int w = 0; w < workers; ++w) pool.emplace_back(evaluate, w);
      for (std::thread &t : pool) t.join();
    }
    // Results are merged in draw order, so the accepted samples do not depend on the thread count.
    for (std::size_t d = 0; d < draws.size(); ++d) {
      if (!ok[d]) {
        ++out.rejected;
        continue;
      }
      for (std::size_t t = 0; t < T9.size(); ++t) rates[t].push_back(R[d][t]);
      for (std::size_t e = 0; e < S[d].size(); ++e) curves[e].push_back(S[d][e]);
      ++out.samples;
    }
  }
  for (std::size_t t = 0; t < T9.size(); ++t) {
    TemperatureUncertainty row = SummariseRates(rates[t]);
    row.T9 = T9[t];
    // The central value is the rate of the fitted parameters, not the median of the draws.
    row.central = out.rate[t];
    out.rows.push_back(row);
  }
  for (std::vector<double> &c : curves) {
    out.Slow.push_back(quantile(c, 0.16));
    out.Smedian.push_back(quantile(c, 0.50));
    out.Shigh.push_back(quantile(c, 0.84));
  }
  return out;
}

} // namespace tarvena
