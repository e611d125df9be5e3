#include "common/decimalcomma.h"

#include <gtest/gtest.h>

using namespace tarvena;

TEST(DecimalComma, FoundOnlyInsideNumbers) {
  struct Case {
    const char *text;
    bool comma;
  } cases[] = {
      {"1,45E-03", true}, {"1,5", true},       {",5", true},           {"12,", true},
      {"  -0,25 ", true}, {"1.45E-03", false}, {"Smith, 1970", false}, {"a,b", false},
      {"", false},        {",", false},        {"1;5", false},         {"x", false},
  };
  for (const auto &c : cases) EXPECT_EQ(HasDecimalComma(c.text), c.comma) << c.text;
}

TEST(DecimalComma, NoticeNamesTheFirstOffendingEntry) {
  EXPECT_FALSE(DecimalCommaNotice({{"A1=", "12"}, {"Ref.", "Smith, 1970"}}));
  const auto notice =
      DecimalCommaNotice({{"A1=", "12"}, {"S0(MeV.b)=", " 1,45E-03"}, {"Order", "1,5"}});
  ASSERT_TRUE(notice);
  // The lenient parse stops at the comma: "1,45E-03" would be the number 1.
  EXPECT_EQ(*notice,
            "S0(MeV.b)= holds \"1,45E-03\" with a decimal comma, which would be read as 1. "
            "Please use a decimal point (\"1.45E-03\").");
}

// The leading number before the comma may lie beyond a double; the notice still forms.
TEST(DecimalComma, NoticeForANumberBeyondADouble) {
  const auto notice = DecimalCommaNotice({{"S0(MeV.b)=", "1e400,5"}});
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("read as a number too large for a double"), std::string::npos) << *notice;
}
