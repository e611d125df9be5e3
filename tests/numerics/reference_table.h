// Reads the whitespace-separated reference tables of tests/data/numerics: one case per line,
// '#' starts a comment line; the first `labelColumns` fields are kept as text, the rest parsed as
// numbers.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvena::testing {

struct ReferenceRow {
  std::vector<std::string> labels;
  std::vector<double> values;
  int line = 0;
};

inline std::vector<ReferenceRow> ReadReferenceTable(const std::string &fileName, int labelColumns) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/numerics/" + fileName);
  std::vector<ReferenceRow> rows;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    ReferenceRow row;
    row.line = line;
    std::string field;
    for (int i = 0; fields >> field; ++i) {
      if (i < labelColumns)
        row.labels.push_back(field);
      else
        row.values.push_back(std::stod(field));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tarvena::testing
