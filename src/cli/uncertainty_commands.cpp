/*
 * Reads, checks and writes the section "uncertainties" of a document and turns it into the numbers
 * of a sampling run. ParseSpread reads one typed uncertainty. UncertaintiesOfRecords walks the
 * section's records in order and stops at the first one that does not fit, recording why in
 * `error`; UncertaintiesOfDocument finds the section and adds the file name to that error.
 * UncertaintyRecords writes the kept uncertainties back as records, and InputUncertaintiesOf
 * parses the kept texts into spreads. UncertaintyColumns and AppendUncertaintyRows build the
 * result table of a run.
 */
#include "cli/uncertainty_commands.h"

#include "cli/strict_number.h"

#include <cmath>
#include <map>

namespace tarvena::cli {

namespace {

// Only spaces and tabs are removed; a text of nothing but these gives "".
std::string trim(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

} // namespace

std::optional<Spread> ParseSpread(const std::string &typed) {
  std::string text = trim(typed);
  // "-" holds the place of a missing value in a column of an imported file.
  if (text.empty() || text == "-") return Spread{};
  Spread s;
  // A trailing '%' makes the value relative and is cut off before the number is read, so "10 %"
  // reads as 10 and is stored as 0.1. A lone "%" leaves empty text, which StrictNumber refuses.
  if (text.back() == '%') {
    s.relative = true;
    text = trim(text.substr(0, text.size() - 1));
  }
  const auto x = StrictNumber(text);
  // Negative values are refused, so "-5%" fails while "-" alone has already been accepted as none.
  if (!x || *x < 0) return std::nullopt;
  s.value = s.relative ? *x / 100 : *x;
  return s;
}

std::optional<DocumentUncertainties> UncertaintiesOfRecords(const std::vector<Record> &records,
                                                            int line, std::string &error,
                                                            std::optional<int> resonanceCount) {
  DocumentUncertainties out;
  std::map<int, int> resonanceLines, fitLines; // the line of each number's first record
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record &r = records[i];
    const int here = line + 1 + static_cast<int>(i);
    const std::string where =
        "the section \"" + std::string(kUncertaintySection) + "\" (line " + std::to_string(here) + ")";
    // One record per resonance and per fit: a second one would silently replace the first.
    const auto repeated = [&](std::map<int, int> &lines, const char *what, int k) {
      // emplace leaves the first line in place, so the message points to the first record as well
      // as this one.
      const auto [first, fresh] = lines.emplace(k, here);
      if (fresh) return false;
      error = where + " holds a second record for " + what + " " + std::to_string(k) +
              " (the first is on line " + std::to_string(first->second) + ")";
      return true;
    };
    const bool numbered = r.size() >= 2 && r[0].isString() && r[1].isInteger() && r[1].toInt() >= 1;
    // A resonance record needs exactly six fields and a number no larger than kMaxResonances. One
    // that fails these checks is not tried as another form and ends in the general error below.
    if (numbered && r[0].text == "resonance" && r.size() == 6 && r[2].isString() &&
        r[3].isString() && r[4].isString() && r[5].isBoolean() && r[1].toInt() <= kMaxResonances) {
      ResonanceUncertainty u{r[2].text, r[3].text, r[4].text, r[5].boolean};
      // The texts are only checked here; they are kept as typed, not as numbers.
      for (const std::string *t : {&u.dE, &u.dGp, &u.dGg})
        if (!ParseSpread(*t)) {
          error = where + " holds the uncertainty \"" + *t +
                  "\", which is not a number, a percentage or empty";
          return std::nullopt;
        }
      const int k = r[1].toInt();
      if (resonanceCount && k > *resonanceCount) {
        error = where + " holds the uncertainties of resonance " + std::to_string(k) +
                ", and the resonance table has " + std::to_string(*resonanceCount) +
                (*resonanceCount == 1 ? " resonance" : " resonances");
        return std::nullopt;
      }
      if (repeated(resonanceLines, "resonance", k)) return std::nullopt;
      out.resonances[k] = u;
      continue;
    }
    if (numbered && r[0].text == "fit" && r.size() >= 3 && r[1].toInt() <= kMaxFits) {
      FitUncertainty f;
      // The normalisation must be finite and not negative, while covariance entries may take
      // either sign. The loop stops at the first field that is not a finite number.
      bool fine = r[2].isNumber() && std::isfinite(r[2].number) && r[2].number >= 0;
      f.normalisation = r[2].number;
      for (std::size_t j = 3; fine && j < r.size(); ++j) {
        fine = r[j].isNumber() && std::isfinite(r[j].number);
        f.covariance.push_back(r[j].number);
      }
      const std::size_t n = f.covariance.size();
      // The covariance must be a square of at most kMaxFitCoefficients per side: 4 values give m =
      // 2 and are accepted, 3 values round to m = 2 and fail since 4 ≠ 3, and none at all gives m
      // = 0, meaning no covariance is kept.
      const auto m = static_cast<std::size_t>(std::lround(std::sqrt(double(n))));
      if (fine && m * m == n && m <= static_cast<std::size_t>(kMaxFitCoefficients)) {
        if (repeated(fitLines, "fit", r[1].toInt())) return std::nullopt;
        out.fits[r[1].toInt()] = f;
        continue;
      }
    }
    error = where + " is not a resonance's or a fit's uncertainties";
    return std::nullopt;
  }
  return out;
}

std::optional<DocumentUncertainties> UncertaintiesOfDocument(const DocumentData &d,
                                                             std::string &error,
                                                             std::optional<int> resonanceCount) {
  const DocumentSectionData *section = d.section(kUncertaintySection);
  // A document without the section has no uncertainties, which is not an error.
  if (!section) return DocumentUncertainties{};
  auto out = UncertaintiesOfRecords(section->records, section->line, error, resonanceCount);
  if (!out)
    error = "The file " + d.fileName +
            " is not a document of this kind or it is damaged: " + error + ".";
  return out;
}

std::vector<Record> UncertaintyRecords(const DocumentUncertainties &u) {
  std::vector<Record> records;
  // The maps are ordered, so records come out by increasing number whatever order they were read
  // in.
  for (const auto &[k, r] : u.resonances)
    records.push_back({RecordField::fromString("resonance"), RecordField::fromInteger(k),
                       RecordField::fromString(r.dE), RecordField::fromString(r.dGp),
                       RecordField::fromString(r.dGg), RecordField::fromBool(r.upperLimit)});
  for (const auto &[f, fit] : u.fits) {
    Record record{RecordField::fromString("fit"), RecordField::fromInteger(f),
                  RecordField::fromNumber(fit.normalisation).value_or(RecordField::fromInteger(0))};
    for (const double c : fit.covariance)
      record.push_back(RecordField::fromNumber(c).value_or(RecordField::fromInteger(0)));
    records.push_back(std::move(record));
  }
  return records;
}

// The kept texts are parsed again here. The first one that fails stops the whole conversion, and
// the failure names its resonance.
Outcome<InputUncertainties> InputUncertaintiesOf(const DocumentUncertainties &u) {
  InputUncertainties out;
  for (const auto &[k, r] : u.resonances) {
    ResonanceSpreads spreads;
    spreads.gpUpperLimit = r.upperLimit;
    for (const auto &[text, spread] :
         {std::pair{&r.dE, &spreads.dE}, std::pair{&r.dGp, &spreads.dGp},
          std::pair{&r.dGg, &spreads.dGg}}) {
      const std::optional<Spread> read = ParseSpread(*text);
      if (!read)
        return Failure{FailureCode::InvalidInput, "Resonance " + std::to_string(k),
                       "the uncertainty \"" + *text + "\" is not a number, a percentage or empty."};
      *spread = *read;
    }
    out.resonances[k] = spreads;
  }
  // Fit numbers are copied without further checks, since reading the records already checked them.
  for (const auto &[f, fit] : u.fits) out.fits[f] = FitSpreads{fit.normalisation, fit.covariance};
  return out;
}

std::vector<Column> UncertaintyColumns(const std::vector<int> &resonanceNumbers) {
  const std::string rate = "cm3 mol-1 s-1";
  // Ten fixed columns come first, then one column per resonance number, in the order given.
  std::vector<Column> columns = {{"T9", "GK"},         {"rate", rate}, {"low", rate},
                                 {"median", rate},     {"high", rate}, {"mu", "ln(" + rate + ")"},
                                 {"sigma", "1"},       {"f.u.", "1"},  {"A2", "1"},
                                 {"non-resonant", "1"}};
  for (const int k : resonanceNumbers) columns.push_back({"resonance " + std::to_string(k), "1"});
  return columns;
}

void AppendUncertaintyRows(const UncertaintyResult &result, ResultTable &table) {
  for (const TemperatureUncertainty &row : result.rows) {
    std::vector<std::optional<double>> values;
    // Non-finite values become empty cells, written as empty in CSV and TSV and as null in JSON.
    for (const double x : UncertaintyColumnValues(row))
      values.push_back(std::isfinite(x) ? std::optional<double>(x) : std::nullopt);
    table.rows.push_back(std::move(values));
  }
}

} // namespace tarvena::cli
