// Compilation tables between their temperatures: the monotone cubic in ln(rate) against ln(T9)
// against SciPy's PchipInterpolator on the same tables (tests/data/compilation), exact at the
// tabulated points, and never outside the two neighbouring values.
#include "rate/compilation_values.h"
#include "reaction/compilations.h"
#include "reaction/reaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvena {
namespace {

// Builds a six-point table that jumps from 1 to 1000 between T9 = 0.3 and 0.4 and loads the
// shipped CA88 list once. It checks the compilation interpolation against reference values read
// from a file and against its own rules at and between the tabulated points. Tables and pointers
// are shared through tables(), so each test asserts both entries were found before dereferencing
// them.
const std::vector<double> kStepT9 = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
const std::vector<double> kStepRate = {1, 1, 1, 1000, 1000, 1000};

struct Tables {
  CompilationLists lists;
  const CA88Entry *c12pg = nullptr, *n14np = nullptr;
};

// The function-local static loads the lists on first use only; an entry missing from the list
// leaves its pointer null.
const Tables &tables() {
  static const Tables t = [] {
    Tables t;
    EXPECT_EQ(LoadCompilationLists(std::string(TARVENA_SOURCE_DIR) + "/data", t.lists), "");
    for (const auto &e : t.lists.ca88) {
      if (e.name == "c12(p,g)n13") t.c12pg = &e;
      if (e.name == "n14(n,p)c14") t.n14np = &e;
    }
    return t;
  }();
  return t;
}

// Skips element 0 of the entry's rate array and copies the next 60 values, which the second test
// pairs with the T9Grid() temperatures.
std::vector<double> ratesOf(const CA88Entry &e) {
  return std::vector<double>(e.rate.begin() + 1, e.rate.begin() + 61);
}

// The name "step" selects the local table; any other name goes to CA88RateAt, with 14N(n,p) for
// anything but "c12pg".
std::optional<double> interpolated(const std::string &table, double T9) {
  if (table == "step") return TabulatedRate(kStepT9, kStepRate, T9);
  return CA88RateAt(table == "c12pg" ? *tables().c12pg : *tables().n14np, T9);
}

// Each data line reads "table T9 expected", and blank or '#' lines are skipped; the per-table
// counts below catch a shortened or mislabelled file.
TEST(CompilationInterpolation, AsTheMonotoneCubicOfScipyOnTheSameTables) {
  ASSERT_TRUE(tables().c12pg && tables().n14np);
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/compilation/pchip_cases.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  std::map<std::string, int> count;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string table;
    double T9 = 0, expected = 0;
    f >> table >> T9 >> expected;
    const auto got = interpolated(table, T9);
    ASSERT_TRUE(got) << table << " T9 = " << T9;
    // The ratio is compared, so the 1E-10 tolerance is relative whatever the size of the rate.
    EXPECT_NEAR(*got / expected, 1.0, 1E-10) << table << " T9 = " << T9;
    ++count[table];
  }
  EXPECT_EQ(count["c12pg"], 118);
  EXPECT_EQ(count["n14np"], 118);
  EXPECT_EQ(count["step"], 10);
}

TEST(CompilationInterpolation, ExactAtThePointsAndWithinTheNeighboursBetween) {
  ASSERT_TRUE(tables().c12pg && tables().n14np);
  const auto &grid = T9Grid();
  const std::vector<double> T(grid.begin(), grid.end());
  struct Case {
    const char *what;
    std::vector<double> T9, rate;
  } cases[] = {{"CA88 12C(p,g)", T, ratesOf(*tables().c12pg)},
               {"CA88 14N(n,p), with a minimum", T, ratesOf(*tables().n14np)},
               {"a step by 1000", kStepT9, kStepRate},
               {"a peak then a fall", {1, 2, 3, 4, 5}, {1, 50, 60, 2, 1}}};
  for (const auto &c : cases) {
    for (std::size_t k = 0; k < c.T9.size(); ++k)
      EXPECT_EQ(TabulatedRate(c.T9, c.rate, c.T9[k]), c.rate[k]) << c.what << " point " << k;
    for (std::size_t k = 0; k + 1 < c.T9.size(); ++k) {
      const double low = std::min(c.rate[k], c.rate[k + 1]);
      const double high = std::max(c.rate[k], c.rate[k + 1]);
      for (int j = 1; j < 20; ++j) {
        // Steps evenly in ln T9 strictly inside the interval: between T9 = 1 and 2, j = 10 gives
        // 2^0.5 = 1.414.
        const double T9 = c.T9[k] * std::pow(c.T9[k + 1] / c.T9[k], j / 20.0);
        const auto got = TabulatedRate(c.T9, c.rate, T9);
        ASSERT_TRUE(got) << c.what << " T9 = " << T9;
        // The 1E-12 relative margin admits rounding only, not an overshoot of the cubic.
        EXPECT_GE(*got, low * (1 - 1E-12)) << c.what << " T9 = " << T9;
        EXPECT_LE(*got, high * (1 + 1E-12)) << c.what << " T9 = " << T9;
      }
    }
  }
  // Flat on both sides of the step: 1 and 1000 to rounding, where a cubic through four points
  // swings below 1 and above 1000.
  EXPECT_NEAR(*TabulatedRate(kStepT9, kStepRate, 0.25), 1.0, 1E-12);
  // 1E-9 absolute on 1000 is the same 1E-12 relative margin as the flat side at 1.
  EXPECT_NEAR(*TabulatedRate(kStepT9, kStepRate, 0.45), 1000.0, 1E-9);
}

} // namespace
} // namespace tarvena
