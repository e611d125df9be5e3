// Whole results grids of the rate engine against tables computed independently with mpmath
// (tests/data/rate/make_rate_cases.py): every cell's text exactly, every number to 1E-6.
#include "rate/rate_adapter.h"
#include "reaction/compilations.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

namespace tarvena {
namespace {

// Reads a reference case as tab-separated rows tagged by a kind, turns the input rows into a
// RateRequest and, when asked, a new polynomial S-factor fit, and keeps the expected cells,
// notices and formula texts. The parameterised test runs ComputeRate on that request and checks
// the number of cells, each cell's text and value, the notices and the two formula texts. Unescape
// turns the two-character escapes \r and \n back into control characters, so that multi-line
// formula texts can sit on one row; any other backslash is kept as it is.
std::string Unescape(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
      out += text[i + 1] == 'r' ? '\r' : '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct ExpectedCell {
  std::string text;
  std::string value; // empty for headers
  // Set for "cell?" rows: only the value of such a cell is compared, not its text.
  bool textAmbiguous = false;
};

struct RateCase {
  RateMethod method = RateMethod::Simple;
  RateRequest request;
  FitRegistry fits;
  std::string fitFormula;     // expected S-factor fit formula, when the case makes a fit
  std::string madeFitFormula; // the one the engine made
  // Keyed by (row, column); row 1 holds the headers.
  std::map<std::pair<int, int>, ExpectedCell> cells;
  std::optional<std::string> formula2, formula4;
  std::vector<std::string> notices;
};

// Rows of unknown kind are ignored. The fit is made only after every row is read, because the
// fitpoint rows need not come before the "input fit" row.
RateCase ReadCase(const std::string &name) {
  RateCase c;
  std::vector<DataPoint> fitPoints;
  std::string fitOrder;
  bool fitLog = false, makeFit = false;
  for (const auto &row :
       testing::ReadTable("rate/" + name + ".txt", testing::FieldSeparator::Tabs)) {
    const auto &f = row.fields;
    const std::string &kind = f[0];
    RateRequest &r = c.request;
    if (kind == "input" && f[1] == "method") {
      // The method is stored as its integer value and cast to the enum.
      c.method = static_cast<RateMethod>(std::stoi(f[2]));
    } else if (kind == "input" && f[1] == "reaction") {
      // The six reaction fields are f[2] to f[7].
      for (int i = 0; i < 6; ++i) r.reaction[static_cast<std::size_t>(i)] = f[2 + i];
    } else if (kind == "input" && f[1] == "grid") {
      // Count, start and step are read only for a regular grid; the standard grid leaves them
      // empty.
      r.standardGrid = f[2] == "standard";
      if (!r.standardGrid) {
        r.gridCount = f[3];
        r.gridStart = f[4];
        r.gridStep = f[5];
      }
    } else if (kind == "input" && f[1] == "S") {
      r.S0 = f[2];
      r.S1 = f[3];
      r.S2 = f[4];
    } else if (kind == "input" && f[1] == "nonres") {
      r.widths = f[2];
      r.points = f[3];
      r.degree = f[4];
    } else if (kind == "input" && f[1] == "fit") {
      makeFit = true;
      fitOrder = f[2];
      fitLog = f[3] == "1";
    } else if (kind == "input" && f[1] == "interpolation") {
      // A fit made by ReadCase replaces this fitIndex of 0 at the end.
      r.fitIndex = 0;
      r.logS = f[2] == "1";
    } else if (kind == "input" && f[1] == "fiteach") {
      r.fitEachResonance = f[2] == "1";
    } else if (kind == "fitpoint") {
      fitPoints.push_back({std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), true});
    } else if (kind == "fitformula") {
      c.fitFormula = f[1];
    } else if (kind == "datarow") {
      r.dataRows.push_back({f[1], f[2], f.size() > 3 ? f[3] : ""});
    } else if (kind == "resonance") {
      std::array<std::string, 9> row;
      for (int i = 0; i < 9; ++i) row[static_cast<std::size_t>(i)] = f[1 + i];
      r.resonanceRows.push_back(row);
      // The eleventh field selects the resonance only when it is "1".
      r.resonanceSelected.push_back(f[10] == "1");
      // The reference tables evaluate the Breit-Wigner tail at the Gamow peak.
      r.resonanceShapes.emplace_back("Gamow-peak tail");
    } else if (kind == "cell" || kind == "cell?") {
      // The value field is optional; it stays empty for header cells, which then get no numeric
      // check.
      c.cells[{std::stoi(f[1]), std::stoi(f[2])}] = {f[3], f.size() > 4 ? f[4] : "",
                                                     kind == "cell?"};
    } else if (kind == "formula2") {
      c.formula2 = Unescape(f[1]);
    } else if (kind == "notice") {
      c.notices.push_back(f[1]);
    } else if (kind == "formula4") {
      c.formula4 = Unescape(f[1]);
    }
  }
  if (makeFit) {
    const auto made = NewPolynomialFit(c.fits, fitPoints, fitOrder, fitLog, 0.0, 1.0);
    EXPECT_TRUE(made.ok);
    c.madeFitFormula = made.formula;
    // The request then refers to the number the registry gave the new fit.
    c.request.fitIndex = made.fitNumber;
  }
  return c;
}

// Formula texts agree when their words agree exactly and each printed number differs by at most
// one unit in its last digit (the coefficients of the fits are printed with 3 or 4 digits, and
// an input difference of 1E-7 may still move a last digit).
void ExpectSameFormula(const std::string &got, const std::string &want, const std::string &what) {
  // Group 1 holds the decimals and group 2 the exponent. Integers without a point do not match, so
  // they stay part of the words that must agree exactly.
  static const std::regex number(R"([-+]?\d+\.(\d+)(E-?\d+)?)");
  const std::string gotWords = std::regex_replace(got, number, "#");
  const std::string wantWords = std::regex_replace(want, number, "#");
  EXPECT_EQ(gotWords, wantWords) << what;
  auto g = std::sregex_iterator(got.begin(), got.end(), number);
  auto w = std::sregex_iterator(want.begin(), want.end(), number);
  // Walks both number lists together and stops at the shorter one; a difference in how many
  // numbers there are already shows as a difference in the words.
  for (; g != std::sregex_iterator() && w != std::sregex_iterator(); ++g, ++w) {
    const std::string wantText = w->str();
    // One unit in the last digit: "2.000E-01" gives 1E-3 times 1E-1 = 1E-4. substr(1) drops the
    // "E" before the exponent.
    const double unit = std::pow(10.0, -static_cast<double>((*w)[1].length())) *
                        ((*w)[2].matched ? std::pow(10.0, std::stod((*w)[2].str().substr(1))) : 1);
    // The factor 1.01 allows for rounding in converting the decimal texts.
    EXPECT_NEAR(std::stod(g->str()), std::stod(wantText), 1.01 * unit)
        << what << ": " << g->str() << " against " << wantText;
  }
}

class RateCaseTest : public ::testing::TestWithParam<const char *> {};

TEST_P(RateCaseTest, GridMatchesIndependentCalculation) {
  const std::string name = GetParam();
  RateCase c = ReadCase(name);
  ASSERT_FALSE(c.cells.empty()) << name;
  EXPECT_EQ(c.madeFitFormula, c.fitFormula) << name << ": S-factor fit formula";

  const CompilationLists noLists;
  const RateResult result = ComputeRate(c.method, c.request, c.fits, noLists, PhysicalConstants{});
  ASSERT_FALSE(result.fault) << name;
  ASSERT_FALSE(result.stopped) << name;
  EXPECT_EQ(result.notices, c.notices) << name;

  std::map<std::pair<int, int>, CellText> written;
  for (const CellText &cell : result.cells) written[{cell.row, cell.column}] = cell;
  // Equal counts, together with the per-cell lookup below, mean that no extra cell was written.
  EXPECT_EQ(written.size(), c.cells.size()) << name << ": number of cells written";

  for (const auto &[where, expected] : c.cells) {
    const auto [row, column] = where;
    const auto it = written.find(where);
    if (it == written.end()) {
      ADD_FAILURE() << name << ": cell (" << row << "," << column << ") not written";
      continue;
    }
    const CellText &got = it->second;
    if (!expected.textAmbiguous) {
      EXPECT_EQ(got.text, expected.text)
          << name << ": text of cell (" << row << "," << column << ")";
    }
    if (expected.value.empty()) continue;
    const double want = std::stod(expected.value);
    // ASSERT ends the case at the first non-finite value.
    ASSERT_TRUE(std::isfinite(got.value));
    // "Accuracy" = |2 (rate - fit)/(rate + fit)| is a difference of nearly equal numbers: a
    // relative error d of the fit moves it by about 2d, so it is held to 1E-6 absolute.
    const bool accuracyColumn =
        c.cells.count({1, column}) && c.cells.at({1, column}).text == "Accuracy";
    // Otherwise the tolerance is relative: a value of 2.5E-10 is held to 2.5E-16.
    const double tolerance = accuracyColumn ? 1E-6 : 1E-6 * std::fabs(want);
    EXPECT_NEAR(got.value, want, tolerance)
        << name << ": value of cell (" << row << "," << column << ")";
  }
  if (c.formula2) {
    ASSERT_TRUE(result.formulaNonResonant.has_value()) << name;
    ExpectSameFormula(*result.formulaNonResonant, *c.formula2, name + ": RichTextBox2");
  }
  if (c.formula4) {
    // formulaResonant is a plain string, so its presence is not asserted as formulaNonResonant's
    // is.
    ExpectSameFormula(result.formulaResonant, *c.formula4, name + ": RichTextBox4");
  }
}

// Each parameter is both the name of the test and the file rate/<name>.txt that ReadCase opens.
INSTANTIATE_TEST_SUITE_P(Tables, RateCaseTest,
                         ::testing::Values("c12pg_simple_standard", "he3ag_simple_regular",
                                           "c12pg_nonres_polyfit", "c12pg_nonres_logfit_regular",
                                           "c12pg_nonres_interpolation",
                                           "c12pg_nonres_interpolation_sets", "c12pg_resonant_each",
                                           "he3ag_resonant_multi"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace tarvena
