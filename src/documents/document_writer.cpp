/*
 * Turns a DocumentData into the text of a document file. WriteDocumentText walks the layout and
 * the values in step, writeSlot writes the records of one control according to its kind, and
 * writeSheet writes the cells of a grid. Any check that fails throws Unwritable from deep inside
 * the writing. WriteDocumentText catches it and turns it into the result's reason, so a refused
 * document yields no text at all. Sections are appended after every control, as given, each behind
 * a head record.
 */
#include "documents/document_writer.h"

#include "common/format.h"

#include <cmath>

namespace tarvena {

namespace {

// Thrown by the checks below and caught only in WriteDocumentText; `reason` becomes the refusal
// text shown to the user.
struct Unwritable {
  std::string reason;
};

// Shortens a text quoted in a message: a 30-character text shows its first 24 characters followed
// by "...", and a text of 24 or fewer is shown whole.
std::string shown(const std::string &text) {
  return text.size() > 24 ? text.substr(0, 24) + "..." : text;
}

// A document holding a text whose numeric reading is not finite could not be opened again.
const std::string &savable(const std::string &text, const DocumentSlot &slot) {
  // Returns the same reference it was given, so the check can wrap the argument of a field
  // constructor in place.
  if (!std::isfinite(Val(text)))
    throw Unwritable{"the control " + slot.label() + " holds \"" + shown(text) +
                     "\", a number too large for a double; correct it before saving"};
  return text;
}

// Like savable, returns its argument so that the two checks nest; writeSheet calls this one first,
// so an overlong cell is reported for its length rather than for its numeric reading.
const std::string &cellSized(const std::string &text, const DocumentSlot &slot) {
  if (text.size() > kMaxDocumentCellText)
    throw Unwritable{"the control " + slot.label() + " holds a text longer than " +
                     std::to_string(kMaxDocumentCellText) + " characters"};
  return text;
}

// Writes one record per non-empty cell, in the iteration order of `value.cells`, and then a
// closing 0,0,0 record. Row 0 is outside the accepted range, so the closing record cannot be
// mistaken for a cell.
void writeSheet(RecordWriter &writer, const DocumentSlot &slot, const SlotValue &value) {
  for (const auto &[address, text] : value.cells) {
    if (text.empty()) continue; // an empty cell is no cell of the document
    const auto [row, column] = address;
    if (row < 1 || row > kMaxDocumentRow || column < 1 || column > kMaxDocumentColumn)
      throw Unwritable{"the cell (" + std::to_string(row) + ", " + std::to_string(column) +
                       ") lies outside the grid " + slot.label()};
    // The field starts as a quoted string; only a text that decodes as a number is switched to
    // Number, and its text is kept, so "2.50" is written unquoted as 2.50 and not re-encoded.
    RecordField field = RecordField::fromString(savable(cellSized(text, slot), slot));
    // A cell holding exactly a number is written as a number, as it stands.
    if (decodeNumber(text) && !value.quotedNumbers.count(address))
      field.kind = RecordField::Kind::Number;
    writer.write({RecordField::fromInteger(row), RecordField::fromInteger(column), field});
  }
  // The end marker is written even for a grid with no cells, so the reader always finds where the
  // grid stops.
  writer.write(
      {RecordField::fromInteger(0), RecordField::fromInteger(0), RecordField::fromInteger(0)});
}

// Each kind writes a fixed shape: Text is a string and a Boolean, Radio a Boolean, Check an
// integer, List a count record followed by one string and Boolean record per item, Combo a string
// and an integer, Sheet its cell records, and Chart nothing at all.
void writeSlot(RecordWriter &writer, const DocumentSlot &slot, const SlotValue &value) {
  switch (slot.kind) {
    case SlotKind::Text:
      writer.write({RecordField::fromString(savable(value.text, slot)),
                    RecordField::fromBool(value.visible)});
      return;
    case SlotKind::Radio: writer.write({RecordField::fromBool(value.checked)}); return;
    case SlotKind::Check:
      // Checked before writing because a value outside 0..2 would be refused when the file is
      // opened again.
      if (value.value < 0 || value.value > 2)
        throw Unwritable{"the control " + slot.label() + " holds the state " +
                         std::to_string(value.value) + "; a check box holds 0, 1 or 2"};
      writer.write({RecordField::fromInteger(value.value)});
      return;
    case SlotKind::List:
      // The count record comes first, so the limit is checked before anything of the list is
      // written.
      if (value.items.size() > static_cast<std::size_t>(kMaxDocumentListItems))
        throw Unwritable{"the list " + slot.label() + " holds " +
                         std::to_string(value.items.size()) + " items, more than the " +
                         std::to_string(kMaxDocumentListItems) + " a document keeps"};
      writer.write({RecordField::fromInteger(static_cast<long long>(value.items.size()))});
      for (const auto &[text, selected] : value.items)
        writer.write(
            {RecordField::fromString(savable(text, slot)), RecordField::fromBool(selected)});
      return;
    case SlotKind::Combo:
      writer.write({RecordField::fromString(savable(value.text, slot)),
                    RecordField::fromInteger(value.value)});
      return;
    case SlotKind::Sheet: writeSheet(writer, slot, value); return;
    case SlotKind::Chart: return;
  }
}

} // namespace

// Values and layout are matched by index, so their sizes must agree before any slot is written;
// otherwise the result's reason names both counts.
DocumentWriteResult WriteDocumentText(const DocumentData &document) {
  DocumentWriteResult result;
  if (document.values.size() != document.layout.size()) {
    result.reason = "the document holds " + std::to_string(document.values.size()) +
                    " controls where its layout lists " + std::to_string(document.layout.size());
    return result;
  }
  RecordWriter writer;
  try {
    for (std::size_t i = 0; i < document.layout.size(); ++i)
      writeSlot(writer, document.layout[i], document.values[i]);
  } catch (const Unwritable &u) {
    result.reason = u.reason;
    return result;
  }
  // Each section is a head record (name, number of records) followed by its records copied as they
  // are; a section with no records writes only its head.
  for (const DocumentSectionData &section : document.sections) {
    writer.write({RecordField::fromString(section.name),
                  RecordField::fromInteger(static_cast<long long>(section.records.size()))});
    for (const Record &record : section.records) writer.write(record);
  }
  result.text = writer.text();
  return result;
}

} // namespace tarvena
