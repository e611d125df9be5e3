// Reading a whole seven-parameter rate library: 80 000 sets (320 000 lines of 74 characters,
// about 24 MB), written once by the writer with names, chapters, flags and coefficients that vary
// from set to set, then read from memory and from a file. And the fit of a computed rate at the
// 60 temperatures of the standard grid with five sets, bounded from T9 = 11 to 20.
#include "rate/reaclib_file.h"
#include "rate/reaclib_fit.h"
#include "rate/reaclib_nuclides.h"
#include "reaction/reaction.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace tarvena::reaclib;

std::string makeLibrary(int count) {
  std::vector<ReaclibSet> sets;
  sets.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int Z = 1 + k % 90;
    const int A = 2 * Z + k % 7;
    ReaclibSet set;
    const int chapter = 1 + k % 11;
    const auto counts = CountsOfChapter(chapter);
    for (int r = 0; r < counts->reactants; ++r)
      set.reactants.push_back(r == 0 ? "p" : *NuclideName(A, Z));
    for (int p = 0; p < counts->products; ++p) set.products.push_back(*NuclideName(A + 1, Z + 1));
    set.label = "trva";
    set.flag = "nrw"[k % 3];
    set.reverse = k % 5 == 0;
    set.Q = std::sin(k) * 20;
    for (int i = 0; i < 7; ++i)
      set.a[static_cast<std::size_t>(i)] = std::cos(k + i) * std::pow(10.0, i % 3);
    sets.push_back(set);
  }
  return WriteReaclib(sets).text;
}

const std::string &library() {
  static const std::string text = makeLibrary(80000);
  return text;
}

void BM_ReadLibraryFromMemory(benchmark::State &state) {
  const std::string &text = library();
  for (auto _ : state) {
    const auto read = ReadReaclib(text);
    if (read.failure || read.sets.size() != 80000) state.SkipWithError("library not read");
    benchmark::DoNotOptimize(read.sets.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLibraryFromMemory)->Unit(benchmark::kMillisecond);

void BM_ReadLibraryFile(benchmark::State &state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("reaclib_bench_" + std::to_string(::getpid()) + ".reaclib");
  std::ofstream(path) << library();
  for (auto _ : state) {
    const auto read = ReadReaclibFile(path.string());
    if (read.failure || read.sets.size() != 80000) state.SkipWithError("library not read");
    benchmark::DoNotOptimize(read.sets.data());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadLibraryFile)->Unit(benchmark::kMillisecond);

// p + 22Ne-like rate: a non-resonant part of the Gamow form with a linear S-factor and four
// narrow resonances, 1.5394E11 mu^(-3/2) omega gamma T9^(-3/2) exp(-k E_r/T9). With k the fit's
// own 11.6045 every set is exact and the search ends with the non-resonant and four narrow sets;
// with 11.6049 the narrow sets with a1 = -k E_r are not, and the search goes on to a1 free.
ReaclibFitInput fiveSetRate(double k) {
  ReaclibFitInput in;
  in.reaction = {1, 1, 22, 10};
  const double mu = 22.0 / 23;
  const double B = 4.2487 * std::cbrt(100 * mu);
  const std::vector<std::pair<double, double>> resonances = {
      {0.071, 6E-16}, {0.181, 2.2E-12}, {0.458, 5.24E-7}, {1.2, 3E-5}};
  for (const auto &[Er, wg] : resonances) in.resonances.push_back({Er, wg});
  auto rate = [&](double T9) {
    double r = std::exp(18.0 - B / std::cbrt(T9) + 0.1 * T9) * std::pow(T9, -2.0 / 3);
    for (const auto &[Er, wg] : resonances)
      r += 1.5394E11 * std::pow(mu, -1.5) * wg * std::pow(T9, -1.5) * std::exp(-k * Er / T9);
    return r;
  };
  for (const double T9 : tarvena::T9Grid()) {
    in.T9.push_back(T9);
    in.rate.push_back(rate(T9));
  }
  for (double T9 = 11; T9 <= 20; T9 += 1) in.beyond.push_back({T9, rate(T9)});
  return in;
}

void fit(benchmark::State &state, double k) {
  const ReaclibFitInput in = fiveSetRate(k);
  ReaclibFitResult result;
  for (auto _ : state) {
    result = FitReaclib(in);
    if (result.failure) state.SkipWithError("no fit");
    benchmark::DoNotOptimize(result.sets.data());
  }
  state.counters["sets"] = static_cast<double>(result.sets.size());
  state.counters["max_dev_%"] = 100 * result.maxDeviation;
  state.counters["beyond_factor"] = result.beyondFactor;
}

void BM_FitFiveSetsExact(benchmark::State &state) {
  fit(state, 11.6045);
}
BENCHMARK(BM_FitFiveSetsExact)->Unit(benchmark::kMillisecond);

void BM_FitFiveSetsA1Free(benchmark::State &state) {
  fit(state, 11.6049);
}
BENCHMARK(BM_FitFiveSetsA1Free)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
