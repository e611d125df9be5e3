// R-matrix timings, each from cold (reaction set-up, per-energy table with the external
// integrals, fit or S-factor): 12C(p,g)13N through the 1/2+ resonance with direct capture to the
// ground state (E1, a = 5 fm).
//   - a fit of 242 points, 4 varied parameters (E, G, Gg, C);
//   - the S-factor with the external part at 995 energies;
//   - a fit of 200 points with 3 poles, 10 varied parameters.
// Counters: model evaluations (one per data point and parameter vector, the cost of converting
// the poles at every point), pole conversions actually run, Coulomb-function evaluations.
#include "rmatrix/rmatrix_adapter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace tarvena;
using namespace tarvena::rmatrix;

std::string num(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", x);
  return buffer;
}

const Transition kCapture{0, 1, 1, 1, 1, -1.9435, 5.0};
ReactionQuantities C12p() {
  return ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
}

// Synthetic data from the model itself with a fixed pseudo-random 4 % scatter and 5 % errors:
// timings only, no number here is checked.
std::vector<DataRow> Synthetic(const PoleSet &observed, double C, double E0, double E1, int n) {
  Model m;
  m.setup(C12p(), kCapture, true);
  std::vector<double> E;
  for (int i = 0; i < n; ++i) E.push_back(E0 + (E1 - E0) * i / (n - 1));
  m.buildTable(E);
  PoleSet formal;
  m.link(observed, formal, false);
  std::vector<DataRow> rows;
  for (int i = 0; i < n; ++i) {
    SPoint s;
    m.sfactor(i, formal, C, true, s);
    const double scatter = 0.04 * std::sin(12.9898 * i + 78.233);
    rows.push_back({num(E[i]), num(s.S * (1 + scatter)), num(0.05 * s.S), ""});
  }
  return rows;
}

RMatrixRequest FitRequest(int npole) {
  RMatrixRequest q;
  q.reaction = {"1", "1", "12", "6", "1", "0"};
  q.transition = {"0", "1", "1", "1", "1", "-1.9435", "5"};
  q.mode = Mode::Minimization;
  q.npole = std::to_string(npole);
  q.CRed = true;
  return q;
}

void Report(benchmark::State &state, const RMatrixResult &r) {
  if (r.fault || r.stopped || !r.notices.empty() || !r.log)
    state.SkipWithError(r.notices.empty() ? "fit failed" : r.notices[0].c_str());
  state.counters["iterations"] = r.iterations;
  state.counters["model_evaluations"] = static_cast<double>(r.counters.modelEvaluations);
  state.counters["pole_conversions"] = static_cast<double>(r.counters.linkCalls);
  state.counters["coulomb_calls"] = static_cast<double>(r.coulombEvaluations);
}

void BM_Fit242Points4Parameters(benchmark::State &state) {
  PoleSet truth;
  truth.resize(1);
  truth.E[0] = 0.4215;
  truth.W[0] = -0.0317;
  truth.G[0] = 4.5e-7;
  RMatrixRequest q = FitRequest(1);
  q.data = Synthetic(truth, 0.35, 0.12, 1.0, 242);
  q.C = "0.3";
  q.poleRows = {{"0.425", "-0.035", "4.0E-7", "", "", ""}};
  q.poleRed = {{true, true, true}};
  RMatrixResult r;
  for (auto _ : state) {
    r = RunRMatrix(q, PhysicalConstants{});
    benchmark::DoNotOptimize(r.cells.data());
  }
  Report(state, r);
}
BENCHMARK(BM_Fit242Points4Parameters)->Unit(benchmark::kMillisecond);

void BM_SFactor995EnergiesExternal(benchmark::State &state) {
  std::vector<double> E;
  for (int i = 0; i < 995; ++i) E.push_back(0.05 + 0.002 * i);
  PoleSet observed;
  observed.resize(1);
  observed.E[0] = 0.4215;
  observed.W[0] = -0.0317;
  observed.G[0] = 4.5e-7;
  long coulomb = 0;
  for (auto _ : state) {
    Model m;
    m.setup(C12p(), kCapture, true);
    if (m.buildTable(E) != ModelStatus::Ok) state.SkipWithError("table");
    PoleSet formal;
    m.link(observed, formal, false);
    const FacasResult f = facas(m, formal, 0.35, {}, {}, {}, false, true);
    if (f.status != ModelStatus::Ok) state.SkipWithError("S-factor");
    benchmark::DoNotOptimize(f.points.data());
    coulomb = m.coulCalls + m.integralCoulombCalls;
  }
  state.counters["model_evaluations"] = 995;
  state.counters["coulomb_calls"] = static_cast<double>(coulomb);
}
BENCHMARK(BM_SFactor995EnergiesExternal)->Unit(benchmark::kMillisecond);

void BM_Fit200Points3Poles10Parameters(benchmark::State &state) {
  // Three 1/2+ levels: the 0.42 MeV resonance and two broader ones above it.
  PoleSet truth;
  truth.resize(3);
  truth.E = {0.4215, 1.3, 2.4};
  truth.W = {-0.0317, -0.12, -0.3};
  truth.G = {4.5e-7, 8e-7, -1.5e-6};
  RMatrixRequest q = FitRequest(3);
  q.data = Synthetic(truth, 0.35, 0.15, 3.0, 200);
  q.C = "0.34";
  q.poleRows = {{"0.4225", "-0.033", "4.4E-7", "", "", ""},
                {"1.31", "-0.125", "7.8E-7", "", "", ""},
                {"2.41", "-0.31", "-1.45E-6", "", "", ""}};
  q.poleRed = {{true, true, true}, {true, true, true}, {true, true, true}};
  RMatrixResult r;
  for (auto _ : state) {
    r = RunRMatrix(q, PhysicalConstants{});
    benchmark::DoNotOptimize(r.cells.data());
  }
  Report(state, r);
}
BENCHMARK(BM_Fit200Points3Poles10Parameters)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
