// Times CoulombFG against GSL's gsl_sf_coulomb_wave_FG_e on the same nuclear cases
// (p+12C, alpha+12C, p+7Be at 10 keV ... 2 MeV, radii 4-6 fm, L = 0..2) and prints the ratios:
// over all cases, over those inside the turning point eta + sqrt(eta^2 + L(L+1)) (where G is
// carried inward from the turning point) and over those outside it.
#include "numerics/phystm.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_coulomb.h>
#include <string>
#include <vector>

namespace {

struct NuclearCase {
  int L;
  double eta, rho;
};

// eta = Z1 Z2 sqrt(m_u mu / (2E)) / 137.036, rho = a sqrt(2 m_u mu E) / hbar c.
std::vector<NuclearCase> NuclearCases() {
  constexpr double massUnit = 931.49386, hbarC = 197.327, alphaInverse = 137.036;
  struct Reaction {
    double z1z2, a1, a2;
  };
  const Reaction reactions[] = {{6, 1, 12}, {12, 4, 12}, {4, 1, 7}};
  std::vector<NuclearCase> cases;
  for (const Reaction &r : reactions) {
    const double mu = r.a1 * r.a2 / (r.a1 + r.a2);
    for (const double energy : {0.01, 0.03, 0.1, 0.3, 0.5, 1.0, 2.0})
      for (const double radius : {4.0, 5.0, 6.0})
        for (int L = 0; L <= 2; ++L)
          cases.push_back({L, r.z1z2 * std::sqrt(massUnit * mu / (2 * energy)) / alphaInverse,
                           radius * std::sqrt(2 * massUnit * mu * energy) / hbarC});
  }
  return cases;
}

// Subsets of the cases, selected by the benchmark argument.
enum Subset { kAll = 0, kInside = 1, kOutside = 2 };
constexpr const char *kSubsetNames[] = {"all", "inside the turning point",
                                        "outside the turning point"};

const std::vector<NuclearCase> &Cases(int subset) {
  static const std::array<std::vector<NuclearCase>, 3> subsets = [] {
    std::array<std::vector<NuclearCase>, 3> s;
    s[kAll] = NuclearCases();
    for (const NuclearCase &c : s[kAll]) {
      const double turn = c.eta + std::sqrt(c.eta * c.eta + c.L * (c.L + 1.0));
      s[c.rho < turn ? kInside : kOutside].push_back(c);
    }
    return s;
  }();
  return subsets[static_cast<std::size_t>(subset)];
}

void BM_CoulombFG(benchmark::State &state) {
  const std::vector<NuclearCase> &cases = Cases(static_cast<int>(state.range(0)));
  std::array<double, 13> fc{}, fcp{}, gc{}, gcp{};
  for (auto _ : state)
    for (const NuclearCase &c : cases) {
      tarvena::CoulombFG(c.rho, c.eta, c.L, c.L, fc, fcp, gc, gcp);
      benchmark::DoNotOptimize(gc[static_cast<std::size_t>(c.L) + 1]);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(cases.size()));
}

void BM_GslCoulombFG(benchmark::State &state) {
  const std::vector<NuclearCase> &cases = Cases(static_cast<int>(state.range(0)));
  gsl_set_error_handler_off();
  gsl_sf_result f, fp, g, gp;
  double expF = 0.0, expG = 0.0;
  for (auto _ : state)
    for (const NuclearCase &c : cases) {
      gsl_sf_coulomb_wave_FG_e(c.eta, c.rho, c.L, 0, &f, &fp, &g, &gp, &expF, &expG);
      benchmark::DoNotOptimize(g.val);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(cases.size()));
}

BENCHMARK(BM_CoulombFG)->Unit(benchmark::kMicrosecond)->DenseRange(kAll, kOutside);
BENCHMARK(BM_GslCoulombFG)->Unit(benchmark::kMicrosecond)->DenseRange(kAll, kOutside);

// Collects the CPU time per iteration of both benchmarks on each subset to print their ratios
// after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      const std::string name = run.benchmark_name();
      const int subset = name.back() - '0';
      if (subset < kAll || subset > kOutside) continue;
      (name.find("Gsl") != std::string::npos ? gslTime_ : ownTime_)[subset] =
          run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (int s = kAll; s <= kOutside; ++s)
      if (ownTime_[s] > 0.0 && gslTime_[s] > 0.0)
        std::printf("CoulombFG / GSL time ratio, %s (%zu nuclear cases): %.2f\n", kSubsetNames[s],
                    Cases(s).size(), ownTime_[s] / gslTime_[s]);
  }

 private:
  double ownTime_[3] = {};
  double gslTime_[3] = {};
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
