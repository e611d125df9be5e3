/*
 * Turns a ResultTable into the text of one output format: FormatTable sends CSV and TSV to
 * `delimited`, which differ only in the separator, and JSON to `json`. Both write the run's header
 * data first (reaction, method, details, quantities, parameters) and then the columns and rows.
 * Every number passes through NumberText, so it reads back to the same double. A missing cell is
 * left empty in delimited text and becomes null in JSON, and the flag column appears only when the
 * table has flags.
 */
#include "cli/table_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvena::cli {

namespace {

std::string jsonString(const std::string &s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// JSON has no NaN or infinity, so an absent or non-finite value is written as null.
std::string jsonNumber(std::optional<double> x) {
  return x && std::isfinite(*x) ? NumberText(*x) : "null";
}

// A field of a delimited row: quoted when it holds the delimiter, a quote or a line end.
std::string delimitedField(const std::string &s, char delimiter) {
  // A field without any of these characters is returned bare; otherwise it is wrapped in quotes
  // with inner quotes doubled, e.g. a"b,c becomes "a""b,c".
  if (s.find_first_of(std::string{delimiter, '"', '\n', '\r'}) == std::string::npos) return s;
  std::string out = "\"";
  for (const char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// A comment line holds one line of text.
std::string oneLine(std::string s) {
  for (char &ch : s)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return s;
}

std::string delimited(const ResultTable &t, char d) {
  std::string out;
  // Header lines start with '#', so they are kept apart from the delimited rows below.
  out += "# reaction: " + oneLine(t.reaction) + "\n";
  out += "# method: " + oneLine(t.method) + "\n";
  for (const auto &[key, text] : t.details) out += "# " + key + ": " + oneLine(text) + "\n";
  for (const NamedValue &v : t.quantities) {
    out += "# " + v.name + ": " + NumberText(v.value);
    // The unit "1" marks a pure number and is not written.
    if (!v.unit.empty() && v.unit != "1") out += " " + v.unit;
    out += "\n";
  }
  for (std::size_t i = 0; i < t.parameters.size(); ++i) {
    const NamedValue &v = t.parameters[i];
    // `intervals` may be shorter than `parameters`; a parameter without an entry gets an interval
    // with neither side, so no range text follows it.
    const ParameterInterval range = i < t.intervals.size() ? t.intervals[i] : ParameterInterval{};
    out += "# parameter " + v.name + " = " + NumberText(v.value);
    if (v.error) out += " +- " + NumberText(*v.error);
    if (!v.unit.empty() && v.unit != "1") out += " " + v.unit;
    // When only one side was found, the other reads "none", e.g. "; lower 0.5, upper none".
    if (range.lower || range.upper)
      out += "; lower " + (range.lower ? NumberText(*range.lower) : std::string("none")) +
             ", upper " + (range.upper ? NumberText(*range.upper) : std::string("none"));
    out += "\n";
  }
  const bool flagged = !t.flags.empty();
  out += "# units:";
  for (std::size_t c = 0; c < t.columns.size(); ++c)
    out += std::string(c == 0 ? " " : ", ") + t.columns[c].name + " [" + t.columns[c].unit + "]";
  if (flagged) out += std::string(", ") + kFlagColumn + " [why the row is marked]";
  out += "\n";
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    if (c) out += d;
    out += delimitedField(t.columns[c].name, d);
  }
  if (flagged) out += d + std::string(kFlagColumn);
  out += "\n";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const auto &row = t.rows[r];
    // Every row has every column, so that a row's fields line up with the header.
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      if (c) out += d;
      // A row shorter than the header, or an empty cell, still adds an empty field between
      // separators, so later values stay under their own headers.
      if (c < row.size() && row[c]) out += NumberText(*row[c]);
    }
    // When there are fewer flags than rows, the remaining rows get an empty flag field.
    if (flagged) out += d + (r < t.flags.size() ? delimitedField(oneLine(t.flags[r]), d) : "");
    out += "\n";
  }
  return out;
}

std::string json(const ResultTable &t) {
  std::string out = "{\n";
  out += "  \"reaction\": " + jsonString(t.reaction) + ",\n";
  out += "  \"method\": " + jsonString(t.method) + ",\n";
  for (const auto &[key, text] : t.details)
    out += "  " + jsonString(key) + ": " + jsonString(text) + ",\n";
  for (const NamedValue &v : t.quantities)
    out += "  " + jsonString(v.name) + ": " + jsonNumber(v.value) + ",\n";
  if (!t.parameters.empty()) {
    out += "  \"parameters\": [\n";
    for (std::size_t i = 0; i < t.parameters.size(); ++i) {
      const NamedValue &v = t.parameters[i];
      out += "    {\"name\": " + jsonString(v.name) + ", \"value\": " + jsonNumber(v.value);
      if (v.error) out += ", \"error\": " + jsonNumber(v.error);
      // Unlike the delimited header, JSON leaves out a side that was not found instead of writing
      // "none".
      if (i < t.intervals.size() && t.intervals[i].lower)
        out += ", \"lower\": " + jsonNumber(t.intervals[i].lower);
      if (i < t.intervals.size() && t.intervals[i].upper)
        out += ", \"upper\": " + jsonNumber(t.intervals[i].upper);
      out += ", \"unit\": " + jsonString(v.unit) + "}";
      // Only the last element has no comma, because JSON forbids a trailing comma; each top-level
      // entry before "columns" may end with a comma because "columns" always follows.
      out += i + 1 < t.parameters.size() ? ",\n" : "\n";
    }
    out += "  ],\n";
  }
  if (!t.covariance.empty()) {
    out += "  \"covariance\": [\n";
    for (std::size_t i = 0; i < t.covariance.size(); ++i) {
      out += "    [";
      for (std::size_t j = 0; j < t.covariance[i].size(); ++j)
        out += (j ? ", " : "") + jsonNumber(t.covariance[i][j]);
      out += i + 1 < t.covariance.size() ? "],\n" : "]\n";
    }
    out += "  ],\n";
  }
  out += "  \"columns\": [";
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    out += c ? ", " : "";
    out += "{\"name\": " + jsonString(t.columns[c].name) +
           ", \"unit\": " + jsonString(t.columns[c].unit) + "}";
  }
  const bool flagged = !t.flags.empty();
  if (flagged) out += ", {\"name\": \"" + std::string(kFlagColumn) + "\", \"unit\": \"text\"}";
  out += "],\n  \"rows\": [\n";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    out += "    [";
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      out += c ? ", " : "";
      out += jsonNumber(c < t.rows[r].size() ? t.rows[r][c] : std::nullopt);
    }
    if (flagged) {
      const std::string flag = r < t.flags.size() ? t.flags[r] : "";
      // A row with an empty flag gets null, not an empty string.
      out += ", " + (flag.empty() ? std::string("null") : jsonString(flag));
    }
    out += r + 1 < t.rows.size() ? "],\n" : "]\n";
  }
  out += "  ],\n  \"notices\": [";
  for (std::size_t i = 0; i < t.notices.size(); ++i)
    out += (i ? ", " : "") + jsonString(t.notices[i]);
  out += "]\n}\n";
  return out;
}

} // namespace

std::string NumberText(double x) {
  char buffer[64];
  // std::to_chars without a precision writes the shortest text that reads back to the same double.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  if (ec != std::errc()) return "nan";
  return std::string(buffer, end);
}

std::string FormatTable(const ResultTable &table, OutputFormat format) {
  switch (format) {
    case OutputFormat::Csv: return delimited(table, ',');
    case OutputFormat::Tsv: return delimited(table, '\t');
    case OutputFormat::Json: return json(table);
  }
  // Reached only for a value outside the three enumerators; it gives empty text.
  return {};
}

} // namespace tarvena::cli
