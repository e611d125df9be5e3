#include "documents/control_records.h"

#include "charts/chart.h"
#include "charts/sheet.h"
#include "common/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

std::string utf8(const QString &s) {
  return s.toStdString();
}
QString fromUtf8(const std::string &s) {
  return QString::fromStdString(s);
}

[[noreturn]] void mismatch(const QString &reason) {
  throw DocumentMismatch{reason};
}

QString widgetName(const QWidget *w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

Record nextRecord(RecordReader &reader, const QWidget *w) {
  const int line = reader.line();
  auto record = reader.next();
  if (record) return *record;
  if (reader.failed()) mismatch(QString("line %1 is not a valid record").arg(line));
  mismatch(QString("the file ends before the control %1").arg(widgetName(w)));
}

// Checks the kinds of a record's fields against a pattern: S string, B Boolean, I integer,
// V a cell value (string or number).
void expectFields(const Record &record, std::string_view pattern, int line, const QWidget *w) {
  // A number beyond the range of a double is refused as a value, by name, before its kind is
  // looked at: it is a damaged value, not a record of another window.
  for (const RecordField &f : record)
    if (f.outOfRange) {
      const std::string shown = f.text.size() > 24 ? f.text.substr(0, 24) + "..." : f.text;
      mismatch(QString("line %1 gives the control %2 the value %3, a number beyond the range of "
                       "a double")
                   .arg(line)
                   .arg(widgetName(w))
                   .arg(fromUtf8(shown)));
    }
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
  if (!fits) mismatch(QString("line %1 does not fit the control %2").arg(line).arg(widgetName(w)));
}

// A text whose numeric reading overflows a double (1e400, a number of thousands of digits) is
// refused where it enters, so that no calculation or chart ever meets an infinite value.
void expectFinite(const std::string &text, int line, const QWidget *w) {
  if (std::isfinite(Val(text))) return;
  const std::string shown = text.size() > 24 ? text.substr(0, 24) + "..." : text;
  mismatch(QString("line %1 gives the control %2 the value \"%3\", a number too large for a "
                   "double")
               .arg(line)
               .arg(widgetName(w))
               .arg(fromUtf8(shown)));
}

// A document holding such a value could not be opened again: it is not written.
std::string savable(const QString &text, const QWidget *w) {
  std::string value = utf8(text);
  if (!std::isfinite(Val(value))) {
    const QString shown = text.size() > 24 ? text.left(24) + "..." : text;
    mismatch(QString("the control %1 holds \"%2\", a number too large for a double; correct it "
                     "before saving")
                 .arg(widgetName(w), shown));
  }
  return value;
}

// ---- texts and labels

std::optional<TextState> textOf(const TaggedControl &c) {
  const QWidget *w = c.widget;
  if (c.tag == Tag::Label) {
    if (auto *label = qobject_cast<const QLabel *>(w))
      return TextState{label->text(), !w->isHidden()};
    return std::nullopt;
  }
  if (auto *line = qobject_cast<const QLineEdit *>(w))
    return TextState{line->text(), !w->isHidden()};
  if (auto *rich = qobject_cast<const QTextEdit *>(w))
    return TextState{rich->toPlainText(), !w->isHidden()};
  if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
    return TextState{plain->toPlainText(), !w->isHidden()};
  return std::nullopt;
}

void setTextOf(QWidget *w, const QString &text) {
  if (auto *label = qobject_cast<QLabel *>(w))
    label->setText(text);
  else if (auto *line = qobject_cast<QLineEdit *>(w))
    line->setText(text);
  else if (auto *rich = qobject_cast<QTextEdit *>(w))
    rich->setPlainText(text);
  else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
    plain->setPlainText(text);
}

// ---- option buttons and check boxes

int checkValue(const QCheckBox *box) {
  switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

Qt::CheckState qtCheckState(int value) {
  return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// ---- grids

// A cell holding exactly a number is written as a number, as the format wants; either way the
// record reads back to the same cell text.
RecordField cellField(const QString &text, const QWidget *sheet) {
  RecordField field = RecordField::fromString(savable(text, sheet));
  if (decodeNumber(field.text)) field.kind = RecordField::Kind::Number;
  return field;
}

void saveSheetUsedRange(RecordWriter &writer, const Sheet &sheet) {
  // A grid whose further columns travel in a document section names how many it keeps here.
  const QVariant kept = sheet.property("documentColumns");
  const int rows = sheet.usedRows(), columns = kept.isValid()
                                                   ? std::min(kept.toInt(), sheet.usedColumns())
                                                   : sheet.usedColumns();
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) {
      const QString text = sheet.text(r, c);
      if (!text.isEmpty())
        writer.write(
            {RecordField::fromInteger(r), RecordField::fromInteger(c), cellField(text, &sheet)});
    }
}

// The data table: rows down to the first one with an empty first cell. Within a row every
// non-empty cell is kept, also past an empty one: the "Selection" column of the experimental-data
// window follows an often empty "Ref." cell, and its stars must survive a save.
void saveSheetCompanion(RecordWriter &writer, const Sheet &sheet) {
  const int columns = sheet.usedColumns();
  for (int r = 1; !sheet.text(r, 1).isEmpty(); ++r)
    for (int c = 1; c <= columns; ++c)
      if (!sheet.text(r, c).isEmpty())
        writer.write({RecordField::fromInteger(r), RecordField::fromInteger(c),
                      cellField(sheet.text(r, c), &sheet)});
}

SheetState readSheet(RecordReader &reader, const QWidget *w) {
  SheetState state;
  for (;;) {
    const int line = reader.line();
    const Record record = nextRecord(reader, w);
    expectFields(record, "IIV", line, w);
    const int row = record[0].toInt(), column = record[1].toInt();
    // Bounded before any arithmetic: the end record is the one whose row and column add up to 0.
    const auto outside = [&] {
      mismatch(QString("line %1 names the cell (%2, %3) outside the grid %4")
                   .arg(line)
                   .arg(row)
                   .arg(column)
                   .arg(widgetName(w)));
    };
    if (row < -kMaxDocumentRow || row > kMaxDocumentRow || column < -kMaxDocumentColumn ||
        column > kMaxDocumentColumn)
      outside();
    if (row + column == 0) return state;
    if (row < 1 || column < 1) outside();
    if (record[2].text.size() > kMaxDocumentCellText)
      mismatch(QString("line %1 puts into the cell (%2, %3) of the grid %4 a text longer than %5 "
                       "characters")
                   .arg(line)
                   .arg(row)
                   .arg(column)
                   .arg(widgetName(w))
                   .arg(kMaxDocumentCellText));
    if (!std::isfinite(Val(record[2].text)))
      mismatch(QString("line %1 puts into the cell (%2, %3) of the grid %4 a number too large "
                       "for a double")
                   .arg(line)
                   .arg(row)
                   .arg(column)
                   .arg(widgetName(w)));
    state.cells.push_back({row, column, fromUtf8(record[2].text)});
  }
}

void exportRow(std::string &out, const Sheet &sheet, int row, int columns) {
  for (int c = 1; c <= columns; ++c) {
    const std::string text = utf8(sheet.text(row, c));
    const auto number = decodeNumber(text);
    if (!number) {
      out += text;
      continue;
    }
    // A number prints with its sign (a blank when positive) and one trailing blank. decodeNumber
    // gives finite numbers only, so the encoding always exists.
    out += *number < 0 ? "-" : " ";
    out += encodeNumber(std::fabs(*number)).value_or(text);
    out += ' ';
  }
  out += " \r\n";
}

} // namespace

void saveControl(RecordWriter &writer, const TaggedControl &c, SheetForm form) {
  QWidget *w = c.widget;
  switch (c.tag) {
    case Tag::Texte:
    case Tag::Label: {
      const auto state = textOf(c);
      if (!state) mismatch(QString("the control %1 is not a text").arg(widgetName(w)));
      writer.write({RecordField::fromString(savable(state->text, w)),
                    RecordField::fromBool(state->visible)});
      return;
    }
    case Tag::Option:
      if (auto *radio = qobject_cast<QRadioButton *>(w))
        writer.write({RecordField::fromBool(radio->isChecked())});
      else if (auto *box = qobject_cast<QCheckBox *>(w))
        writer.write({RecordField::fromInteger(checkValue(box))});
      else
        mismatch(QString("the control %1 is not an option").arg(widgetName(w)));
      return;
    case Tag::Liste: {
      auto *list = qobject_cast<QListWidget *>(w);
      if (!list) mismatch(QString("the control %1 is not a list").arg(widgetName(w)));
      writer.write({RecordField::fromInteger(list->count())});
      for (int i = 0; i < list->count(); ++i)
        writer.write({RecordField::fromString(savable(list->item(i)->text(), w)),
                      RecordField::fromBool(list->item(i)->isSelected())});
      return;
    }
    case Tag::Combo: {
      auto *combo = qobject_cast<QComboBox *>(w);
      if (!combo) mismatch(QString("the control %1 is not a combo box").arg(widgetName(w)));
      writer.write({RecordField::fromString(savable(combo->currentText(), w)),
                    RecordField::fromInteger(combo->currentIndex())});
      return;
    }
    case Tag::Sheet: {
      auto *sheet = qobject_cast<Sheet *>(w);
      if (!sheet) mismatch(QString("the control %1 is not a grid").arg(widgetName(w)));
      if (form == SheetForm::UsedRange)
        saveSheetUsedRange(writer, *sheet);
      else
        saveSheetCompanion(writer, *sheet);
      writer.write(
          {RecordField::fromInteger(0), RecordField::fromInteger(0), RecordField::fromInteger(0)});
      return;
    }
    case Tag::Chart: return;
  }
}

ControlState readControl(RecordReader &reader, const TaggedControl &c) {
  const QWidget *w = c.widget;
  switch (c.tag) {
    case Tag::Texte:
    case Tag::Label: {
      if (!textOf(c)) mismatch(QString("the control %1 is not a text").arg(widgetName(w)));
      const int line = reader.line();
      const Record r = nextRecord(reader, w);
      expectFields(r, "SB", line, w);
      expectFinite(r[0].text, line, w);
      return TextState{fromUtf8(r[0].text), r[1].boolean};
    }
    case Tag::Option: {
      const int line = reader.line();
      const Record r = nextRecord(reader, w);
      if (qobject_cast<const QRadioButton *>(w)) {
        expectFields(r, "B", line, w);
        return RadioState{r[0].boolean};
      }
      if (!qobject_cast<const QCheckBox *>(w))
        mismatch(QString("the control %1 is not an option").arg(widgetName(w)));
      expectFields(r, "I", line, w);
      if (r[0].toInt() < 0 || r[0].toInt() > 2)
        mismatch(QString("line %1 does not fit the control %2").arg(line).arg(widgetName(w)));
      return CheckState{r[0].toInt()};
    }
    case Tag::Liste: {
      if (!qobject_cast<const QListWidget *>(w))
        mismatch(QString("the control %1 is not a list").arg(widgetName(w)));
      const int line = reader.line();
      const Record head = nextRecord(reader, w);
      expectFields(head, "I", line, w);
      if (head[0].toInt() < 0)
        mismatch(QString("line %1 does not fit the control %2").arg(line).arg(widgetName(w)));
      if (head[0].toInt() > kMaxDocumentListItems)
        mismatch(QString("line %1 gives the list %2 %3 items, more than the %4 it holds")
                     .arg(line)
                     .arg(widgetName(w))
                     .arg(head[0].toInt())
                     .arg(kMaxDocumentListItems));
      ListState state;
      for (int i = 0; i < head[0].toInt(); ++i) {
        const int itemLine = reader.line();
        const Record item = nextRecord(reader, w);
        expectFields(item, "SB", itemLine, w);
        expectFinite(item[0].text, itemLine, w);
        state.items.emplace_back(fromUtf8(item[0].text), item[1].boolean);
      }
      return state;
    }
    case Tag::Combo: {
      if (!qobject_cast<const QComboBox *>(w))
        mismatch(QString("the control %1 is not a combo box").arg(widgetName(w)));
      const int line = reader.line();
      const Record r = nextRecord(reader, w);
      expectFields(r, "SI", line, w);
      expectFinite(r[0].text, line, w);
      return ComboState{fromUtf8(r[0].text), r[1].toInt()};
    }
    case Tag::Sheet:
      if (!qobject_cast<const Sheet *>(w))
        mismatch(QString("the control %1 is not a grid").arg(widgetName(w)));
      return readSheet(reader, w);
    case Tag::Chart: return NoState{};
  }
  return NoState{};
}

namespace {

void applyText(QWidget *w, const TextState &s) {
  setTextOf(w, s.text);
  w->setVisible(s.visible);
}

void applyRadio(QRadioButton *radio, const RadioState &s) {
  // An auto-exclusive button cannot be unchecked directly; the document may hold a group with
  // none checked.
  const bool exclusive = radio->autoExclusive();
  radio->setAutoExclusive(false);
  radio->setChecked(s.checked);
  radio->setAutoExclusive(exclusive);
}

// Items first, then the selection in one step, as runs of consecutive selected items: selecting
// item by item costs a pass over the selection for each item.
void applyList(QListWidget *list, const ListState &s) {
  list->clear();
  QStringList texts;
  texts.reserve(int(s.items.size()));
  for (const auto &item : s.items) texts << item.first;
  list->addItems(texts);
  QItemSelection selection;
  const int n = int(s.items.size());
  for (int i = 0; i < n;) {
    if (!s.items[i].second) {
      ++i;
      continue;
    }
    int last = i;
    while (last + 1 < n && s.items[last + 1].second) ++last;
    selection.select(list->model()->index(i, 0), list->model()->index(last, 0));
    i = last + 1;
  }
  if (!selection.isEmpty()) list->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void applyCombo(QComboBox *combo, const ComboState &s) {
  if (s.index >= 0 && s.index < combo->count())
    combo->setCurrentIndex(s.index);
  else if (!combo->isEditable())
    combo->setCurrentIndex(combo->findText(s.text));
  if (combo->isEditable()) combo->setEditText(s.text);
}

void applySheet(Sheet *sheet, const SheetState &s) {
  for (const SheetCell &cell : s.cells) sheet->setText(cell.row, cell.column, cell.text);
}

} // namespace

void applyControl(const TaggedControl &c, const ControlState &state) {
  QWidget *w = c.widget;
  const QSignalBlocker blocker(w);
  if (auto *s = std::get_if<TextState>(&state))
    applyText(w, *s);
  else if (auto *s = std::get_if<RadioState>(&state))
    applyRadio(qobject_cast<QRadioButton *>(w), *s);
  else if (auto *s = std::get_if<CheckState>(&state))
    qobject_cast<QCheckBox *>(w)->setCheckState(qtCheckState(s->value));
  else if (auto *s = std::get_if<ListState>(&state))
    applyList(qobject_cast<QListWidget *>(w), *s);
  else if (auto *s = std::get_if<ComboState>(&state))
    applyCombo(qobject_cast<QComboBox *>(w), *s);
  else if (auto *s = std::get_if<SheetState>(&state))
    applySheet(qobject_cast<Sheet *>(w), *s);
}

void clearControl(const TaggedControl &c) {
  QWidget *w = c.widget;
  const QSignalBlocker blocker(w);
  switch (c.tag) {
    case Tag::Texte: setTextOf(w, QString()); return;
    case Tag::Sheet:
      if (auto *sheet = qobject_cast<Sheet *>(w)) {
        for (int r = sheet->usedRows(); r > 1; --r) sheet->clearRow(r);
        sheet->scrollToCell(1, 1);
      }
      return;
    case Tag::Chart:
      if (auto *chart = qobject_cast<Chart *>(w); chart && chart->chartCount() > 0)
        chart->deleteChart();
      return;
    default: // labels and combo boxes are kept; options and lists keep their values
      return;
  }
}

std::string exportSheetRows(const TaggedControl &c) {
  std::string out;
  auto *sheet = qobject_cast<Sheet *>(c.widget);
  if (c.tag != Tag::Sheet || !sheet) return out;
  const int rows = sheet->usedRows(), columns = sheet->usedColumns();
  for (int r = 2; r <= rows; ++r) exportRow(out, *sheet, r, columns);
  return out;
}

} // namespace tarvena
