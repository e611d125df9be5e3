// Parsing of the data files brought into a data grid: a local file (a header line, rows of values,
// a reference block after a line beginning with "=") or a compilation-server file (a title line,
// blocks of points under heading lines, the reference block). The result says which grid rows to
// clear and which cells to write, so that filling the grid is a plain loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

enum class ImportLayout { Local, Server };

// Largest number of blank-separated fields a line of a data file may have.
inline constexpr int kMaxImportFields = 20;

struct ImportCell {
  int row = 0, column = 0;
  std::string text;     // written as it stands (local files, reference labels)
  bool numeric = false; // written as the number `value` (server columns, after the divisors)
  double value = 0;
};

struct ImportPlan {
  std::vector<std::string> titles; // local files: the fields of the first line
  int count = 0;                   // data rows, grid rows 2 … count + 1
  std::vector<int> clearedRows;    // rows cleared before the cells are written
  std::vector<ImportCell> cells;
  // Stale rows of an earlier import: from firstStaleRow on, each row is cleared and the next
  // one too as long as its column 1 is not empty.
  int firstStaleRow = 2;
  // The columns a clear touches: 0 for the whole row, otherwise columns 1 … clearColumns.
  int clearColumns = 0;
  std::string references; // the lines after the "=" line, each ended by CR LF
};

struct ImportParse {
  ImportPlan plan;
  std::string error; // empty when the text can be imported
  bool ok() const { return error.empty(); }
};

// Splits the text into lines at LF, CR LF or a mix of both, after removing the blanks around
// the whole text and the line ends after it (an empty text is one empty line).
std::vector<std::string> importLines(std::string_view text);

// Checks the whole text first: on an error nothing is to be written and `error` names the
// problem and the line.
ImportParse parseImport(std::string_view text, ImportLayout layout, double energyFactor = 1,
                        double sFactorFactor = 1);

} // namespace tarvena
