// Rate engine timings: the non-resonant and the resonant rate on 60 temperatures, the resonant
// one with 100 resonances (a tail and a narrow term each).
#include "rate/rate_adapter.h"
#include "reaction/compilations.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tarvena;

RateRequest C12pgRequest() {
  RateRequest r;
  r.reaction = {"1", "1", "12", "6", "1", "0"};
  r.standardGrid = true;
  return r;
}

void BM_NonResonantRate60(benchmark::State &state) {
  FitRegistry fits;
  NewPolynomialFit(fits, {{0.13, 2.3E-3, 1E-3}, {0.2, 3.1E-3, 1E-3}, {0.3, 8.9E-3, 1E-3}}, "2",
                   false, 0, 1);
  RateRequest r = C12pgRequest();
  r.fitIndex = 1;
  const CompilationLists lists;
  for (auto _ : state) {
    const RateResult result =
        ComputeRate(RateMethod::NonResonant, r, fits, lists, PhysicalConstants{});
    benchmark::DoNotOptimize(result.cells.data());
    if (result.fault) state.SkipWithError("fault");
  }
}
BENCHMARK(BM_NonResonantRate60)->Unit(benchmark::kMillisecond);

// state.range(0) = 1: every resonance has its own channel radius (no shared penetrations).
void BM_ResonantRate60x100(benchmark::State &state) {
  const bool ownRadius = state.range(0) == 1;
  RateRequest r = C12pgRequest();
  // Resonances from 0.4 to 2.4 MeV, l = 0 ... 3, all taking the tail treatment at low T9.
  for (int k = 0; k < 100; ++k) {
    const double Er = 0.4 + 0.02 * k;
    r.resonanceRows.push_back({std::to_string(k % 4), "1", std::to_string(Er), "0.03", "1E-6",
                               "0.03", ownRadius ? std::to_string(4.1 + 0.001 * k) : "4.1",
                               "-1.944", "1"});
    r.resonanceSelected.push_back(true);
  }
  const CompilationLists lists;
  for (auto _ : state) {
    const RateResult result =
        ComputeRate(RateMethod::Resonant, r, FitRegistry{}, lists, PhysicalConstants{});
    benchmark::DoNotOptimize(result.cells.data());
    if (result.fault) state.SkipWithError("fault");
  }
}
BENCHMARK(BM_ResonantRate60x100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
