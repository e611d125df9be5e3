// Inputs a rate computation refuses before it starts, and the compilation rates at the
// temperatures of any grid.
#include "rate/rate_inputs.h"

#include "common/format.h"
#include "rate/compilation_values.h"
#include "reaction/compilations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvena {
namespace {

// Built so that the first three cases expect CheckRateInputs to accept it under the Simple,
// NonResonant and Resonant methods alike; every refusal case below changes a single field of a
// copy of it, so the message it gets can come only from that field.
RateRequest Usable() {
  RateRequest r;
  r.reaction = {"1", "1", "12", "6", "1", "0"};
  r.S0 = "1.34E-3";
  // One resonance row of nine text fields, marked used by the matching entry of resonanceSelected;
  // the two vectors are filled, and cleared below, together so that they keep the same length.
  r.resonanceRows = {{"0", "1", "0.4224", "0.0335", "0.67E-6", "0.0335", "4.1", "-1.944", "1"}};
  r.resonanceSelected = {true};
  return r;
}

// Turns off the standard grid and passes count, start and step as raw box text, so the grid checks
// see strings such as "x" or "0" exactly as typed.
RateRequest Regular(const std::string &n, const std::string &start, const std::string &step) {
  RateRequest r = Usable();
  r.standardGrid = false;
  r.gridCount = n;
  r.gridStart = start;
  r.gridStep = step;
  return r;
}

// Each case pairs a method and a request with the exact message expected from CheckRateInputs; a
// nullptr message means the request must pass with no message at all.
TEST(RateInputs, RefusedWithTheBoxAndWhatItAccepts) {
  struct Case {
    const char *what;
    RateMethod method;
    RateRequest request;
    const char *message; // nullptr: accepted
  };
  // Takes the request by value and edits that copy, so each case starts from its own fresh
  // Usable() and no change leaks into another case.
  auto with = [](RateRequest r, auto change) {
    change(r);
    return r;
  };
  const Case cases[] = {
      {"usable simple", RateMethod::Simple, Usable(), nullptr},
      {"usable non-resonant", RateMethod::NonResonant, Usable(), nullptr},
      {"usable resonant", RateMethod::Resonant, Usable(), nullptr},
      {"usable regular grid", RateMethod::Simple, Regular("3", "0.1", "0.05"), nullptr},
      {"one temperature needs no step", RateMethod::Simple, Regular("1", "0.1", "0"), nullptr},
      {"empty charge and spin boxes read as 0", RateMethod::Simple,
       with(Usable(),
            [](RateRequest &r) {
              // Entry 1 is left empty and entry 5 holds a single space; the case name expects both
              // to read as 0, so whitespace-only boxes are not refused as non-numeric.
              r.reaction[1].clear();
              r.reaction[5].assign(1, ' ');
            }),
       nullptr},
      {"resonant rate without resonance rows", RateMethod::Resonant,
       with(Usable(),
            [](RateRequest &r) {
              r.resonanceRows.clear();
              r.resonanceSelected.clear();
            }),
       "The \"Resonant data\" grid holds no resonance: type or import at least one before "
       "computing a resonant rate."},
      {"one integration point", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.points = std::string("1"); }),
       "\"Number of points\" accepts a whole number of integration points from 2 to 100000; it "
       "holds \"1\"."},
      {"1E7 integration points", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.points = std::string("1E7"); }),
       "\"Number of points\" accepts a whole number of integration points from 2 to 100000; it "
       "holds \"1E7\"."},
      {"1E300 integration points", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.points = std::string("1E300"); }),
       "\"Number of points\" accepts a whole number of integration points from 2 to 100000; it "
       "holds \"1E300\"."},
      {"100000 integration points is the bound", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.points = std::string("100000"); }), nullptr},
      {"half an integration point", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.points = std::string("100.5"); }),
       "\"Number of points\" accepts a whole number of integration points from 2 to 100000; it "
       "holds \"100.5\"."},
      {"no Gamow widths", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.widths = std::string("0"); }),
       "\"Number of widths\" accepts a number of Gamow widths greater than 0; it holds \"0\"."},
      {"T9 step of 0", RateMethod::Simple, Regular("3", "0.1", "0"),
       "\"step\" accepts a T9 step greater than 0; it holds \"0\"."},
      {"N of 0", RateMethod::Simple, Regular("0", "0.1", "0.1"),
       "\"Number of T9\" accepts a whole number from 1 to 60; it holds \"0\"."},
      {"N of x", RateMethod::Simple, Regular("x", "0.1", "0.1"),
       "\"Number of T9\" accepts a whole number from 1 to 60; it holds \"x\"."},
      {"N of 61", RateMethod::Simple, Regular("61", "0.1", "0.1"),
       "\"Number of T9\" accepts a whole number from 1 to 60; it holds \"61\"."},
      {"initial T9 of 0", RateMethod::Simple, Regular("3", "0", "0.1"),
       "\"initial T9\" accepts a temperature T9 greater than 0; it holds \"0\"."},
      {"fit order 1.5", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.degree = std::string("1.5"); }),
       "\"Degree of fit\" accepts a whole number from 0 to 9; it holds \"1.5\"."},
      {"fit order x", RateMethod::NonResonant,
       with(Usable(), [](RateRequest &r) { r.degree = std::string("x"); }),
       "\"Degree of fit\" accepts a whole number from 0 to 9; it holds \"x\"."},
      {"non-numeric spin", RateMethod::Resonant,
       with(Usable(), [](RateRequest &r) { r.reaction[4] = std::string("x"); }),
       "Spins must be given as integer (*2 if half-integer)"},
      {"non-numeric charge", RateMethod::Simple,
       with(Usable(), [](RateRequest &r) { r.reaction[1] = std::string("one"); }),
       "Check masses, charges and spins"},
      {"S0 that is no number", RateMethod::Simple,
       with(Usable(), [](RateRequest &r) { r.S0 = std::string("1.3 keV b"); }),
       "\"S0(MeV.b)=\" accepts a number; it holds \"1.3 keV b\"."},
      {"empty S0", RateMethod::Simple,
       with(Usable(), [](RateRequest &r) { r.S0 = std::string("  "); }),
       "\"S0(MeV.b)=\" is empty: the simple approximation needs S(0) in MeV b (type 0 for a rate "
       "from S'(0) and S''(0) alone)."},
      {"S0 of 0 with S'(0)", RateMethod::Simple,
       with(Usable(), [](RateRequest &r) { r.S0 = "0", r.S1 = "1E-3"; }), nullptr},
  };
  // An empty optional from CheckRateInputs means the inputs were accepted; otherwise it holds the
  // text shown to the user.
  for (const Case &c : cases) {
    const auto message = CheckRateInputs(c.method, c.request);
    if (!c.message) {
      // value_or("") prints the unexpected message, if one came back, so a wrongly refused case
      // shows why it was refused.
      EXPECT_FALSE(message) << c.what << ": " << message.value_or("");
      continue;
    }
    // ASSERT ends this test before the optional is dereferenced on the next line, so a missing
    // message cannot be read.
    ASSERT_TRUE(message) << c.what;
    // The whole text is compared, so any change of wording or quoting in a message must be made
    // here as well.
    EXPECT_EQ(*message, c.message) << c.what;
  }
}

// Accepted orders include "2.0" and " 0 ", so a whole value written with a decimal point or padded
// with spaces counts as whole; "1x", "" and orders outside 0 to 9 are refused.
TEST(RateInputs, PolynomialFitOrderIsAWholeNumberFrom0To9) {
  const std::vector<DataPoint> points = {{0.1, 1, 1}, {0.2, 2, 1}, {0.3, 2.5, 1}};
  struct Case {
    const char *order;
    bool accepted;
  } cases[] = {{"1", true}, {"2.0", true}, {" 0 ", true}, {"1.5", false}, {"x", false},
               {"", false}, {"10", false}, {"-1", false}, {"1x", false}};
  for (const auto &c : cases) {
    // A new registry for each case, so the count checked below reflects only the fit attempted in
    // this case.
    FitRegistry fits;
    const auto fit = NewPolynomialFit(fits, points, c.order, false, 0, 1);
    EXPECT_EQ(fit.ok, c.accepted) << "order \"" << c.order << "\"";
    // An accepted order registers exactly one fit; a refused one leaves the registry empty.
    EXPECT_EQ(fits.count(), c.accepted ? 1 : 0) << c.order;
    if (!c.accepted) {
      ASSERT_EQ(fit.notices.size(), 1u) << c.order;
      // The notice quotes the trimmed order, so for the empty order it ends in "holds \"\"."
      EXPECT_EQ(fit.notices[0], "\"Order\" accepts a whole number from 0 to 9; it holds \"" +
                                    Trim(c.order) + "\".");
    }
  }
}

// Data sets follow one another down the grid, so the interpolation points come in any order.
// Expected values by hand: straight lines between the sorted points; at a shared energy the
// weighted mean with weights 1/dS^2.
TEST(RateInputs, InterpolationOverPointsInAnyOrder) {
  using Rows = std::vector<std::array<std::string, 3>>;
  struct Case {
    const char *what;
    Rows rows;
    bool logS;
    double E, S;
  } cases[] = {
      {"decreasing energies, inside",
       {{"0.3", "5", ""}, {"0.1", "2", ""}, {"0.2", "4", ""}},
       false,
       0.15,
       3},
      {"decreasing energies, second interval",
       {{"0.3", "5", ""}, {"0.1", "2", ""}, {"0.2", "4", ""}},
       false,
       0.25,
       4.5},
      {"decreasing energies, below the lowest: the lowest held",
       {{"0.3", "5", ""}, {"0.1", "2", ""}, {"0.2", "4", ""}},
       false,
       0.05,
       2},
      {"two sets overlapping",
       {{"0.1", "2", "1"}, {"0.3", "6", "1"}, {"0.2", "3", "1"}, {"0.4", "7", "1"}},
       false,
       0.25,
       4.5},
      // weights 1 and 1/4: (4 + 6/4) / (5/4) = 4.4
      {"shared energy, weighted",
       {{"0.1", "2", "1"}, {"0.2", "4", "1"}, {"0.2", "6", "2"}},
       false,
       0.2,
       4.4},
      {"shared energy, between",
       {{"0.2", "6", "2"}, {"0.1", "2", "1"}, {"0.2", "4", "1"}},
       false,
       0.15,
       3.2},
      // one dS of 0: plain mean (4 + 6) / 2
      {"shared energy, a dS of 0",
       {{"0.1", "2", "1"}, {"0.2", "4", "0"}, {"0.2", "6", "2"}},
       false,
       0.2,
       5},
      // ln S = 0 and 2 with dS/S = 0.1 and 0.2: weights 100 and 25, mean ln S = 50/125 = 0.4
      {"shared energy, ln S",
       {{"1", "1", "0.1"}, {"1", "7.38905609893065", "1.47781121978613"}, {"2", "1", "1"}},
       true,
       1,
       std::exp(0.4)},
  };
  for (const auto &c : cases) {
    // With logS true the S values are read as ln S, both for merging points that share an energy
    // and for the straight lines, and the result is turned back into S; in the ln S case the
    // merged value is exp(0.4).
    const auto points = LoadInterpolationPoints(c.rows, c.logS);
    ASSERT_TRUE(points) << c.what;
    // Energies must come out strictly increasing, which also proves that rows sharing an energy
    // were merged into one point; in "shared energy, between" 0.2 becomes 4.4, so at 0.15 the line
    // gives (2 + 4.4) / 2 = 3.2.
    for (std::size_t k = 1; k < points->energy.size(); ++k)
      EXPECT_LT(points->energy[k - 1], points->energy[k]) << c.what;
    const auto S = interlin(*points, c.E);
    ASSERT_TRUE(S) << c.what;
    // Relative tolerance of 1E-12, plus 1E-14 absolute so that the check still has room for an
    // expected S close to zero.
    EXPECT_NEAR(*S, c.S, 1E-12 * std::fabs(c.S) + 1E-14) << c.what;
  }
}

// Reference rates of 12C(p,g)13N made by tests/data/rate/make_compilation_cases.py: the CA88
// analytic expression evaluated with mpmath, the KESTO table entries at grid temperatures.
struct CompilationReference {
  // Each entry pairs T9 with its reference value; kesto holds three values per temperature, and
  // noKesto lists temperatures at which no KESTO value may be returned.
  std::vector<std::pair<double, double>> ca88;
  std::vector<std::pair<double, std::array<double, 3>>> kesto;
  std::vector<double> noKesto;
};

// The first word of each line selects its list and lines of any other kind are skipped; EXPECT
// rather than ASSERT is used because gtest's ASSERT macros need a function that returns void, and
// a missing file leaves every list empty, which the size check in the test then reports.
CompilationReference LoadReference() {
  CompilationReference ref;
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rate/compilation_c12pg.txt");
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind;
    double T9 = 0;
    f >> kind >> T9;
    if (kind == "ca88") {
      double rate = 0;
      f >> rate;
      ref.ca88.push_back({T9, rate});
    } else if (kind == "kesto") {
      std::array<double, 3> limits{};
      f >> limits[0] >> limits[1] >> limits[2];
      ref.kesto.push_back({T9, limits});
    } else if (kind == "nokesto") {
      ref.noKesto.push_back(T9);
    }
  }
  return ref;
}

TEST(CompilationValues, AtTheTemperaturesOfAnyGrid) {
  CompilationLists lists;
  // An empty string from LoadCompilationLists means the lists loaded without error.
  ASSERT_EQ(LoadCompilationLists(std::string(TARVENA_SOURCE_DIR) + "/data", lists), "");
  const CA88Entry *ca88 = nullptr;
  for (const auto &e : lists.ca88)
    if (e.name == "c12(p,g)n13") ca88 = &e;
  const KestoEntry *kesto = nullptr;
  for (const auto &e : lists.kesto)
    if (e.name == "c12(p,g)n13") kesto = &e;
  // The reaction has to be present in both compilations; if a list held the name twice, the last
  // entry would be the one kept.
  ASSERT_TRUE(ca88 && kesto);

  const CompilationReference ref = LoadReference();
  // Exactly seven CA88 reference temperatures, so a truncated or missing reference file fails here
  // rather than passing with fewer checks.
  ASSERT_EQ(ref.ca88.size(), 7u);
  for (const auto &[T9, expected] : ref.ca88) {
    const auto got = CA88RateAt(*ca88, T9);
    ASSERT_TRUE(got) << "T9 = " << T9;
    // On the standard grid the list holds the expression to its 5 printed digits; between grid
    // points the monotone cubic in ln(rate) against ln(T9) was measured at most 0.80 % off the
    // expression for this reaction (at T9 = 0.275, SciPy's PCHIP against the mpmath values), so
    // 1 % is allowed there.
    const bool onGrid = T9 == 2 || T9 == 3 || T9 == 4 || T9 == 5;
    EXPECT_NEAR(*got / expected, 1.0, onGrid ? 1E-4 : 1E-2) << "CA88 at T9 = " << T9;
  }
  for (const auto &[T9, expected] : ref.kesto) {
    const auto got = KestoRatesAt(*kesto, T9);
    ASSERT_TRUE(got) << "T9 = " << T9;
    // KESTO values at the reference temperatures are compared to within a few units in the last
    // place, so any interpolation or rounding at those points would fail here.
    for (int m = 0; m < 3; ++m) EXPECT_DOUBLE_EQ((*got)[m], expected[m]) << "KESTO at T9 = " << T9;
  }
  for (const double T9 : ref.noKesto)
    EXPECT_FALSE(KestoRatesAt(*kesto, T9)) << "below Tmin, T9 = " << T9;
  // Never extrapolated beyond the tabulations.
  EXPECT_FALSE(CA88RateAt(*ca88, 12.0));
  EXPECT_FALSE(CA88RateAt(*ca88, 0.0005));
}

// The columns of a rates grid on a regular grid hold the compilations at the grid's own
// temperatures: with T9 = 2, 3, 4, 5 the CA88 column at T9 = 5 is 4.12E03 (the value at the
// fourth temperature of the standard grid, 7.27E-51 at T9 = 0.004, must not appear).
TEST(CompilationValues, ColumnsOfARegularGridBelongToItsTemperatures) {
  CompilationLists lists;
  ASSERT_EQ(LoadCompilationLists(std::string(TARVENA_SOURCE_DIR) + "/data", lists), "");
  const CompilationReference ref = LoadReference();
  // Maps keyed by double: the lookups below match only when a grid temperature equals a reference
  // temperature exactly.
  std::map<double, double> ca88(ref.ca88.begin(), ref.ca88.end());
  std::map<double, std::array<double, 3>> kesto(ref.kesto.begin(), ref.kesto.end());

  struct Case {
    const char *count, *start, *step;
    std::vector<double> T9; // the grid, worked by hand
  } cases[] = {{"4", "2", "1", {2, 3, 4, 5}},
               {"4", "0.005", "0.001", {0.005, 0.006, 0.007, 0.008}}};
  for (const auto &c : cases) {
    RateRequest r = Regular(c.count, c.start, c.step);
    // Both compilations are requested, so the result holds a CA88 column (4) and three KESTO
    // columns (5 to 7) next to the rate.
    r.ca88 = r.kesto = true;
    const RateResult result =
        ComputeRate(RateMethod::Simple, r, FitRegistry{}, lists, PhysicalConstants{});
    ASSERT_FALSE(result.fault || result.stopped);
    EXPECT_EQ(result.rateColumn, 8);
    std::map<std::pair<int, int>, CellText> cells;
    // Cells are indexed by (row, column); if two cells shared a position, the later one would
    // replace the earlier.
    for (const CellText &cell : result.cells) cells[{cell.row, cell.column}] = cell;
    for (std::size_t i = 0; i < c.T9.size(); ++i) {
      // The first temperature is on row 2, and column 1 of each row holds its T9.
      const int row = static_cast<int>(i) + 2;
      const double T9 = c.T9[i];
      ASSERT_NEAR(cells.at({row, 1}).value, T9, 1E-12);
      if (ca88.count(T9)) {
        EXPECT_NEAR(cells.at({row, 4}).value / ca88[T9], 1.0, 1E-4) << "CA88 at T9 = " << T9;
      }
      const bool tabulated = kesto.count(T9) > 0;
      for (int m = 0; m < 3; ++m) {
        // A KESTO cell must exist exactly when the reference tabulates that T9; at the other
        // temperatures it must be absent, not just empty.
        EXPECT_EQ(cells.count({row, 5 + m}), tabulated ? 1u : 0u) << "KESTO at T9 = " << T9;
        if (tabulated) {
          EXPECT_DOUBLE_EQ(cells.at({row, 5 + m}).value, kesto[T9][static_cast<std::size_t>(m)])
              << "KESTO at T9 = " << T9;
        }
      }
    }
    // Only the grid 2, 3, 4, 5 reaches this check; row 5 holds its fourth temperature (index 3
    // plus 2), and the padded text is compared character for character.
    if (c.T9[3] == 5) {
      EXPECT_EQ(cells.at({5, 4}).text, "    4.12E03 ");
    }
  }
}

TEST(CompilationValues, TabulatedRateBetweenAndAtThePoints) {
  // rate = 3 T9^2 is a straight line in ln(rate) against ln(T9): the cubic through it is exact.
  const std::vector<double> T = {1, 2, 4, 8, 16};
  std::vector<double> rate;
  for (double t : T) rate.push_back(3 * t * t);
  struct Case {
    double T9;
    std::optional<double> expected;
  } cases[] = {{2, 12.0},   {3, 27.0},           {1.5, 6.75},       {12, 432.0},
               {16, 768.0}, {0.5, std::nullopt}, {17, std::nullopt}};
  for (const auto &c : cases) {
    const auto got = TabulatedRate(T, rate, c.T9);
    // Whether a value is returned has to match before any value is compared; 0.5 and 17 lie
    // outside 1 to 16, while the end point 16 is still accepted.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.T9;
    if (got) {
      // Relative tolerance: at T9 = 12 the exact value is 3 × 144 = 432, and at 1.5 it is 3 × 2.25
      // = 6.75.
      EXPECT_NEAR(*got, *c.expected, 1E-12 * *c.expected) << c.T9;
    }
  }
  // A zero in the neighbourhood (an underflowed low-temperature rate): the straight line between
  // the two neighbours, here halfway between 0 and 10.
  EXPECT_DOUBLE_EQ(*TabulatedRate({1, 2, 3, 4}, {0, 10, 20, 30}, 1.5), 5.0);
}

} // namespace
} // namespace tarvena
