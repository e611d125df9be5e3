// Reads a work document (.ttp, .trm, .tpm) into plain values, slot by slot as its layout lists
// them, without any window. These are the checks of opening the document in its window: every
// record must fit its control, cells lie inside the grids, numbers are finite, and the sections
// after the last control are well formed. A damaged or truncated file is refused with a message
// that names the file and the line.
#pragma once

#include "documents/document_format.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

struct DocumentReadResult {
  std::optional<DocumentData> document;
  std::string error;  // the whole refusal, naming the file and the line
  std::string reason; // what is wrong, naming the line, for a caller that words its own refusal
};

// Reads the file `path`. A file that is not valid UTF-8 is read as Latin-1, the encoding of older
// documents.
DocumentReadResult ReadDocumentFile(DocumentType type, const std::string &path);

// Reads a document from its bytes; `fileName` is used in messages only.
DocumentReadResult ReadDocumentText(DocumentType type, std::string_view text,
                                    const std::string &fileName);
DocumentReadResult ReadDocumentText(const std::vector<DocumentSlot> &layout, std::string_view text,
                                    const std::string &fileName);

// The bytes of a document as UTF-8: unchanged when they are valid UTF-8, otherwise read as
// Latin-1.
std::string DocumentTextAsUtf8(std::string_view bytes);

} // namespace tarvena
