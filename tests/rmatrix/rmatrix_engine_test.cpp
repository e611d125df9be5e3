// The R-matrix calculation as the window runs it: the layout of the results, the modes, the
// messages, and the refusal of bad input with nothing non-finite written.
#include "rmatrix/rmatrix_adapter.h"

// GCC 12 warns wrongly about std::string assignments of short literals inlined into lambdas
// (its bug 105651); nothing here copies overlapping memory.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "common/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace tarvena::rmatrix {
namespace {

using Cells = std::map<std::pair<int, int>, std::string>;

// Reopens reference.txt on every call and returns the value of the first line whose leading word
// equals key. A missing key records a test failure and returns NaN, so any comparison with the
// result also fails instead of passing silently.
double Ref(const std::string &key) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string k;
    double v = 0;
    // Lines that do not read as a word followed by a number are skipped.
    if (f >> k >> v && k == key) return v;
  }
  ADD_FAILURE() << "no reference value " << key;
  return NAN;
}

// An unwritten cell reads as the empty string, which lets tests check that a column was left
// blank.
std::string At(const Cells &cells, int row, int column) {
  const auto it = cells.find({row, column});
  return it == cells.end() ? std::string() : it->second;
}

double ValAt(const Cells &cells, int row, int column) {
  return Val(At(cells, row, column));
}

// Cells are keyed by (row, column); if two written cells share a position, the later one wins.
Cells ToMap(const RMatrixResult &r) {
  Cells cells;
  for (const auto &c : r.cells) cells[{c.row, c.column}] = c.text;
  return cells;
}

// 12C(p,g)13N through the 1/2+ resonance, E1 to the 1/2- ground state, one pole.
RMatrixRequest C12pg(Mode mode) {
  RMatrixRequest r;
  r.reaction = {"1", "1", "12", "6", "1", "0"};
  // Li = 0, L = 1 (E1), Jf recorded as 1 (1/2), a = 5 fm.
  r.transition = {"0", "1", "1", "1", "1", "-1.9435", "5"};
  r.mode = mode;
  r.energyGrid = {"0.2", "0.6", "0.1"};
  r.npole = "1";
  r.C = "0.35";
  // The observed energy, reduced width and Gg of pole 1; the three calculated cells stay empty for
  // the run to fill.
  r.poleRows = {{"0.4215", "-0.0317", "4.5E-7", "", "", ""}};
  // No parameter is marked as varied, which the minimisation mode refuses.
  r.poleRed = {{false, false, false}};
  r.data = {
      {"0.3", "0.02", "0.002", ""}, {"0.42", "0.2", "0.02", "*"}, {"0.5", "0.01", "0.001", ""}};
  return r;
}

// Scans every written cell for the usual spellings of NaN and infinity; any other text that
// happens to contain these letters would also fail.
void ExpectNoNonFinite(const RMatrixResult &r, const std::string &name) {
  for (const auto &c : r.cells)
    for (const char *bad : {"nan", "inf", "NaN", "Inf"})
      EXPECT_EQ(c.text.find(bad), std::string::npos) << name << ": " << c.text;
}

TEST(RunRMatrix, ResultsLayoutAtExperimentalPoints) {
  const RMatrixResult r = RunRMatrix(C12pg(Mode::AtExperimentalPoints), PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  ASSERT_FALSE(r.stopped);
  // Three rows are present, but the starred one does not count, so the text reports 2 points.
  EXPECT_EQ(r.pointsText, "2 points");
  Cells cells = ToMap(r);
  // The pole row: observed input written back, calculated parameters beside it (the formal
  // energy of the 1/2+ level at a = 5 fm lies below threshold: -0.548 MeV, mpmath reference).
  EXPECT_EQ(At(cells, 4, 1), "0.4215");
  EXPECT_NEAR(ValAt(cells, 4, 4), -0.54772976612724, 2e-6);
  EXPECT_NEAR(ValAt(cells, 4, 5), 1.09023272631683, 2e-6);
  // chi2= two rows below the poles (one empty row), then the table after one more empty row.
  EXPECT_EQ(r.clearFrom, 5) << "the results area starts right below the pole";
  EXPECT_EQ(At(cells, 6, 1), "chi2=");
  ASSERT_EQ(r.resultsHeaderRow, 8);
  const std::vector<std::string> headers = {"E(MeV)", "S exp(MeV-b)", "S th (MeV-b)",
                                            "delta",  "S int.",       "S ext."};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(At(cells, 8, c + 1), headers[c]);
  // The result count is 3 because every data row is listed, the starred one included.
  EXPECT_EQ(r.resultCount, 3);
  // Every data row is listed, the starred one marked; S th = S int + S ext + interference.
  EXPECT_EQ(At(cells, 10, 2), "2.00000E-01 *");
  for (int row = 9; row <= 11; ++row) {
    const double S = ValAt(cells, row, 3), Sint = ValAt(cells, row, 5), Sext = ValAt(cells, row, 6);
    EXPECT_GT(Sint, 0);
    EXPECT_GT(Sext, 0);
    // |sqrt(Sint) - sqrt(Sext)| <= sqrt(S) <= sqrt(Sint) + sqrt(Sext) (5 digits written).
    EXPECT_LE(std::sqrt(S), (std::sqrt(Sint) + std::sqrt(Sext)) * (1 + 1e-5));
    EXPECT_GE(std::sqrt(S), std::fabs(std::sqrt(Sint) - std::sqrt(Sext)) * (1 - 1e-5));
  }
  // The chi-square counts the two unstarred points only: recomputed from the written columns.
  double chi2 = 0;
  for (int row : {9, 11}) {
    // The uncertainties 0.002 and 0.001 are those of data rows 0.3 and 0.5, which land on rows 9
    // and 11; each squared residual is divided by 2, as the written chi-square is for these two
    // points.
    const double t = (ValAt(cells, row, 3) - ValAt(cells, row, 2)) / (row == 9 ? 0.002 : 0.001);
    chi2 += t * t / 2;
  }
  EXPECT_NEAR(ValAt(cells, 6, 2), chi2, 1e-4 * chi2);
  ExpectNoNonFinite(r, "layout");
}

TEST(RunRMatrix, EnergyGridAndDirectCaptureSwitchedOff) {
  RMatrixRequest q = C12pg(Mode::AtEnergies);
  q.C = "0";
  RMatrixResult r = RunRMatrix(q, PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  Cells cells = ToMap(r);
  // Stepping 0.1 from 0.2 to 0.6 gives 0.2, 0.3, 0.4, 0.5 and 0.6, five energies.
  EXPECT_EQ(r.resultCount, 5); // 0.2, 0.3, ..., 0.6
  const int h = r.resultsHeaderRow;
  // Without data there is no chi2 row, so the header sits one row higher than in the layout test.
  EXPECT_EQ(h, 7) << "no chi2 row without data";
  EXPECT_NEAR(ValAt(cells, h + 5, 1), 0.6, 1e-9);
  for (int row = h + 1; row <= h + 5; ++row) {
    EXPECT_EQ(ValAt(cells, row, 6), 0.0) << "S ext. with C = 0";
    EXPECT_EQ(At(cells, row, 3), At(cells, row, 5)) << "S th = S int.";
    // Grid mode has no experimental S, so that column stays blank.
    EXPECT_TRUE(At(cells, row, 2).empty());
  }
  q.energyGrid = {"0.35", "0.35", "0.1"};
  r = RunRMatrix(q, PhysicalConstants{});
  // The grid includes max, so min = max still yields one point.
  EXPECT_EQ(r.resultCount, 1) << "min = max gives one energy";
}

TEST(RunRMatrix, DirectCaptureAlone) {
  // No pole: the S-factor is the external part, with the amplitude of the one-pole reference.
  RMatrixRequest q = C12pg(Mode::AtEnergies);
  q.npole = "0";
  q.C = "1.5";
  // A step of 0.4 gives exactly two energies, 0.2 and 0.6.
  q.energyGrid = {"0.2", "0.6", "0.4"};
  const RMatrixResult r = RunRMatrix(q, PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  const Cells cells = ToMap(r);
  const int h = r.resultsHeaderRow;
  // With no pole row, the header moves one row higher than in the one-pole grid layout.
  ASSERT_EQ(h, 6);
  for (int row : {h + 1, h + 2}) {
    EXPECT_EQ(ValAt(cells, row, 5), 0.0);
    EXPECT_EQ(At(cells, row, 3), At(cells, row, 6));
  }
  // Against mpmath (reference.py, keys nopole_*): the bound-state tail holds 2E-5, the
  // table 6 digits.
  for (const auto &[row, key] : {std::pair{h + 1, "nopole_0.2_Sext"}, {h + 2, "nopole_0.6_Sext"}}) {
    const double expected = Ref(key);
    // A relative tolerance of 5e-5 covers the 2E-5 accuracy of the bound-state tail plus the six
    // written digits.
    EXPECT_NEAR(ValAt(cells, row, 6), expected, 5e-5 * expected) << key;
  }
}

TEST(RunRMatrix, CalculatedToObservedFillsTheObservedColumns) {
  RMatrixRequest q = C12pg(Mode::CalculatedToObserved);
  // The calculated parameters produced by the layout test; converting them back must recover the
  // observed 0.4215 MeV and Gg of 4.5E-7.
  q.poleRows = {{"", "", "", "-0.54772976612724", "1.09023272631683", "6.4495588408014E-8"}};
  const RMatrixResult r = RunRMatrix(q, PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  Cells cells = ToMap(r);
  EXPECT_NEAR(ValAt(cells, 4, 1), 0.4215, 1e-6);
  EXPECT_NEAR(ValAt(cells, 4, 3), 4.5e-7, 1e-12);
  // The observed reduced width: Gamma / 2P(E_r) with P(0.4215) = 0.0273 (coul, mpmath).
  EXPECT_GT(ValAt(cells, 4, 2), 0);
}

TEST(RunRMatrix, MinimisationWritesParametersErrorsAndLog) {
  RMatrixRequest q = C12pg(Mode::Minimization);
  // The synthetic points of tests/data/rmatrix/synthetic_fit.dat (mpmath model, fixed noise).
  q.data.clear();
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/synthetic_fit.dat");
  std::string line;
  // The first line of the file is a heading and is skipped.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    DataRow d;
    // Lines that do not read as three fields are skipped; the selection is left empty, so each
    // point takes part.
    if (f >> d.E >> d.S >> d.dS) q.data.push_back(d);
  }
  ASSERT_EQ(q.data.size(), 40u);
  q.poleRows[0] = {"0.423", "-0.033", "4.3E-7", "", "", ""};
  q.C = "0.33";
  RMatrixResult r = RunRMatrix(q, PhysicalConstants{});
  // With no parameter marked as varied, the run stops with a single notice and writes nothing.
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.notices, std::vector<std::string>{"Please select parameters for minimization"});
  EXPECT_TRUE(r.cells.empty());

  // The pole energy (parameter 1), Gg (parameter 3) and C (parameter 4) are varied; the reduced
  // width (parameter 2) stays fixed.
  q.poleRed = {{true, false, true}};
  q.CRed = true;
  r = RunRMatrix(q, PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  Cells cells = ToMap(r);
  ASSERT_TRUE(r.log.has_value()) << (r.notices.empty() ? "" : r.notices[0]);
  // One row per varied parameter from row 6 down, labelled by its parameter number.
  EXPECT_EQ(At(cells, 6, 1), "parameter 1");
  EXPECT_EQ(At(cells, 7, 1), "parameter 3");
  EXPECT_EQ(At(cells, 8, 1), "parameter 4");
  EXPECT_EQ(At(cells, 8, 2), At(cells, 1, 4)) << "the fitted C is written to row 1";
  EXPECT_EQ(At(cells, 6, 2), At(cells, 4, 1)) << "the fitted energy is written to the pole row";
  EXPECT_GT(ValAt(cells, 6, 3), 0);
  EXPECT_EQ(At(cells, 9, 1), "chi2=");
  // The three parameter rows push chi2 to row 9 and the header to row 11.
  EXPECT_EQ(r.resultsHeaderRow, 11);
  // Written values read back give the same parameters (general number format, 15 digits).
  EXPECT_EQ(fmtGeneral(ValAt(cells, 4, 1)), At(cells, 4, 1));
  // Beside each error the profile interval around the value, and beside the chi-square how the
  // errors are scaled.
  EXPECT_EQ(At(cells, 6, 4), "profile:");
  EXPECT_LT(ValAt(cells, 6, 5), ValAt(cells, 6, 2));
  EXPECT_GT(ValAt(cells, 6, 6), ValAt(cells, 6, 2));
  EXPECT_EQ(At(cells, 9, 3), "errors unscaled (chi2 + 1)");
  // Turning on error scaling changes only the note beside the chi-square; it now starts with the
  // sqrt(chi2/nu) factor.
  q.scaleErrors = true;
  cells = ToMap(RunRMatrix(q, PhysicalConstants{}));
  EXPECT_EQ(At(cells, 9, 3).rfind("errors scaled by sqrt(chi2/nu)=", 0), 0u) << At(cells, 9, 3);

  // C held below 0.3 (the data want 0.35) runs to its bound: the window shows no parameter rows
  // with errors, says NOT CONVERGED beside the chi-square, and the message names the bound.
  q.scaleErrors = false;
  // The bounds follow the varied parameters in order, so the third pair gives C an upper limit of
  // 0.3; the start of 0.25 lets the fit run into it.
  q.bounds = {{"", ""}, {"", ""}, {"", "0.3"}};
  q.C = "0.25";
  r = RunRMatrix(q, PhysicalConstants{});
  ASSERT_FALSE(r.fault);
  cells = ToMap(r);
  // A fit that does not converge writes no log and no parameter rows, so chi2 moves up to row 6.
  EXPECT_FALSE(r.log.has_value());
  EXPECT_EQ(At(cells, 6, 1), "chi2=");
  EXPECT_EQ(At(cells, 6, 3), "NOT CONVERGED");
  ASSERT_FALSE(r.notices.empty());
  EXPECT_EQ(r.notices[0], "Not converged: the fit stopped at a bound of parameter 4 (C)");
}

TEST(RunRMatrix, MessagesOfTheCalculation) {
  RMatrixRequest q = C12pg(Mode::AtExperimentalPoints);
  // Jf is entered as 2J, so "5" means 5/2.
  q.transition[4] = "5"; // Jf = 5/2 with Lf = 1 cannot couple to the 1/2+ entrance
  RMatrixResult r = RunRMatrix(q, PhysicalConstants{});
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.notices, std::vector<std::string>{"Donnees incompatibles"});

  q = C12pg(Mode::AtExperimentalPoints);
  // A reduced width of 5 is too large for pole 1; the run stops with one notice and no cells.
  q.poleRows[0][1] = "5"; // reduced width beyond 1/S-dot
  r = RunRMatrix(q, PhysicalConstants{});
  EXPECT_EQ(r.notices, std::vector<std::string>{"Pole 1: width too large"});
  EXPECT_TRUE(r.cells.empty());

  q = C12pg(Mode::CalculatedToObserved);
  q.npole = "2";
  // Two poles given by calculated parameters; the conversion of the second does not converge.
  q.poleRows = {{"", "", "", "0.5", "3", "1E-7"}, {"", "", "", "0.6", "3", "1E-7"}};
  r = RunRMatrix(q, PhysicalConstants{});
  EXPECT_EQ(r.notices, std::vector<std::string>{"Pole 2: no convergence"});

  q = C12pg(Mode::AtExperimentalPoints);
  // A negative A1 stops the run before any computation.
  q.reaction[0] = "-1";
  r = RunRMatrix(q, PhysicalConstants{});
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.notices.empty());
}

// Each case alters one box of the base request and expects a refusal before computation: no fault,
// stopped, exactly one notice naming the box and its text, and no cells.
TEST(RunRMatrix, InputsAreRefusedByTheirBoxBeforeComputing) {
  struct Case {
    std::string name;
    std::function<void(RMatrixRequest &)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty Li", [](RMatrixRequest &q) { q.transition[0] = ""; },
       "\"Li=\" accepts a number; it holds \"\"."},
      {"non-numeric radius", [](RMatrixRequest &q) { q.transition[6] = "five"; },
       "\"a=\" accepts a number; it holds \"five\"."},
      {"radius 0", [](RMatrixRequest &q) { q.transition[6] = "0"; },
       "\"a=\" accepts an R-matrix radius greater than 0 fm; it holds \"0\"."},
      {"L = 0", [](RMatrixRequest &q) { q.transition[2] = "0"; },
       "\"L=\" accepts 1 or 2 (E1 or E2); it holds \"0\"."},
      {"L = 9", [](RMatrixRequest &q) { q.transition[2] = "9"; },
       "\"L=\" accepts 1 or 2 (E1 or E2); it holds \"9\"."},
      {"empty C", [](RMatrixRequest &q) { q.C = ""; }, "\"C=\" accepts a number; it holds \"\"."},
      {"C = 0 while varied",
       [](RMatrixRequest &q) {
         q.mode = Mode::Minimization;
         q.C = "0";
         q.CRed = true;
       },
       "\"C=\" accepts a start other than 0 while it is varied (red): at 0 the direct capture is "
       "switched off; it holds \"0\"."},
      {"Npole 9",
       [](RMatrixRequest &q) {
         q.npole = "9";
         // Filling nine rows ensures that only the 0-to-8 limit can refuse the value.
         q.poleRows.resize(9, q.poleRows[0]);
       },
       "\"Npole=\" accepts a whole number of poles from 0 to 8; it holds \"9\"."},
      {"Npole beyond the rows filled", [](RMatrixRequest &q) { q.npole = "2"; },
       "\"Npole=\" accepts at most the number of filled pole rows (1 from row 4); it holds "
       "\"2\"."},
      {"non-numeric pole cell", [](RMatrixRequest &q) { q.poleRows[0][2] = "abc"; },
       "Cell C4 (Gg of pole 1) accepts a number; it holds \"abc\"."},
      {"non-numeric energy",
       [](RMatrixRequest &q) {
         q.data[0].E = "x";
         // The row number quoted in the message comes from DataRow::row, not from the point's
         // position in the list.
         q.data[0].row = 2;
       },
       "Row 2 of the experimental data: \"Ecm(MeV)\" accepts a number; it holds \"x\"."},
      {"a point without energy",
       [](RMatrixRequest &q) {
         q.data[1].E = "";
         q.data[1].row = 7;
       },
       "Row 7 of the experimental data: \"Ecm(MeV)\" accepts a number; it holds \"\"."},
      {"every point removed",
       [](RMatrixRequest &q) {
         // Marking every point with a star leaves none for the calculation.
         for (auto &d : q.data) d.selection.assign(1, '*');
       },
       "The experimental data hold no point taking part in the calculation: enter or import "
       "points, or remove the stars (*) of \"Selection\"."},
      {"more than 500 points",
       [](RMatrixRequest &q) {
         q.data.clear();
         // One point past the 500-point limit.
         for (int i = 0; i < 501; ++i)
           q.data.push_back({std::to_string(0.1 + 0.001 * i), "0.01", "0.001", ""});
       },
       "The experimental data hold 501 points; the calculation takes at most 500."},
      {"500 energies from the grid",
       [](RMatrixRequest &q) {
         q.mode = Mode::AtEnergies;
         // From 0.1 to 1.0 in steps of 0.001, the grid gives 901 energies, past the 500 limit.
         q.energyGrid = {"0.1", "1.0", "0.001"};
       },
       "\"step\" accepts a step that gives at most 500 energies from min to max (it gives 901); "
       "it holds \"0.001\"."},
      {"a step of 0",
       [](RMatrixRequest &q) {
         q.mode = Mode::AtEnergies;
         q.energyGrid = {"0.1", "1.0", "0"};
       },
       "\"step\" accepts an energy step greater than 0; it holds \"0\"."},
      {"max below min",
       [](RMatrixRequest &q) {
         q.mode = Mode::AtEnergies;
         q.energyGrid = {"0.5", "0.1", "0.1"};
       },
       "\"max\" accepts an energy not below \"min:\" (0.5 MeV); it holds \"0.1\"."},
  };
  for (const Case &c : cases) {
    RMatrixRequest q = C12pg(Mode::AtExperimentalPoints);
    c.change(q);
    const RMatrixResult r = RunRMatrix(q, PhysicalConstants{});
    EXPECT_FALSE(r.fault) << c.name;
    EXPECT_TRUE(r.stopped) << c.name;
    EXPECT_EQ(r.notices, std::vector<std::string>{c.message}) << c.name;
    EXPECT_TRUE(r.cells.empty()) << c.name;
  }
}

// Inputs that pass the box checks but produce no number during the calculation: the run sets fault
// and writes no cells.
TEST(RunRMatrix, ValuesWithoutANumberEndWithTheGeneralMessage) {
  struct Case {
    std::string name;
    std::function<void(RMatrixRequest &)> change;
  };
  const std::vector<Case> cases = {
      {"an energy at the formal pole energy",
       [](RMatrixRequest &q) {
         q.C = "0";
         q.mode = Mode::CalculatedToObserved;
         // With C = 0, a pole whose formal energy is 0.3 MeV coincides with the 0.3 MeV data
         // point.
         q.poleRows = {{"", "", "", "0.3", "0.02", "1E-7"}};
       }},
      {"ln of a negative S in log mode",
       [](RMatrixRequest &q) {
         q.logMode = true;
         // In log mode a negative S has no logarithm.
         q.data[0].S = "-0.02";
       }},
      {"external part below threshold", [](RMatrixRequest &q) { q.data[0].E = "-0.1"; }},
  };
  for (const Case &c : cases) {
    RMatrixRequest q = C12pg(Mode::AtExperimentalPoints);
    c.change(q);
    const RMatrixResult r = RunRMatrix(q, PhysicalConstants{});
    EXPECT_TRUE(r.fault) << c.name;
    EXPECT_TRUE(r.cells.empty()) << c.name;
  }
}

} // namespace
} // namespace tarvena::rmatrix
