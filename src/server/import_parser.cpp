#include "server/import_parser.h"

#include "common/format.h"

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

// Server imports clear only these columns; local imports use 0, the whole row.
constexpr int kServerColumns = 5; // energy, S, dS, reference label and one spare column

std::string lineError(std::size_t index, const std::string &problem) {
  return "Line " + std::to_string(index + 1) + " of the file " + problem +
         "; nothing was imported.";
}

bool startsReferences(const std::vector<std::string> &fields) {
  return !fields.empty() && !fields[0].empty() && fields[0][0] == '=';
}

// A line whose first field is not a number is a heading, unless it starts the references.
bool isDataLine(const std::vector<std::string> &fields) {
  return !fields.empty() && IsNumber(fields[0]);
}

// The first field whose numeric reading does not fit a double, or -1.
int overflowingField(const std::vector<std::string> &fields) {
  // Text fields are checked too; the caller acts on the result only for data lines and a local
  // title line.
  for (std::size_t j = 0; j < fields.size(); ++j)
    if (!std::isfinite(Val(fields[j]))) return int(j);
  return -1;
}

bool isReactionRecord(const std::vector<std::string> &fields) {
  // The first six fields must all be numbers; further fields are allowed.
  if (fields.size() < 6) return false;
  for (int j = 0; j < 6; ++j)
    if (!IsNumber(fields[j])) return false;
  return true;
}

// A point is usable when its S-factor is a positive number (the fits may fit ln S) and its
// uncertainty, when given, a number not below 0. A point with dS = 0 is kept, from a local file
// as from the server: it is a point without an uncertainty, which a weighted fit refuses by name
// rather than an import dropping it unseen. `s` and `ds` are the fields of S and dS.
bool hasPositiveSFactor(const std::vector<std::string> &fields, std::size_t s = 1,
                        std::size_t ds = 2, double factor = 1) {
  // Dividing before the sign test keeps it right for a negative factor: with factor -2, a field of
  // -4 gives S = 2 and passes. The negated test also rejects NaN.
  if (fields.size() <= s || !IsNumber(fields[s]) || !(Val(fields[s]) / factor > 0)) return false;
  // An absent uncertainty field is accepted; a present one must be a number.
  return fields.size() <= ds || (IsNumber(fields[ds]) && Val(fields[ds]) / factor >= 0);
}

// The reference lines as they stand, without the blanks at their ends.
std::string referenceText(const std::vector<std::string> &lines, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i) {
    // Only trailing blanks and tabs are cut, and every line, the last too, ends in CR LF: lines "a
    // " and "b" give "a\r\nb\r\n".
    std::string_view line = lines[i];
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    text.append(line).append("\r\n");
  }
  return text;
}

// A data line of a server file: energy in field 0, S-factor and its uncertainty in fields 3
// and 4, each divided by its factor; the reference label (field 5) on the first line of a block.
std::string addServerRow(ImportPlan &plan, const std::vector<std::string> &fields, int row,
                         bool firstOfBlock, double energyFactor, double sFactorFactor) {
  // Fields 1 and 2 of a server line are not read.
  if (fields.size() < 5 || !IsNumber(fields[3]) || !IsNumber(fields[4]))
    return "has no S-factor and uncertainty in its fourth and fifth fields";
  const double energy = Val(fields[0]) / energyFactor;
  const double sFactor = Val(fields[3]) / sFactorFactor;
  const double uncertainty = Val(fields[4]) / sFactorFactor;
  // A division can overflow even when each field fits, as 1e300 divided by a factor of 1e-10.
  if (!std::isfinite(energy) || !std::isfinite(sFactor) || !std::isfinite(uncertainty))
    return "gives, divided by the reaction's factors, a number too large for a double";
  plan.cells.push_back({row, 1, {}, true, energy});
  plan.cells.push_back({row, 2, {}, true, sFactor});
  plan.cells.push_back({row, 3, {}, true, uncertainty});
  // The caller passes i == lastHeading + 1, so a data line right after the title, with no heading
  // yet, also carries the label.
  if (firstOfBlock && fields.size() > 5) plan.cells.push_back({row, 4, fields[5]});
  return {};
}

// Field j goes as text to column j + 1, unchecked.
void addLocalRow(ImportPlan &plan, const std::vector<std::string> &fields, int row) {
  for (std::size_t j = 0; j < fields.size(); ++j)
    plan.cells.push_back({row, int(j) + 1, fields[j]});
}

} // namespace

// Blanks are cut before the trailing line ends, so "a\r\n " leaves "a"; an empty text still yields
// one empty line.
std::vector<std::string> importLines(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

ImportParse parseImport(std::string_view text, ImportLayout layout, double energyFactor,
                        double sFactorFactor, const ImportChecks &checks,
                        const RunContext *context) {
  ImportParse result;
  ImportPlan &plan = result.plan;
  const bool server = layout == ImportLayout::Server;
  // The factors are checked before any line, so a zero divisor never reaches addServerRow.
  if (server && (energyFactor == 0 || sFactorFactor == 0)) {
    return {{}, "The energy or S-factor factor of this reaction is zero; nothing was imported."};
  }
  // A divisor beyond the range of a double would turn every point into 0 without a word.
  if (server && (!std::isfinite(energyFactor) || !std::isfinite(sFactorFactor))) {
    return {{},
            "The energy or S-factor factor of this reaction is not a finite number; nothing was "
            "imported."};
  }
  plan.clearColumns = server ? kServerColumns : 0;

  const std::vector<std::string> lines = importLines(text);
  // The title takes grid row 1, so the first kept data line lands on row 2.
  int row = 0;
  std::size_t lastHeading = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (context && i % 4096 == 0) {
      if (context->cancelled()) return {{}, kImportStopped};
      context->report(int(i), int(lines.size()));
    }
    // Only a line starting with "=" may exceed the length; lines after it are never reached
    // because the loop stops there.
    if (lines[i].size() > kMaxImportLineLength) {
      const std::string head = Trim(std::string_view(lines[i]).substr(0, 64));
      if (head.empty() || head[0] != '=')
        return {
            {},
            lineError(i, "is longer than " + std::to_string(kMaxImportLineLength) + " characters")};
    }
    const std::vector<std::string> fields = SplitFields(Trim(lines[i]));
    if (fields.size() > std::size_t(kMaxImportFields))
      return {{}, lineError(i, "has more than 20 fields")};
    if (i == 0 && checks.reactionRecord && !isReactionRecord(fields))
      return {{},
              "The first line of the file does not hold the six numbers of the reaction "
              "(A1 Z1 A2 Z2 I1 I2); nothing was imported."};
    if (const int j = overflowingField(fields);
        j >= 0 && ((i == 0 && !server) || isDataLine(fields)))
      return {{},
              lineError(i, "has in its field " + std::to_string(j + 1) +
                               " a number too large for a double")};
    if (i == 0 || isDataLine(fields)) {
      // For a server line lacking fields 3 and 4 this is true, so addServerRow refuses the file
      // instead of the line being skipped.
      const bool usable = server ? fields.size() < 5 || !IsNumber(fields[3]) ||
                                       hasPositiveSFactor(fields, 3, 4, sFactorFactor)
                                 : hasPositiveSFactor(fields);
      // A skipped line does not advance `row`, so kept points stay on consecutive rows.
      if (i > 0 && checks.positiveSFactors && !usable) {
        plan.skippedLines.push_back(int(i));
        continue;
      }
      ++row;
      // A server title is counted as row 1 but its fields are dropped.
      if (i == 0) {
        if (!server) plan.titles = fields;
        continue;
      }
      // row - 1 counts this line: with maxRows 100 the 101st data line refuses, and the message
      // counts every data line up to the "=" line.
      if (checks.maxRows > 0 && row - 1 > checks.maxRows) {
        int total = row - 1;
        for (std::size_t k = i + 1; k < lines.size(); ++k) {
          const auto more = SplitFields(Trim(lines[k]));
          if (startsReferences(more)) break;
          if (isDataLine(more)) ++total;
        }
        return {{},
                "The file holds " + std::to_string(total) + " " + checks.rowNoun +
                    "; the window holds at most " + std::to_string(checks.maxRows) +
                    ". Nothing was imported."};
      }
      plan.clearedRows.push_back(row);
      if (!server) {
        addLocalRow(plan, fields, row);
        continue;
      }
      const std::string problem =
          addServerRow(plan, fields, row, i == lastHeading + 1, energyFactor, sFactorFactor);
      if (!problem.empty()) return {{}, lineError(i, problem)};
    } else if (startsReferences(fields)) {
      plan.references = referenceText(lines, i + 1);
      break;
    } else {
      // Each heading starts a new block, whose first data line gets the reference label.
      lastHeading = i;
    }
  }
  // Title plus three points leaves row 4: count 3 and stale rows from 5, clearing what a longer
  // earlier import left below.
  plan.count = row - 1;
  plan.firstStaleRow = row + 1;
  return result;
}

std::string notTextReason(std::string_view bytes) {
  // A UTF-16 byte order mark is tested first, so such files get the more specific reason.
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return "it is written in UTF-16, not as plain text";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Tab, LF, CR and FF pass, as does every byte from 0x80, so UTF-8 text is accepted.
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || u == 0x7F)
      return "it is not a text file";
  }
  // Tested last, so a text of blanks only reads "it is empty".
  if (Trim(bytes).empty()) return "it is empty";
  return {};
}

std::string skippedLinesMessage(const std::vector<int> &skippedLines) {
  if (skippedLines.empty()) return {};
  std::string numbers;
  const std::size_t shown = std::min<std::size_t>(skippedLines.size(), 10);
  for (std::size_t k = 0; k < shown; ++k)
    numbers += (k ? ", " : "") + std::to_string(skippedLines[k] + 1);
  if (shown < skippedLines.size()) numbers += ", ...";
  const std::size_t n = skippedLines.size();
  return std::to_string(n) + (n == 1 ? " data line was" : " data lines were") +
         " skipped because the S-factor is not a positive number or its uncertainty is "
         "negative (line" +
         (n == 1 ? " " : "s ") + numbers + ").";
}

} // namespace tarvena
