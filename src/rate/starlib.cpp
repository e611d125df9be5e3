// STARLIB rate tables: the header in the REACLIB column layout and 60 rows "T9 rate f.u.".
#include "rate/starlib.h"

#include "rate/reaclib_nuclides.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tarvena {

namespace {

// Three decimals and an exponent, as in 1.234E-05; the same form serves the rows and the failure
// texts.
std::string sci(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3E", x);
  return text;
}

// Strips leading and trailing white space; an all-blank string gives an empty one.
std::string trim(const std::string &s) {
  std::size_t first = 0, last = s.size();
  while (first < last && std::isspace(static_cast<unsigned char>(s[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(s[last - 1]))) --last;
  return s.substr(first, last - first);
}

// Accepts text only when the whole trimmed string is one number: "1.5E3" gives 1500, while "1.5x"
// leaves input unread, so eof is not reached and nothing is returned.
std::optional<double> number(const std::string &text) {
  const std::string t = trim(text);
  if (t.empty()) return std::nullopt;
  std::istringstream in(t);
  double x = 0;
  in >> x;
  if (in.fail() || !in.eof()) return std::nullopt;
  return x;
}

// Written in the f.u. column and recognised again by ReadStarlib, so a row without a factor
// uncertainty keeps none after a round trip.
constexpr const char *kUnsampled = "unsampled";

} // namespace

// Delegates to T9Grid, so building rows, checking them and writing them all use one array.
const std::array<double, 60> &StarlibTemperatures() {
  return T9Grid();
}

// One row per entry of the result, in its order; the temperatures are not checked here, since
// WriteStarlib compares them with the grid.
std::vector<StarlibRow> StarlibRowsFromSamples(const UncertaintyResult &result) {
  std::vector<StarlibRow> rows;
  for (const TemperatureUncertainty &t : result.rows)
    rows.push_back({t.T9, t.median, t.factorUncertainty});
  return rows;
}

// Pairs rates with grid temperatures up to the shorter of the two: surplus rates are dropped, and
// fewer than 60 rates give a row list that WriteStarlib refuses.
std::vector<StarlibRow> StarlibRowsWithoutSampling(const std::vector<double> &rates) {
  std::vector<StarlibRow> rows;
  const auto &grid = StarlibTemperatures();
  for (std::size_t i = 0; i < rates.size() && i < grid.size(); ++i)
    rows.push_back({grid[i], rates[i], std::nullopt});
  return rows;
}

StarlibText WriteStarlib(const StarlibReaction &reaction, const std::vector<StarlibRow> &rows) {
  StarlibText out;
  const auto &grid = StarlibTemperatures();
  // These checks run before any text is built, so such a failure leaves the text empty.
  if (rows.size() != grid.size()) {
    out.failure =
        "A STARLIB table has 60 temperatures; " + std::to_string(rows.size()) + " were given.";
    return out;
  }
  if (reaction.nuclides.empty() || reaction.nuclides.size() > 6 || reaction.chapter < 1 ||
      reaction.chapter > 99) {
    out.failure = "A STARLIB header names 1 to 6 nuclides and a chapter from 1 to 99.";
    return out;
  }
  // Chapter in columns 1-2, nuclides in 5-character fields from column 6, 8 blanks, the label in
  // columns 44-47, the resonance and reverse flags in 48-49 (blank), 3 blanks, Q from column 53.
  char chapter[8];
  // The chapter takes two columns and three blanks follow, so the first nuclide field starts at
  // column 6: chapter 4 gives " 4   ".
  std::snprintf(chapter, sizeof chapter, "%2d   ", reaction.chapter);
  std::string header = chapter;
  for (std::size_t k = 0; k < 6; ++k) {
    std::string name;
    if (k < reaction.nuclides.size()) {
      name = reaclib::NuclideName(reaction.nuclides[k][0], reaction.nuclides[k][1]).value_or("");
      if (name.empty()) {
        out.failure = "Nuclide " + std::to_string(k + 1) +
                      " (A = " + std::to_string(reaction.nuclides[k][0]) +
                      ", Z = " + std::to_string(reaction.nuclides[k][1]) + ") has no name.";
        return out;
      }
    }
    // Names are right-aligned in 5 columns; fields after the last nuclide are five blanks, which
    // keeps the label at column 44.
    header += std::string(5 - name.size(), ' ') + name;
  }
  // Longer labels are cut to 4 characters and shorter ones padded with blanks.
  std::string label = reaction.label.substr(0, 4);
  label += std::string(4 - label.size(), ' ');
  // E12.5 holds a two-digit exponent: |Q| from 1E100 on would overflow its 12 columns.
  if (!std::isfinite(reaction.Q) || std::abs(reaction.Q) >= 1E100) {
    out.failure = "Q = " + sci(reaction.Q) +
                  " MeV does not fit the 12 columns of the header (|Q| < 1E100 MeV).";
    out.text.clear();
    return out;
  }
  char q[32];
  std::snprintf(q, sizeof q, "%12.5E", reaction.Q);
  // 5 + 30 + 8 = 43 columns come before the label, then 4 label columns, 2 flag blanks and 3
  // blanks, so Q starts at column 53, where ReadStarlib looks for it.
  header += std::string(8, ' ') + label + "  " + std::string(3, ' ') + q;
  out.text = header + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StarlibRow &row = rows[i];
    // The tolerance is relative: at T9 = 0.001 a row may differ by at most 1E-12.
    if (std::abs(row.T9 - grid[i]) > 1E-9 * grid[i]) {
      out.failure = "Row " + std::to_string(i + 1) + ": T9 = " + sci(row.T9) +
                    " is not the table's temperature " + sci(grid[i]) + ".";
      out.text.clear();
      return out;
    }
    if (!std::isfinite(row.rate) ||
        (row.factorUncertainty && !std::isfinite(*row.factorUncertainty))) {
      out.failure = "Row " + std::to_string(i + 1) + ": the rate or its f.u. is not finite.";
      out.text.clear();
      return out;
    }
    if (row.rate < 0) {
      out.failure = "Row " + std::to_string(i + 1) + ": T9 = " + sci(grid[i]) + ", the rate " +
                    sci(row.rate) + " is negative; a table of rates holds none.";
      out.text.clear();
      return out;
    }
    // The grid's temperature is printed rather than the row's own, so every accepted table shows
    // exactly the grid values.
    out.text += sci(grid[i]) + "  " + sci(row.rate) + "  " +
                (row.factorUncertainty ? sci(*row.factorUncertainty) : kUnsampled) + "\n";
  }
  return out;
}

std::optional<StarlibTable> ReadStarlib(const std::string &text) {
  std::istringstream in(text);
  std::string header;
  // The header must reach column 53, where Q begins; Q is read from there to the end of the line.
  if (!std::getline(in, header) || header.size() < 53) return std::nullopt;
  StarlibTable table;
  const auto chapter = number(header.substr(0, 2));
  const auto Q = number(header.substr(52));
  if (!chapter || !Q) return std::nullopt;
  table.chapter = static_cast<int>(*chapter);
  table.Q = *Q;
  for (std::size_t k = 0; k < 6; ++k) {
    // Field k spans columns 6 + 5k to 10 + 5k; blank fields are skipped, so the number of names
    // follows the header.
    const std::string name = trim(header.substr(5 + 5 * k, 5));
    if (!name.empty()) table.nuclides.push_back(name);
  }
  table.label = trim(header.substr(43, 4));
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines are skipped; any other line needs at least three fields, and fields after the
    // third are ignored.
    if (trim(line).empty()) continue;
    std::istringstream fields(line);
    std::string T9, rate, fu;
    if (!(fields >> T9 >> rate >> fu)) return std::nullopt;
    StarlibRow row;
    const auto t = number(T9), r = number(rate);
    if (!t || !r) return std::nullopt;
    row.T9 = *t;
    row.rate = *r;
    // A literal "unsampled" leaves the factor uncertainty empty; any other third field must be a
    // number.
    if (fu != kUnsampled) {
      const auto f = number(fu);
      if (!f) return std::nullopt;
      row.factorUncertainty = *f;
    }
    table.rows.push_back(row);
  }
  // The row count is checked, but the temperatures are not compared with the grid.
  if (table.rows.size() != 60) return std::nullopt;
  return table;
}

} // namespace tarvena
