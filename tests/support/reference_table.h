// Reads the reference tables under tests/data: one case per line, blank lines and lines starting
// with '#' skipped. Fields are separated by runs of blanks and tabs, or, for tables whose fields
// may hold blanks (grid texts), by single tabs. A table that cannot be opened or holds no case
// fails the calling test, so that a misplaced file never passes as an empty table.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvena::testing {

enum class FieldSeparator { Blanks, Tabs };

struct TableRow {
  std::vector<std::string> fields;
  int line = 0; // line number in the file, for naming a failing case
};

// `relativePath` is below tests/data, e.g. "numerics/coulomb_reference.txt".
inline std::vector<TableRow> ReadTable(const std::string &relativePath,
                                       FieldSeparator separator = FieldSeparator::Blanks) {
  const std::string path = std::string(TARVENA_TEST_DATA_DIR) + "/" + relativePath;
  std::ifstream in(path);
  std::vector<TableRow> rows;
  if (!in) {
    ADD_FAILURE() << "cannot read reference table " << path;
    return rows;
  }
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    TableRow row;
    row.line = line;
    std::istringstream fields(text);
    std::string field;
    if (separator == FieldSeparator::Tabs) {
      while (std::getline(fields, field, '\t')) row.fields.push_back(field);
      if (text.back() == '\t') row.fields.emplace_back(); // a trailing empty field
    } else {
      while (fields >> field) row.fields.push_back(field);
    }
    rows.push_back(std::move(row));
  }
  if (rows.empty()) ADD_FAILURE() << "reference table " << path << " holds no case";
  return rows;
}

// A numeric table: the first `labelColumns` fields kept as text, the rest read as numbers.
struct ReferenceRow {
  std::vector<std::string> labels;
  std::vector<double> values;
  int line = 0;
};

inline std::vector<ReferenceRow> ReadReferenceTable(const std::string &relativePath,
                                                    int labelColumns) {
  std::vector<ReferenceRow> rows;
  for (const TableRow &table : ReadTable(relativePath)) {
    ReferenceRow row;
    row.line = table.line;
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
      if (static_cast<int>(i) < labelColumns)
        row.labels.push_back(table.fields[i]);
      else
        row.values.push_back(std::stod(table.fields[i]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

} // namespace tarvena::testing
