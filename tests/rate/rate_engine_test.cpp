// Rate engine behaviour that the reference tables do not show: faults and the rows they keep,
// input checks, compilation columns, S-factor fits, interpolation, normalisation and the text of
// the analytic rate fits. Expected numbers are hand calculations given beside each case.
#include "common/format.h"
#include "rate/rate_adapter.h"
#include "rate/rate_inputs.h"
#include "reaction/compilations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvena {
namespace {

const std::array<std::string, 6> kC12pg = {"1", "1", "12", "6", "1", "0"};

RateRequest Request(const std::array<std::string, 6> &reaction = kC12pg) {
  RateRequest r;
  r.reaction = reaction;
  r.S0 = "1.34E-3";
  return r;
}

RateRequest RegularGrid(RateRequest r, const std::string &n, const std::string &start,
                        const std::string &step) {
  r.standardGrid = false;
  r.gridCount = n;
  r.gridStart = start;
  r.gridStep = step;
  return r;
}

std::map<std::pair<int, int>, std::string> Cells(const RateResult &result) {
  std::map<std::pair<int, int>, std::string> cells;
  for (const auto &c : result.cells) cells[{c.row, c.column}] = c.text;
  return cells;
}

int LastRow(const RateResult &result) {
  int last = 0;
  for (const auto &c : result.cells) last = std::max(last, c.row);
  return last;
}

void ExpectOnlyFiniteCells(const RateResult &result, const std::string &name) {
  for (const auto &c : result.cells) {
    EXPECT_TRUE(std::isfinite(c.value)) << name << ": cell " << c.row << "," << c.column;
    for (const char *bad : {"nan", "inf", "NaN", "Inf"})
      EXPECT_EQ(c.text.find(bad), std::string::npos) << name << ": " << c.text;
  }
}

std::array<std::string, 9> ResonanceRow(std::string l, std::string J, std::string E, std::string Gp,
                                        std::string Gg, std::string Gtot, std::string a,
                                        std::string Ef, std::string lam) {
  return {l, J, E, Gp, Gg, Gtot, a, Ef, lam};
}

// The 12C(p,g) 0.4224 MeV resonance.
const auto kNarrowResonance =
    ResonanceRow("0", "1", "0.4224", "0.0335", "0.67E-6", "0.0335", "4.1", "-1.944", "1");

// ------------------------------------------------------------------------------------------
// Faults: the calculation ends with `fault`, keeps what it wrote, writes nothing non-finite.

struct FaultCase {
  const char *name;
  RateMethod method;
  RateRequest request;
  int rowsKept; // last row written before the fault (1 = headers only, 0 = nothing)
  bool resultsCleared;
};

std::vector<FaultCase> FaultCases() {
  std::vector<FaultCase> cases;
  RateRequest many = Request();
  for (int k = 0; k < 101; ++k) {
    many.resonanceRows.push_back(kNarrowResonance);
    many.resonanceSelected.push_back(true);
  }
  cases.push_back({"101 resonances", RateMethod::Resonant, many, 1, true});

  RateRequest highL = RegularGrid(Request(), "5", "0.1", "0.1");
  highL.resonanceRows = {kNarrowResonance, kNarrowResonance};
  highL.resonanceRows[1][0] = "12";
  highL.resonanceSelected = {true, true};
  cases.push_back({"l = 12", RateMethod::Resonant, highL, 1, true});

  // The tail's gamma width divides by Er - Ef.
  RateRequest atFinalState = RegularGrid(Request(), "5", "0.01", "0.01");
  atFinalState.resonanceRows = {
      ResonanceRow("0", "1", "0.4224", "0.0335", "1E-6", "0.0335", "4.1", "0.4224", "1")};
  atFinalState.resonanceSelected = {true};
  cases.push_back(
      {"resonance at the final-state energy", RateMethod::Resonant, atFinalState, 2, true});

  RateRequest noRadius = atFinalState;
  noRadius.resonanceRows[0][6] = "0";
  noRadius.resonanceRows[0][7] = "-1.944";
  cases.push_back({"tail without channel radius", RateMethod::Resonant, noRadius, 2, true});

  RateRequest badFit = RegularGrid(Request(), "5", "0.1", "0.1");
  badFit.fitIndex = 3; // no such fit in the registry
  cases.push_back({"fit number beyond the registry", RateMethod::NonResonant, badFit, 1, true});
  return cases;
}

TEST(RateFaults, EndWithFaultAndKeepTheRowsWritten) {
  const FitRegistry fits;
  const CompilationLists lists;
  for (const FaultCase &c : FaultCases()) {
    const RateResult result = ComputeRate(c.method, c.request, fits, lists, PhysicalConstants{});
    EXPECT_TRUE(result.fault) << c.name;
    EXPECT_FALSE(result.stopped) << c.name;
    EXPECT_EQ(result.resultsCleared, c.resultsCleared) << c.name;
    EXPECT_EQ(LastRow(result), c.rowsKept) << c.name;
    ExpectOnlyFiniteCells(result, c.name);
  }
}

TEST(RateFaults, TailWithoutRadiusSaysWhy) {
  const auto cases = FaultCases();
  const auto &c = *std::find_if(cases.begin(), cases.end(), [](const FaultCase &f) {
    return std::string(f.name) == "tail without channel radius";
  });
  const RateResult result =
      ComputeRate(c.method, c.request, FitRegistry{}, CompilationLists{}, PhysicalConstants{});
  ASSERT_EQ(result.notices.size(), 1u);
  EXPECT_NE(result.notices[0].find("channel radius a > 0"), std::string::npos);
}

// ------------------------------------------------------------------------------------------
// Common start.

TEST(RateStart, InputChecksStopWithoutTouchingTheGrid) {
  RateRequest badRecord = Request({"0", "1", "12", "6", "1.5", "0"});
  RateResult result = ComputeRate(RateMethod::Simple, badRecord, FitRegistry{}, CompilationLists{},
                                  PhysicalConstants{});
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.resultsCleared);
  EXPECT_EQ(result.notices, (std::vector<std::string>{kMassesMessage, kSpinsMessage}));
  EXPECT_TRUE(result.cells.empty());

  result = ComputeRate(RateMethod::NonResonant, Request(), FitRegistry{}, CompilationLists{},
                       PhysicalConstants{});
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.notices, (std::vector<std::string>{"Please select a fit of the S-factor"}));
  EXPECT_TRUE(result.cells.empty());
}

// Refused inputs (the table of tests/rate/rate_inputs_test.cpp) stop the run before the grid is
// touched, with the one message that names the box.
TEST(RateStart, RefusedInputsLeaveTheGridAlone) {
  RateRequest huge = Request();
  huge.fitIndex = 0;
  huge.dataRows = {{"0.1", "1.4E-3", ""}, {"0.3", "1.6E-3", ""}};
  huge.points = "1E300";
  for (const auto &[method, request] :
       {std::pair{RateMethod::Simple, RegularGrid(Request(), "0", "1", "1")},
        std::pair{RateMethod::Simple, RegularGrid(Request(), "61", "0.1", "0.1")},
        std::pair{RateMethod::NonResonant, huge}}) {
    const RateResult result =
        ComputeRate(method, request, FitRegistry{}, CompilationLists{}, PhysicalConstants{});
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.fault);
    EXPECT_FALSE(result.resultsCleared);
    EXPECT_TRUE(result.cells.empty());
    ASSERT_EQ(result.notices.size(), 1u);
    EXPECT_EQ(result.notices[0], *CheckRateInputs(method, request));
  }
}

TEST(RateStart, CancelStopsTheLoop) {
  std::atomic<bool> cancel{false};
  int rowsDone = 0;
  RunContext context;
  context.cancel = &cancel;
  context.progress = [&](int done, int) {
    rowsDone = done;
    if (done == 10) cancel = true;
  };
  const RateResult result = ComputeRate(RateMethod::Simple, Request(), FitRegistry{},
                                        CompilationLists{}, PhysicalConstants{}, &context);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.fault);
  EXPECT_EQ(rowsDone, 10);
  EXPECT_EQ(LastRow(result), 11);
}

// An S-factor fit that is identically 0 gives rate 0 and fit 0: the accuracy column shows 0.
TEST(RateFits, AccuracyIsZeroWhereRateAndFitVanish) {
  FitRegistry fits;
  const auto zeroFit = NewPolynomialFit(fits, {{0.1, 0.0, 1.0}, {0.2, 0.0, 1.0}}, "0", false, 0, 1);
  ASSERT_TRUE(zeroFit.ok);
  RateRequest r = RegularGrid(Request(), "4", "0.1", "0.1");
  r.fitIndex = zeroFit.fitNumber;
  r.degree = "0";
  const RateResult result =
      ComputeRate(RateMethod::NonResonant, r, fits, CompilationLists{}, PhysicalConstants{});
  ASSERT_FALSE(result.fault);
  const auto cells = Cells(result);
  for (int row = 2; row <= 5; ++row) {
    EXPECT_EQ(cells.at({row, 4}), "    0.00E00 ");
    EXPECT_EQ(cells.at({row, 6}), "     0.0E00 ");
  }
}

TEST(RateFits, MultiresonanceNeedsANarrowSum) {
  RateRequest r = RegularGrid(Request(), "5", "0.1", "0.1");
  r.resonanceRows = {ResonanceRow("1", "3", "-0.3", "0.02", "1E-6", "0", "4.1", "-1.944", "1")};
  r.resonanceSelected = {true};
  r.fitEachResonance = false;
  const RateResult result =
      ComputeRate(RateMethod::Resonant, r, FitRegistry{}, CompilationLists{}, PhysicalConstants{});
  EXPECT_FALSE(result.fault);
  EXPECT_EQ(result.notices, (std::vector<std::string>{kMultiresonanceMessage}));
  const auto cells = Cells(result);
  EXPECT_EQ(cells.count({2, 4}), 1u); // the rate is written
  EXPECT_EQ(cells.count({2, 5}), 0u); // "Test fit" stays empty
  EXPECT_EQ(cells.at({1, 7}), "Tail ");
}

// ------------------------------------------------------------------------------------------
// Rates at every temperature asked for: what cannot be computed or fitted is marked and named,
// the rest stands.

// 12C + 12C on the standard grid: at T9 = 0.001 tau = 3 E0/kT = 844 (E0 = 0.02416 MeV, kT =
// 8.617E-5 MeV), so exp(tau) of the analytic fit's factor overflows (above 709.78, reached only
// below T9 = 0.00169); the narrow rate there, exp(-Er/kT) with Er/kT = 24 834, is 0.
TEST(RateGrid, AnOverflowingFitFactorCostsNoRate) {
  RateRequest r = Request({"12", "6", "12", "6", "0", "0"});
  r.resonanceRows = {ResonanceRow("0", "2", "2.14", "-1E-12", "0", "0", "0", "0", "0")};
  r.resonanceSelected = {true};
  const RateResult result =
      ComputeRate(RateMethod::Resonant, r, FitRegistry{}, CompilationLists{}, PhysicalConstants{});
  ASSERT_FALSE(result.fault) << result.failure.value_or(Failure{}).reason();
  const auto cells = Cells(result);
  for (int row = 2; row <= 61; ++row) EXPECT_EQ(cells.count({row, 4}), 1u) << row;
  EXPECT_EQ(cells.at({2, 4}), "    0.00E00 ");
  EXPECT_EQ(cells.count({2, 5}), 0u); // no "Test fit" where the factor overflows
  EXPECT_EQ(cells.count({3, 5}), 1u);
  ASSERT_EQ(result.markedRows.size(), 1u);
  EXPECT_EQ(result.markedRows[0].row, 2);
  EXPECT_EQ(result.markedRows[0].reason,
            "rate below the double range, shown as 0; no analytic fit: exp(3 E0/kT) out of range");
  ASSERT_EQ(result.notices.size(), 2u);
  EXPECT_EQ(result.notices[0].rfind("At T9 = 0.001 the rate is below the smallest number", 0), 0u)
      << result.notices[0];
  EXPECT_EQ(result.notices[1].rfind("At T9 = 0.001 the factor exp(3 E0/kT)", 0), 0u)
      << result.notices[1];
  ExpectOnlyFiniteCells(result, "12C + 12C");
}

// Fewer usable temperatures than the analytic fit has coefficients: the fit is not made, the
// notice says why, and the rates stand. T9 = 1E-6 in a list of p + 12C temperatures has an
// overflowing fit factor (tau = 1.4E6): its rate is 0 and marked, the others are fitted.
TEST(RateGrid, AFitThatCannotBeMadeIsSkippedAndTheRatesStand) {
  struct Case {
    const char *name;
    RateRequest request;
    std::string notice;
  };
  RateRequest one = RegularGrid(Request(), "1", "0.03", "0");
  one.fitIndex = 0;
  one.dataRows = {{"0.01", "1.4E-3"}, {"0.5", "1.6E-3"}};
  RateRequest two = RegularGrid(one, "2", "0.5", "0.1");
  two.degree = "2";
  const std::vector<Case> cases = {
      {"one temperature, degree 3", one,
       "The analytic fit of the rate: 4 coefficients cannot be fitted to 1 temperature with a "
       "rate; not made; the rates stand."},
      {"two temperatures, degree 2", two,
       "The analytic fit of the rate: 3 coefficients cannot be fitted to 2 temperatures with a "
       "rate; not made; the rates stand."},
  };
  for (const Case &c : cases) {
    const RateResult result = ComputeRate(RateMethod::NonResonant, c.request, FitRegistry{},
                                          CompilationLists{}, PhysicalConstants{});
    EXPECT_FALSE(result.fault) << c.name;
    EXPECT_FALSE(result.formulaNonResonant) << c.name;
    EXPECT_NE(std::find(result.notices.begin(), result.notices.end(), c.notice),
              result.notices.end())
        << c.name;
    const auto cells = Cells(result);
    EXPECT_EQ(cells.count({2, 4}), 1u) << c.name;
    EXPECT_EQ(cells.count({2, 5}), 0u) << c.name;
  }

  RateInput in;
  in.method = RateMethod::NonResonant;
  in.reaction = {1, 1, 12, 6, 1, 0};
  in.T9 = {0.1, 1, 1E-6, 0.2, 0.5};
  in.fitNumber = 0;
  in.data = {{0.01, 1.4E-3, 0, false}, {2.0, 1.4E-3, 0, false}};
  in.integration.widths = 3;
  in.integration.points = 100;
  in.fitDegree = 2;
  const RateOutput out = ComputeRates(in, CompilationLists{});
  ASSERT_FALSE(out.failure) << out.failure->reason();
  ASSERT_EQ(out.rows.size(), 5u);
  EXPECT_EQ(out.noFitFactorT9, std::vector<double>{1E-6});
  EXPECT_EQ(out.rows[2].rate, 0.0);
  EXPECT_FALSE(out.rows[2].analyticFit);
  EXPECT_EQ(out.analyticFit.size(), 3u);
  for (const std::size_t i : {0u, 1u, 3u, 4u}) {
    ASSERT_TRUE(out.rows[i].rate && out.rows[i].analyticFit) << i;
    EXPECT_GT(*out.rows[i].rate, 0.0);
  }
  EXPECT_EQ(RateRowMarks(out.rows[2]),
            (std::vector<std::string>{"rate below the double range, shown as 0",
                                      "no analytic fit: exp(3 E0/kT) out of range"}));
}

// A fit of the rate that misses it by more than 10 % is marked where it does and its formula
// says where it does not hold: the form c1/T9^(2/3) exp(-B/T9^(1/3)) with one coefficient cannot follow
// an S-factor that steps from 1E-3 to 1 MeV b at 0.3 MeV over T9 = 0.05 ... 3.
TEST(RateGrid, AFitOffByMoreThanTenPercentIsMarkedAndSaid) {
  RateRequest r = RegularGrid(Request(), "7", "0.05", "0.5");
  r.fitIndex = 0;
  r.degree = "0";
  r.dataRows = {{"0.01", "1E-3"}, {"0.3", "1E-3"}, {"0.31", "1"}, {"5", "1"}};
  const RateResult result =
      ComputeRate(RateMethod::NonResonant, r, FitRegistry{}, CompilationLists{}, PhysicalConstants{});
  ASSERT_FALSE(result.fault);
  ASSERT_TRUE(result.formulaNonResonant);
  EXPECT_NE(result.formulaNonResonant->find("NOT VALID at T9 = "), std::string::npos);
  const auto cells = Cells(result);
  int marked = 0;
  for (const auto &m : result.markedRows) {
    if (m.reason != "fit off by more than 10 %") continue;
    ++marked;
    EXPECT_GT(Val(cells.at({m.row, 6})), 0.1) << m.row; // its "Accuracy"
  }
  EXPECT_GT(marked, 0);
  for (int row = 2; row <= 8; ++row) {
    const bool isMarked = std::any_of(result.markedRows.begin(), result.markedRows.end(),
                                      [row](const auto &m) { return m.row == row; });
    if (!isMarked) {
      EXPECT_LE(Val(cells.at({row, 6})), 0.1) << row;
    }
  }
}

// ------------------------------------------------------------------------------------------
// Compilation columns, with the shipped lists.

CompilationLists ShippedLists() {
  CompilationLists lists;
  const std::string error = LoadCompilationLists(std::string(TARVENA_SOURCE_DIR) + "/data", lists);
  EXPECT_EQ(error, "");
  return lists;
}

// The three KESTO lines (lower, adopted, upper) and the CA88 line of 12C(p,g)13N, read from the
// list files as plain text.
std::vector<std::string> ListFields(const std::string &file, const std::string &name, int line) {
  std::ifstream in(std::string(TARVENA_SOURCE_DIR) + "/data/" + file);
  std::string text;
  while (std::getline(in, text)) {
    if (text.rfind(name + " ", 0) != 0) continue;
    for (int i = 0; i < line; ++i) std::getline(in, text);
    return SplitFields(text);
  }
  return {};
}

TEST(RateCompilations, BothListsForEitherOrderOfTheNuclei) {
  const CompilationLists lists = ShippedLists();
  const auto ca88 = ListFields("list_ca88", "c12(p,g)n13", 0);
  ASSERT_EQ(ca88.size(), 68u);
  std::array<std::vector<std::string>, 3> kesto;
  for (int m = 0; m < 3; ++m) kesto[m] = ListFields("list_kesto", "c12(p,g)n13", m + 1);
  ASSERT_EQ(kesto[1].size(), 54u); // Tmin = 0.007: grid points 7 ... 60

  for (const auto &record : {kC12pg, std::array<std::string, 6>{"12", "6", "1", "1", "0", "1"}}) {
    RateRequest r = Request(record);
    r.ca88 = r.kesto = true;
    const RateResult result =
        ComputeRate(RateMethod::Simple, r, FitRegistry{}, lists, PhysicalConstants{});
    ASSERT_FALSE(result.fault);
    EXPECT_TRUE(result.notices.empty());
    EXPECT_EQ(result.rateColumn, 8);
    const auto cells = Cells(result);
    EXPECT_EQ(cells.at({1, 4}), "CA88");
    EXPECT_EQ(cells.at({1, 5}), "KESTO min");
    EXPECT_EQ(cells.at({1, 7}), "KESTO max");
    EXPECT_EQ(cells.at({1, 8}), "Rate");
    for (int i = 1; i <= 60; ++i) {
      const int row = i + 1;
      EXPECT_EQ(cells.at({row, 4}), fmtsci12(2, Val(ca88[7 + i]))) << "T9 index " << i;
      if (i < 7) {
        EXPECT_EQ(cells.count({row, 5}) + cells.count({row, 6}) + cells.count({row, 7}), 0u)
            << "below Tmin, row " << row;
        continue;
      }
      for (int m = 0; m < 3; ++m)
        EXPECT_EQ(cells.at({row, 5 + m}), fmtsci12(2, Val(kesto[m][i - 7])))
            << "KESTO column " << m << ", row " << row;
    }
  }
}

TEST(RateCompilations, UnknownReactionIsReportedAndItsColumnsStayEmpty) {
  RateRequest r = Request({"2", "1", "20", "10", "2", "0"});
  r.ca88 = r.kesto = true;
  const RateResult result =
      ComputeRate(RateMethod::Simple, r, FitRegistry{}, ShippedLists(), PhysicalConstants{});
  // A1=2 Z1=1 on A2=20 Z2=10 is d + 20Ne; the messages name what was looked for.
  const std::string lookedFor = ": looked for d + 20Ne (A1=2 Z1=1, A2=20 Z2=10), in either order";
  EXPECT_EQ(result.notices, (std::vector<std::string>{"not found in CA88" + lookedFor,
                                                      "not found in KESTO" + lookedFor}));
  EXPECT_TRUE(result.uncheckCA88);
  EXPECT_TRUE(result.uncheckKesto);
  EXPECT_EQ(result.rateColumn, 8);
  const auto cells = Cells(result);
  EXPECT_EQ(cells.at({1, 4}), "CA88");
  for (int column = 4; column <= 7; ++column) EXPECT_EQ(cells.count({2, column}), 0u);
  EXPECT_EQ(cells.count({2, 8}), 1u);
}

// ------------------------------------------------------------------------------------------
// S-factor fits.

TEST(SFactorFits, OrderZeroIsTheWeightedMean) {
  FitRegistry fits;
  // Unit weights (no dS column): mean of 1, 2, 6 = 3.
  auto fit = NewPolynomialFit(fits, {{0.1, 1, 0, false}, {0.2, 2, 0, false}, {0.3, 6, 0, false}},
                              "0", false, 0, 1);
  ASSERT_TRUE(fit.ok);
  EXPECT_NEAR(fits.fit(1)->coef[0], 3.0, 1E-14);
  EXPECT_EQ(fit.formula, "S(E)=   3.000E00 ");
  // Weights 1/dS^2 = 100, 25: (100*1 + 25*2)/125 = 1.2. A point with dS = 0 among them is
  // refused by name (it would otherwise have the weight 1, 157/126, and hardly count).
  fit = NewPolynomialFit(fits, {{0.1, 1, 0.1}, {0.2, 2, 0.2}}, "0", false, 0, 1);
  EXPECT_NEAR(fits.fit(2)->coef[0], 1.2, 1E-14);
  // chi2 = (1 - 1.2)^2 / 0.01 + (2 - 1.2)^2 / 0.04 = 4 + 16 = 20 with nu = 1; the mean's
  // uncertainty is 1/sqrt(100 + 25) = 8.944E-02.
  EXPECT_EQ(fit.quality, "chi2/nu = 2.000E01 (nu = 1)\r\ndc(1) = 8.944E-02");
  EXPECT_EQ(fits.fit(4), nullptr);
  fit = NewPolynomialFit(fits, {{0.1, 1, 0.1}, {0.2, 2, 0.2}, {0.3, 7, 0}}, "0", false, 0, 1);
  EXPECT_FALSE(fit.ok);
  EXPECT_EQ(fits.count(), 2);
  ASSERT_EQ(fit.notices.size(), 1u);
  EXPECT_EQ(fit.notices[0].rfind("The fit is refused: 1 of the 3 points has no uncertainty", 0), 0u)
      << fit.notices[0];
  // Asked unweighted, the plain mean (1 + 2 + 7)/3.
  fit = NewPolynomialFit(fits, {{0.1, 1, 0.1}, {0.2, 2, 0.2}, {0.3, 7, 0}}, "0", false, 0, 1, true);
  ASSERT_TRUE(fit.ok);
  EXPECT_NEAR(fits.fit(3)->coef[0], 10.0 / 3.0, 1E-14);
  EXPECT_EQ(fit.fitNumber, 3);
  EXPECT_EQ(fit.label, "Fit 3");
}

TEST(SFactorFits, LogFitFormulaAndCurve) {
  FitRegistry fits;
  // S = exp(1 + 2E) exactly at three energies, relative uncertainty 10 %.
  std::vector<DataPoint> points;
  for (const double E : {0.1, 0.5, 0.9})
    points.push_back({E, std::exp(1 + 2 * E), 0.1 * std::exp(1 + 2 * E)});
  const auto fit = NewPolynomialFit(fits, points, "1", true, 0.0, 1.0);
  ASSERT_TRUE(fit.ok);
  EXPECT_EQ(fit.formula, "S(E)=Exp(   1.000E00 +   2.000E00 E^1 )");
  ASSERT_EQ(fit.curve.size(), 11u);
  for (std::size_t k = 0; k < 11; ++k) {
    EXPECT_NEAR(fit.curve[k].energy, 0.1 * k, 1E-14);
    EXPECT_NEAR(fit.curve[k].sfactor, std::exp(1 + 0.2 * k), 1E-10 * std::exp(1 + 0.2 * k));
  }
  // A negative coefficient carries its own sign and no "+"; the minus sign in front of the
  // 12-character pattern pushes its trailing blank out of the field.
  const auto falling = NewPolynomialFit(fits, {{0, 2, 1}, {1, 1.5, 1}}, "1", false, 0, 1);
  EXPECT_EQ(falling.formula, "S(E)=   2.000E00 -  5.000E-01E^1");
  // Two points, two coefficients: the line passes through both. With unit uncertainties at
  // E = 0 and 1, c(1) = S(0) has uncertainty 1 and c(2) = S(1) - S(0) has sqrt(2).
  EXPECT_EQ(falling.quality, "chi2/nu: no degree of freedom\r\ndc(1) = 1.000E00  dc(2) = 1.414E00");
}

TEST(SFactorFits, RefusalsLeaveTheRegistryUnchanged) {
  FitRegistry fits;
  const std::vector<DataPoint> two = {{0.1, 1, 1}, {0.2, 2, 1}};
  for (int f = 1; f <= 10; ++f) ASSERT_TRUE(NewPolynomialFit(fits, two, "1", false, 0, 1).ok);
  auto refused = NewPolynomialFit(fits, two, "1", false, 0, 1);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.notices, (std::vector<std::string>{kTooManyFitsMessage}));
  EXPECT_EQ(fits.count(), 10);

  fits.clear();
  const std::vector<DataPoint> many(501, DataPoint{0.1, 1, 1});
  EXPECT_EQ(NewPolynomialFit(fits, many, "0", false, 0, 1).notices,
            (std::vector<std::string>{kTooManyFitPointsMessage}));
  // A straight line through one energy (twice): exactly singular normal equations.
  EXPECT_EQ(NewPolynomialFit(fits, {{0.5, 1, 1}, {0.5, 2, 1}}, "1", false, 0, 1).notices,
            (std::vector<std::string>{kSingularFitMessage}));
  EXPECT_FALSE(NewPolynomialFit(fits, {{0.1, 0, 1}, {0.2, 1, 1}}, "1", true, 0, 1).ok);
  EXPECT_EQ(fits.count(), 0);
}

TEST(SFactorFits, InterpolationHoldsTheEndValuesBeyondTheData) {
  const auto points = *LoadInterpolationPoints({{"0.1", "2"}, {"0.2", "4"}, {"0.4", "5"}}, false);
  struct Case {
    double E, S;
    const char *what;
  } cases[] = {{0.1, 2, "at the first point"},
               {0.1000005, 2, "within 1E-6 of the first point"},
               {0.05, 2, "below the first point: the first value held"},
               {0.0, 2, "at zero energy"},
               {0.15, 3, "inside"},
               {0.3, 4.5, "inside, second interval"},
               {0.6, 5, "above the last point: the last value held"},
               {0.4000005, 5, "within 1E-6 of the last point"}};
  for (const auto &c : cases)
    EXPECT_NEAR(interlin(points, c.E).value_or(NAN), c.S, 1E-12) << c.what;

  // ln S is interpolated: halfway between S = 1 and S = e^2 gives e.
  const auto logPoints = *LoadInterpolationPoints({{"1", "1"}, {"2", "7.38905609893065"}}, true);
  EXPECT_NEAR(interlin(logPoints, 1.5).value_or(NAN), std::exp(1.0), 1E-12);

  // No value: ln of S = 0; one point away from its energy; two points at one energy.
  EXPECT_FALSE(LoadInterpolationPoints({{"1", "1"}, {"2", "0"}}, true));
  EXPECT_FALSE(interlin(*LoadInterpolationPoints({{"0.1", "2"}}, false), 0.3));
  EXPECT_FALSE(interlin(*LoadInterpolationPoints({{"0.1", "2"}, {"0.1", "3"}}, false), 0.3));
}

TEST(SFactorFits, ExternalCurveAndNormalisation) {
  // A cubic 1 + 2E + 3E^2 + 4E^3 through five points is recovered exactly.
  std::vector<std::string> lines;
  for (const double E : {0.0, 0.5, 1.0, 1.5, 2.0})
    lines.push_back(fmtGeneral(E) + "   " + fmtGeneral(1 + 2 * E + 3 * E * E + 4 * E * E * E));
  const ExternalCurve curve = LoadExternalCurve(lines);
  ASSERT_TRUE(curve.ok);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(curve.ext[j], j + 1.0, 1E-10);
  EXPECT_EQ(curve.cells[1][0], "0.5");
  EXPECT_EQ(curve.cells[1][1], "3.25");

  // One line: four coefficients from one point is singular, reported.
  EXPECT_FALSE(LoadExternalCurve({"0.3 1.0"}).ok);
  const ExternalCurve tooLong = LoadExternalCurve(std::vector<std::string>(101, "1 2"));
  EXPECT_EQ(tooLong.cells.size(), 100u);
  EXPECT_EQ(tooLong.notices.front(), kTooManyExternalLinesMessage);

  // Theory th = 2. Points S = 1 (dS 0.1) and S = 3 (dS 0.2): sigma = 0.05, 0.1;
  // sum1 = 0.5/0.0025 + 1.5/0.01 = 350, sum2 = 400 + 100 = 500: a = 0.7, e = 1/sqrt(500).
  const std::string normalised =
      Normalize({2, 0, 0, 0}, {{0.1, 1, 0.1}, {0.2, 3, 0.2}}).value_or("");
  const std::string head = "coefficient: 0.7\r\nerreur: ";
  ASSERT_EQ(normalised.substr(0, head.size()), head);
  EXPECT_NEAR(Val(normalised.substr(head.size())), 1 / std::sqrt(500.0), 1E-15);
  // dS = 0 gives sigma = 1: a = mean of S/th = (0.5 + 1.5)/2, e = 1/sqrt(2).
  EXPECT_EQ(Normalize({2, 0, 0, 0}, {{0.1, 1, 0}, {0.2, 3, 0}}),
            "coefficient: 1\r\nerreur: " + fmtGeneral(1 / std::sqrt(2.0)));
  // A theory that vanishes at a point, and no point at all, have no normalisation.
  EXPECT_FALSE(Normalize({0, 0, 0, 0}, {{0.1, 1, 0.1}}));
  EXPECT_FALSE(Normalize({2, 0, 0, 0}, {}));
}

// ------------------------------------------------------------------------------------------
// Text of the non-resonant rate fit.

TEST(RateFits, CalculFormulaText) {
  const std::vector<double> T = {1, 2, 3, 4};
  const std::vector<double> unitFactor(4, 1.0);
  // F*rate = 2 + 3T - T^2 exactly: c = (2, 3, -1), ratios 1.5 and -0.5.
  std::vector<double> rates;
  for (const double t : T) rates.push_back(2 + 3 * t - t * t);
  std::string box = "tail=";
  const auto c = calcul(T, rates, unitFactor, 3, 13.5, box);
  ASSERT_TRUE(c);
  EXPECT_NEAR((*c)[2], -1.0, 1E-12);
  EXPECT_EQ(box,
            "tail=  2.00E00 /T23*exp(-13.500/T13)\r\n*(1+ 1.500E00 *T^1-5.000E-01*T^2)\r\n\r\n");

  box.clear();
  calcul(T, std::vector<double>(4, 4.0), unitFactor, 1, 13.5, box);
  EXPECT_EQ(box, "  4.00E00 /T23*exp(-13.500/T13)\r\n*(1)\r\n\r\n");

  // No fit leaves the box as it was: four coefficients from three temperatures, c(1) = 0, more
  // coefficients than allowed.
  box = "kept";
  EXPECT_FALSE(calcul({1, 2, 3}, {1, 2, 3}, unitFactor, 4, 13.5, box));
  EXPECT_FALSE(calcul(T, {0, 0, 0, 0}, unitFactor, 2, 13.5, box));
  EXPECT_FALSE(calcul(T, rates, unitFactor, 11, 13.5, box));
  EXPECT_EQ(box, "kept");
}

} // namespace
} // namespace tarvena
