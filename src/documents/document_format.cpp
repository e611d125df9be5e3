/*
 * Gives DocumentData its lookups and edits. Every slot is reached through indexOf, which turns a
 * control missing from the layout into std::logic_error, so a wrong window or name fails at once
 * and never touches another slot's value. setText and setCell also check the slot's kind before
 * writing.
 */
#include "documents/document_format.h"

#include <stdexcept>

namespace tarvena {

namespace {

std::size_t indexOf(const std::vector<DocumentSlot> &layout, std::string_view window,
                    std::string_view name) {
  // SlotIndex returns -1 for an unknown pair; the check has to come before the cast, which would
  // turn -1 into a huge index.
  const int index = SlotIndex(layout, window, name);
  if (index < 0)
    throw std::logic_error("the control " + std::string(window) + "." + std::string(name) +
                           " is not in the document layout");
  return static_cast<std::size_t>(index);
}

} // namespace

std::string SlotValue::cell(int row, int column) const {
  const auto it = cells.find({row, column});
  // A cell that was never written and a cell emptied by setCell both read as the empty string.
  return it == cells.end() ? std::string() : it->second;
}

DocumentData DocumentData::empty(DocumentType type) {
  // The layout overload leaves `type` at its default, so only this overload records which type the
  // layout belongs to.
  DocumentData document = empty(DocumentLayout(type));
  document.type = type;
  return document;
}

DocumentData DocumentData::empty(std::vector<DocumentSlot> layout) {
  DocumentData document;
  document.layout = std::move(layout);
  // One default SlotValue per slot keeps `values` index-aligned with `layout`.
  document.values.resize(document.layout.size());
  return document;
}

const SlotValue &DocumentData::slot(std::string_view window, std::string_view name) const {
  return values.at(indexOf(layout, window, name));
}

SlotValue &DocumentData::slot(std::string_view window, std::string_view name) {
  return values.at(indexOf(layout, window, name));
}

const DocumentSectionData *DocumentData::section(std::string_view name) const {
  // A linear search by name; with two sections of the same name, only the first is ever returned.
  for (const auto &s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

void DocumentData::setText(std::string_view window, std::string_view name, std::string text) {
  const std::size_t i = indexOf(layout, window, name);
  // A Combo counts as text here: this sets its shown text and leaves its index in `value` as it
  // was.
  if (layout[i].kind != SlotKind::Text && layout[i].kind != SlotKind::Combo)
    throw std::logic_error("the control " + layout[i].label() + " holds no text");
  values.at(i).text = std::move(text);
}

void DocumentData::setCell(std::string_view window, std::string_view name, int row, int column,
                           std::string text) {
  const std::size_t i = indexOf(layout, window, name);
  if (layout[i].kind != SlotKind::Sheet)
    throw std::logic_error("the control " + layout[i].label() + " is not a grid");
  SlotValue &value = values.at(i);
  // Typing a cell drops its quoted-number mark, so the next Save writes the new value as it writes
  // any typed number, not in quotes.
  value.quotedNumbers.erase({row, column});
  if (text.empty())
    value.cells.erase({row, column});
  else
    value.cells[{row, column}] = std::move(text);
}

} // namespace tarvena
