// The rate of an S-factor curve computed from fitted parameters (an R-matrix fit handed to the
// rate calculation), and its uncertainty from the parameters' covariance: the parameters are
// drawn from the multivariate normal law of their covariance, each draw's curve is recomputed by
// the source's own model, and each curve is integrated as the rate calculation integrates a
// handed curve (the linear interpolation of its points). The summary at each temperature is that
// of the other Monte Carlo runs: low, median, high, mu, sigma and f.u.; the curve's band is the
// 0.16, 0.50 and 0.84 quantiles of S at each energy.
#pragma once

#include "common/failure.h"
#include "rate/rate_engine.h"
#include "rate/uncertainty.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tarvena {

// The S-factor (MeV b) at the curve's energies for a full parameter vector; false when the
// vector has no finite curve.
using CurveOfParameters = std::function<bool(const std::vector<double> &x, std::vector<double> &S)>;

struct FittedCurve {
  RateReaction reaction;
  PhysicalConstants constants;
  std::vector<double> energies; // MeV, ascending
  std::vector<double> centre;   // the fitted parameter vector
  std::vector<int> varied;      // indices into centre of the parameters with a covariance
  std::vector<std::vector<double>> covariance; // in the order of `varied`
  CurveOfParameters curve;
  // A curve of its own for each worker thread (the source's model keeps caches); without it the
  // draws are evaluated on one thread with `curve`.
  std::function<CurveOfParameters()> curveForThread;
};

// The rate of the curve of `x` at T9 (N_A<sigma v>, cm^3 mol^-1 s^-1), as the rate calculation
// integrates a handed curve; a failure names what stopped it.
Outcome<std::vector<double>> CurveRate(const FittedCurve &fit, const std::vector<double> &x,
                                       const std::vector<double> &T9);

struct CurveUncertainty {
  std::vector<double> rate;                 // the rate of the fitted parameters
  std::vector<TemperatureUncertainty> rows; // one per temperature
  std::vector<double> Slow, Smedian, Shigh; // the band of S at each energy
  int samples = 0;
  int rejected = 0; // draws without a finite curve or rate, drawn again
};

// `samples` draws with `seed`: the same seed gives the same numbers, on any number of threads
// (0: every core; the draws are made in order on one thread and only evaluated in parallel,
// each kept in the order it was drawn). A failure when the
// covariance is not positive definite, when the fitted curve has no rate, or when more than half
// of the draws have no curve.
Outcome<CurveUncertainty> SampleCurveUncertainty(const FittedCurve &fit,
                                                 const std::vector<double> &T9, int samples,
                                                 std::uint64_t seed, int threads = 0);

} // namespace tarvena
