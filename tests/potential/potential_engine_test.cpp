// Potential-model engine against independent numbers: bound-state energies and wave functions,
// phase shifts, cross sections and S-factors from an adaptive ODE solution
// (tests/data/potential/make_potential_reference.py), identities of the capture formula, and
// the refusals of unusable input.
#include "potential/potential_engine.h"

#include "common/calcfault.h"
#include "common/format.h"
#include "potential/potential_adapter.h"
#include "potential/radial.h"

#include <gtest/gtest.h>

// GCC 12 reports a false -Wrestrict on short string literals assigned inside the lambdas of
// the refusal table (GCC bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <tuple>

namespace tarvena {
namespace {

std::vector<std::vector<std::string>> referenceLines(const std::string &kind) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/potential/potential_reference.txt");
  EXPECT_TRUE(in.good()) << "reference table missing";
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> tokens;
    std::string token;
    while (fields >> token)
      if (token != "|") tokens.push_back(token);
    if (!tokens.empty() && tokens[0] == kind) lines.push_back(tokens);
  }
  return lines;
}

// p + 12C with the conditions of the shipped example; tests change what they look at.
PotentialTexts protonCarbon() {
  PotentialTexts in;
  in.reaction = {"1", "1", "12", "6", "1", "0"};
  in.digits = "10";
  in.expFormat = true;
  in.npoint = "200";
  in.step = "0.1";
  in.emin = "0.1";
  in.emax = "0.5";
  in.estep = "0.4";
  in.multipole = "1";
  in.finalForm = 1;
  in.initialForm = 1;
  in.finalParameters = {"-38.8", "2.9", "0.6"};
  in.finalL = "1";
  in.channelSpin = "1";
  in.finalJ = "1";
  in.spectroscopicFactor = "1";
  in.coulombRadius = "2.9";
  in.nodes = "0";
  in.stateCount = "1";
  in.initialStates = {{"-50", "2.9", "0.6", "0", "1"}};
  return in;
}

double cellValue(const SFactorView &r, int row, int column) {
  for (auto it = r.cells.rbegin(); it != r.cells.rend(); ++it)
    if (it->row == row && it->column == column) return Val(it->text);
  ADD_FAILURE() << "no cell (" << row << ", " << column << ")";
  return NAN;
}

bool hasCell(const SFactorView &r, int row, int column) {
  for (const auto &c : r.cells)
    if (c.row == row && c.column == column) return true;
  return false;
}

bool allCellsFinite(const SFactorView &r) {
  for (const auto &c : r.cells) {
    const std::string &t = c.text;
    if (t.find("nan") != std::string::npos || t.find("inf") != std::string::npos ||
        t.find("NAN") != std::string::npos || t.find("INF") != std::string::npos)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bound states.

TEST(BoundState, EnergiesAndWaveFunctionsMatchTheOdeReference) {
  const auto cases = referenceLines("bound");
  ASSERT_EQ(cases.size(), 4u);
  for (const auto &f : cases) {
    SCOPED_TRACE(f[1]);
    PotentialTexts in = protonCarbon();
    in.reaction = {f[2], f[3], f[4], f[5], "0", "0"};
    in.finalForm = std::stoi(f[6]);
    in.finalParameters = {f[7], f[8], f[9]};
    in.coulombRadius = f[10];
    in.finalL = f[11];
    in.nodes = f[12];
    const FinalStateView r = ShowFinalState(in, PhysicalConstants{});
    ASSERT_TRUE(r.bound);
    // Numerov at h = 0.1 fm in the 20 fm box against the eigenvalue of the whole half-line:
    // measured differences 8E-5 to 4.6E-4 MeV (the largest for the weakly bound 2s state).
    EXPECT_NEAR(r.Ef, std::stod(f[13]), 1E-3);
    EXPECT_EQ(r.energyText, FormatResult(r.Ef, 10, true));

    // The wave function at 1, 3, 5 and 10 fm (mesh points 10, 30, 50, 100).
    const std::array<int, 4> index = {10, 30, 50, 100};
    for (int j = 0; j < 4; ++j)
      // Measured: within 1.1E-3 relative (the 2s state, whose tail the box cuts).
      EXPECT_NEAR(r.u[index[j]], std::stod(f[14 + j]),
                  2E-3 * std::fabs(std::stod(f[14 + j])) + 1E-6)
          << "r = " << index[j] * 0.1;

    // Normalised on the mesh, with exactly nr nodes beyond the first attractive point.
    double norm = 0;
    for (int i = 1; i <= r.N; ++i) norm += r.u[i] * r.u[i];
    EXPECT_NEAR(r.h * norm, 1.0, 1E-12);
    std::vector<double> V = EffectivePotential(
        in.finalForm, std::stoi(f[11]), std::stod(f[7]), std::stod(f[8]), std::stod(f[9]),
        std::stod(f[10]), std::stod(f[3]) * std::stod(f[5]), r.quantities.Kh, r.N, r.h);
    int first = 5;
    while (first <= r.N && V[first] >= 0) ++first;
    int turning = r.N;
    while (turning > 1 && V[turning] >= r.Ef / r.quantities.Kh) --turning;
    EXPECT_EQ(CountNodes(r.u, first, turning), std::stod(f[12]));
  }
}

TEST(BoundState, NoBoundStateForRepulsionOrTooManyNodes) {
  struct Case {
    const char *what;
    std::string V0;
    std::string nodes;
  } cases[] = {
      {"repulsive well", "10", "0"},
      {"no well at all", "0", "0"},
      {"more nodes than the zero-energy solution has", "-38.8", "3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PotentialTexts in = protonCarbon();
    in.finalParameters[0] = c.V0;
    in.nodes = c.nodes;
    const FinalStateView r = ShowFinalState(in, PhysicalConstants{});
    EXPECT_FALSE(r.fault);
    EXPECT_FALSE(r.bound);
    EXPECT_EQ(r.energyText, kNoBoundStateText);
  }
}

// The zero-energy solution with exactly nr nodes gives a state only when it already decays at
// the last mesh point. A square-ish well just too shallow and just deep enough for one p state.
TEST(BoundState, ThresholdOfTheFirstStateFollowsTheDecayAtTheLastPoint) {
  // Neutral p wave: the state appears at a depth between these two.
  std::vector<double> u(201);
  for (const auto &[V0, expectBound] : {std::pair{-10.0, false}, std::pair{-40.0, true}}) {
    std::vector<double> V = EffectivePotential(1, 1, V0, 2.9, 0.6, 0, 0, 22.0, 200, 0.1);
    double E = 0;
    int nr = 0;
    const BoundStatus status = BoundState(200, 0.1, E, V, u, nr);
    EXPECT_EQ(status == BoundStatus::Found, expectBound) << V0;
    EXPECT_EQ(nr, expectBound ? 0 : -1);
  }
}

TEST(BoundState, RefusesArraysShorterThanTheMesh) {
  std::vector<double> V(100, -1.0), u(100);
  double E = 0;
  int nr = 0;
  EXPECT_EQ(BoundState(200, 0.1, E, V, u, nr), BoundStatus::BadArguments);
  EXPECT_EQ(nr, -1);
}

// ---------------------------------------------------------------------------------------------
// Scattering states and capture.

TEST(Capture, CrossSectionsAndSFactorsMatchTheOdeReference) {
  const auto cases = referenceLines("capture");
  ASSERT_EQ(cases.size(), 4u);
  for (const auto &f : cases) {
    SCOPED_TRACE(f[1] + " E=" + f[24]);
    PotentialTexts in = protonCarbon();
    in.reaction = {f[2], f[3], f[4], f[5], f[6], f[7]};
    in.finalParameters = {f[8], f[9], f[10]};
    in.coulombRadius = f[11];
    in.finalL = f[12];
    in.nodes = f[13];
    // Physical spins 1/2, 3/2 of the odd compound nucleus are entered doubled.
    auto doubled = [](const std::string &s) {
      const auto slash = s.find('/');
      return slash == std::string::npos ? std::to_string(2 * std::stoi(s)) : s.substr(0, slash);
    };
    in.finalJ = doubled(f[14]);
    in.channelSpin = doubled(f[15]);
    in.spectroscopicFactor = f[16];
    in.initialStates = {{f[17], f[18], f[19], f[20], doubled(f[21])}};
    in.multipole = f[22];
    in.emin = in.emax = f[23];
    const SFactorView r = ShowSFactor(in, PhysicalConstants{});
    ASSERT_FALSE(r.fault);
    ASSERT_FALSE(r.stopped);
    ASSERT_EQ(r.result.energies.size(), 1u);
    EXPECT_NEAR(r.result.finalState->energy, std::stod(f[24]), 1E-3);
    // Measured against the ODE reference: phases within 8E-4 degree, sigma and S within 7.3E-4
    // relative (Numerov's start at the first mesh point and the eigenvalue tolerance).
    EXPECT_NEAR(cellValue(r, 3, 2), std::stod(f[25]), 5E-3);
    const double sigma = std::stod(f[26]), S = std::stod(f[27]);
    EXPECT_NEAR(cellValue(r, 3, 3), sigma, 2E-3 * sigma);
    EXPECT_NEAR(cellValue(r, 3, 4), S, 2E-3 * S);
    EXPECT_NEAR(r.result.states[0].S[0], S, 2E-3 * S);
  }
}

// The engine on typed input, without the text reading: the same reference lines with the spins
// in units of hbar and every number taken from the result at full precision.
PotentialInput typedProtonCarbon() {
  PotentialInput in;
  in.reaction = ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
  in.mesh = {200, 0.1};
  in.energies = {0.1, 0.5, 0.4};
  in.multipole = 1;
  in.finalState.well = {PotentialShape::WoodsSaxon, -38.8, 2.9, 0.6};
  in.finalState.l = 1;
  in.finalState.channelSpin = 0.5;
  in.finalState.J = 0.5;
  in.finalState.coulombRadius = 2.9;
  in.initialStates = {{{PotentialShape::WoodsSaxon, -50, 2.9, 0.6}, 0, 0.5}};
  return in;
}

TEST(TypedCapture, PhasesCrossSectionsAndSFactorsMatchTheOdeReference) {
  const auto cases = referenceLines("capture");
  ASSERT_EQ(cases.size(), 4u);
  auto spin = [](const std::string &s) {
    const auto slash = s.find('/');
    return slash == std::string::npos ? std::stod(s) : std::stod(s.substr(0, slash)) / 2.0;
  };
  for (const auto &f : cases) {
    SCOPED_TRACE(f[1] + " E=" + f[23]);
    PotentialInput in = typedProtonCarbon();
    in.reaction =
        ReactionConstants(std::stod(f[2]), std::stod(f[4]), std::stod(f[3]), std::stod(f[5]),
                          std::stod(f[6]), std::stod(f[7]), PhysicalConstants{});
    in.finalState.well = {PotentialShape::WoodsSaxon, std::stod(f[8]), std::stod(f[9]),
                          std::stod(f[10])};
    in.finalState.coulombRadius = std::stod(f[11]);
    in.finalState.l = std::stoi(f[12]);
    in.finalState.nodes = std::stoi(f[13]);
    in.finalState.J = spin(f[14]);
    in.finalState.channelSpin = spin(f[15]);
    in.finalState.spectroscopicFactor = std::stod(f[16]);
    in.initialStates = {
        {{PotentialShape::WoodsSaxon, std::stod(f[17]), std::stod(f[18]), std::stod(f[19])},
         std::stoi(f[20]),
         spin(f[21])}};
    in.multipole = std::stoi(f[22]);
    in.energies = {std::stod(f[23]), std::stod(f[23]), 1.0};
    const SFactorResult r = ComputeSFactor(in);
    ASSERT_FALSE(r.failure) << r.failure->reason();
    ASSERT_TRUE(r.finalState);
    ASSERT_EQ(r.states.size(), 1u);
    ASSERT_EQ(r.states[0].S.size(), 1u);
    EXPECT_NEAR(r.finalState->energy, std::stod(f[24]), 1E-3);
    // Tolerances as for the cells above (measured 8E-4 degree and 7.3E-4 relative).
    EXPECT_NEAR(r.states[0].phase[0] * 180.0 / std::numbers::pi, std::stod(f[25]), 5E-3);
    const double sigma = std::stod(f[26]), S = std::stod(f[27]);
    EXPECT_NEAR(r.states[0].sigma[0], sigma, 2E-3 * sigma);
    EXPECT_NEAR(r.states[0].S[0], S, 2E-3 * S);
    ASSERT_EQ(r.totals.size(), 1u);
    EXPECT_EQ(r.totals[0], r.states[0].S[0]);
  }
}

// Every failure names the input it concerns; the states computed before it are kept.
TEST(TypedCapture, FailuresNameTheirInput) {
  using Change = std::function<void(PotentialInput &)>;
  struct Case {
    const char *what;
    Change change;
    FailureCode code;
    std::string reason; // the start of the reason
    std::size_t statesKept;
  } cases[] = {
      {"repulsive final well", [](PotentialInput &in) { in.finalState.well.V0 = 10; },
       FailureCode::NoSolution, "Final state: no bound state with 0 radial nodes below 0 MeV", 0},
      {"three nodes in a well that holds none", [](PotentialInput &in) { in.finalState.nodes = 3; },
       FailureCode::NoSolution, "Final state: no bound state with 3 radial nodes below 0 MeV", 0},
      {"Emin 0", [](PotentialInput &in) { in.energies.Emin = 0; }, FailureCode::InvalidInput,
       "Energy grid: Emin", 0},
      {"Emin above Emax", [](PotentialInput &in) { in.energies.Emin = 0.6; },
       FailureCode::InvalidInput, "Energy grid: Emin", 0},
      {"mesh of 3 points", [](PotentialInput &in) { in.mesh.N = 3; }, FailureCode::InvalidInput,
       "Mesh: N = 3", 0},
      {"multipole 5", [](PotentialInput &in) { in.multipole = 5; }, FailureCode::InvalidInput,
       "Multipole: ", 0},
      {"no initial state", [](PotentialInput &in) { in.initialStates.clear(); },
       FailureCode::InvalidInput, "Initial states: ", 0},
      {"state 2 a p wave into the p-wave final state by E1",
       [](PotentialInput &in) {
         in.initialStates.push_back(in.initialStates[0]);
         in.initialStates[1].l = 1;
       },
       FailureCode::NoSolution, "State 2: ", 1},
      {"state 3 with a depth that is no number",
       [](PotentialInput &in) {
         in.initialStates.push_back(in.initialStates[0]);
         in.initialStates.push_back(in.initialStates[0]);
         in.initialStates[2].well.V0 = NAN;
       },
       FailureCode::InvalidInput, "State 3: the potential is not finite", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PotentialInput in = typedProtonCarbon();
    c.change(in);
    const SFactorResult r = ComputeSFactor(in);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->code, c.code);
    EXPECT_EQ(r.failure->reason().rfind(c.reason, 0), 0u) << r.failure->reason();
    EXPECT_EQ(r.states.size(), c.statesKept);
    for (const CaptureCurve &kept : r.states) EXPECT_EQ(kept.S.size(), 2u);
    EXPECT_TRUE(r.totals.empty());
  }
}

TEST(ScatteringState, PhaseShiftsOfAPureCoulombPotentialVanish) {
  // No nuclear well and a Coulomb sphere smaller than the first mesh point: the potential is
  // point-Coulomb plus centrifugal everywhere, so the regular solution is F itself.
  struct Case {
    double Z1Z2;
    int L;
    double E;
  } cases[] = {{6, 0, 0.2}, {6, 1, 1.0}, {6, 3, 2.0}, {16, 0, 1.5}, {16, 2, 3.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "Z1Z2=" << c.Z1Z2 << " L=" << c.L << " E=" << c.E);
    const ReactionQuantities q = ReactionConstants(1, 12, 1, c.Z1Z2, 0, 0, PhysicalConstants{});
    const int N = 400;
    const std::vector<double> V =
        EffectivePotential(1, c.L, 0, 2.9, 0.6, 0.01, c.Z1Z2, q.Kh, N, 0.1);
    std::vector<double> u(N + 1);
    double delta = 1, rmatch = 0;
    const ScatteringStatus status =
        ScatteringState(N, 0.1, V, u, kScatteringTolerance, delta, c.L, q.Ceta / std::sqrt(c.E),
                        std::sqrt(c.E / q.Kh), rmatch);
    ASSERT_TRUE(status == ScatteringStatus::Ok || status == ScatteringStatus::NotCoulomb);
    // e^2 = 1.44 MeV fm in the potential against hbar c alpha = 1.439978 in eta: the measured
    // phases stay below 2E-4 rad.
    EXPECT_NEAR(delta, 0.0, 1E-3);
    // Unit amplitude: u is F at the last point.
    const CoulombValues F =
        CoulombAt(std::sqrt(c.E / q.Kh) * N * 0.1, q.Ceta / std::sqrt(c.E), c.L);
    EXPECT_NEAR(u[N], F.F, 2E-3 * std::max(1.0, std::fabs(F.F)));
  }
}

TEST(Capture, NeutralProjectileSFactorIsSigmaTimesEnergy) {
  PotentialTexts in = protonCarbon();
  in.reaction = {"1", "0", "12", "6", "1", "0"};
  in.emin = "0.05";
  in.emax = "0.45";
  in.estep = "0.2";
  const SFactorView r = ShowSFactor(in, PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(r.result.energies.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const double E = cellValue(r, k + 3, 1), sigma = cellValue(r, k + 3, 3),
                 S = cellValue(r, k + 3, 4);
    EXPECT_GT(sigma, 0.0);
    EXPECT_NEAR(S, sigma * E, 1E-9 * S);
  }
}

TEST(Capture, TotalIsTheSumOfTheStatesRowByRow) {
  PotentialTexts in = protonCarbon();
  in.emin = "0.1";
  in.emax = "1";
  in.estep = "0.3";
  for (int states : {1, 3}) {
    SCOPED_TRACE(states);
    in.stateCount = std::to_string(states);
    in.initialStates = {{"-50", "2.9", "0.6", "0", "1"},
                        {"-45", "2.9", "0.6", "2", "3"},
                        {"-40", "2.9", "0.6", "2", "5"}};
    in.finalJ = "3"; // 3/2- final state: all three initial states reach it by E1
    const SFactorView r = ShowSFactor(in, PhysicalConstants{});
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(r.totalColumn, 3 * states + 2);
    ASSERT_EQ(r.result.energies.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      double sum = 0;
      for (int s = 1; s <= states; ++s) sum += cellValue(r, k + 3, 3 * s + 1);
      EXPECT_NEAR(cellValue(r, k + 3, r.totalColumn), sum, 1E-9 * sum);
    }
  }
}

TEST(Capture, GridTitlesAndEnergyRows) {
  PotentialTexts in = protonCarbon();
  in.emin = "0.05";
  in.emax = "1";
  in.estep = "0.05";
  const SFactorView r = ShowSFactor(in, PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  // 0.05, 0.10, ..., 1.00: the last energy is not lost to the rounding of the steps.
  ASSERT_EQ(r.result.energies.size(), 20u);
  EXPECT_NEAR(cellValue(r, 22, 1), 1.0, 1E-12);
  EXPECT_FALSE(hasCell(r, 23, 1));
  auto title = [&r](int row, int column) {
    for (const auto &c : r.cells)
      if (c.row == row && c.column == column) return c.text;
    return std::string();
  };
  EXPECT_EQ(title(2, 1), "Ecm (MeV)");
  EXPECT_EQ(title(1, 2), "State 1");
  EXPECT_EQ(title(2, 2), "delta (deg.)");
  EXPECT_EQ(title(2, 3), "sigma (b)");
  EXPECT_EQ(title(2, 4), "S (MeV.b)");
  EXPECT_EQ(title(2, 5), "Total S");
  for (int k = 0; k < 20; ++k) {
    const double delta = cellValue(r, k + 3, 2);
    EXPECT_GT(delta, -90.0);
    EXPECT_LE(delta, 90.0);
  }

  in.emax = in.emin;
  EXPECT_EQ(ShowSFactor(in, PhysicalConstants{}).result.energies.size(), 1u);
}

TEST(Capture, SelectionRuleMessageKeepsTheStatesBefore) {
  PotentialTexts in = protonCarbon();
  in.stateCount = "2";
  // State 2 is a p wave into the p-wave final state by E1: parity forbids it.
  in.initialStates = {{"-50", "2.9", "0.6", "0", "1"}, {"-50", "2.9", "0.6", "1", "1"}};
  const SFactorView r = ShowSFactor(in, PhysicalConstants{});
  EXPECT_FALSE(r.fault);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0], kSelectionRulesMessage);
  EXPECT_TRUE(hasCell(r, 4, 4));  // state 1 complete
  EXPECT_FALSE(hasCell(r, 3, 6)); // nothing of state 2
  EXPECT_TRUE(r.result.totals.empty());
}

TEST(Capture, TruncatedOverlapIsWarnedAndGrowsWithTheMesh) {
  PotentialTexts in = protonCarbon();
  in.emax = in.emin; // 0.1 MeV
  const SFactorView shortMesh = ShowSFactor(in, PhysicalConstants{});
  ASSERT_FALSE(shortMesh.fault);
  EXPECT_GT(shortMesh.result.tailRatio, kTailWarningRatio);
  ASSERT_EQ(shortMesh.notices.size(), 1u);
  EXPECT_NE(shortMesh.notices[0].find("last mesh point"), std::string::npos);

  in.npoint = "1500"; // 150 fm: the bound state has died out
  const SFactorView longMesh = ShowSFactor(in, PhysicalConstants{});
  ASSERT_FALSE(longMesh.fault);
  EXPECT_LT(longMesh.result.tailRatio, kTailWarningRatio);
  EXPECT_TRUE(longMesh.notices.empty());
  // The overlap beyond 20 fm carries a good part of the s-wave capture at 0.1 MeV.
  EXPECT_GT(longMesh.result.states[0].S[0], 1.15 * shortMesh.result.states[0].S[0]);
}

// The mesh a new calculation starts from reaches far enough for stellar energies: at 0.01 and
// 0.1 MeV the example's S-factor on the default mesh is within 0.1 % of the converged one
// (mesh_reference.txt: the ODE wave functions with the overlap taken out to 150 fm; the same
// reference puts a 20 fm mesh 26 % and 22 % low). Measured here: 2.4E-4 and 1.4E-4 low (what is
// left is the cut at 60 fm and the Numerov error at h = 0.1 fm).
TEST(Capture, DefaultMeshGivesTheConvergedSFactorAtStellarEnergies) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/potential/mesh_reference.txt");
  ASSERT_TRUE(in.good());
  std::map<double, double> converged;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, bar;
    double E = 0, end = 0, S = 0;
    if (fields >> kind >> E >> end >> bar >> S && kind == "mesh" && end == 150) converged[E] = S;
  }
  ASSERT_EQ(converged.size(), 2u);
  for (const auto &[E, S] : converged) {
    SCOPED_TRACE(E);
    PotentialTexts input = protonCarbon();
    input.npoint = PotentialTexts{}.npoint;
    input.step = PotentialTexts{}.step;
    input.finalParameters[0] = "-38.756";
    input.emin = input.emax = std::to_string(E);
    const SFactorView r = ShowSFactor(input, PhysicalConstants{});
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(r.result.states.size(), 1u);
    ASSERT_EQ(r.result.states[0].S.size(), 1u);
    EXPECT_NEAR(r.result.states[0].S[0] / S, 1.0, 1E-3);
    EXPECT_TRUE(r.tailNotice.empty());
  }
}

// Capture into loosely bound states on the settings a new calculation starts with (Npoint
// "auto", Step 0.1 fm): 16O(p,g)17F into the 1/2+ state bound by 0.105 MeV and into the 5/2+
// ground state (0.600 MeV), against loose_reference.txt (make_loose_reference.py: DOP853 waves,
// the well depths fitted there to the binding energies, the overlap summed out to 1200 fm). The
// same reference puts a fixed 60 fm mesh 60 % low for the 1/2+ state at 0.1 MeV and 87 % low at
// 0.02 MeV. A document that holds a number keeps its mesh, and the warning with it.
TEST(Capture, LooselyBoundStatesOnTheDefaultMeshMatchTheOdeReference) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/potential/loose_reference.txt");
  ASSERT_TRUE(in.good());
  struct State {
    std::string l, nodes, J, V0;
  };
  std::map<std::string, State> states;
  std::vector<std::tuple<std::string, double, double, double>> cases; // name, E, S(60 fm), S
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, name, bar;
    if (!(fields >> kind >> name)) continue;
    if (kind == "state") {
      State st;
      std::string Ef;
      fields >> st.l >> st.nodes >> st.J >> Ef >> bar >> st.V0;
      states[name] = st;
    } else if (kind == "capture") {
      double E = 0, S60 = 0, S200 = 0, S400 = 0, S = 0;
      fields >> E >> bar >> S60 >> S200 >> S400 >> S;
      cases.emplace_back(name, E, S60, S);
    }
  }
  ASSERT_EQ(states.size(), 2u);
  ASSERT_EQ(cases.size(), 6u);
  const std::string r0 = "3.1498026247"; // 1.25 16^(1/3)
  for (const auto &[name, E, S60, S] : cases) {
    SCOPED_TRACE(name + " at " + std::to_string(E) + " MeV");
    const State &st = states.at(name);
    PotentialTexts input; // the mesh of a new calculation
    input.reaction = {"1", "1", "16", "8", "1", "0"};
    input.digits = "10";
    input.expFormat = true;
    input.emin = input.emax = std::to_string(E);
    input.estep = "0.1";
    input.multipole = "1";
    input.finalForm = 1;
    input.initialForm = 1;
    input.finalParameters = {st.V0, r0, "0.65"};
    input.finalL = st.l;
    input.nodes = st.nodes;
    input.channelSpin = "1";
    input.finalJ = st.J;
    input.spectroscopicFactor = "1";
    input.coulombRadius = r0;
    input.stateCount = "1";
    input.initialStates = {{"-50", r0, "0.65", "1", "3"}};
    const SFactorView r = ShowSFactor(input, PhysicalConstants{});
    ASSERT_FALSE(r.fault) << r.failure.value_or(Failure{}).reason();
    ASSERT_EQ(r.result.states.size(), 1u);
    EXPECT_NEAR(r.result.states[0].S[0] / S, 1.0, 1E-3);
    EXPECT_TRUE(r.tailNotice.empty());

    // A document's own mesh of 60 fm: its number, and the warning. (Within 1 %: on that mesh the
    // bound state itself also ends at 60 fm, the reference's reaches 1200 fm.)
    input.npoint = "600";
    const SFactorView fixed = ShowSFactor(input, PhysicalConstants{});
    ASSERT_FALSE(fixed.fault);
    EXPECT_EQ(fixed.result.finalState->mesh.N, 600);
    EXPECT_NEAR(fixed.result.states[0].S[0] / S60, 1.0, 1E-2);
    if (S60 < 0.9 * S) {
      EXPECT_FALSE(fixed.tailNotice.empty());
    }
  }
}

// The reach of the capture integrand: a neutron state bound by B falls as exp(-kappa r), so
// the 1E-7 point lies beyond ln(1E7)/kappa, pushed out by the powers of r of the waves; a Coulomb barrier carries a proton state's overlap
// much further out; the shortest chosen mesh is 60 fm.
TEST(Capture, MeshReachFollowsTheBindingEnergy) {
  const ReactionQuantities neutron = ReactionConstants(1, 16, 0, 8, 1, 0, PhysicalConstants{});
  const double kappa = std::sqrt(0.105 / neutron.Kh);
  const double reachN = MeshReachForCapture(0.105, 0, 1, 1, neutron);
  EXPECT_GT(reachN, std::log(1E7) / kappa);
  EXPECT_LT(reachN, 3.0 * std::log(1E7) / kappa); // the powers of r the waves carry
  const ReactionQuantities proton = ReactionConstants(1, 16, 1, 8, 1, 0, PhysicalConstants{});
  const double reachP = MeshReachForCapture(0.105, 0, 1, 1, proton);
  EXPECT_GT(reachP, 300.0); // the reference converges between 200 and 400 fm
  EXPECT_LT(reachP, 800.0);
  EXPECT_EQ(MeshReachForCapture(20.0, 0, 0, 1, proton), kLeastChosenReach);
}

TEST(Capture, StopKeepsTheRowsAlreadyComputed) {
  PotentialTexts in = protonCarbon();
  in.emin = "0.1";
  in.emax = "1";
  in.estep = "0.1";
  std::atomic<bool> cancel{false};
  int energiesSeen = 0;
  RunContext context;
  context.cancel = &cancel;
  context.status = [&](const std::string &text) {
    if (text.rfind("E=", 0) == 0 && ++energiesSeen == 4) cancel = true;
  };
  const SFactorView r = ShowSFactor(in, PhysicalConstants{}, &context);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.result.energies.size(), 4u);
  EXPECT_TRUE(hasCell(r, 6, 4));
  EXPECT_FALSE(hasCell(r, 7, 1));
  EXPECT_TRUE(r.result.totals.empty());
}

TEST(Capture, ProgressTextsNameEnergyAndState) {
  PotentialTexts in = protonCarbon();
  std::vector<std::string> texts;
  RunContext context;
  context.status = [&](const std::string &text) { texts.push_back(text); };
  ASSERT_FALSE(ShowSFactor(in, PhysicalConstants{}, &context).fault);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].rfind("Ef=-1.9", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1], "E=0.1 MeV - State 1");
  EXPECT_EQ(texts[2], "E=0.5 MeV - State 1");
}

// ---------------------------------------------------------------------------------------------
// Unusable input: refused before anything is computed, with a message naming the box or cell
// and what it holds; never a non-finite cell.

TEST(Capture, UnusableInputIsRefusedNamingTheBox) {
  using Change = std::function<void(PotentialTexts &)>;
  struct Case {
    const char *what;
    Change change;
    const char *named; // a text the refusal must contain: the box, cell or fixed message
  } cases[] = {
      {"empty Npoint", [](PotentialTexts &in) { in.npoint = ""; }, "\"Npoint\""},
      {"Npoint 0", [](PotentialTexts &in) { in.npoint = "0"; }, "\"Npoint\""},
      {"Npoint negative", [](PotentialTexts &in) { in.npoint = "-200"; }, "\"Npoint\""},
      {"Npoint above 100000", [](PotentialTexts &in) { in.npoint = "100001"; }, "\"Npoint\""},
      {"Npoint not whole", [](PotentialTexts &in) { in.npoint = "200.5"; }, "\"Npoint\""},
      {"Npoint beyond double range", [](PotentialTexts &in) { in.npoint = "1e400"; }, "\"Npoint\""},
      {"Step 0", [](PotentialTexts &in) { in.step = "0"; }, "\"Step\""},
      {"Step negative", [](PotentialTexts &in) { in.step = "-0.1"; }, "\"Step\""},
      {"Step not a number", [](PotentialTexts &in) { in.step = "abc"; }, "\"Step\""},
      {"Emin 0", [](PotentialTexts &in) { in.emin = "0"; }, "\"Emin\""},
      {"Emin negative", [](PotentialTexts &in) { in.emin = "-1"; }, "\"Emin\""},
      {"Emax empty", [](PotentialTexts &in) { in.emax = ""; }, "\"Emax\""},
      {"Estep 0", [](PotentialTexts &in) { in.estep = "0"; }, "\"Estep\""},
      {"Estep negative", [](PotentialTexts &in) { in.estep = "-0.1"; }, "\"Estep\""},
      {"Emin above Emax", [](PotentialTexts &in) { in.emin = "0.6"; }, "is above \"Emax\""},
      {"too many energies", [](PotentialTexts &in) { in.estep = "1e-9"; }, "\"Estep\""},
      {"multipole 0", [](PotentialTexts &in) { in.multipole = "0"; }, "\"Multipole\""},
      {"multipole 5", [](PotentialTexts &in) { in.multipole = "5"; }, "\"Multipole\""},
      {"multipole empty", [](PotentialTexts &in) { in.multipole = ""; }, "\"Multipole\""},
      {"digits text", [](PotentialTexts &in) { in.digits = "x"; }, "\"Digits\""},
      {"nr negative", [](PotentialTexts &in) { in.nodes = "-1"; }, "\"nr=\""},
      {"final radius 0", [](PotentialTexts &in) { in.finalParameters[1] = "0"; },
       "\"final-state r0\""},
      {"final diffuseness 0", [](PotentialTexts &in) { in.finalParameters[2] = "0"; },
       "\"final-state a\""},
      {"final depth text", [](PotentialTexts &in) { in.finalParameters[0] = "deep"; },
       "\"final-state V0\""},
      {"final l 31", [](PotentialTexts &in) { in.finalL = "31"; }, "\"Relative angular momentum\""},
      {"Coulomb radius 0 with charges", [](PotentialTexts &in) { in.coulombRadius = "0"; },
       "\"Radius of the point-sphere Coulomb potential\""},
      {"spectroscopic factor 0", [](PotentialTexts &in) { in.spectroscopicFactor = "0"; },
       "\"Spect. factor\""},
      {"final spin negative", [](PotentialTexts &in) { in.finalJ = "-1"; }, "\"Total spin\""},
      {"channel spin text", [](PotentialTexts &in) { in.channelSpin = "s"; }, "\"Channel spin\""},
      {"more states than the grid holds", [](PotentialTexts &in) { in.stateCount = "26"; },
       "\"Number of initial states\""},
      {"more states than columns given", [](PotentialTexts &in) { in.stateCount = "2"; },
       "fewer columns"},
      {"no initial state", [](PotentialTexts &in) { in.stateCount = "0"; },
       "\"Number of initial states\""},
      {"negative l of a state", [](PotentialTexts &in) { in.initialStates[0][3] = "-1"; },
       "\"state 1 l\""},
      {"diffuseness 0 of a state", [](PotentialTexts &in) { in.initialStates[0][2] = "0"; },
       "\"state 1 a\""},
      {"no potential form chosen", [](PotentialTexts &in) { in.initialForm = 5; },
       "initial-state potential"},
      {"no mass", [](PotentialTexts &in) { in.reaction[0] = ""; }, kMassesMessage},
      {"charge as text", [](PotentialTexts &in) { in.reaction[1] = "p"; }, kMassesMessage},
      {"no bound final state", [](PotentialTexts &in) { in.finalParameters[0] = "5"; },
       kNoBoundStateText},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PotentialTexts in = protonCarbon();
    c.change(in);
    const SFactorView r = ShowSFactor(in, PhysicalConstants{});
    EXPECT_FALSE(r.fault);
    EXPECT_TRUE(r.stopped);
    ASSERT_FALSE(r.notices.empty());
    EXPECT_NE(r.notices[0].find(c.named), std::string::npos) << r.notices[0];
    EXPECT_TRUE(r.result.totals.empty());
    EXPECT_TRUE(allCellsFinite(r));
    EXPECT_TRUE(r.cells.empty());
  }
  // The energy grid, the multipole and the initial states are not the bound state's business.
  PotentialTexts in = protonCarbon();
  in.emin = "0.6";
  in.multipole = "9";
  in.initialStates[0][3] = "-1";
  EXPECT_TRUE(ShowFinalState(in, PhysicalConstants{}).bound);
  in.finalParameters[2] = "0";
  const FinalStateView f = ShowFinalState(in, PhysicalConstants{});
  EXPECT_TRUE(f.stopped);
  ASSERT_FALSE(f.notices.empty());
  EXPECT_NE(f.notices[0].find("\"final-state a\""), std::string::npos);
}

TEST(FormatResult, FixedAndExponentialPatterns) {
  EXPECT_EQ(FormatResult(-1.94351, 3, false), "-1.944");
  EXPECT_EQ(FormatResult(0.00123456, 3, true), "1.235E-03");
  EXPECT_EQ(FormatResult(1234.5, 2, true), "1.23E+03");
  EXPECT_EQ(FormatResult(12.4, 0, false), "12.");
  EXPECT_THROW(FormatResult(NAN, 3, false), CalcFault);
  // Fixed format writes every digit of a large value: 1.5E70 has 71 digits before the point.
  for (const double x : {1.5E70, -2.25E+300}) {
    const std::string text = FormatResult(x, 2, false);
    EXPECT_EQ(text.size(), std::to_string(x).size() - 4) << text; // to_string: 6 decimals
    EXPECT_NEAR(Val(text) / x, 1.0, 1E-15) << text;
  }
}

TEST(PlotCurve, IntegralEndsAtTheRadialIntegralAndNormalisesToOne) {
  const std::vector<double> ui = {0, 1, 2, 3}, uf = {0, 0.5, 0.5, -1};
  // h sum r^1 ui uf with h = 0.5: 0.5 * (0.5*1*0.5 + 1*2*0.5 + 1.5*3*(-1)) = -1.625
  const auto integral = PlotCurve(PlotQuantity::Integral, ui, uf, 1, 0.5, false);
  EXPECT_DOUBLE_EQ(integral[3], -1.625);
  const auto normalised = PlotCurve(PlotQuantity::Integrand, ui, uf, 1, 0.5, true);
  EXPECT_DOUBLE_EQ(normalised[3], -1.0);
  EXPECT_DOUBLE_EQ(normalised[2], 1.0 / 4.5);
}

} // namespace
} // namespace tarvena
