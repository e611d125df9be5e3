// Monte Carlo rate uncertainty timings: 10 000 samples of a p + 12C rate on the 60 temperatures of
// the standard grid, with 20 resonances (2 broad, integrated numerically; 18 narrow, with their
// tails) and a non-resonant S-factor fit with its covariance, every input uncertain. Wall time,
// on every core.
#include "rate/uncertainty.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tarvena;

RateModel BenchmarkModel() {
  RateModel model;
  model.reaction = ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
  model.sfactor = UncertainSFactor{
      {1.5E-3, 2.1E-3, -4E-4}, false, {1E-8, 2E-9, 0, 2E-9, 4E-8, 1E-9, 0, 1E-9, 1E-8}, 0.05};
  for (int k = 0; k < 20; ++k) {
    UncertainResonance r;
    r.l = k % 3;
    r.J = 1 + 2 * r.l;
    r.Er = 0.15 + 0.15 * k;
    r.Gp = 1E-3 * (1 + k % 4);
    r.Gg = 1E-6 * (1 + k % 3);
    r.Gtot = r.Gp + r.Gg;
    r.radius = 4.5;
    r.Ef = -1.944;
    r.multipole = 1;
    r.dEr = 0.002;
    r.dGp = {0.1, true};
    r.dGg = {0.2, true};
    if (k == 3 || k == 11) {
      r.treatment = ResonanceTreatment::Broad;
      r.Gp = 0.05;
      r.Gtot = r.Gp + r.Gg;
    }
    model.resonances.push_back(r);
  }
  return model;
}

void BM_Uncertainty10000x60x20(benchmark::State &state) {
  const RateModel model = BenchmarkModel();
  const std::vector<double> T9(T9Grid().begin(), T9Grid().end());
  UncertaintySettings settings;
  settings.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const UncertaintyResult result = SampleRateUncertainty(model, T9, settings);
    if (result.failure) {
      state.SkipWithError(result.failure->detail.c_str());
      break;
    }
    benchmark::DoNotOptimize(result.rows.data());
  }
}
// 0: every core.
BENCHMARK(BM_Uncertainty10000x60x20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
