// The record positions of the work documents live in the documents library; the command line
// names them in its own namespace.
#pragma once

#include "documents/document_layout.h"

namespace tarvena::cli {

using tarvena::DocumentLayout;
using tarvena::DocumentSlot;
using tarvena::DocumentType;
using tarvena::DocumentTypeOfWindow;
using tarvena::SlotIndex;
using tarvena::SlotKind;

} // namespace tarvena::cli
