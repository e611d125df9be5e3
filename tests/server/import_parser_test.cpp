#include "server/import_parser.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tarvena {
namespace {

std::string readFixture(const std::string &name) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/server/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replaceAll(const std::string &s, const std::string &from, const std::string &to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, start)) {
    out.append(s, start, p - start).append(to);
    start = p + from.size();
  }
  return out.append(s, start);
}

// The cells of a plan as "row,column=text" (or the number) for readable comparisons.
std::vector<std::string> cellTexts(const ImportPlan &plan) {
  std::vector<std::string> out;
  for (const ImportCell &c : plan.cells) {
    std::ostringstream s;
    s << c.row << ',' << c.column << '=';
    if (c.numeric) s << c.value;
    else s << c.text;
    out.push_back(s.str());
  }
  return out;
}

// What tests/data/server/local_four_columns.dat holds (see the README there).
void expectFourColumnPlan(const ImportParse &parse) {
  ASSERT_TRUE(parse.ok()) << parse.error;
  const ImportPlan &plan = parse.plan;
  EXPECT_EQ(plan.titles, (std::vector<std::string>{"12", "6", "1", "1", "0", "1"}));
  EXPECT_EQ(cellTexts(plan), (std::vector<std::string>{"2,1=0.100", "2,2=1.50", "2,3=0.10",
                                                       "2,4=Smith", "3,1=0.200", "3,2=1.40",
                                                       "3,3=0.12", "4,1=0.300", "4,2=1.30",
                                                       "4,3=0.15", "4,4=Jones"}));
  EXPECT_EQ(plan.count, 3);
  EXPECT_EQ(plan.clearedRows, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(plan.firstStaleRow, 5);
  EXPECT_EQ(plan.clearColumns, 0) << "local files clear whole rows";
  EXPECT_EQ(plan.references,
            "Smith et al., Phys. Rev. C 1 (1970) 1\r\nJones, Nucl. Phys. A 2 (1980) 2\r\n");
}

TEST(ImportParser, LocalFileOfFourColumnsWithEveryKindOfLineEnd) {
  const std::string crlf = readFixture("local_four_columns.dat");
  ASSERT_FALSE(crlf.empty());
  const std::string lf = replaceAll(crlf, "\r\n", "\n");
  const std::string mixed = crlf.substr(0, crlf.find('\n') + 1) + lf.substr(lf.find('\n') + 1);
  const std::vector<std::pair<const char *, std::string>> variants = {
      {"CR LF", crlf},
      {"LF", lf},
      {"mixed", mixed},
      {"no final line end", crlf.substr(0, crlf.size() - 2)},
      {"blank lines and blanks at the end", crlf + "\r\n\r\n   "},
      {"trailing blanks on every line", replaceAll(crlf, "\r\n", "  \r\n")},
  };
  for (const auto &[name, text] : variants) {
    SCOPED_TRACE(name);
    expectFourColumnPlan(parseImport(text, ImportLayout::Local));
  }
}

TEST(ImportParser, EmptyFilesImportNoRowsAndClearFromRowTwo) {
  for (const std::string text : {"", "\r\n\r\n", "   ", "\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    for (const ImportLayout layout : {ImportLayout::Local, ImportLayout::Server}) {
      const ImportParse parse = parseImport(text, layout);
      ASSERT_TRUE(parse.ok());
      EXPECT_EQ(parse.plan.count, 0);
      EXPECT_TRUE(parse.plan.cells.empty());
      EXPECT_TRUE(parse.plan.titles.empty());
      EXPECT_EQ(parse.plan.firstStaleRow, 2);
    }
  }
}

TEST(ImportParser, ALineOfMoreThanTwentyFieldsIsRefusedWithItsNumber) {
  std::string twenty = "1";
  for (int i = 2; i <= 20; ++i) twenty.append(" ").append(std::to_string(i));
  const std::string text = "title\r\n0.1 2 3 4 5 R\r\n" + twenty + " 21\r\n0.3 4 5\r\n";
  for (const ImportLayout layout : {ImportLayout::Local, ImportLayout::Server}) {
    const ImportParse parse = parseImport(text, layout);
    EXPECT_FALSE(parse.ok());
    EXPECT_NE(parse.error.find("Line 3"), std::string::npos) << parse.error;
    EXPECT_NE(parse.error.find("more than 20 fields"), std::string::npos) << parse.error;
    EXPECT_TRUE(parse.plan.cells.empty()) << "nothing is written on an error";
  }
  // Exactly twenty fields are accepted.
  const ImportParse local = parseImport("title\n" + twenty + "\n", ImportLayout::Local);
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local.plan.cells.size(), 20u);
  EXPECT_EQ(local.plan.cells.back().column, 20);
}

TEST(ImportParser, ServerFileLabelsOnlyTheFirstRowOfEachBlockAndAppliesTheDivisors) {
  const ImportParse parse =
      parseImport(readFixture("server_two_blocks.dat"), ImportLayout::Server, 1000, 1000);
  ASSERT_TRUE(parse.ok()) << parse.error;
  const ImportPlan &plan = parse.plan;
  EXPECT_TRUE(plan.titles.empty());
  EXPECT_EQ(cellTexts(plan), (std::vector<std::string>{"2,1=0.1", "2,2=3", "2,3=0.2", "2,4=SM70",
                                                       "3,1=0.2", "3,2=2", "3,3=0.1", "4,1=0.15",
                                                       "4,2=2.5", "4,3=0.3", "4,4=JO80"}));
  EXPECT_EQ(plan.count, 3);
  EXPECT_EQ(plan.clearColumns, 5);
  EXPECT_EQ(plan.references, "Smith et al. 1970\r\nJones et al. 1980\r\n");
}

TEST(ImportParser, ServerFileErrorsNameTheProblem) {
  const std::vector<std::tuple<const char *, std::string, double, double, std::string>> cases = {
      {"zero energy factor", "t\n1 0 0 2 3 R\n", 0, 1, "factor"},
      {"zero S-factor factor", "t\n1 0 0 2 3 R\n", 1, 0, "factor"},
      {"data line without S and dS", "t\nh\n1 0 0\n", 1, 1, "Line 3"},
      {"S-factor that is not a number", "t\nh\n1 0 0 x 3 R\n", 1, 1, "Line 3"},
  };
  for (const auto &[name, text, energyFactor, sFactor, mention] : cases) {
    SCOPED_TRACE(name);
    const ImportParse parse = parseImport(text, ImportLayout::Server, energyFactor, sFactor);
    EXPECT_FALSE(parse.ok());
    EXPECT_NE(parse.error.find(mention), std::string::npos) << parse.error;
  }
}

} // namespace
} // namespace tarvena
