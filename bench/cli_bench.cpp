// The work of `tarvena rate` on the shipped 14N(p,g) document inside one process: reading the
// document, the 60-temperature non-resonant rate with both compilations, and the CSV table
// written through the checked write. What the process adds on top is its start (loading the
// shared libraries), measured with /usr/bin/time on the executable.
#include "cli/command_line.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void BM_RateCommandOnExample(benchmark::State &state) {
  const std::string out = "/tmp/tarvena_cli_bench_" + std::to_string(getpid()) + ".csv";
  const std::vector<std::string> args = {
      "tarvena", "rate", TARVENA_SOURCE_DIR "/data/examples/n14pg_rate.ttp", "--out", out};
  for (auto _ : state) {
    const auto status = tarvena::cli::RunCommandLine(args);
    if (!status || *status != 0) state.SkipWithError("the rate command failed");
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_RateCommandOnExample)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
