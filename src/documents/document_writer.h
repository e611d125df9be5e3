// Writes a work document from its values: the records of every slot in layout order, then the
// sections, each record ended by CR LF, in UTF-8. This is the file a window's Save writes: texts
// in quotes with their visibility, a grid's non-empty cells row by row (a cell holding exactly a
// number unquoted, as it stands) ended by 0,0,0, and each section as a head record (name, count)
// followed by its records.
#pragma once

#include "documents/document_format.h"

#include <string>

namespace tarvena {

struct DocumentWriteResult {
  std::string text;   // the file's bytes, when `reason` is empty
  std::string reason; // why the document cannot be written, naming the control
};

// Refuses what the reader would refuse on opening it again: a text whose numeric reading is not
// finite, a cell outside the grids or longer than a cell holds, a list longer than a list holds,
// a check box value other than 0, 1, 2.
DocumentWriteResult WriteDocumentText(const DocumentData &document);

} // namespace tarvena
