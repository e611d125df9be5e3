// A work document as data: the value of every control of its layout, in layout order, and the
// named sections that follow the last control. The reader (documents/document_reader.h) fills it
// from a file and the writer (documents/document_writer.h) turns it back into the file's text; the
// windows gather their controls into it on Save and apply it on Open.
#pragma once

#include "documents/document_layout.h"
#include "documents/record_codec.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvena {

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
// Largest count a section head may announce; a larger one is a damaged head, not a section.
inline constexpr int kMaxDocumentSectionRecords = 1000000;

// What a document holds of one control; which members are set depends on the slot's kind.
struct SlotValue {
  std::string text;                                 // Text; the shown text of a Combo
  bool visible = true;                              // Text
  bool checked = false;                             // Radio
  int value = 0;                                    // Check (0, 1, 2); the index of a Combo
  std::vector<std::pair<std::string, bool>> items;  // List: text, selected
  std::map<std::pair<int, int>, std::string> cells; // Sheet: (row, column) from 1 -> text
  // Sheet: cells holding a number that the file wrote in quotes (hand-written documents). Save
  // writes a number unquoted; these are written back as they stood.
  std::set<std::pair<int, int>> quotedNumbers;
  // Where the value stood in the file it was read from (0 when not read from a file): the line
  // of the control's record, and the line of each cell of a Sheet, for messages.
  int line = 0;
  std::map<std::pair<int, int>, int> cellLines;

  // The text of a cell; empty when the document holds none there.
  std::string cell(int row, int column) const;
};

// A named section after the last control, with the line of its head record (0 for a section
// that was not read from a file).
struct DocumentSectionData {
  std::string name;
  int line = 0;
  std::vector<Record> records;
};

struct DocumentData {
  DocumentType type = DocumentType::Rate; // meaningful when `layout` is that type's
  std::vector<DocumentSlot> layout;
  std::string fileName;
  std::vector<SlotValue> values; // in layout order
  std::vector<DocumentSectionData> sections;

  // An empty document of a layout: every slot at its default value, no sections.
  static DocumentData empty(DocumentType type);
  static DocumentData empty(std::vector<DocumentSlot> layout);

  // The value of a window's control; the layout must list it (std::logic_error otherwise).
  const SlotValue &slot(std::string_view window, std::string_view name) const;
  SlotValue &slot(std::string_view window, std::string_view name);
  const DocumentSectionData *section(std::string_view name) const;

  // Sets the text of a box, or of a cell of a grid (an empty text removes the cell), as typing it
  // into the window would; the slot must be of that kind (std::logic_error otherwise).
  void setText(std::string_view window, std::string_view name, std::string text);
  void setCell(std::string_view window, std::string_view name, int row, int column,
               std::string text);
};

} // namespace tarvena
