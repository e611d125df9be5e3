// What a document holds of each tagged control: the records written on Save, the state read
// back on Open (checked completely before anything is applied), and its application.
#pragma once

#include "common/windows.h"
#include "documents/record_codec.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tarvena {

struct TextState {
  QString text;
  bool visible = true;
};
struct RadioState {
  bool checked = false;
};
struct CheckState {
  int value = 0; // 0 unchecked, 1 checked, 2 greyed
};
struct ListState {
  std::vector<std::pair<QString, bool>> items; // text, selected
};
struct ComboState {
  QString text;
  int index = -1;
};
struct SheetCell {
  int row = 0, column = 0;
  QString text;
};
struct SheetState {
  std::vector<SheetCell> cells;
};
struct NoState {};

using ControlState =
    std::variant<NoState, TextState, RadioState, CheckState, ListState, ComboState, SheetState>;

// How a grid is written: the window's own grids write every non-empty cell of the used range;
// a companion window's grids write rows from the top, each up to its first empty cell, up to
// the first row whose first cell is empty.
enum class SheetForm { UsedRange, Companion };

// Largest cell address a document may name: the windows' grids hold at most 20 000 rows (data
// files, temperature grids) and 26 columns (A to Z). A record beyond it is taken for a damaged
// file rather than grown into a grid of millions of cells.
inline constexpr int kMaxDocumentRow = 20000;
inline constexpr int kMaxDocumentColumn = 26;
// Longest text of a grid cell or a list item: a cell of megabytes would take the grid and the
// chart minutes to lay out.
inline constexpr std::size_t kMaxDocumentCellText = 4000;
// Largest list a document may fill: the rate window's list of resonances holds at most 100.
inline constexpr int kMaxDocumentListItems = 100;

// Thrown when a control of the window cannot be saved or read (a widget of another kind than
// its tag says, or a record that does not fit the control).
struct DocumentMismatch {
  QString reason;
};

// Appends the records of one control.
void saveControl(RecordWriter &writer, const TaggedControl &control, SheetForm form);

// Reads the records of one control without touching it; throws DocumentMismatch when the
// records do not fit the control, name a cell outside the grids, or hold a number too large for
// a double (a text or cell whose numeric reading is not finite).
ControlState readControl(RecordReader &reader, const TaggedControl &control);

// Writes a state read by readControl into its control, with the control's signals blocked.
void applyControl(const TaggedControl &control, const ControlState &state);

// "New": empties texts, clears grids below the title row, deletes the chart's chart.
void clearControl(const TaggedControl &control);

// The rows below the title row of a grid, printed for the data export.
std::string exportSheetRows(const TaggedControl &control);

} // namespace tarvena
