// The document reader lives in the documents library, shared with the windows; the command line
// names it in its own namespace.
#pragma once

#include "cli/document_layout.h"
#include "documents/document_reader.h"

namespace tarvena::cli {

using tarvena::DocumentData;
using tarvena::DocumentReadResult;
using tarvena::DocumentSectionData;
using tarvena::ReadDocumentFile;
using tarvena::ReadDocumentText;
using tarvena::SlotValue;

} // namespace tarvena::cli
