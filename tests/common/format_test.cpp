/*
 * Checks the program's number texts: the fixed-width scientific and fixed-point fields, the
 * general format, the lenient leading-number parse Val, the whole-text test IsNumber and the
 * splitting of a line into fields. Fixed-width results are compared with strings formatted by
 * hand, so each case fixes the field width, the rounding and the exponent digits at once.
 * Non-finite values must throw CalcFault instead of giving text, and the fixed-width texts must
 * read back through Val to the value they came from.
 */
#include "common/format.h"

#include "common/calcfault.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarvena;

// Fixed-width formats: the worked examples and hand-formatted cases (the pattern text with the
// number put in by hand, then padded or cut to the field width).
TEST(FixedWidthFormats, MatchHandFormattedTexts) {
  // The formatter runs while the array is built, so a CalcFault from any case ends the whole test
  // before a single comparison is made.
  struct Case {
    const char *what;
    std::string got;
    const char *expected;
  } cases[] = {
      {"fmtsci3(1234): three blanks, 1.234E03, one blank", fmtsci3(1234), "   1.234E03 "},
      {"fmtfix8(3, 0.5): three blanks and 0.500", fmtfix8(3, 0.5), "   0.500"},
      {"fmtfix6(3, -12.5): -12.500 cut to 6", fmtfix6(3, -12.5), "-12.50"},
      {"fmtsci12(2, 2.0706e-5)", fmtsci12(2, 2.0706e-5), "   2.07E-05 "},
      {"fmtsci12(1, 0.0123)", fmtsci12(1, 0.0123), "    1.2E-02 "},
      {"fmtsci12(2, 0): zero has exponent 00", fmtsci12(2, 0.0), "    0.00E00 "},
      {"fmtsci12(2, 9.996e7): mantissa rounds up to 1.00E08", fmtsci12(2, 9.996e7), "    1.00E08 "},
      {"fmtsci12(2, 1.5e150): three-digit exponent", fmtsci12(2, 1.5e150), "   1.50E150 "},
      {"fmtsci10(2, 3.56e10): '3.56E10 ' padded to 10", fmtsci10(2, 3.56e10), "  3.56E10 "},
      {"fmtsci10(3, -1.5e-3): '-1.500E-03 ' cut to 10", fmtsci10(3, -1.5e-3), "-1.500E-03"},
      {"fmtfix6(3, 14.123): '14.123' fills 6", fmtfix6(3, 14.123), "14.123"},
      {"fmtfix6(2, 0.25)", fmtfix6(2, 0.25), "  0.25"},
      {"fmtfix8(3, 1.5625): an exact tie rounds away from zero", fmtfix8(3, 1.5625), "   1.563"},
      {"fmtsci12(1, 0.125): an exact tie rounds away from zero", fmtsci12(1, 0.125),
       "    1.3E-01 "},
      {"fmtfix8(3, 123.4567): '  123.457' cut to its first 8", fmtfix8(3, 123.4567), "  123.45"},
      {"fmtsci3(-0.5): sign before the literal blanks", fmtsci3(-0.5), "-  5.000E-01"},
  };
  // The label is printed with a failure, since the strings alone do not show which call made them.
  for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Infinity and NaN each go to a different formatter, so every entry point refuses non-finite input
// on its own.
TEST(FixedWidthFormats, NonFiniteValueIsAFault) {
  EXPECT_THROW(fmtsci12(2, std::numeric_limits<double>::infinity()), CalcFault);
  EXPECT_THROW(fmtfix8(3, std::nan("")), CalcFault);
  EXPECT_THROW(fmtGeneral(-std::numeric_limits<double>::infinity()), CalcFault);
}

TEST(GeneralFormat, ShortestTextThatReadsBack) {
  EXPECT_EQ(fmtGeneral(0.42), "0.42");
  EXPECT_EQ(fmtGeneral(1.56), "1.56");
  EXPECT_EQ(fmtGeneral(-2), "-2");
  EXPECT_EQ(fmtGeneral(0), "0");
  // Unlike the fixed-width fields, the general format's exponent carries its sign, as in E+23.
  EXPECT_EQ(fmtGeneral(1.5e-7), "1.5E-07");
  EXPECT_EQ(fmtGeneral(6.0221e23), "6.0221E+23");
  EXPECT_EQ(fmtGeneral(10), "10");
  // The sum carries binary rounding error, yet the text is 0.12, so that error does not reach the
  // digits shown.
  EXPECT_EQ(fmtGeneral(0.02 + 2 * 0.05), "0.12");
  EXPECT_EQ(fmtGeneral(2.99792458E+23), "2.99792458E+23");
}

// "3 4" gives 34, so blanks inside a number are skipped; an exponent too small underflows to 0 and
// one too large gives infinity, not an error.
TEST(NumericParse, LongestLeadingNumber) {
  struct Case {
    const char *text;
    double expected;
  } cases[] = {
      {"12", 12},
      {"  -3.5e2xyz", -350},
      {"1e", 1},
      {".5", 0.5},
      {"-.25E-1", -0.025},
      {"abc", 0},
      {"", 0},
      {"+7", 7},
      {"1.2.3", 1.2},
      {"3 4", 34},
      {"E5", 0},
      {"-", 0},
      {"2.5E+3 MeV", 2500},
      {"8.5966E-9320", 0},
      {"1e400", std::numeric_limits<double>::infinity()},
  };
  for (const auto &c : cases) EXPECT_EQ(Val(c.text), c.expected) << "Val(\"" << c.text << "\")";
}

// Two decimals are enough to hold -6.27e-51 exactly, so the round trip can be compared with
// equality.
TEST(NumericParse, ReadsTheFixedWidthTextsBack) {
  EXPECT_EQ(Val(fmtsci12(2, -6.27e-51)), -6.27e-51);
  EXPECT_EQ(Val(fmtsci3(1234)), 1234);
  EXPECT_EQ(Val(fmtfix8(3, -0.5)), -0.5);
}

// Blanks around the number are allowed, but an empty text is not a number here, although Val reads
// it as 0.
TEST(NumericParse, IsNumberNeedsTheWholeText) {
  EXPECT_TRUE(IsNumber(" 1.5E-03 "));
  EXPECT_TRUE(IsNumber("-.5"));
  EXPECT_FALSE(IsNumber("1.5x"));
  EXPECT_FALSE(IsNumber(""));
  EXPECT_FALSE(IsNumber("Rolfs74"));
}

// A tab separates fields as a blank does, and a line of blanks gives no fields.
TEST(SplitFieldsTest, RunsOfBlanksAreOneSeparator) {
  EXPECT_EQ(SplitFields("  a  b\tc  "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitFields("   ").empty());
  EXPECT_EQ(SplitFields("0.13 0.0023 1e-3 Rolfs74_0deg").size(), 4u);
}
