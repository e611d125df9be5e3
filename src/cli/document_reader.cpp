#include "cli/document_reader.h"

#include "common/boundedread.h"
#include "common/format.h"

#include <cmath>
#include <stdexcept>

namespace tarvena::cli {

namespace {

// The bounds a document may name, as the windows' grids and lists hold them: at most 20 000
// rows and 26 columns, 4000 characters in a cell, 100 items in a list. A record beyond them is
// taken for a damaged file.
constexpr int kMaxRow = 20000;
constexpr int kMaxColumn = 26;
constexpr std::size_t kMaxCellText = 4000;
constexpr int kMaxListItems = 100;
constexpr int kMaxSectionRecords = 1000000;

struct Refusal {
  std::string reason;
};

[[noreturn]] void refuse(std::string reason) {
  throw Refusal{std::move(reason)};
}

std::string slotName(const DocumentSlot &slot) {
  return std::string(slot.window) + "." + std::string(slot.name);
}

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
  const int line = reader.line();
  if (auto record = reader.next()) return *record;
  if (reader.failed()) refuse("line " + std::to_string(line) + " is not a valid record");
  refuse("the file ends at line " + std::to_string(line) + " before the control " + slotName(slot));
}

// Checks the kinds of a record's fields: S string, B Boolean, I integer, V string or number.
void expectFields(const Record &record, std::string_view pattern, int line,
                  const DocumentSlot &slot) {
  bool fits = record.size() == pattern.size();
  for (std::size_t i = 0; fits && i < pattern.size(); ++i) {
    const RecordField &f = record[i];
    switch (pattern[i]) {
      case 'S': fits = f.isString(); break;
      case 'B': fits = f.isBoolean(); break;
      case 'I': fits = f.isInteger(); break;
      case 'V': fits = f.isString() || f.isNumber(); break;
      default: fits = false;
    }
  }
  if (!fits)
    refuse("line " + std::to_string(line) + " does not fit the control " + slotName(slot) + " (" +
           expectedForm(slot.kind) + ")");
}

// A text whose numeric reading overflows a double is refused where it enters, as the window
// refuses it: no calculation may meet an infinite value.
void expectFinite(const std::string &text, int line, const DocumentSlot &slot) {
  if (std::isfinite(Val(text))) return;
  const std::string shown = text.size() > 24 ? text.substr(0, 24) + "..." : text;
  refuse("line " + std::to_string(line) + " gives the control " + slotName(slot) + " the value \"" +
         shown + "\", a number too large for a double");
}

void readSheet(RecordReader &reader, const DocumentSlot &slot, SlotValue &value) {
  for (;;) {
    const int line = reader.line();
    const Record record = nextRecord(reader, slot);
    expectFields(record, "IIV", line, slot);
    const int row = record[0].toInt(), column = record[1].toInt();
    const auto outside = [&] {
      refuse("line " + std::to_string(line) + " names the cell (" + std::to_string(row) + ", " +
             std::to_string(column) + ") outside the grid " + slotName(slot));
    };
    if (row < -kMaxRow || row > kMaxRow || column < -kMaxColumn || column > kMaxColumn) outside();
    if (row + column == 0) return;
    if (row < 1 || column < 1) outside();
    if (record[2].text.size() > kMaxCellText)
      refuse("line " + std::to_string(line) + " puts a text longer than " +
             std::to_string(kMaxCellText) + " characters into the grid " + slotName(slot));
    expectFinite(record[2].text, line, slot);
    value.cells[{row, column}] = record[2].text;
  }
}

SlotValue readSlot(RecordReader &reader, const DocumentSlot &slot) {
  SlotValue value;
  const int line = reader.line();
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
      if (r[0].toInt() < 0 || r[0].toInt() > 2)
        refuse("line " + std::to_string(line) + " does not fit the control " + slotName(slot) +
               " (0, 1 or 2)");
      value.value = r[0].toInt();
      break;
    }
    case SlotKind::List: {
      const Record head = nextRecord(reader, slot);
      expectFields(head, "I", line, slot);
      const int count = head[0].toInt();
      if (count < 0 || count > kMaxListItems)
        refuse("line " + std::to_string(line) + " gives the list " + slotName(slot) + " " +
               std::to_string(count) + " items; it holds 0 to " + std::to_string(kMaxListItems));
      for (int i = 0; i < count; ++i) {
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
    case SlotKind::Chart: break;
  }
  return value;
}

// The sections after the last control: a head record (name, count) and its records each. Only
// empty lines may stand between them.
std::vector<DocumentSectionData> readSections(RecordReader &reader) {
  std::vector<DocumentSectionData> sections;
  while (!reader.atEnd()) {
    const int line = reader.line();
    const auto head = reader.next();
    if (head && head->empty()) continue;
    if (!head || head->size() != 2 || !(*head)[0].isString() || !(*head)[1].isInteger() ||
        (*head)[1].toInt() < 0 || (*head)[1].toInt() > kMaxSectionRecords)
      refuse("line " + std::to_string(line) + " follows the last control");
    DocumentSectionData section{(*head)[0].text, line, {}};
    for (int i = 0; i < (*head)[1].toInt(); ++i) {
      const int recordLine = reader.line();
      auto record = reader.next();
      if (!record)
        refuse("the section \"" + section.name + "\" opened on line " + std::to_string(line) +
               " ends at line " + std::to_string(recordLine));
      section.records.push_back(std::move(*record));
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 0;
    if (extra == 0 || i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += extra + 1;
  }
  return true;
}

std::string latin1ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

} // namespace

std::string SlotValue::cell(int row, int column) const {
  const auto it = cells.find({row, column});
  return it == cells.end() ? std::string() : it->second;
}

const SlotValue &DocumentData::slot(std::string_view window, std::string_view name) const {
  const int index = SlotIndex(type, window, name);
  if (index < 0 || static_cast<std::size_t>(index) >= slots.size())
    throw std::logic_error("control not in the document layout");
  return slots[static_cast<std::size_t>(index)];
}

const DocumentSectionData *DocumentData::section(std::string_view name) const {
  for (const auto &s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

DocumentReadResult ReadDocumentText(DocumentType type, std::string_view text,
                                    const std::string &fileName) {
  DocumentReadResult result;
  const std::string utf8 = validUtf8(text) ? std::string(text) : latin1ToUtf8(text);
  RecordReader reader(utf8);
  DocumentData document;
  document.type = type;
  document.fileName = fileName;
  try {
    for (const DocumentSlot &slot : DocumentLayout(type))
      document.slots.push_back(readSlot(reader, slot));
    document.sections = readSections(reader);
  } catch (const Refusal &r) {
    result.error = "The file " + fileName +
                   " is not a document of this kind or it is damaged: " + r.reason + ".";
    return result;
  }
  result.document = std::move(document);
  return result;
}

DocumentReadResult ReadDocumentFile(DocumentType type, const std::string &path) {
  // Bounded before it is read whole: a file of gigabytes or a device never fills memory.
  const BoundedRead file = readFileBounded(path);
  if (!file.ok())
    return {std::nullopt, "The document " + path + " cannot be read (" + file.reason + ")."};
  return ReadDocumentText(type, file.bytes, path);
}

} // namespace tarvena::cli
