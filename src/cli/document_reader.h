// Reads a work document (.ttp, .trm, .tpm) into plain values, slot by slot as the document
// layout lists them, without any window. The checks are those of opening the document in its
// window: every record must fit its control, cells lie inside the grids, numbers are finite, and
// the sections after the last control are well formed. A damaged or truncated file is refused
// with a message that names the file and the line.
#pragma once

#include "cli/document_layout.h"
#include "documents/record_codec.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvena::cli {

// What a document holds of one control; which members are set depends on the slot's kind.
struct SlotValue {
  std::string text;                                 // Text; the shown text of a Combo
  bool visible = true;                              // Text
  bool checked = false;                             // Radio
  int value = 0;                                    // Check (0, 1, 2); the index of a Combo
  std::vector<std::pair<std::string, bool>> items;  // List: text, selected
  std::map<std::pair<int, int>, std::string> cells; // Sheet: (row, column) from 1 -> text

  // The text of a cell; empty when the document holds none there.
  std::string cell(int row, int column) const;
};

// A named section after the last control, with the line of its head record.
struct DocumentSectionData {
  std::string name;
  int line = 0;
  std::vector<Record> records;
};

struct DocumentData {
  DocumentType type = DocumentType::Rate;
  std::string fileName;
  std::vector<SlotValue> slots; // in layout order
  std::vector<DocumentSectionData> sections;

  // The value of a window's control; the layout must list it.
  const SlotValue &slot(std::string_view window, std::string_view name) const;
  const DocumentSectionData *section(std::string_view name) const;
};

struct DocumentReadResult {
  std::optional<DocumentData> document;
  std::string error; // names the file and the line when the document is refused
};

// Reads the file `path`. A file that is not valid UTF-8 is read as Latin-1, the encoding of older
// documents.
DocumentReadResult ReadDocumentFile(DocumentType type, const std::string &path);

// Reads a document from its text; `fileName` is used in messages only.
DocumentReadResult ReadDocumentText(DocumentType type, std::string_view text,
                                    const std::string &fileName);

} // namespace tarvena::cli
