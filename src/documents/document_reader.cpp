/*
 * Turns a document's bytes into DocumentData by walking its layout. ReadDocumentText first makes
 * the bytes UTF-8, then readSlot takes each slot's records from a RecordReader in layout order,
 * checking each record's shape, range, length and finiteness, and readSections takes what follows
 * the last slot. Every check refuses by throwing a Refusal, which ReadDocumentText catches and
 * turns into a message, so a caller gets either the whole document or a message, never a document
 * cut short by a refusal. ReadDocumentFile puts a bounded file read in front of this.
 */
#include "documents/document_reader.h"

#include "common/boundedread.h"
#include "common/format.h"

#include <cmath>

namespace tarvena {

namespace {

// This is a private exception type, caught only in ReadDocumentText. A refusal therefore cannot be
// confused with the std::logic_error that DocumentData throws for a layout mistake.
struct Refusal {
  std::string reason;
};

[[noreturn]] void refuse(std::string reason) {
  throw Refusal{std::move(reason)};
}

std::string lineText(int line) {
  return "line " + std::to_string(line);
}

// A long value is shown by its start: a number of thousands of digits would fill the message.
std::string shown(const std::string &text) {
  // For example, a 30-character number is shown as its first 24 characters followed by "...",
  // while a text of 24 characters or fewer is shown whole.
  return text.size() > 24 ? text.substr(0, 24) + "..." : text;
}

// These are the words put in brackets after "does not fit the control" when a record's fields do
// not match its slot's kind.
const char *expectedForm(SlotKind kind) {
  switch (kind) {
    case SlotKind::Text: return "a text and its visibility";
    case SlotKind::Radio: return "#TRUE# or #FALSE#";
    case SlotKind::Check: return "0, 1 or 2";
    case SlotKind::List: return "an item count, then the items";
    case SlotKind::Combo: return "a text and an index";
    case SlotKind::Sheet: return "row, column, value";
    case SlotKind::Chart: return "nothing";
  }
  return "";
}

Record nextRecord(RecordReader &reader, const DocumentSlot &slot) {
  // The line is read before next() so that the message names the line where the missing or broken
  // record should have begun.
  const int line = reader.line();
  if (auto record = reader.next()) return *record;
  // This tells a malformed record apart from a file that simply ran out; both end the read.
  if (reader.failed()) refuse(lineText(line) + " is not a valid record");
  refuse("the file ends before the control " + slot.label() + ", at " + lineText(line));
}

// Checks the kinds of a record's fields: S string, B Boolean, I integer, V string or number.
void expectFields(const Record &record, std::string_view pattern, int line,
                  const DocumentSlot &slot) {
  // A number beyond the range of a double is refused as a value, by name, before its kind is
  // looked at: it is a damaged value, not a record of another window.
  for (const RecordField &f : record)
    if (f.outOfRange)
      refuse(lineText(line) + " gives the control " + slot.label() + " the value " + shown(f.text) +
             ", a number beyond the range of a double");
  // A record with more or fewer fields than the pattern is refused before any field is looked at.
  // For example, a Text slot expects "SB", so a record holding only "abc" has size 1, not 2, and
  // is refused.
  bool fits = record.size() == pattern.size();
  for (std::size_t i = 0; fits && i < pattern.size(); ++i) {
    const RecordField &f = record[i];
    switch (pattern[i]) {
      case 'S': fits = f.isString(); break;
      case 'B': fits = f.isBoolean(); break;
      case 'I': fits = f.isInteger(); break;
      // V accepts a quoted or an unquoted cell value; any other field kind, such as a Boolean, is
      // refused.
      case 'V': fits = f.isString() || f.isNumber(); break;
      default: fits = false;
    }
  }
  if (!fits)
    refuse(lineText(line) + " does not fit the control " + slot.label() + " (" +
           expectedForm(slot.kind) + ")");
}

// A text whose numeric reading overflows a double (1e400, a number of thousands of digits) is
// refused where it enters, as the window refuses it: no calculation may meet an infinite value.
void expectFinite(const std::string &text, int line, const DocumentSlot &slot) {
  // A finite reading passes. Val is the program's numeric reading of a text, so a text like 1e400
  // is refused even when it was written in quotes.
  if (std::isfinite(Val(text))) return;
  refuse(lineText(line) + " gives the control " + slot.label() + " the value \"" + shown(text) +
         "\", a number too large for a double");
}

void expectShort(const std::string &text, int line, const DocumentSlot &slot) {
  // The limit is inclusive: a text of exactly kMaxDocumentCellText characters is accepted.
  if (text.size() <= kMaxDocumentCellText) return;
  refuse(lineText(line) + " gives the control " + slot.label() + " a text longer than " +
         std::to_string(kMaxDocumentCellText) + " characters");
}

void readSheet(RecordReader &reader, const DocumentSlot &slot, SlotValue &value) {
  for (;;) {
    const int line = reader.line();
    const Record record = nextRecord(reader, slot);
    // Each cell record must be integer, integer, value. The loop runs until the end record, so a
    // grid without one fails at the end of the file through nextRecord.
    expectFields(record, "IIV", line, slot);
    const int row = record[0].toInt(), column = record[1].toInt();
    // Bounded before any arithmetic: the end record is the one whose row and column add up to 0.
    const auto outside = [&] {
      refuse(lineText(line) + " names the cell (" + std::to_string(row) + ", " +
             std::to_string(column) + ") outside the grid " + slot.label());
    };
    // Both coordinates are held to plus or minus the grid bounds before they are added, so the sum
    // can never overflow. For example, row 20001 is refused here even though it would fall outside
    // later as well.
    if (row < -kMaxDocumentRow || row > kMaxDocumentRow || column < -kMaxDocumentColumn ||
        column > kMaxDocumentColumn)
      outside();
    if (row + column == 0) return;
    // Past the end check, a zero or negative coordinate names no cell: rows and columns count from
    // 1.
    if (row < 1 || column < 1) outside();
    expectShort(record[2].text, line, slot);
    expectFinite(record[2].text, line, slot);
    // A cell written twice keeps its last value and its last line. The quoted mark below is set or
    // cleared each time, so it always follows the record that won.
    value.cells[{row, column}] = record[2].text;
    value.cellLines[{row, column}] = line;
    // Only a quoted text that decodeNumber reads as a number is marked, so Save can write it back
    // in quotes. A quoted word is an ordinary string and is not marked.
    if (record[2].isString() && decodeNumber(record[2].text))
      value.quotedNumbers.insert({row, column});
    else
      value.quotedNumbers.erase({row, column});
  }
}

SlotValue readSlot(RecordReader &reader, const DocumentSlot &slot) {
  SlotValue value;
  // The line of the slot's first record is recorded for every kind, including a Chart, which reads
  // nothing.
  const int line = reader.line();
  value.line = line;
  switch (slot.kind) {
    case SlotKind::Text: {
      const Record r = nextRecord(reader, slot);
      expectFields(r, "SB", line, slot);
      expectFinite(r[0].text, line, slot);
      value.text = r[0].text;
      value.visible = r[1].boolean;
      break;
    }
    case SlotKind::Radio: {
      const Record r = nextRecord(reader, slot);
      expectFields(r, "B", line, slot);
      value.checked = r[0].boolean;
      break;
    }
    case SlotKind::Check: {
      const Record r = nextRecord(reader, slot);
      expectFields(r, "I", line, slot);
      // A 0, 1 or 2 with the right field kind can still be out of range; anything else is refused
      // with the same wording as a misfit record.
      if (r[0].toInt() < 0 || r[0].toInt() > 2)
        refuse(lineText(line) + " does not fit the control " + slot.label() + " (0, 1 or 2)");
      value.value = r[0].toInt();
      break;
    }
    case SlotKind::List: {
      const Record head = nextRecord(reader, slot);
      expectFields(head, "I", line, slot);
      const int count = head[0].toInt();
      // The count is bounded before the loop, so a damaged head cannot make the reader wait
      // through millions of item records.
      if (count < 0 || count > kMaxDocumentListItems)
        refuse(lineText(line) + " gives the list " + slot.label() + " " + std::to_string(count) +
               " items; it holds 0 to " + std::to_string(kMaxDocumentListItems));
      for (int i = 0; i < count; ++i) {
        // Each item is checked against its own line, so a refusal names the item rather than the
        // list's head.
        const int itemLine = reader.line();
        const Record item = nextRecord(reader, slot);
        expectFields(item, "SB", itemLine, slot);
        expectFinite(item[0].text, itemLine, slot);
        value.items.emplace_back(item[0].text, item[1].boolean);
      }
      break;
    }
    case SlotKind::Combo: {
      const Record r = nextRecord(reader, slot);
      expectFields(r, "SI", line, slot);
      expectFinite(r[0].text, line, slot);
      value.text = r[0].text;
      value.value = r[1].toInt();
      break;
    }
    case SlotKind::Sheet: readSheet(reader, slot, value); break;
    // A Chart takes no record, so the next slot's records start at the same line.
    case SlotKind::Chart: break;
  }
  return value;
}

// The sections after the last control: a head record (name, count) and its records each. Only
// empty lines may stand between them.
std::vector<DocumentSectionData> readSections(RecordReader &reader) {
  std::vector<DocumentSectionData> sections;
  // Reading continues until the input ends; any record that is not a section head, or is not
  // inside a section's announced count, refuses the whole document.
  while (!reader.atEnd()) {
    const int line = reader.line();
    const auto head = reader.next();
    // An empty record is skipped, so blank lines between or after sections are allowed.
    if (head && head->empty()) continue;
    // A head must be exactly a quoted name and an integer count from 0 to
    // kMaxDocumentSectionRecords, for example "fits",3.
    if (!head || head->size() != 2 || !(*head)[0].isString() || !(*head)[1].isInteger() ||
        (*head)[1].toInt() < 0 || (*head)[1].toInt() > kMaxDocumentSectionRecords)
      refuse(lineText(line) + " follows the last control");
    DocumentSectionData section{(*head)[0].text, line, {}};
    // The records' fields are not checked against any shape here; they are only checked for
    // numbers beyond a double. Giving them meaning is left to whoever reads the section by its
    // name.
    for (int i = 0; i < (*head)[1].toInt(); ++i) {
      const int recordLine = reader.line();
      auto record = reader.next();
      if (!record)
        refuse("the section \"" + section.name + "\" opened on " + lineText(line) + " ends at " +
               lineText(recordLine));
      for (const RecordField &field : *record)
        if (field.outOfRange)
          refuse(lineText(recordLine) + " of the section \"" + section.name +
                 "\" holds the value " + shown(field.text) +
                 ", a number beyond the range of a double");
      section.records.push_back(std::move(*record));
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF. Anything else is
// taken for a Latin-1 document.
bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    unsigned long code = 0;
    // Lead bytes C0 and C1 fall outside this range and are refused, since they could only start
    // overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c >> 4) == 0xE) {
      extra = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end of the text; when this passes, every continuation byte
    // read below lies inside the text.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // For example, ED A0 80 decodes to D800, a surrogate, and is refused; E0 9F BF decodes to 7FF,
    // which is overlong, and is refused as well.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

std::string latin1ToUtf8(std::string_view s) {
  std::string out;
  // The reservation allows for about one byte in eight growing to two.
  out.reserve(s.size() + s.size() / 8);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Each byte from 0x80 up becomes two bytes. For example, 0xE9 becomes 0xC3 (0xC0 with 0xE9
      // >> 6 = 3) followed by 0xA9 (0x80 with 0xE9 & 0x3F = 0x29).
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

} // namespace

std::string DocumentTextAsUtf8(std::string_view bytes) {
  // Pure ASCII is valid UTF-8 and is returned unchanged. A single invalid sequence anywhere makes
  // the whole text be read as Latin-1.
  return validUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

DocumentReadResult ReadDocumentText(const std::vector<DocumentSlot> &layout, std::string_view text,
                                    const std::string &fileName) {
  DocumentReadResult result;
  // The text is converted before reading, so RecordReader and every message work on UTF-8 only.
  const std::string utf8 = DocumentTextAsUtf8(text);
  RecordReader reader(utf8);
  // The empty document gives every slot a default value up front; readSlot then replaces each one
  // whole, in layout order.
  DocumentData document = DocumentData::empty(layout);
  document.fileName = fileName;
  try {
    for (std::size_t i = 0; i < layout.size(); ++i)
      document.values[i] = readSlot(reader, layout[i]);
    document.sections = readSections(reader);
  } catch (const Refusal &r) {
    result.reason = r.reason;
    result.error = "The file " + fileName +
                   " is not a document of this kind or it is damaged: " + r.reason + ".";
    return result;
  }
  result.document = std::move(document);
  return result;
}

DocumentReadResult ReadDocumentText(DocumentType type, std::string_view text,
                                    const std::string &fileName) {
  DocumentReadResult result = ReadDocumentText(DocumentLayout(type), text, fileName);
  // The type is set only on success; the layout overload on its own leaves the default type.
  if (result.document) result.document->type = type;
  return result;
}

DocumentReadResult ReadDocumentFile(DocumentType type, const std::string &path) {
  // Bounded before it is read whole: a file of gigabytes or a device never fills memory.
  const BoundedRead file = readFileBounded(path);
  // A failed bounded read gets its own wording ("cannot be read"), separate from a refusal of the
  // content.
  if (!file.ok()) {
    DocumentReadResult result;
    result.reason = file.reason;
    result.error = "The document " + path + " cannot be read (" + file.reason + ").";
    return result;
  }
  return ReadDocumentText(type, file.bytes, path);
}

} // namespace tarvena
