// Clebsch-Gordan coefficients and 6-j symbols against sympy's exact values
// (coupling_reference.py), textbook values and identities, and the selection rules.
#include "numerics/phystm.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvena {
namespace {

std::string Args(const std::vector<int> &a) {
  std::string s;
  for (const int v : a) s += std::to_string(v) + " ";
  return s;
}

TEST(Coupling, MatchesSympyExactValues) {
  int checked = 0;
  for (const auto &row : testing::ReadReferenceTable("numerics/coupling_reference.txt", 1)) {
    std::vector<int> a;
    for (int i = 0; i < 6; ++i) a.push_back(static_cast<int>(row.values[i]));
    const double want = row.values[6];
    const bool isCG = row.labels[0] == "CG";
    const double got = (isCG ? ClebschGordan(a[0], a[1], a[2], a[3], a[4], a[5])
                             : SixJ(a[0], a[1], a[2], a[3], a[4], a[5]))
                           .value_or(NAN);
    EXPECT_NEAR(got, want, 1e-13) << row.labels[0] << " " << Args(a) << "(line " << row.line << ")";
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

TEST(Coupling, TextbookValues) {
  const struct {
    const char *name;
    double got, want;
  } cases[] = {
      {"<1/2 1/2 1/2 -1/2|0 0>", ClebschGordan(1, 1, 0, 1, -1, 0).value_or(NAN),
       1.0 / std::sqrt(2.0)},
      {"<1 0 1 0|0 0>", ClebschGordan(2, 2, 0, 0, 0, 0).value_or(NAN), -1.0 / std::sqrt(3.0)},
      {"<1 1 1/2 -1/2|3/2 1/2>", ClebschGordan(2, 1, 3, 2, -1, 1).value_or(NAN),
       1.0 / std::sqrt(3.0)},
      {"{1/2 1/2 1; 1/2 1/2 0}", SixJ(1, 1, 2, 1, 1, 0).value_or(NAN), 0.5},
      // Delta(1/2 1/2 1) = sqrt(0! 1! 1! / 3!), Delta(1 1 1) = sqrt(1! 1! 1! / 4!).
      {"Delta(1/2 1/2 1)", TriangleCoef(1, 1, 2).value_or(NAN), std::sqrt(1.0 / 6.0)},
      {"Delta(1 1 1)", TriangleCoef(2, 2, 2).value_or(NAN), std::sqrt(1.0 / 24.0)},
  };
  for (const auto &c : cases) EXPECT_NEAR(c.got, c.want, 1e-15) << c.name;
}

// {a b c; b a 0} = (-1)^(a+b+c) / sqrt((2a+1)(2b+1)) for every allowed c.
TEST(Coupling, SixJWithAZeroEqualsClosedForm) {
  for (int a = 0; a <= 12; ++a)
    for (int b = 0; b <= 12; ++b)
      for (int c = std::abs(a - b); c <= a + b; c += 2) {
        const double sign = ((a + b + c) / 2) % 2 == 0 ? 1.0 : -1.0;
        const double want = sign / std::sqrt((a + 1.0) * (b + 1.0));
        EXPECT_NEAR(SixJ(a, b, c, b, a, 0).value_or(NAN), want, 1e-14)
            << "doubled a=" << a << " b=" << b << " c=" << c;
      }
}

TEST(Coupling, SelectionRulesGiveExactZero) {
  const std::vector<std::vector<int>> clebschGordan = {
      {1, 1, 0, 1, 1, 0},  // m1 + m2 != M
      {2, 2, 6, 0, 0, 0},  // J > j1 + j2
      {4, 0, 2, 0, 0, 0},  // J < |j1 - j2|
      {2, 2, 2, 4, -2, 2}, // |m1| > j1
      {1, 1, 1, 1, 0, 1},  // odd j1 + j2 + J
      {1, 1, 0, 0, 0, 0},  // m1 not a half-integer like j1
      {-2, 2, 0, 0, 0, 0}, // negative angular momentum
      {2, 2, 0, 2, -2, 2}, // |M| > J
  };
  for (const auto &a : clebschGordan)
    EXPECT_EQ(ClebschGordan(a[0], a[1], a[2], a[3], a[4], a[5]).value_or(NAN), 0.0)
        << "CG " << Args(a);
  const std::vector<std::vector<int>> sixJ = {
      {2, 2, 6, 2, 2, 2}, // (a b c) breaks the triangle rule
      {2, 2, 2, 2, 8, 2}, // (c d e)
      {2, 2, 2, 8, 4, 2}, // (b d f)
      {2, 2, 2, 2, 2, 6}, // (a f e)
      {1, 1, 1, 1, 1, 1}, // odd triad sums
      {2, -2, 2, 2, 2, 2},
  };
  for (const auto &a : sixJ)
    EXPECT_EQ(SixJ(a[0], a[1], a[2], a[3], a[4], a[5]).value_or(NAN), 0.0) << "6j " << Args(a);
  EXPECT_EQ(TriangleCoef(2, 2, 6).value_or(NAN), 0.0);
  EXPECT_EQ(TriangleCoef(1, 1, 1).value_or(NAN), 0.0);
}

// Each routine sizes the factorial cache for its own arguments: a large 6-j right after a small
// Clebsch-Gordan coefficient (and the other way round) is unaffected by the earlier call.
TEST(Coupling, LargeSixJAfterSmallClebschGordan) {
  EXPECT_NEAR(ClebschGordan(1, 1, 0, 1, -1, 0).value_or(NAN), 1.0 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(SixJ(20, 20, 20, 20, 20, 20).value_or(NAN), -0.0029191867806092103112,
              1e-15); // sympy
  EXPECT_NEAR(ClebschGordan(2, 2, 0, 0, 0, 0).value_or(NAN), -1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(SixJ(40, 40, 40, 40, 40, 0).value_or(NAN), 1.0 / 41.0,
              1e-14); // {a a a; a a 0}, a = 20
}

// Beyond 170! the double range ends: the routines say so instead of returning a NaN. A triangle
// coefficient of doubled sum 336 needs 169! and still has a value.
TEST(Coupling, BeyondTheFactorialRangeThereIsNoValue) {
  EXPECT_FALSE(ClebschGordan(120, 120, 120, 0, 0, 0).has_value());
  EXPECT_FALSE(SixJ(120, 120, 120, 120, 120, 120).has_value());
  EXPECT_FALSE(TriangleCoef(120, 120, 120).has_value());
  EXPECT_TRUE(TriangleCoef(112, 112, 112).has_value());
  EXPECT_EQ(ClebschGordan(120, 120, 120, 2, 0, 0).value_or(NAN), 0.0) << "selection rule first";
}

} // namespace
} // namespace tarvena
