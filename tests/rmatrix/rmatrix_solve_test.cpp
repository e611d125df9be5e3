// The R-matrix calculation on numbers: the one-pole reference of tests/data/rmatrix/reference.py
// (mpmath) through the whole calculation at full precision, the fit's covariance against the
// scipy minimum of fit22.py, and the failures, each naming the input it concerns.
#include "rmatrix/rmatrix_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace tarvena::rmatrix {
namespace {

// Opens the reference file again on every lookup and returns the number after the first line whose
// leading word is the key. A line whose first two fields do not read as a word and a number is
// passed over. A missing key records a non-fatal failure and returns NaN, so any comparison made
// with it fails too.
double Ref(const std::string &key) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string k;
    double v = 0;
    if (f >> k >> v && k == key) return v;
  }
  ADD_FAILURE() << "no reference value " << key;
  return NAN;
}

// 12C(p,g)13N through the 1/2+ resonance, E1 to the 1/2- ground state, one pole (the problem of
// reference.py's one-pole table).
RMatrixProblem C12pg(Mode mode) {
  // The fifth field of each data row is the row number that failure messages quote. The middle
  // row, at 0.42 MeV, is marked removed.
  RMatrixProblem q;
  q.reaction = ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
  q.transition = {0, 1, 1, 1, 1, -1.9435, 5};
  q.mode = mode;
  q.poles = {{0.4215, -0.0317, 4.5e-7}};
  q.C = 1.5;
  q.data = {{0.3, 0.02, 0.002, false, 2}, {0.42, 0.2, 0.02, true, 3}, {0.5, 0.01, 0.001, false, 4}};
  return q;
}

// The bound scales with |expected|, so an expected value of 0 passes only on exact equality.
void ExpectRelative(double x, double expected, double tolerance, const std::string &what) {
  EXPECT_LE(std::fabs(x - expected), tolerance * std::fabs(expected))
      << what << ": " << x << " against " << expected;
}

TEST(SolveRMatrix, OnePoleReferenceAtFullPrecision) {
  // The bound-state tail integral holds 2E-5 (the 24-point rule), everything else 1E-6 or better.
  RMatrixProblem q = C12pg(Mode::AtEnergies);
  // The energies stay as text so that the reference keys match the table exactly: "0.2" here,
  // where std::to_string would give "0.200000".
  const std::vector<std::string> energies = {"0.2", "0.35", "0.43", "0.6", "1.0"};
  for (const auto &e : energies) q.energies.push_back(std::stod(e));
  const Outcome<RMatrixSolution> s = SolveRMatrix(q);
  ASSERT_TRUE(s.ok()) << s.failure().reason();
  ASSERT_EQ(s->formal.size(), 1);
  ExpectRelative(s->formal.E[0], Ref("one_El"), 1e-6, "E lambda");
  ExpectRelative(s->formal.W[0], Ref("one_g2"), 1e-6, "gamma^2");
  ExpectRelative(s->formal.G[0], Ref("one_g"), 1e-6, "g");
  // Exact equality: the observed pole set comes back unchanged, not recomputed through the link.
  EXPECT_EQ(s->observed.E[0], 0.4215) << "the observed input is handed back as given";
  EXPECT_FALSE(s->chi2.has_value()) << "no data, no chi-square";
  ASSERT_EQ(s->rows.size(), energies.size());
  for (std::size_t i = 0; i < energies.size(); ++i) {
    const SFactorRow &r = s->rows[i];
    const std::string key = "one_" + energies[i] + "_";
    EXPECT_FALSE(r.Sexp.has_value());
    ExpectRelative(r.Sint, Ref(key + "Sint"), 1e-6, key + "Sint");
    // Sext and S rest on the bound-state tail, so they get twice its 2E-5 tolerance; Sint depends
    // only on the Coulomb functions.
    ExpectRelative(r.Sext, Ref(key + "Sext"), 4e-5, key + "Sext");
    ExpectRelative(r.S, Ref(key + "S"), 4e-5, key + "S");
    EXPECT_NEAR(r.deltaDeg, Ref(key + "delta"), 1e-5) << key << "delta";
  }
}

// The 22 points of fit22.py fitted from a start three standard errors away: the covariance of
// the four parameters against scipy's at the true minimum, as errors and correlations.
TEST(SolveRMatrix, FitCovarianceAgreesWithTheScipyMinimum) {
  RMatrixProblem q = C12pg(Mode::Minimization);
  q.data.clear();
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/fit22.dat");
  std::string line;
  // Skips the header line of fit22.dat before the whitespace-separated E, S, dS triples are read.
  std::getline(in, line);
  DataPoint d;
  while (in >> d.E >> d.S >> d.dS) q.data.push_back(d);
  ASSERT_EQ(q.data.size(), 22u);
  std::vector<double> x, err, corr;
  std::ifstream m(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/fit22_minimum.txt");
  while (std::getline(m, line)) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    // The first word picks the vector that the rest of the line fills. An unknown word leaves
    // `into` null, so nothing on that line is read.
    std::vector<double> *into = key == "x"      ? &x
                                : key == "err"  ? &err
                                : key == "corr" ? &corr
                                                : nullptr;
    for (double v = 0; into && f >> v;) into->push_back(v);
  }
  ASSERT_EQ(x.size(), 4u);
  // The correlations are a 4 x 4 matrix read row by row, so entry (i, j) sits at 4 i + j.
  ASSERT_EQ(corr.size(), 16u);
  // The start differs from the scipy minimum; the fit must still converge to within 0.2 of each
  // scipy error.
  q.poles = {{0.4218, -0.0372, 7.3e-7}};
  q.C = 0.42;
  q.vary = {true, true, true, true};
  const Outcome<RMatrixSolution> s = SolveRMatrix(q);
  ASSERT_TRUE(s.ok()) << s.failure().reason();
  ASSERT_TRUE(s->fit.has_value());
  const FitOutcome &fit = *s->fit;
  ASSERT_EQ(fit.stop, FitStop::Converged);
  ASSERT_EQ(fit.varied, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(fit.covariance.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(std::fabs(fit.parameters[i] - x[i]), 0.2 * err[i]) << i;
    // Each error, the square root of a covariance diagonal, must lie within 10 % of scipy's.
    EXPECT_NEAR(std::sqrt(fit.covariance[i][i]), err[i], 0.1 * err[i]) << i;
    for (int j = 0; j < 4; ++j) {
      // The correlation is the covariance over the product of the two errors, so the diagonal
      // gives exactly 1.
      const double c =
          fit.covariance[i][j] / std::sqrt(fit.covariance[i][i] * fit.covariance[j][j]);
      EXPECT_NEAR(c, corr[static_cast<std::size_t>(4 * i + j)], 0.05) << i << ", " << j;
    }
  }
  // Without a rule for keeping them, the poles and C after the fit are the fitted values.
  EXPECT_EQ(s->observed.E[0], fit.parameters[0]);
  // Parameter 3 is C; parameter 0 is the pole energy.
  EXPECT_EQ(s->C, fit.parameters[3]);
  // The log starts at the start vector and ends at the fitted one.
  ASSERT_GE(fit.log.size(), 2u);
  // The log counts iterations from 1, and its first entry holds the start energy 0.4218.
  EXPECT_EQ(fit.log.front().iteration, 1);
  EXPECT_EQ(fit.log.front().x[0], 0.4218);
  EXPECT_EQ(fit.log.back().x, fit.parameters);
}

TEST(SolveRMatrix, FailuresNameTheInput) {
  struct Case {
    std::string name;
    std::function<void(RMatrixProblem &)> change;
    FailureCode code;
    std::string reason;
  };
  // Each case starts from a fresh C12pg problem and changes one input. The reason text must match
  // word for word, including which input is named.
  const std::vector<Case> cases = {
      {"negative formal reduced width",
       [](RMatrixProblem &q) {
         q.mode = Mode::CalculatedToObserved;
         q.C = 0;
         // Only the second pole carries a negative width (-0.3), so the message names pole 2.
         q.poles = {{-0.55, 1.09, 6.4e-8}, {1.2, -0.3, 1e-7}};
       },
       FailureCode::InvalidInput, "Pole 2: the reduced width is negative"},
      {"a pole at 0 MeV", [](RMatrixProblem &q) { q.poles[0].E = 0; }, FailureCode::Numerical,
       "Pole 1: the energy is 0 MeV, where the channel factors are not defined"},
      {"an observed width beyond 1/S-dot", [](RMatrixProblem &q) { q.poles[0].W = 5; },
       FailureCode::NoSolution, "Pole 1: width too large"},
      {"no channel spin", [](RMatrixProblem &q) { q.transition.Jf = 5; }, FailureCode::NoSolution,
       "Donnees incompatibles"},
      {"L = 3", [](RMatrixProblem &q) { q.transition.L = 3; }, FailureCode::InvalidInput,
       "Transition: L must be 1 or 2 (E1 or E2)"},
      {"a data point at the formal pole energy",
       [](RMatrixProblem &q) {
         q.mode = Mode::CalculatedToObserved;
         q.C = 0;
         // The formal pole energy 0.5 MeV equals the energy of q.data[2], whose row number is 4.
         q.poles = {{0.5, 0.02, 1e-7}};
       },
       FailureCode::Numerical,
       "Data row 4: the energy equals the formal energy of pole 1, where the R-matrix is "
       "infinite"},
      {"direct capture below threshold", [](RMatrixProblem &q) { q.data[1].E = -0.1; },
       FailureCode::Numerical,
       "Data row 3: the energy is below the threshold; the direct capture needs an open channel"},
      {"an energy of the grid at 0",
       [](RMatrixProblem &q) {
         q.mode = Mode::AtEnergies;
         q.C = 0;
         // Energies are numbered from 1, so the 0 in second place is "Energy 2".
         q.energies = {0.2, 0, 0.4};
       },
       FailureCode::Numerical,
       "Energy 2: the energy is 0 MeV, where the channel factors are not defined"},
      {"ln S of a negative measured S",
       [](RMatrixProblem &q) {
         q.logMode = true;
         // q.data[0] carries row number 2.
         q.data[0].S = -0.02;
       },
       FailureCode::InvalidInput,
       "Data row 2: the chi-square of ln S needs a measured and a calculated S above 0"},
      {"a fitted point without dS",
       [](RMatrixProblem &q) {
         q.mode = Mode::Minimization;
         q.vary = {true};
         // q.data[2] carries row number 4, and only the points in the fit need a nonzero dS.
         q.data[2].dS = 0;
       },
       FailureCode::InvalidInput,
       "Data row 4: dS is 0: a point without an uncertainty has no weight in the fit"},
      {"bounds out of order",
       [](RMatrixProblem &q) {
         q.mode = Mode::Minimization;
         q.vary = {false, false, true, true};
         // The third parameter's bounds run from 1e-6 down to 1e-7, so its lower bound is not
         // below its upper one; parameters are numbered from 1.
         q.bounds = {{}, {}, {{1e-6}, {1e-7}}};
       },
       FailureCode::InvalidInput, "Parameter 3: the lower bound is not below the upper bound"},
      {"a start outside its bounds",
       [](RMatrixProblem &q) {
         q.mode = Mode::Minimization;
         q.vary = {true};
         // The lower bound 0.43 is above the start pole energy 0.4215.
         q.bounds = {{0.43, std::nullopt}};
       },
       FailureCode::InvalidInput, "Parameter 1: the start lies outside its bounds"},
      {"nothing varied", [](RMatrixProblem &q) { q.mode = Mode::Minimization; },
       FailureCode::InvalidInput, "Parameters: none is varied"},
      {"every point removed",
       [](RMatrixProblem &q) {
         for (auto &d : q.data) d.removed = true;
       },
       FailureCode::InvalidInput, "Data: no point takes part in the calculation"},
      {"more than 500 energies",
       [](RMatrixProblem &q) {
         q.mode = Mode::AtEnergies;
         // 501 energies is one more than the limit of 500; the value 0.3 itself is valid.
         q.energies.assign(501, 0.3);
       },
       FailureCode::OutOfRange, "Energies: at most 500 energies can be computed"},
  };
  for (const Case &c : cases) {
    // Every case runs in AtExperimentalPoints mode unless its change sets another mode.
    RMatrixProblem q = C12pg(Mode::AtExperimentalPoints);
    c.change(q);
    const Outcome<RMatrixSolution> s = SolveRMatrix(q);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.failure().code, c.code) << c.name;
    EXPECT_EQ(s.failure().reason(), c.reason) << c.name;
  }
}

} // namespace
} // namespace tarvena::rmatrix
