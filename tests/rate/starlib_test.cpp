// STARLIB tables: the temperature grid, the header's columns, the rows written from a sampling
// run and read back, the table without sampling, and the refusals.
#include "rate/starlib.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvena {
namespace {

// The grid from its description, range by range.
std::vector<double> GridFromRanges() {
  std::vector<double> grid;
  auto range = [&grid](int first, int last, double unit) {
    for (int k = first; k <= last; ++k) grid.push_back(k * unit);
  };
  range(1, 16, 0.001); // 0.001 ... 0.016
  grid.push_back(0.018);
  grid.push_back(0.020);
  grid.push_back(0.025);
  grid.push_back(0.03);
  range(4, 16, 0.01); // 0.04 ... 0.16
  grid.push_back(0.18);
  grid.push_back(0.20);
  range(5, 10, 0.05); // 0.25 ... 0.50
  range(6, 10, 0.1);  // 0.6 ... 1.0
  for (const double t : {1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0}) grid.push_back(t);
  range(5, 10, 1.0); // 5 ... 10
  return grid;
}

double RelativeDifference(double a, double b) {
  return std::abs(a - b) / std::abs(b);
}

StarlibReaction C12pg() {
  return {4, {{1, 1}, {12, 6}, {13, 7}}, "tarv", 1.944};
}

TEST(Starlib, GridHasTheSixtyTemperatures) {
  const std::vector<double> expected = GridFromRanges();
  ASSERT_EQ(expected.size(), 60u);
  const auto &grid = StarlibTemperatures();
  for (std::size_t i = 0; i < 60; ++i) EXPECT_NEAR(grid[i], expected[i], 1E-12 * expected[i]) << i;
}

TEST(Starlib, SampledTableReadsBackWithMedianAndFactorUncertainty) {
  // A narrow resonance whose strength has a 30 % spread, sampled on the table's grid.
  RateModel model;
  model.reaction = ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
  UncertainResonance r;
  r.J = 1;
  r.Er = 0.457;
  r.Gp = -1E-6;
  r.dGp = {0.3, true};
  model.resonances = {r};
  const auto &grid = StarlibTemperatures();
  const UncertaintyResult result =
      SampleRateUncertainty(model, std::vector<double>(grid.begin(), grid.end()));
  ASSERT_FALSE(result.failure);
  const StarlibText table = WriteStarlib(C12pg(), StarlibRowsFromSamples(result));
  ASSERT_FALSE(table.failure) << *table.failure;
  // Header: chapter in columns 1-2, nuclides in 5-character fields from column 6, the label from
  // column 44, Q from column 53.
  const std::string header = table.text.substr(0, table.text.find('\n'));
  EXPECT_EQ(header,
            " 4       p  c12  n13" + std::string(15 + 8, ' ') + "tarv" + "     " + " 1.94400E+00");
  const auto back = ReadStarlib(table.text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->chapter, 4);
  EXPECT_EQ(back->nuclides, (std::vector<std::string>{"p", "c12", "n13"}));
  EXPECT_EQ(back->label, "tarv");
  EXPECT_DOUBLE_EQ(back->Q, 1.944);
  ASSERT_EQ(back->rows.size(), 60u);
  for (std::size_t i = 0; i < 60; ++i) {
    const StarlibRow &row = back->rows[i];
    const TemperatureUncertainty &sampled = result.rows[i];
    EXPECT_DOUBLE_EQ(row.T9, grid[i]);
    // Four significant digits: within half a unit of the fourth digit.
    // (At the lowest temperatures the resonance's rate underflows to 0 in every sample.)
    if (sampled.median == 0) {
      EXPECT_EQ(row.rate, 0.0);
    } else {
      EXPECT_LE(RelativeDifference(row.rate, sampled.median), 5E-4) << "T9 = " << grid[i];
    }
    ASSERT_TRUE(row.factorUncertainty);
    EXPECT_LE(RelativeDifference(*row.factorUncertainty, sampled.factorUncertainty), 5E-4);
  }
  // The second row as written: 1.234E-05 style numbers.
  const std::size_t second = table.text.find('\n') + 1;
  const std::string row1 = table.text.substr(second, table.text.find('\n', second) - second);
  EXPECT_EQ(row1.substr(0, 11), "1.000E-03  ");
}

TEST(Starlib, TableWithoutSamplingSaysSo) {
  std::vector<double> rates(60, 2.5E-7);
  const StarlibText table = WriteStarlib(C12pg(), StarlibRowsWithoutSampling(rates));
  ASSERT_FALSE(table.failure);
  EXPECT_NE(table.text.find("E+00\n1.000E-03  2.500E-07  unsampled\n"), std::string::npos);
  const auto back = ReadStarlib(table.text);
  ASSERT_TRUE(back);
  for (const StarlibRow &row : back->rows) EXPECT_FALSE(row.factorUncertainty);
}

TEST(Starlib, NuclideNamesInTheReaclibConvention) {
  const StarlibReaction reaction{5, {{1, 0}, {2, 1}, {3, 1}, {3, 2}, {4, 2}, {56, 26}}, "ab", -2.5};
  const StarlibText table =
      WriteStarlib(reaction, StarlibRowsWithoutSampling(std::vector<double>(60, 1.0)));
  ASSERT_FALSE(table.failure);
  const auto back = ReadStarlib(table.text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nuclides, (std::vector<std::string>{"n", "d", "t", "he3", "he4", "fe56"}));
  EXPECT_EQ(back->label, "ab");
  EXPECT_DOUBLE_EQ(back->Q, -2.5);
}

TEST(Starlib, RefusesTablesOffTheGrid) {
  std::vector<StarlibRow> rows = StarlibRowsWithoutSampling(std::vector<double>(60, 1.0));
  std::vector<StarlibRow> short59(rows.begin(), rows.end() - 1);
  std::vector<StarlibRow> shifted = rows;
  shifted[20].T9 = 0.045;
  std::vector<StarlibRow> infinite = rows;
  infinite[3].rate = INFINITY;
  // A rate below zero is no rate (a median of samples that went negative).
  std::vector<StarlibRow> negative = rows;
  negative[7].rate = -5.663E+94;
  for (const auto &bad : {short59, shifted, infinite, negative})
    EXPECT_TRUE(WriteStarlib(C12pg(), bad).failure);
  StarlibReaction unnamed = C12pg();
  unnamed.nuclides[2] = {13, 130};
  EXPECT_TRUE(WriteStarlib(unnamed, rows).failure);
  // Q is written as E12.5: a three-digit exponent would overflow its 12 columns.
  for (const double Q : {1E100, -1E300, double(NAN)}) {
    StarlibReaction huge = C12pg();
    huge.Q = Q;
    const StarlibText written = WriteStarlib(huge, rows);
    ASSERT_TRUE(written.failure) << Q;
    EXPECT_NE(written.failure->find("|Q| < 1E100"), std::string::npos) << *written.failure;
    EXPECT_TRUE(written.text.empty());
  }
  StarlibReaction largest = C12pg();
  largest.Q = -9.9999E99;
  EXPECT_FALSE(WriteStarlib(largest, rows).failure);
  // A table cut short does not read back.
  const std::string text = WriteStarlib(C12pg(), rows).text;
  EXPECT_FALSE(ReadStarlib(text.substr(0, text.rfind("1.000E+01"))));
}

} // namespace
} // namespace tarvena
