// The R-matrix capture model against the mpmath reference of tests/data/rmatrix/reference.py
// (12C + p: 1/2+ entrance, E1 capture to the 1/2- ground state of 13N, a = 5 fm), and the
// physics checks that need no table: Breit-Wigner limit, far pole, interference, round trips.
#include "rmatrix/rmatrix_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvena::rmatrix {
namespace {

const std::map<std::string, double> &Reference() {
  static const std::map<std::string, double> table = [] {
    std::map<std::string, double> t;
    std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string key;
      double value = 0;
      fields >> key >> value;
      t[key] = value;
    }
    return t;
  }();
  return table;
}

double Ref(const std::string &key) {
  const auto it = Reference().find(key);
  if (it == Reference().end()) ADD_FAILURE() << "no reference value " << key;
  return it == Reference().end() ? NAN : it->second;
}

// WhittakerW holds 1E-5 on nuclear arguments (its own tests); here W(2 kappa a) comes out 1.1E-6
// from the mpmath value, and everything built on the bound-state tail (J, T, X, Y, S ext.)
// follows at that level. Quantities from the Coulomb functions alone hold 1E-6.
constexpr double kTailTolerance = 2e-5;

void ExpectRelative(double value, double expected, double tolerance, const std::string &what) {
  EXPECT_NEAR(value, expected, tolerance * std::fabs(expected)) << what;
}

ReactionQuantities C12p() {
  return ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
}

// Li = 0, 2Ji = 1, E1, Lf = 1, 2Jf = 1, Ef = -1.9435 MeV, a = 5 fm.
Transition Capture(int Li = 0, int Ji2 = 1) {
  return {Li, Ji2, 1, 1, 1, -1.9435, 5.0};
}

Model MakeModel(bool external, const std::vector<double> &energies, Transition t = Capture()) {
  Model m;
  EXPECT_EQ(m.setup(C12p(), t, external), ModelStatus::Ok);
  EXPECT_EQ(m.buildTable(energies), ModelStatus::Ok);
  return m;
}

PoleSet Poles(std::vector<std::array<double, 3>> rows) {
  PoleSet p;
  p.resize(static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    p.E[i] = rows[i][0];
    p.W[i] = rows[i][1];
    p.G[i] = rows[i][2];
  }
  return p;
}

PoleSet ToFormal(const Model &m, const PoleSet &observed) {
  PoleSet formal;
  const LinkOutcome o = m.link(observed, formal, false);
  EXPECT_EQ(o.status, ModelStatus::Ok) << o.message();
  return formal;
}

TEST(RmatrixCoul, ChannelFactorsMatchCoulombFunctions) {
  // CoulombFG holds 1E-7; S and phi follow at that level.
  struct Case {
    int Li;
    std::string E;
  };
  for (const Case &c : {Case{0, "0.1"}, Case{0, "0.42"}, Case{0, "1.0"}, Case{0, "-0.5"},
                        Case{1, "0.3"}, Case{1, "1.5"}}) {
    Model m;
    ASSERT_EQ(m.setup(C12p(), Capture(c.Li, c.Li == 0 ? 1 : 3), false), ModelStatus::Ok);
    ChannelFactors f;
    ASSERT_TRUE(m.coul(std::stod(c.E), f)) << c.E;
    const std::string key = "coul_L" + std::to_string(c.Li) + "_" + c.E + "_";
    // Below threshold S comes from the Whittaker function.
    const double tolerance = std::stod(c.E) < 0 ? kTailTolerance : 1e-6;
    ExpectRelative(f.S, Ref(key + "S"), tolerance, key + "S");
    ExpectRelative(f.P, Ref(key + "P"), 1e-6, key + "P");
    ExpectRelative(f.phi, Ref(key + "phi"), 1e-6, key + "phi");
    if (std::stod(c.E) < 0) {
      EXPECT_EQ(f.P, 0.0);
      EXPECT_EQ(f.phi, 0.0);
    }
  }
  Model m;
  ASSERT_EQ(m.setup(C12p(), Capture(), false), ModelStatus::Ok);
  ChannelFactors f;
  EXPECT_FALSE(m.coul(0.0, f)) << "E = 0 has no Sommerfeld parameter";
}

TEST(RmatrixBoundState, TailNormalisationAndMultipoleFactor) {
  Model m = MakeModel(true, {0.2, 0.6});
  const BoundState &b = m.bound();
  EXPECT_EQ(b.s, 1);
  ExpectRelative(b.kappa, Ref("kappa"), 1e-12, "kappa");
  ExpectRelative(b.etaf, Ref("etaf"), 1e-12, "etaf");
  ExpectRelative(b.Wa, Ref("Wa"), kTailTolerance, "W(2 kappa a)");
  ExpectRelative(b.J, Ref("J"), kTailTolerance, "J by the 24-point rule");
  // The rule itself: the 24-point sum against the integral done by adaptive quadrature.
  ExpectRelative(Ref("J"), Ref("J_exact"), 1e-9, "J quadrature");
  ExpectRelative(b.T, Ref("T"), kTailTolerance, "T");
  ExpectRelative(b.M, Ref("M"), 1e-10, "multipole factor");
  for (int i = 0; i < 2; ++i) {
    const std::string E = i == 0 ? "0.2" : "0.6";
    ExpectRelative(m.table()[i].X, Ref("X_" + E), kTailTolerance, "X at " + E);
    ExpectRelative(m.table()[i].Y, Ref("Y_" + E), kTailTolerance, "Y at " + E);
  }
}

TEST(RmatrixBoundState, BadTransitions) {
  Model m;
  // 1/2+ entrance (Li = 0) cannot reach a 5/2 final state with Lf = 1 through s = 1/2.
  EXPECT_EQ(m.setup(C12p(), {0, 1, 1, 1, 5, -1.9435, 5}, true), ModelStatus::Incompatible);
  for (int L : {0, 3})
    EXPECT_EQ(m.setup(C12p(), {0, 1, L, 1, 1, -1.9435, 5}, true), ModelStatus::Fault) << L;
  EXPECT_EQ(m.setup(C12p(), {0, 1, 1, 1, 1, 0.5, 5}, true), ModelStatus::Fault) << "Ef > 0";
  EXPECT_EQ(m.setup(C12p(), {0, 1, 1, 1, 1, -1.9435, 0}, true), ModelStatus::Fault) << "a = 0";
}

TEST(RmatrixSfactor, OnePoleWithExternalCapture) {
  const std::vector<std::string> energies = {"0.2", "0.35", "0.43", "0.6", "1.0"};
  std::vector<double> E;
  for (const auto &e : energies) E.push_back(std::stod(e));
  Model m = MakeModel(true, E);
  const PoleSet formal = ToFormal(m, Poles({{0.4215, -0.0317, 4.5e-7}}));
  ExpectRelative(formal.E[0], Ref("one_El"), 1e-6, "E lambda");
  ExpectRelative(formal.W[0], Ref("one_g2"), 1e-6, "gamma^2");
  ExpectRelative(formal.G[0], Ref("one_g"), 1e-6, "g");
  for (std::size_t i = 0; i < E.size(); ++i) {
    SPoint s;
    ASSERT_TRUE(m.sfactor(static_cast<int>(i), formal, 1.5, true, s));
    const std::string key = "one_" + energies[i] + "_";
    ExpectRelative(s.Sint, Ref(key + "Sint"), 1e-6, key + "Sint");
    ExpectRelative(s.Sext, Ref(key + "Sext"), 2 * kTailTolerance, key + "Sext");
    ExpectRelative(s.S, Ref(key + "S"), 2 * kTailTolerance, key + "S");
    EXPECT_NEAR(s.deltaDeg, Ref(key + "delta"), 1e-5) << key << "delta";
    SPoint phaseOnly;
    ASSERT_TRUE(m.sfactor(static_cast<int>(i), formal, 1.5, false, phaseOnly));
    EXPECT_EQ(phaseOnly.deltaDeg, s.deltaDeg);
    EXPECT_EQ(phaseOnly.Sext, 0.0);
  }
}

TEST(RmatrixSfactor, NarrowPoleIsBreitWigner) {
  // A 1 keV pole against the one-level formula with energy-dependent widths. The Breit-Wigner
  // form drops the curvature of the shift factor across the resonance; within 2.5 widths of
  // the peak that is a few 1E-6 of S (measured), well inside the tolerance.
  const std::vector<std::string> energies = {"0.4205", "0.4215", "0.4225", "0.419"};
  std::vector<double> E;
  for (const auto &e : energies) E.push_back(std::stod(e));
  Model m = MakeModel(false, E);
  const PoleSet formal = ToFormal(m, Poles({{0.4215, -0.001, 4.5e-7}}));
  for (std::size_t i = 0; i < E.size(); ++i) {
    SPoint s;
    ASSERT_TRUE(m.sfactor(static_cast<int>(i), formal, 0, true, s));
    ExpectRelative(s.S, Ref("bw_" + energies[i]), 2e-5, "Breit-Wigner at " + energies[i]);
    EXPECT_EQ(s.Sext, 0.0);
    EXPECT_EQ(s.S, s.Sint) << "C = 0 leaves the internal part alone";
  }
}

TEST(RmatrixSfactor, FarPoleLeavesHardSpherePhase) {
  Model m = MakeModel(false, {0.3});
  const PoleSet formal = ToFormal(m, Poles({{5.0, -0.01, 1e-6}}));
  SPoint s;
  ASSERT_TRUE(m.sfactor(0, formal, 0, true, s));
  EXPECT_NEAR(s.deltaDeg, Ref("far_delta"), 1e-6);
  const double phiDeg = m.table()[0].c.phi * 180 / 3.1415926535;
  EXPECT_NEAR(phiDeg, Ref("far_phi"), 1e-6);
  EXPECT_NEAR(s.deltaDeg, phiDeg, 1e-3);
}

TEST(RmatrixSfactor, TwoPolesInterfere) {
  // Between the two resonances (0.7 MeV) the level terms 1/(E_lambda - E) have opposite signs:
  // gamma strengths of the same sign cancel there and add outside (0.25 MeV); opposite signs do
  // the reverse.
  Model m = MakeModel(false, {0.7, 0.25});
  std::map<std::string, double> S;
  for (const std::string tag : {"same", "opposite"}) {
    const double g2 = tag == "same" ? 1e-6 : -1e-6;
    const PoleSet formal = ToFormal(m, Poles({{0.4, -0.03, 1e-6}, {1.0, -0.05, g2}}));
    for (int p = 0; p < 2; ++p) {
      const std::string key = "two_" + tag + "_";
      const std::string n = std::to_string(p + 1);
      ExpectRelative(formal.E[p], Ref(key + "El" + n), 1e-6, key + "El" + n);
      ExpectRelative(formal.W[p], Ref(key + "g2" + n), 1e-6, key + "g2" + n);
      ExpectRelative(formal.G[p], Ref(key + "g" + n), 1e-6, key + "g" + n);
    }
    for (int i = 0; i < 2; ++i) {
      SPoint s;
      ASSERT_TRUE(m.sfactor(i, formal, 0, true, s));
      const std::string key = "two_" + tag + "_" + (i == 0 ? "0.7" : "0.25") + "_S";
      ExpectRelative(s.S, Ref(key), 1e-6, key);
      S[key] = s.S;
    }
  }
  EXPECT_LT(S["two_same_0.7_S"], S["two_opposite_0.7_S"]);
  EXPECT_GT(S["two_same_0.25_S"], S["two_opposite_0.25_S"]);
}

TEST(RmatrixLink, RoundTripsReturnTheObservedSet) {
  Model m = MakeModel(false, {});
  const std::vector<PoleSet> sets = {
      Poles({{0.4215, -0.0317, 4.5e-7}}),
      Poles({{0.4215, 0.02, -4.5e-7}}), // a positive entry is a reduced width
      Poles({{0.4, -0.03, 1e-6}, {1.0, -0.05, -1e-6}}),
      Poles({{0.45, -0.01, 2e-7}, {0.9, -0.04, 5e-7}, {1.6, -0.06, -3e-7}})};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const PoleSet &observed = sets[k];
    PoleSet formal, back;
    ASSERT_EQ(m.link(observed, formal, false).status, ModelStatus::Ok) << k;
    ASSERT_EQ(m.link(formal, back, true).status, ModelStatus::Ok) << k;
    for (int p = 0; p < observed.size(); ++p) {
      ChannelFactors c;
      ASSERT_TRUE(m.coul(observed.E[p], c));
      // The conversion back gives the reduced width; a negative entry was -2 P gamma^2.
      const double w = observed.W[p] < 0 ? -observed.W[p] / (2 * c.P) : observed.W[p];
      EXPECT_NEAR(back.E[p], observed.E[p], 1e-6 * std::fabs(observed.E[p])) << k << " E" << p;
      EXPECT_NEAR(back.W[p], w, 1e-6 * w) << k << " W" << p;
      EXPECT_NEAR(back.G[p], observed.G[p], 1e-6 * std::fabs(observed.G[p])) << k << " G" << p;
    }
  }
}

TEST(RmatrixLink, BroadFormalPoleConverges) {
  // A 1/2+ pole at a = 5 fm with a formal width of 3 MeV: S-dot gamma^2 = 2.5, where substituting
  // E_r back into E_lambda - S(E_r) gamma^2 would swing between two values. The resonance energy
  // solves E_r = E_lambda - S(E_r) gamma^2 and the observed width gamma^2 / (1 + S-dot gamma^2),
  // both checked here with the channel factors at the result.
  Model m = MakeModel(false, {});
  const PoleSet formal = Poles({{-0.5, 3.0, 1e-7}});
  PoleSet observed, back;
  ASSERT_EQ(m.link(formal, observed, true).status, ModelStatus::Ok);
  ChannelFactors c0, c1;
  ASSERT_TRUE(m.coul(observed.E[0], c0));
  ASSERT_TRUE(m.coul(observed.E[0] + 0.001, c1));
  const double Sdot = (c1.S - c0.S) / 0.001;
  EXPECT_GT(Sdot * 3.0, 1.0);
  EXPECT_NEAR(observed.E[0], -0.5 - c0.S * 3.0, 1e-9);
  EXPECT_NEAR(observed.W[0], 3.0 / (1 + Sdot * 3.0), 1e-9);
  ASSERT_EQ(m.link(observed, back, false).status, ModelStatus::Ok);
  EXPECT_NEAR(back.E[0], -0.5, 1e-6);
  EXPECT_NEAR(back.W[0], 3.0, 3e-6);
  EXPECT_NEAR(back.G[0], 1e-7, 1e-13);
}

TEST(RmatrixLink, SignComesFromTheFormRead) {
  // The output arrays may hold a previous conversion with the opposite sign.
  Model m = MakeModel(false, {});
  const PoleSet observed = Poles({{0.4215, -0.0317, 4.5e-7}});
  PoleSet fresh, stale = Poles({{1.0, 1.0, -1.0}});
  ASSERT_EQ(m.link(observed, fresh, false).status, ModelStatus::Ok);
  ASSERT_EQ(m.link(observed, stale, false).status, ModelStatus::Ok);
  EXPECT_GT(stale.G[0], 0);
  EXPECT_EQ(stale.G[0], fresh.G[0]);
  PoleSet back = Poles({{1.0, 1.0, -1.0}});
  ASSERT_EQ(m.link(fresh, back, true).status, ModelStatus::Ok);
  EXPECT_GT(back.G[0], 0);
}

TEST(RmatrixLink, Failures) {
  Model m = MakeModel(false, {});
  PoleSet out;
  // An observed reduced width beyond 1/S-dot has no formal counterpart.
  LinkOutcome o = m.link(Poles({{0.4215, 5.0, 1e-6}}), out, false);
  EXPECT_EQ(o.status, ModelStatus::WidthTooLarge);
  EXPECT_EQ(o.message(), "Pole 1: width too large");
  // Two broad formal poles 100 keV apart pull each other's resonance energies with no end: the
  // conversion stops after a bounded number of passes and names the pole.
  o = m.link(Poles({{0.5, 3.0, 1e-7}, {0.6, 3.0, 1e-7}}), out, true);
  EXPECT_EQ(o.status, ModelStatus::NoConvergence);
  EXPECT_EQ(o.message(), "Pole 2: no convergence");
}

TEST(RmatrixSfactor, SingularEnergies) {
  // Exactly at a formal pole energy R is infinite: a fault, no number.
  Model m = MakeModel(false, {0.7});
  PoleSet formal = Poles({{0.7, 0.05, 1e-7}});
  SPoint s;
  EXPECT_FALSE(m.sfactor(0, formal, 0, true, s));
  // At the observed resonance energy of a single pole 1 - S R vanishes: delta = phi +- 90.
  Model at = MakeModel(false, {0.4215});
  formal = ToFormal(at, Poles({{0.4215, -0.0317, 4.5e-7}}));
  ASSERT_TRUE(at.sfactor(0, formal, 0, true, s));
  const double phiDeg = at.table()[0].c.phi * 180 / 3.1415926535;
  EXPECT_NEAR(std::fabs(s.deltaDeg - phiDeg), 90.0, 1e-4);
  EXPECT_TRUE(std::isfinite(s.S));
}

TEST(RmatrixSfactor, ContinuousAcrossTheResonanceEnergy) {
  // With direct capture the S-factor must not jump where the resonant phase passes 90 degrees:
  // the external amplitude keeps its sign against the internal one there. Two energies 2E-7 MeV
  // apart around E_r (where 1 - S R changes sign) give the same S to 1E-5; the shown phase
  // shifts lie 180 degrees apart modulo 180, i.e. both within 1E-3 degrees of phi +- 90.
  const double Er = 0.4215;
  Model m = MakeModel(true, {Er - 1e-7, Er + 1e-7});
  const PoleSet formal = ToFormal(m, Poles({{Er, -0.0317, 4.5e-7}}));
  SPoint below, above;
  ASSERT_TRUE(m.sfactor(0, formal, 0.35, true, below));
  ASSERT_TRUE(m.sfactor(1, formal, 0.35, true, above));
  EXPECT_NEAR(above.S, below.S, 1e-5 * below.S);
  EXPECT_NEAR(above.Sext, below.Sext, 1e-5 * below.Sext);
  EXPECT_NEAR(std::fabs(above.deltaDeg - below.deltaDeg), 180.0, 1e-3);
}

TEST(RmatrixFacas, SelectedPointsLogModeAndRemovedData) {
  Model m = MakeModel(false, {0.3, 0.4, 0.5});
  const PoleSet formal = ToFormal(m, Poles({{0.4215, -0.0317, 4.5e-7}}));
  std::vector<double> Sth;
  for (int i = 0; i < 3; ++i) {
    SPoint s;
    ASSERT_TRUE(m.sfactor(i, formal, 0, true, s));
    Sth.push_back(s.S);
  }
  // Data 10 % above the curve with errors of 5.5 % of the curve: each counted point adds
  // (0.1 / 0.055)^2... = (0.1 S / 0.055 S)^2 = 3.3058, hand-computed below as (0.1/0.055)^2; in
  // log mode (ln S - ln 1.1 S) * 1.1 S / 0.055 S = 20 ln(1/1.1).
  std::vector<double> Sexp, dS;
  for (double s : Sth) {
    Sexp.push_back(1.1 * s);
    dS.push_back(0.055 * s);
  }
  const std::vector<bool> star = {false, true, false};
  FacasResult r = facas(m, formal, 0, Sexp, dS, star, false, true);
  ASSERT_EQ(r.status, ModelStatus::Ok);
  EXPECT_EQ(r.counted, 2);
  EXPECT_NEAR(r.chi2, (0.1 / 0.055) * (0.1 / 0.055), 1e-9);
  EXPECT_EQ(r.points[1].S, Sth[1]) << "the starred point is still computed";
  r = facas(m, formal, 0, Sexp, dS, star, true, true);
  const double t = std::log(1 / 1.1) * 1.1 / 0.055;
  EXPECT_NEAR(r.chi2, t * t, 1e-9);
  // A point without uncertainty is counted in the divisor and adds nothing.
  std::vector<double> noError = dS;
  noError[2] = 0;
  r = facas(m, formal, 0, Sexp, noError, star, false, true);
  EXPECT_NEAR(r.chi2, (0.1 / 0.055) * (0.1 / 0.055) / 2, 1e-9);
  // Every point removed: no mean to take.
  EXPECT_EQ(facas(m, formal, 0, Sexp, dS, {true, true, true}, false, true).status,
            ModelStatus::Fault);
  // ln of a non-positive S in log mode.
  std::vector<double> negative = Sexp;
  negative[0] = -1;
  EXPECT_EQ(facas(m, formal, 0, negative, dS, star, true, true).status, ModelStatus::Fault);
}

} // namespace
} // namespace tarvena::rmatrix
