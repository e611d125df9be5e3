/*
 * Checks how parseImport turns the text of a data file into an ImportPlan (cells, titles, cleared
 * rows, references, skipped lines) for the Local and Server layouts, or refuses it with a message
 * that names the line. Server files also take an energy divisor and an S-factor divisor, and an
 * ImportChecks value adds the rate window's own demands. notTextReason and skippedLinesMessage are
 * tested beside it. The helpers read fixtures and turn a plan's cells into strings, so each test
 * compares whole plans or parts of error messages.
 */
#include "server/import_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace tarvena {
namespace {

std::string readFixture(const std::string &name) {
  // Binary mode keeps the fixture's CR LF pairs as they are, so the line-end variants below start
  // from the real bytes; a missing file gives an empty string, which the first test refuses.
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/server/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replaceAll(const std::string &s, const std::string &from, const std::string &to) {
  std::string out;
  std::size_t start = 0;
  // The search restarts after the inserted text, so a replacement that contains the searched text
  // is not replaced again; "a\r\nb\r\n" with "\r\n" to "\n" gives "a\nb\n".
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, start)) {
    out.append(s, start, p - start).append(to);
    start = p + from.size();
  }
  return out.append(s, start);
}

// The cells of a plan as "row,column=text" (or the number) for readable comparisons.
std::vector<std::string> cellTexts(const ImportPlan &plan) {
  std::vector<std::string> out;
  // Numeric cells go through the stream's default format, which prints 0.1 as "0.1"; text cells
  // are printed as they are. Expected strings such as "0.100" therefore show that the cell stayed
  // text, spelled as in the file.
  for (const ImportCell &c : plan.cells) {
    std::ostringstream s;
    s << c.row << ',' << c.column << '=';
    if (c.numeric)
      s << c.value;
    else
      s << c.text;
    out.push_back(s.str());
  }
  return out;
}

// What tests/data/server/local_four_columns.dat holds (see the README there).
void expectFourColumnPlan(const ImportParse &parse) {
  // Data rows start at row 2, and firstStaleRow is one past the last row written (three points in
  // rows 2 to 4 give 5). The titles come from the six fields of the file's first line.
  ASSERT_TRUE(parse.ok()) << parse.error;
  const ImportPlan &plan = parse.plan;
  EXPECT_EQ(plan.titles, (std::vector<std::string>{"12", "6", "1", "1", "0", "1"}));
  EXPECT_EQ(cellTexts(plan),
            (std::vector<std::string>{"2,1=0.100", "2,2=1.50", "2,3=0.10", "2,4=Smith", "3,1=0.200",
                                      "3,2=1.40", "3,3=0.12", "4,1=0.300", "4,2=1.30", "4,3=0.15",
                                      "4,4=Jones"}));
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
  // Only the first line keeps its CR LF and every later line ends in a bare LF, so one file holds
  // both kinds of line end.
  const std::string mixed = crlf.substr(0, crlf.find('\n') + 1) + lf.substr(lf.find('\n') + 1);
  // "no final line end" cuts the last two bytes, so it relies on the fixture ending in CR LF.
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
  // With no data, firstStaleRow is 2, the first data row, so the whole grid counts as stale.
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
  // The two 1000 arguments are the energy and S-factor divisors, and the expected cells are the
  // fixture's values after division. A server file gives no titles, and its clearColumns of 5
  // differs from the 0 of local files.
  const ImportParse parse =
      parseImport(readFixture("server_two_blocks.dat"), ImportLayout::Server, 1000, 1000);
  ASSERT_TRUE(parse.ok()) << parse.error;
  const ImportPlan &plan = parse.plan;
  EXPECT_TRUE(plan.titles.empty());
  EXPECT_EQ(cellTexts(plan),
            (std::vector<std::string>{"2,1=0.1", "2,2=3", "2,3=0.2", "2,4=SM70", "3,1=0.2", "3,2=2",
                                      "3,3=0.1", "4,1=0.15", "4,2=2.5", "4,3=0.3", "4,4=JO80"}));
  EXPECT_EQ(plan.count, 3);
  EXPECT_EQ(plan.clearColumns, 5);
  EXPECT_EQ(plan.references, "Smith et al. 1970\r\nJones et al. 1980\r\n");
}

TEST(ImportParser, ServerFileErrorsNameTheProblem) {
  // Each case holds its name, the file text, the energy divisor, the S-factor divisor and a piece
  // the error must contain.
  const std::vector<std::tuple<const char *, std::string, double, double, std::string>> cases = {
      {"zero energy factor", "t\n1 0 0 2 3 R\n", 0, 1, "factor"},
      {"zero S-factor factor", "t\n1 0 0 2 3 R\n", 1, 0, "factor"},
      {"data line without S and dS", "t\nh\n1 0 0\n", 1, 1, "Line 3"},
      {"S-factor that is not a number", "t\nh\n1 0 0 x 3 R\n", 1, 1, "Line 3"},
      // A divisor of 1e400 reads as infinity and would make every point 0.
      {"infinite energy factor", "t\n1 0 0 2 3 R\n", HUGE_VAL, 1, "not a finite number"},
      {"infinite S-factor factor", "t\n1 0 0 2 3 R\n", 1, -HUGE_VAL, "not a finite number"},
      // 1e300 / 1e-10 = 1e310 lies beyond the largest double (1.8e308).
      {"quotient beyond a double", "t\nh\n1 0 0 1e300 3 R\n", 1, 1e-10, "Line 3"},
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

namespace tarvena {
namespace {

// What the rate window requires of an import, refused with the problem named and no plan.
TEST(ImportParserChecks, RefusesWhatTheWindowCannotTakeAndNamesTheLine) {
  // reactionRecord asks for a first line of six numbers; the resonances copy adds a cap of three
  // data rows, with "resonances" as the noun in the message.
  ImportChecks record;
  record.reactionRecord = true;
  ImportChecks resonances = record;
  resonances.maxRows = 3;
  resonances.rowNoun = "resonances";
  struct Case {
    const char *name;
    std::string text;
    ImportChecks checks;
    const char *expected; // a part of the message
  };
  const std::string header = "1 1 12 6 1 0\n";
  const std::vector<Case> cases = {
      {"a document file", "\"1\",#TRUE#\r\n\"1\",#TRUE#\r\n", record, "six numbers"},
      {"five numbers", "1 1 12 6 1\n0.1 1 0.1\n", record, "six numbers"},
      {"a word among the six", "1 1 12 six 1 0\n", record, "six numbers"},
      {"a data value 1e400",
       header + "0.2 1 0.1\n1e400 1 0.1 X\n",
       {},
       "Line 3 of the file has in its field 1"},
      {"a 400-digit S-factor",
       header + "0.2 " + std::string(400, '9') + " 0.1\n",
       {},
       "Line 2 of the file has in its field 2"},
      {"a 3000-digit uncertainty",
       header + "0.2 1 " + std::string(3000, '1') + "\n",
       {},
       "Line 2 of the file has in its field 3"},
      {"a 10 MB line",
       header + "0.2 1 " + std::string(10'000'000, '1') + "\n",
       {},
       "Line 2 of the file is longer than 4000 characters"},
      {"a 10 MB label",
       header + "0.2 1 0.1 " + std::string(10'000'000, 'a') + "\n",
       {},
       "Line 2 of the file is longer than 4000 characters"},
      {"a record value 1e400", "1 1 1e400 6 1 0\n", record,
       "Line 1 of the file has in its field 3"},
      {"four resonances where three fit", header + "0 1 0.1\n0 1 0.2\ntext\n0 1 0.3\n0 1 0.4\n",
       resonances, "The file holds 4 resonances; the window holds at most 3."},
  };
  // Every case runs in the Local layout with both divisors 1. The "othing was imported" match
  // ignores the case of the first letter, so it holds wherever the phrase stands in the message.
  for (const Case &c : cases) {
    const ImportParse parse = parseImport(c.text, ImportLayout::Local, 1, 1, c.checks);
    EXPECT_FALSE(parse.ok()) << c.name;
    EXPECT_NE(parse.error.find(c.expected), std::string::npos) << c.name << ": " << parse.error;
    EXPECT_NE(parse.error.find("othing was imported"), std::string::npos) << c.name;
  }
  // Three resonances and a reaction record are taken; a tiny value that underflows is a zero,
  // not an overflow.
  const ImportParse ok =
      parseImport(header + "0 1 0.1\n0 1 0.2 1e-400\n0 1 0.3\n=\n" + std::string(5000, 'r') + "\n",
                  ImportLayout::Local, 1, 1, resonances);
  // This passes even though the 5000-character line after "=" is longer than the 4000-character
  // limit that refused the data lines above, and 1e-400 in a fourth field does not count as an
  // overflow.
  EXPECT_TRUE(ok.ok()) << ok.error;
  EXPECT_EQ(ok.plan.count, 3);
}

TEST(ImportParserChecks, PointsWithoutAPositiveSFactorAreSkippedAndCounted) {
  ImportChecks checks;
  checks.positiveSFactors = true;
  // Lines (1-based): 2 good; 3 S zero; 4 dS negative; 5 S not a number; 6 no dS (taken);
  // 7 a heading (not data); 8 dS zero (taken: a point without an uncertainty); 9 good.
  const std::string text =
      "1 1 14 7 1 1\n0.1 2 0.1 A\n0.2 0 0.1\n0.3 1 -0.1\n0.4 x 0.1\n"
      "0.5 3\nset two\n0.6 1 0\n0.7 4 0.2\n";
  const ImportParse parse = parseImport(text, ImportLayout::Local, 1, 1, checks);
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_EQ(parse.plan.skippedLines, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(parse.plan.count, 4);
  EXPECT_EQ(cellTexts(parse.plan),
            (std::vector<std::string>{"2,1=0.1", "2,2=2", "2,3=0.1", "2,4=A", "3,1=0.5", "3,2=3",
                                      "4,1=0.6", "4,2=1", "4,3=0", "5,1=0.7", "5,2=4",
                                      "5,3=0.2"}));
  EXPECT_EQ(skippedLinesMessage(parse.plan.skippedLines),
            "3 data lines were skipped because the S-factor is not a positive number or its "
            "uncertainty is negative (lines 3, 4, 5).");
}

// The same rule for a server file (energy, two spare fields, S and dS, each S field divided by
// the reaction's factor 2): dS = 0 is kept as from a local file, S = 0 and dS < 0 are skipped.
TEST(ImportParserChecks, ServerLinesFollowTheLocalRule) {
  ImportChecks checks;
  checks.positiveSFactors = true;
  const std::string text = "title\nset one\n0.1 0 0 4 0.2 A\n0.2 0 0 6 0\n0.3 0 0 0 0.2\n"
                           "0.4 0 0 8 -0.2\n";
  const ImportParse parse = parseImport(text, ImportLayout::Server, 1, 2, checks);
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_EQ(parse.plan.skippedLines, (std::vector<int>{4, 5}));
  EXPECT_EQ(parse.plan.count, 2);
}

TEST(ImportParserChecks, BytesThatAreNotTextAreRefusedBeforeTheyAreShown) {
  std::string random(600, '\0');
  // A linear congruential generator with a fixed seed fills the bytes, using bits 16 to 23 of each
  // state, so the same "random" input comes back on every run.
  unsigned state = 12345;
  for (char &c : random) c = char((state = state * 1103515245u + 12345u) >> 16);
  // A UTF-16 little-endian byte-order mark followed by "1 1" with a zero byte after each
  // character. The length of 8 is given because the literal contains zero bytes.
  const std::string utf16 = std::string(
      "\xFF\xFE"
      "1\0 \0"
      "1\0",
      8);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "empty"},
      {" \r\n\t\n", "empty"},
      {random, "not a text"},
      {utf16, "UTF-16"},
      {std::string("1 1 12 6 1 0\n0.1\0 1", 19), "not a text"}};
  // The explicit length of 19 in the last case keeps the zero byte in the middle of an otherwise
  // readable line, and that byte alone makes the input "not a text".
  for (const auto &[bytes, reason] : refused)
    EXPECT_NE(notTextReason(bytes).find(reason), std::string::npos) << notTextReason(bytes);
  // Tabs, CR LF and Latin-1 letters are text.
  EXPECT_EQ(notTextReason("1 1 12 6 1 0\r\n0.1\t1\t0.1\tR\xe9"
                          "f\r\n"),
            "");
}

} // namespace
} // namespace tarvena
