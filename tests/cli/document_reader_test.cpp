// Reading work documents without a window: the shipped rate document gives the request its
// window builds, and damaged or truncated documents are refused with the file and the line.
#include "cli/document_reader.h"

#include "cli/document_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace tarvena;
using namespace tarvena::cli;

namespace {

std::string example(const std::string &name) {
  std::ifstream in(std::string(TARVENA_SOURCE_DIR) + "/data/examples/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &l : lines) text += l + "\n";
  return text;
}

// The numbers below are those of the file itself (data/examples/n14pg_rate.ttp) and of its
// README: A1 Z1 A2 Z2 I1 I2 = 1.0078250319 1 14.0030740042 7 1 1 (NUBASE2020 atomic masses),
// the standard grid, both compilations ticked, two fits
// S(E) = c1 + c2 E with fit 2 chosen, 110 data points, 79 cells switched off.
TEST(RateDocumentReader, ShippedDocumentGivesTheWindowsRequest) {
  const auto read = ReadDocumentText(DocumentType::Rate, example("n14pg_rate.ttp"), "n14pg.ttp");
  ASSERT_TRUE(read.document) << read.error;
  std::string error;
  const auto doc = RateFromDocument(*read.document, error);
  ASSERT_TRUE(doc) << error;
  const RateRequest &q = doc->request;
  EXPECT_EQ(q.reaction,
            (std::array<std::string, 6>{"1.0078250319", "1", "14.0030740042", "7", "1", "1"}));
  EXPECT_TRUE(q.standardGrid);
  EXPECT_TRUE(q.ca88);
  EXPECT_TRUE(q.kesto);
  EXPECT_FALSE(q.logS);
  EXPECT_EQ(q.fitIndex, 2);
  ASSERT_EQ(doc->fits.count(), 2);
  const SFactorFit &fit = *doc->fits.fit(1);
  EXPECT_EQ(fit.coef, (std::vector<double>{0.001938016989266393, -9.545490304705753E-05}));
  EXPECT_FALSE(fit.logS);
  EXPECT_EQ(q.dataRows.size(), 110u);
  EXPECT_EQ(q.dataRows[0], (std::array<std::string, 3>{"0.223", "0.004154", "0.000302"}));
  EXPECT_EQ(doc->switchedOffPoints, 79);
  EXPECT_TRUE(q.resonanceRows.empty());
  EXPECT_EQ(doc->savedMethod, RateMethod::NonResonant);
  // The interpolation rows go to the engine only when the interpolation is the chosen curve.
  EXPECT_TRUE(RateRequestFor(RateMethod::NonResonant, *doc).dataRows.empty());
}

// The shipped R-matrix document marks E, G and Gg of its pole and C as varied (its section
// "varied parameters": cells (1,4), (4,1), (4,2), (4,3)) and holds 161 points in rows 2 ... 162.
TEST(RMatrixDocumentReader, ShippedDocumentGivesPolesMarksAndData) {
  const auto read =
      ReadDocumentText(DocumentType::RMatrix, example("c12pg_rmatrix.trm"), "c12pg.trm");
  ASSERT_TRUE(read.document) << read.error;
  std::string error;
  const auto doc = RMatrixFromDocument(*read.document, error);
  ASSERT_TRUE(doc) << error;
  const rmatrix::RMatrixRequest &q = doc->request;
  EXPECT_EQ(q.npole, "1");
  ASSERT_EQ(q.poleRows.size(), 1u);
  EXPECT_EQ(q.poleRows[0][0], "0.422200116819515");
  EXPECT_EQ(q.poleRed, (std::vector<std::array<bool, 3>>{{true, true, true}}));
  EXPECT_TRUE(q.CRed);
  EXPECT_EQ(q.transition[5], "-1.9435");
  ASSERT_EQ(q.data.size(), 161u);
  EXPECT_EQ(q.data.back().row, 162);
  EXPECT_EQ(q.data.back().E, "2.31046");
  EXPECT_EQ(q.data.back().selection, "*");
}

// The shipped document turned into one with a gap in the energy column at row `gap`: the data
// window's control holds the rows above it, the section "data rows" the rows below, as the window
// saves such a grid. `gapCells` are left in the gap row (none: the row is empty).
std::string withDataGap(int gap, const std::vector<std::string> &gapCells) {
  const auto original = lines(example("c12pg_rmatrix.trm"));
  const auto head = std::find(original.begin(), original.end(), "\"varied parameters\",4");
  std::vector<std::string> out, below;
  // The data window's grid is the last control: its cells run from after line 1028 to "0,0,0".
  const auto end = head - 1;
  for (auto it = original.begin(); it != end; ++it) {
    const int row = std::atoi(it->c_str());
    const bool dataCell = it - original.begin() >= 1028 && row >= 2;
    if (!dataCell || row < gap)
      out.push_back(*it);
    else if (row > gap) {
      const auto c1 = it->find(','), c2 = it->find(',', c1 + 1);
      std::string value = it->substr(c2 + 1);
      if (value.front() != '"') value = '"' + value + '"';
      below.push_back(it->substr(0, c2 + 1) + value);
    }
  }
  for (const std::string &cell : gapCells) out.push_back(std::to_string(gap) + "," + cell);
  out.push_back("0,0,0");
  out.insert(out.end(), head, head + 5);
  out.push_back("\"data rows\"," + std::to_string(below.size()));
  out.insert(out.end(), below.begin(), below.end());
  return joined(out);
}

// The points below an empty energy cell are data: a gap at row 50 leaves 160 points, with the
// rows below it read from the section; a gap row holding S and dS without an energy is a point
// the engine refuses by its row, not one skipped.
TEST(RMatrixDocumentReader, DataRowsBelowAnEnergyGapArePoints) {
  const auto original = lines(example("c12pg_rmatrix.trm"));
  ASSERT_EQ(original[1028], "1,1,\"Ecm(MeV)\"") << "the data window's grid has moved";
  struct Case {
    const char *what;
    std::vector<std::string> gapCells;
    std::size_t points;
  };
  const Case cases[] = {{"empty row", {}, 160u}, {"S and dS only", {"2,0.002", "3,0.0002"}, 161u}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = ReadDocumentText(DocumentType::RMatrix, withDataGap(50, c.gapCells), "gap");
    ASSERT_TRUE(read.document) << read.error;
    ASSERT_NE(read.document->section("data rows"), nullptr);
    EXPECT_FALSE(read.document->section("data rows")->records.empty());
    std::string error;
    const auto doc = RMatrixFromDocument(*read.document, error);
    ASSERT_TRUE(doc) << error;
    const auto &data = doc->request.data;
    ASSERT_EQ(data.size(), c.points);
    EXPECT_EQ(data.back().row, 162);
    EXPECT_EQ(data.back().E, "2.31046");
    EXPECT_EQ(data.back().dS, "1.20717e-05");
    EXPECT_EQ(data.back().selection, "*");
    const auto at50 =
        std::find_if(data.begin(), data.end(), [](const auto &p) { return p.row == 50; });
    if (c.gapCells.empty()) {
      EXPECT_EQ(at50, data.end());
    } else {
      ASSERT_NE(at50, data.end());
      EXPECT_EQ(at50->E, "");
      EXPECT_EQ(at50->S, "0.002");
    }
  }
}

// Damaged sections of an R-matrix document are refused with the file and the line.
TEST(RMatrixDocumentReader, DamagedSectionsAreRefused) {
  const auto original = lines(example("c12pg_rmatrix.trm"));
  ASSERT_EQ(original[1591], "1,4");
  struct Case {
    int line; // 1-based line replaced
    const char *replacement;
    const char *message;
  };
  const Case cases[] = {
      {1592, "2,4", "record 1 of the section \"varied parameters\" (line 1592)"},
      {1593, "4,5", "record 2 of the section \"varied parameters\" (line 1593)"},
      {1596, "\"data rows\",1\n1,1,\"0.5\"", "record 1 of the section \"data rows\" (line 1597)"},
      {1596, "\"data rows\",1\n200,30,\"0.5\"", "record 1 of the section \"data rows\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.replacement);
    auto text = original;
    text[static_cast<std::size_t>(c.line - 1)] = c.replacement;
    const auto read = ReadDocumentText(DocumentType::RMatrix, joined(text), "damaged.trm");
    ASSERT_TRUE(read.document) << read.error;
    std::string error;
    EXPECT_FALSE(RMatrixFromDocument(*read.document, error));
    EXPECT_NE(error.find("damaged.trm"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A document of an older program in Latin-1 reads as its text in UTF-8.
TEST(RateDocumentReader, Latin1DocumentIsReadAsLatin1) {
  auto text = lines(example("n14pg_rate.ttp"));
  text[23] = "\"Th\xE9orie.txt\",#TRUE#"; // Label3(0), the theoretical curve's file
  const auto read = ReadDocumentText(DocumentType::Rate, joined(text), "old.ttp");
  ASSERT_TRUE(read.document) << read.error;
  EXPECT_EQ(read.document->slot("frmRate", "Label3_0").text, "Th\xC3\xA9orie.txt");
}

struct Damage {
  const char *what;
  int line; // 1-based line replaced, 0 to append, negative to keep only -line lines
  const char *replacement;
  const char *message; // a fragment the refusal must hold
};

// Each case damages one line of the shipped document (line 40 is the first data cell "2,1,0.223",
// line 26 the "0" of Check1, line 1104 the coefficients of fit 1, followed by those of fit 2 and
// the three lines of the uncertainties section).
const Damage kDamages[] = {
    {"truncated", -30, "", "the file ends before the control frmRate.Check2_0, at line 31"},
    {"number for a text", 1, "1,#TRUE#", "line 1 does not fit the control frmRate.Text2_0"},
    {"text after a closing quote", 15, "\"\",#TRUE# x", "line 15 is not a valid record"},
    {"check box beyond 2", 26, "3", "line 26 does not fit the control frmRate.Check1"},
    {"cell outside the grid", 40, "2,99,0.223", "line 40 names the cell (2, 99) outside"},
    {"number too large", 40, "2,1,\"1e400\"", "line 40 gives the control frmRate.Spreadsheet1_0"},
    {"fit without coefficients", 1104, "2,#FALSE#,\"x\",1", "fit 1 (line 1104)"},
    {"record after the sections", 0, "1,2,3", "line 1109 follows the last control"},
};

TEST(RateDocumentReader, DamagedDocumentsAreRefusedNamingFileAndLine) {
  const auto original = lines(example("n14pg_rate.ttp"));
  ASSERT_EQ(original.size(), 1108u);
  ASSERT_EQ(original[39], "2,1,0.223");
  ASSERT_EQ(original[25], "0");
  for (const Damage &d : kDamages) {
    SCOPED_TRACE(d.what);
    auto text = original;
    if (d.line < 0)
      text.resize(static_cast<std::size_t>(-d.line));
    else if (d.line == 0)
      text.push_back(d.replacement);
    else
      text[static_cast<std::size_t>(d.line - 1)] = d.replacement;
    const auto read = ReadDocumentText(DocumentType::Rate, joined(text), "damaged.ttp");
    std::string error = read.error;
    if (read.document) {
      const auto doc = RateFromDocument(*read.document, error);
      EXPECT_FALSE(doc);
    }
    EXPECT_NE(error.find("damaged.ttp"), std::string::npos) << error;
    EXPECT_NE(error.find(d.message), std::string::npos) << error;
  }
}

} // namespace
