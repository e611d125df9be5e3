// The sampled uncertainty of the rate of a one-pole R-matrix fit: 10 000 draws of the four fitted
// parameters (12C(p,g)13N through the 1/2+ resonance with direct capture, the shipped example's
// values and errors, its correlations left out), each curve recomputed at 460 energies
// (0.005 ... 2.3 MeV) and integrated on the standard 60 temperatures. Timing only: no number here
// is checked.
#include "rate/curve_uncertainty.h"
#include "rate/starlib.h"
#include "rmatrix/rmatrix_engine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tarvena;
using namespace tarvena::rmatrix;

void BM_RateUncertaintyOnePole10000Samples60Temperatures(benchmark::State &state) {
  RMatrixProblem q;
  q.reaction = ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
  q.transition = {0, 1, 1, 1, 1, -1.9435, 5};
  q.mode = Mode::AtEnergies;
  q.poles = {{0.4222, -0.035794, 9.615e-9}};
  q.C = -0.40195;
  std::vector<double> energies;
  for (int k = 1; k <= 460; ++k) energies.push_back(0.005 * k);
  const Outcome<SFactorCurves> curves = SFactorCurves::Make(q, energies);
  if (!curves) {
    state.SkipWithError("no curve");
    return;
  }
  FittedCurve handed;
  handed.reaction = {1, 1, 12, 6, 1, 0};
  handed.energies = energies;
  handed.centre = {0.4222, -0.035794, 9.615e-9, -0.40195};
  handed.varied = {0, 1, 2, 3};
  const std::vector<double> err = {4.05e-4, 8.79e-4, 4.80e-9, 1.43e-2};
  handed.covariance.assign(4, std::vector<double>(4, 0.0));
  for (int k = 0; k < 4; ++k) handed.covariance[k][k] = err[k] * err[k];
  handed.curve = [&curves](const std::vector<double> &x, std::vector<double> &S) {
    return curves->curve(x, S);
  };
  handed.curveForThread = [&curves]() -> CurveOfParameters {
    auto own = std::make_shared<rmatrix::SFactorCurves>(*curves);
    return [own](const std::vector<double> &x, std::vector<double> &S) { return own->curve(x, S); };
  };
  const auto &grid = StarlibTemperatures();
  const std::vector<double> T9(grid.begin(), grid.end());
  const int samples = static_cast<int>(state.range(0));
  int rejected = 0;
  for (auto _ : state) {
    const Outcome<CurveUncertainty> r = SampleCurveUncertainty(handed, T9, samples, 20100401);
    if (!r) {
      state.SkipWithError("sampling failed");
      return;
    }
    rejected = r->rejected;
    benchmark::DoNotOptimize(r->rows.data());
  }
  state.counters["rejected"] = rejected;
}
BENCHMARK(BM_RateUncertaintyOnePole10000Samples60Temperatures)
    ->Arg(10000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
