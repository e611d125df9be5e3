// The document reader and writer without any window: every shipped and test document reads and
// writes back byte for byte, damaged documents are refused naming the file and the line, and a
// value changed in a read document is written where the window will read it.
#include "documents/document_reader.h"
#include "documents/document_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvena {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<DocumentSlot> layoutOf(std::initializer_list<SlotKind> kinds) {
  std::vector<DocumentSlot> layout;
  for (const SlotKind kind : kinds)
    layout.push_back({"frmTest", "Control" + std::to_string(layout.size()), kind, {}});
  return layout;
}

using K = SlotKind;

// The layouts of the hand-written documents of tests/data/documents (their README lists the
// controls): the test window of the document tests, and a window of six texts and a grid.
const std::map<std::string, std::vector<DocumentSlot>> &testLayouts() {
  static const std::map<std::string, std::vector<DocumentSlot>> layouts = {
      {"window.ttp",
       layoutOf({K::Text, K::Text, K::Text, K::Text, K::Radio, K::Radio, K::Check, K::Check,
                 K::Check, K::List, K::Combo, K::Sheet, K::Sheet, K::Chart})},
      {"other_window.trm",
       layoutOf({K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Sheet})},
  };
  return layouts;
}

std::optional<DocumentType> typeOfExtension(const fs::path &path) {
  const std::string ext = path.extension().string();
  if (ext == ".ttp") return DocumentType::Rate;
  if (ext == ".trm") return DocumentType::RMatrix;
  if (ext == ".tpm") return DocumentType::Potential;
  return std::nullopt;
}

void expectRoundTrip(const fs::path &path, const std::vector<DocumentSlot> &layout) {
  SCOPED_TRACE(path.string());
  const std::string bytes = readFile(path);
  ASSERT_FALSE(bytes.empty());
  const DocumentReadResult read = ReadDocumentText(layout, bytes, path.string());
  ASSERT_TRUE(read.document) << read.error;
  const DocumentWriteResult written = WriteDocumentText(*read.document);
  ASSERT_EQ(written.reason, "");
  EXPECT_EQ(written.text, bytes);
}

TEST(DocumentFormat, ShippedExamplesWriteBackByteForByte) {
  int documents = 0;
  for (const auto &entry : fs::directory_iterator(fs::path(TARVENA_SOURCE_DIR) / "data/examples"))
    if (const auto type = typeOfExtension(entry.path())) {
      expectRoundTrip(entry.path(), DocumentLayout(*type));
      ++documents;
    }
  // data/examples/README.md describes five documents: two rate, one R-matrix, two potential.
  EXPECT_EQ(documents, 5);
}

// Every document file under tests/ is one whose layout is known here, and writes back as it was.
TEST(DocumentFormat, TestDocumentsWriteBackByteForByte) {
  int documents = 0;
  for (const auto &entry : fs::recursive_directory_iterator(fs::path(TARVENA_SOURCE_DIR) / "tests"))
    if (typeOfExtension(entry.path())) {
      const auto layout = testLayouts().find(entry.path().filename().string());
      ASSERT_NE(layout, testLayouts().end()) << entry.path() << ": a document of unknown layout";
      expectRoundTrip(entry.path(), layout->second);
      ++documents;
    }
  EXPECT_EQ(documents, 2);
}

// What the reader makes of the shipped rate document, from the file itself: the reaction record
// (A1 Z1 A2 Z2 = 1.0078250319 1 14.0030740042 7), the check box of ln S unticked, the first data cell "2,1,0.223", the
// sections ("switched off" with 79 cells, "fits" with the chosen fit and two fits).
TEST(DocumentFormat, ReaderGivesSlotsByNameAndSections) {
  const fs::path path = fs::path(TARVENA_SOURCE_DIR) / "data/examples/n14pg_rate.ttp";
  const DocumentReadResult read = ReadDocumentFile(DocumentType::Rate, path.string());
  ASSERT_TRUE(read.document) << read.error;
  const DocumentData &d = *read.document;
  EXPECT_EQ(d.slot("frmRate", "Text2_2").text, "14.0030740042");
  EXPECT_EQ(d.slot("frmRate", "Text2_3").text, "7");
  EXPECT_EQ(d.slot("frmRate", "Check1").value, 0);
  EXPECT_EQ(d.slot("frmRate", "Spreadsheet1_0").cell(2, 1), "0.223");
  ASSERT_NE(d.section("switched off"), nullptr);
  EXPECT_EQ(d.section("switched off")->records.size(), 79u);
  ASSERT_NE(d.section("fits"), nullptr);
  EXPECT_EQ(d.section("fits")->records.size(), 3u);
  EXPECT_EQ(d.section("no such section"), nullptr);
  EXPECT_THROW(d.slot("frmRate", "NoSuchControl"), std::logic_error);
}

// A small document of every kind of control, with a section. Lines:
//  1 "12.5",#TRUE#      text         6 "Gaussian",0  combo
//  2 1                  check box    7 1,1,"E"       grid ...
//  3 2                  list count   8 2,1,0.5
//  4 "a",#TRUE#         item         9 0,0,0         ... its end
//  5 "b",#FALSE#        item        10 "fits",1      section head
//                                   11 1,2.5         its record
const std::vector<DocumentSlot> kSmallLayout = {{"frmTest", "Text1", K::Text, {}},
                                                {"frmTest", "Check1", K::Check, {}},
                                                {"frmTest", "List1", K::List, {}},
                                                {"frmTest", "Combo1", K::Combo, {}},
                                                {"frmTest", "Sheet1", K::Sheet, {}}};
const std::vector<std::string> kSmall = {
    "\"12.5\",#TRUE#", "1",       "2",     "\"a\",#TRUE#", "\"b\",#FALSE#", "\"Gaussian\",0",
    "1,1,\"E\"",       "2,1,0.5", "0,0,0", "\"fits\",1",   "1,2.5"};

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text;
}

TEST(DocumentFormat, SmallDocumentReadsEveryKind) {
  const auto read = ReadDocumentText(kSmallLayout, joined(kSmall), "small.ttp");
  ASSERT_TRUE(read.document) << read.error;
  const DocumentData &d = *read.document;
  EXPECT_EQ(d.slot("frmTest", "Text1").text, "12.5");
  EXPECT_TRUE(d.slot("frmTest", "Text1").visible);
  EXPECT_EQ(d.slot("frmTest", "Check1").value, 1);
  EXPECT_EQ(d.slot("frmTest", "List1").items,
            (std::vector<std::pair<std::string, bool>>{{"a", true}, {"b", false}}));
  EXPECT_EQ(d.slot("frmTest", "Combo1").text, "Gaussian");
  EXPECT_EQ(d.slot("frmTest", "Sheet1").cells,
            (std::map<std::pair<int, int>, std::string>{{{1, 1}, "E"}, {{2, 1}, "0.5"}}));
  ASSERT_EQ(d.sections.size(), 1u);
  EXPECT_EQ(d.sections[0].line, 10);
  ASSERT_EQ(d.sections[0].records.size(), 1u);
  EXPECT_EQ(d.sections[0].records[0][1].number, 2.5);
}

TEST(DocumentFormat, DamagedDocumentsAreRefusedNamingFileAndLine) {
  struct Case {
    const char *what;
    int line; // 1-based line replaced; 0 appends; negative keeps only -line lines
    std::string replacement;
    std::string message; // the reason, which the refusal holds after the file name
  };
  const Case cases[] = {
      {"truncated in the grid", -7, "",
       "the file ends before the control frmTest.Sheet1, at line 8"},
      {"empty file", 0, "", "the file ends before the control frmTest.Text1, at line 1"},
      {"text after a closing quote", 1, "\"12.5\",#TRUE# x", "line 1 is not a valid record"},
      {"unclosed quote", 4, "\"a,#TRUE#", "line 4 is not a valid record"},
      {"number for a text", 1, "12.5,#TRUE#",
       "line 1 does not fit the control frmTest.Text1 (a text and its visibility)"},
      {"text too large for a double", 1, "\"1e400 keV\",#TRUE#",
       "line 1 gives the control frmTest.Text1 the value \"1e400 keV\", a number too large for a "
       "double"},
      {"check box value 3", 2, "3", "line 2 does not fit the control frmTest.Check1 (0, 1 or 2)"},
      {"check box value beyond a double", 2, "1e400",
       "line 2 gives the control frmTest.Check1 the value 1e400, a number beyond the range of a "
       "double"},
      {"list of 101 items", 3, "101",
       "line 3 gives the list frmTest.List1 101 items; it holds 0 to 100"},
      {"list longer than its items", 3, "3",
       "line 6 does not fit the control frmTest.List1 (an item count, then the items)"},
      {"combo index as text", 6, "\"Gaussian\",\"0\"",
       "line 6 does not fit the control frmTest.Combo1 (a text and an index)"},
      {"grid column 27", 8, "2,27,0.5",
       "line 8 names the cell (2, 27) outside the grid frmTest.Sheet1"},
      {"grid row 20001", 8, "20001,1,0.5",
       "line 8 names the cell (20001, 1) outside the grid frmTest.Sheet1"},
      {"negative row", 8, "-2,1,0.5",
       "line 8 names the cell (-2, 1) outside the grid frmTest.Sheet1"},
      {"cell of 4001 characters", 8, "2,1,\"" + std::string(4001, 'x') + "\"",
       "line 8 gives the control frmTest.Sheet1 a text longer than 4000 characters"},
      {"cell of 400 digits", 8, "2,1," + std::string(400, '9'),
       "line 8 gives the control frmTest.Sheet1 the value " + std::string(24, '9') +
           "..., a number beyond the range of a double"},
      {"quoted cell 1E400", 8, "2,1,\"-1E400\"",
       "line 8 gives the control frmTest.Sheet1 the value \"-1E400\", a number too large for a "
       "double"},
      {"section without its record", -10, "",
       "the section \"fits\" opened on line 10 ends at line 11"},
      {"section value beyond a double", 11, "1,1e-400",
       "line 11 of the section \"fits\" holds the value 1e-400, a number beyond the range of a "
       "double"},
      {"record after the sections", 0, "1,2,3", "line 12 follows the last control"},
      {"section head with a negative count", 10, "\"fits\",-1", "line 10 follows the last control"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = kSmall;
    const std::string &message = c.message;
    if (c.line < 0)
      lines.resize(static_cast<std::size_t>(-c.line));
    else if (c.line == 0 && c.replacement.empty())
      lines.clear();
    else if (c.line == 0)
      lines.push_back(c.replacement);
    else
      lines[static_cast<std::size_t>(c.line - 1)] = c.replacement;
    const auto read = ReadDocumentText(kSmallLayout, joined(lines), "damaged.ttp");
    EXPECT_FALSE(read.document);
    EXPECT_EQ(read.reason, message);
    EXPECT_EQ(read.error, "The file damaged.ttp is not a document of this kind or it is damaged: " +
                              message + ".");
  }
}

// Lines are counted in the file, also within a quoted text that holds line ends.
TEST(DocumentFormat, LinesAreCountedThroughMultiLineTexts) {
  std::vector<std::string> lines = kSmall;
  lines[0] = "\"S(E) = 1\nthe second line\r\nthe third\",#TRUE#";
  lines[1] = "7";
  const auto read = ReadDocumentText(kSmallLayout, joined(lines), "multi.ttp");
  EXPECT_EQ(read.reason, "line 4 does not fit the control frmTest.Check1 (0, 1 or 2)");
}

TEST(DocumentFormat, MissingFileIsRefusedByName) {
  const auto read = ReadDocumentFile(DocumentType::Rate, "/nonexistent/rate.ttp");
  EXPECT_FALSE(read.document);
  EXPECT_EQ(read.error.rfind("The document /nonexistent/rate.ttp cannot be read (", 0), 0u)
      << read.error;
}

// A document that is not UTF-8 is an older one in Latin-1. The expected bytes are the UTF-8
// encodings of the Latin-1 characters: e acute E9 -> C3 A9, A grave C0 -> C3 80, AF -> C2 AF,
// ED -> C3 AD, A0 -> C2 A0, 80 -> C2 80.
TEST(DocumentFormat, TextThatIsNotUtf8IsReadAsLatin1) {
  const struct {
    const char *what;
    std::string bytes, utf8;
  } cases[] = {
      {"UTF-8 e acute",
       "R\xC3\xA9"
       "f.",
       "R\xC3\xA9"
       "f."},
      {"Latin-1 e acute",
       "R\xE9"
       "f.",
       "R\xC3\xA9"
       "f."},
      {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"UTF-16 surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"sequence cut at the end", "ab\xC3", "ab\xC3\x83"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DocumentTextAsUtf8(c.bytes), c.utf8);
  }
}

// Cells are written as Save writes them: a number unquoted as it stands, anything else quoted
// with doubled quotes, empty cells not at all; the grid ends with 0,0,0.
TEST(DocumentFormat, WriterWritesCellsAsSaveDoes) {
  DocumentData d = DocumentData::empty(layoutOf({K::Sheet, K::Text}));
  d.values[1].text = "line one\nline \"two\"";
  d.values[1].visible = false;
  d.setCell("frmTest", "Control0", 3, 2, ".5");
  d.setCell("frmTest", "Control0", 1, 1, "Ecm(MeV)");
  d.setCell("frmTest", "Control0", 2, 26, "  1.234E03 ");
  d.setCell("frmTest", "Control0", 2, 1, "-1.5E-03");
  d.setCell("frmTest", "Control0", 4, 1, "gone");
  d.setCell("frmTest", "Control0", 4, 1, "");
  d.sections.push_back(
      {"fits", 0, {{RecordField::fromInteger(1), *RecordField::fromNumber(0.25)}}});
  const DocumentWriteResult written = WriteDocumentText(d);
  ASSERT_EQ(written.reason, "");
  EXPECT_EQ(written.text,
            "1,1,\"Ecm(MeV)\"\r\n2,1,-1.5E-03\r\n2,26,\"  1.234E03 \"\r\n3,2,.5\r\n0,0,0\r\n"
            "\"line one\nline \"\"two\"\"\",#FALSE#\r\n"
            "\"fits\",1\r\n1,0.25\r\n");
}

// The writer refuses what could not be opened again, naming the control.
TEST(DocumentFormat, WriterRefusesWhatCouldNotBeOpenedAgain) {
  const struct {
    const char *what;
    void (*change)(DocumentData &);
    const char *reason;
  } cases[] = {
      {"text 1e400", [](DocumentData &d) { d.setText("frmTest", "Text1", "1e400"); },
       "the control frmTest.Text1 holds \"1e400\", a number too large for a double; correct it "
       "before saving"},
      {"cell in column 27", [](DocumentData &d) { d.setCell("frmTest", "Sheet1", 2, 27, "1"); },
       "the cell (2, 27) lies outside the grid frmTest.Sheet1"},
      {"cell of 4001 characters",
       [](DocumentData &d) { d.setCell("frmTest", "Sheet1", 2, 2, std::string(4001, 'x')); },
       "the control frmTest.Sheet1 holds a text longer than 4000 characters"},
      {"check box 3", [](DocumentData &d) { d.values[1].value = 3; },
       "the control frmTest.Check1 holds the state 3; a check box holds 0, 1 or 2"},
      {"101 list items",
       [](DocumentData &d) {
         d.values[2].items.resize(101, {"x", false});
       },
       "the list frmTest.List1 holds 101 items, more than the 100 a document keeps"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto read = ReadDocumentText(kSmallLayout, joined(kSmall), "small.ttp");
    ASSERT_TRUE(read.document) << read.error;
    c.change(*read.document);
    const DocumentWriteResult written = WriteDocumentText(*read.document);
    EXPECT_EQ(written.reason, c.reason);
    EXPECT_EQ(written.text, "");
  }
}

// A box changed in a read document is written on its own line and read back; every other line
// of the shipped document stays as it was.
TEST(DocumentFormat, ChangingOneBoxChangesOneLine) {
  const fs::path path = fs::path(TARVENA_SOURCE_DIR) / "data/examples/n14pg_rate.ttp";
  const std::string original = readFile(path);
  auto read = ReadDocumentText(DocumentType::Rate, original, path.string());
  ASSERT_TRUE(read.document) << read.error;
  read.document->setText("frmRate", "Text3_1", "0.07");
  const DocumentWriteResult written = WriteDocumentText(*read.document);
  ASSERT_EQ(written.reason, "");

  std::istringstream before(original), after(written.text);
  std::vector<std::string> changed;
  for (std::string a, b; std::getline(before, a) && std::getline(after, b);)
    if (a != b) changed.push_back(b);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].substr(0, 7), "\"0.07\",");
  EXPECT_EQ(std::count(written.text.begin(), written.text.end(), '\n'),
            std::count(original.begin(), original.end(), '\n'));

  const auto again = ReadDocumentText(DocumentType::Rate, written.text, "changed.ttp");
  ASSERT_TRUE(again.document) << again.error;
  EXPECT_EQ(again.document->slot("frmRate", "Text3_1").text, "0.07");
  EXPECT_THROW(read.document->setText("frmRate", "Spreadsheet3", "x"), std::logic_error);
  EXPECT_THROW(read.document->setCell("frmRate", "Text3_1", 1, 1, "x"), std::logic_error);
}

} // namespace
} // namespace tarvena
