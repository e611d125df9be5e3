// Reading a whole seven-parameter rate library: 80 000 sets (320 000 lines of 74 characters,
// about 24 MB), written once by the writer with names, chapters, flags and coefficients that vary
// from set to set, then read from memory and from a file.
#include "rate/reaclib_file.h"
#include "rate/reaclib_nuclides.h"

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

} // namespace

BENCHMARK_MAIN();
