// Potential-model timings: an S-factor run of p + 12C -> 13N(3/2-) by E1 from three initial
// states (s1/2, d3/2, d5/2) on 100 energies from 0.01 to 1 MeV, on a mesh of 2000 points of
// 0.1 fm (the mesh a low-energy run needs for the overlap to die out). Goal: under 1 s.
#include "potential/potential_adapter.h"

#include <benchmark/benchmark.h>

// GCC 12 reports a false -Wrestrict on short string literals assigned to the input fields
// (GCC bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

using namespace tarvena;

PotentialTexts threeStates(const std::string &npoint) {
  PotentialTexts in;
  in.reaction = {"1", "1", "12", "6", "1", "0"};
  in.digits = "4";
  in.expFormat = true;
  in.npoint = npoint;
  in.step = "0.1";
  in.emin = "0.01";
  in.emax = "1";
  in.estep = "0.01";
  in.multipole = "1";
  in.finalForm = 1;
  in.initialForm = 1;
  in.finalParameters = {"-38.756", "2.9", "0.6"};
  in.finalL = "1";
  in.channelSpin = "1";
  in.finalJ = "3";
  in.spectroscopicFactor = "1";
  in.coulombRadius = "2.9";
  in.nodes = "0";
  in.stateCount = "3";
  in.initialStates = {{"-50", "2.9", "0.6", "0", "1"},
                      {"-45", "2.9", "0.6", "2", "3"},
                      {"-45", "2.9", "0.6", "2", "5"}};
  return in;
}

void BM_SFactor3States100Energies(benchmark::State &state) {
  const PotentialTexts in = threeStates(std::to_string(state.range(0)));
  for (auto _ : state) {
    const SFactorView result = ShowSFactor(in, PhysicalConstants{});
    benchmark::DoNotOptimize(result.cells.data());
    if (result.fault || result.result.energies.size() != 100) state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_SFactor3States100Energies)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_BoundState(benchmark::State &state) {
  const PotentialTexts in = threeStates(std::to_string(state.range(0)));
  for (auto _ : state) {
    const FinalStateView result = ShowFinalState(in, PhysicalConstants{});
    benchmark::DoNotOptimize(result.u.data());
    if (!result.bound) state.SkipWithError("not bound");
  }
}
BENCHMARK(BM_BoundState)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
