// Parsing of the data files brought into a data grid: a local file (a header line, rows of values,
// a reference block after a line beginning with "=") or a compilation-server file (a title line,
// blocks of points under heading lines, the reference block). The result says which grid rows to
// clear and which cells to write, so that filling the grid is a plain loop.
#pragma once

#include "common/runcontext.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

enum class ImportLayout { Local, Server };

// Largest number of blank-separated fields a line of a data file may have.
inline constexpr int kMaxImportFields = 20;
// Longest line of data or headings (before the reference block): a cell of megabytes would take
// the grid and the chart minutes to lay out.
inline constexpr std::size_t kMaxImportLineLength = 4000;

struct ImportCell {
  int row = 0, column = 0;
  std::string text;     // written as it stands (local files, reference labels)
  bool numeric = false; // written as the number `value` (server columns, after the divisors)
  double value = 0;
};

// What an import requires of the text beyond its layout; the defaults require nothing more.
struct ImportChecks {
  // The first line must hold the six numbers of the reaction record A1 Z1 A2 Z2 I1 I2 (the rate
  // window copies them into its reaction boxes).
  bool reactionRecord = false;
  // Data lines whose S-factor (second field) or uncertainty (third field, when present) is not a
  // positive number are skipped and reported.
  bool positiveSFactors = false;
  // Largest number of data rows the grid takes (0: no limit); a longer file is refused.
  int maxRows = 0;
  // What the rows are, for the message refusing a longer file ("resonances").
  std::string rowNoun = "data lines";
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
  std::string references;        // the lines after the "=" line, each ended by CR LF
  std::vector<int> skippedLines; // 0-based lines skipped for their S-factor or uncertainty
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
// problem and the line. A number too large for a double (1e400, thousands of digits) in any
// field is such an error.
// With a run context, progress is reported in lines read of all lines, and a cancel ends the
// parse with an error: nothing is to be written.
ImportParse parseImport(std::string_view text, ImportLayout layout, double energyFactor = 1,
                        double sFactorFactor = 1, const ImportChecks &checks = {},
                        const RunContext *context = nullptr);

inline constexpr const char *kImportStopped = "The import was stopped; nothing was imported.";

// Checks the raw bytes of a file before it is shown for import: an empty text, or bytes that
// are not text (NUL and other control characters, a UTF-16 byte order mark) give the reason
// for refusing it; an empty string when the bytes can be shown.
std::string notTextReason(std::string_view bytes);

// The message for lines skipped by an import that requires positive S-factors: how many, and
// the first line numbers (1-based).
std::string skippedLinesMessage(const std::vector<int> &skippedLines);

} // namespace tarvena
