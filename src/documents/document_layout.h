// The record positions of the three work documents, listed once. A document is a positional dump
// of a window's tagged controls in the window's order, then (R-matrix and potential) the grid of
// the experimental-data window, then optional named sections. Each entry names the control as the
// window names it, how its records are written, and what it holds. The windows check their tagged
// controls against these lists whenever they save or open a document, and the command line reads
// documents by them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

// How the records of one control are written.
enum class SlotKind {
  Text,  // one record: "text",visible  (text boxes, multi-line boxes, labels)
  Radio, // one record: #TRUE# or #FALSE#
  Check, // one record: 0 unchecked, 1 checked, 2 greyed
  List,  // a record with the item count n, then n records "item",selected
  Combo, // one record: "shown text",index
  Sheet, // records row,column,value of every non-empty cell, ended by 0,0,0
  Chart  // nothing
};

struct DocumentSlot {
  std::string window; // the window that owns the control; may be empty for an unnamed window
  std::string name;   // its object name
  SlotKind kind = SlotKind::Text;
  std::string_view meaning; // what the calculation reads from it

  // "window.name", or the name alone when the window has none: how messages name the control.
  std::string label() const;
};

enum class DocumentType { Rate, RMatrix, Potential };

// The slots of one document type in file order.
const std::vector<DocumentSlot> &DocumentLayout(DocumentType type);

// The position of a window's control in a layout; -1 if none.
int SlotIndex(const std::vector<DocumentSlot> &layout, std::string_view window,
              std::string_view name);
int SlotIndex(DocumentType type, std::string_view window, std::string_view name);

// The document type written by the window of this object name ("frmRate", "frmRmat", "frmpot");
// nothing for any other window.
std::optional<DocumentType> DocumentTypeOfWindow(std::string_view window);

} // namespace tarvena
