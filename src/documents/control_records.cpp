/*
 * Moves the state of tagged window controls to and from SlotValue records for documents.
 * slotKindOf checks that a control's widget matches its tag and picks the slot kind; gatherControl
 * and applyControl then read and write the value by that kind, so they expect a kind that
 * slotKindOf returned for the same control. clearControl instead empties a control by its tag, and
 * exportSheetRows writes a grid's rows as text with numbers re-encoded.
 */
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

// ---- texts and labels

struct TextState {
  QString text;
  bool visible = true;
};

// A Label tag accepts only a QLabel, while other tags accept a line edit or either text editor;
// visibility is the widget's own hidden flag, not whether its window is shown.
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
  // The check state is saved as 0, 1 or 2; qtCheckState maps back, and any other number becomes
  // unchecked.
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

// The data table: rows down to the first one with an empty first cell. Within a row every
// non-empty cell is kept, also past an empty one: the "Selection" column of the experimental-data
// window follows an often empty "Ref." cell, and its stars must survive a save.
SlotValue gatherSheet(const Sheet &sheet, SheetForm form) {
  SlotValue value;
  const auto keep = [&](int r, int c) {
    const QString text = sheet.text(r, c);
    if (!text.isEmpty()) value.cells[{r, c}] = utf8(text);
  };
  // Companion form stops at the first row whose first cell is empty, so a gap in column 1 ends the
  // table even when rows below hold data.
  if (form == SheetForm::Companion) {
    const int columns = sheet.usedColumns();
    for (int r = 1; !sheet.text(r, 1).isEmpty(); ++r)
      for (int c = 1; c <= columns; ++c) keep(r, c);
    return value;
  }
  // A grid whose further columns travel in a document section names how many it keeps here.
  const QVariant kept = sheet.property("documentColumns");
  // Example: with documentColumns set to 3 and 5 columns in use, only columns 1 to 3 are gathered;
  // without the property every used column is.
  const int rows = sheet.usedRows(), columns = kept.isValid()
                                                   ? std::min(kept.toInt(), sheet.usedColumns())
                                                   : sheet.usedColumns();
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) keep(r, c);
  return value;
}

// Cells are written back to back with no separator of their own: a non-number goes out as its
// text, a number as a sign or blank, its encoded magnitude and one blank. Example: a cell -2
// becomes "-", the encoding of 2, then a blank.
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
  // Each row ends with a blank and CRLF.
  out += " \r\n";
}

} // namespace

// Falls back to the class name when a widget has no objectName, so a problem text still names
// something.
QString controlName(const QWidget *w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

std::optional<SlotKind> slotKindOf(const TaggedControl &c, QString &problem) {
  const QWidget *w = c.widget;
  // Records the reason in problem and yields no kind.
  const auto refuse = [&](const char *what) {
    problem = QString("the control %1 is not %2").arg(controlName(w), what);
    return std::nullopt;
  };
  switch (c.tag) {
    case Tag::Texte:
    case Tag::Label:
      if (!textOf(c)) return refuse("a text");
      return SlotKind::Text;
    case Tag::Option:
      if (qobject_cast<const QRadioButton *>(w)) return SlotKind::Radio;
      if (qobject_cast<const QCheckBox *>(w)) return SlotKind::Check;
      return refuse("an option");
    case Tag::Liste:
      if (!qobject_cast<const QListWidget *>(w)) return refuse("a list");
      return SlotKind::List;
    case Tag::Combo:
      if (!qobject_cast<const QComboBox *>(w)) return refuse("a combo box");
      return SlotKind::Combo;
    case Tag::Sheet:
      if (!qobject_cast<const Sheet *>(w)) return refuse("a grid");
      return SlotKind::Sheet;
    // A Chart tag is accepted whatever its widget, since its slot value holds nothing.
    case Tag::Chart: return SlotKind::Chart;
  }
  return refuse("a control of a document");
}

// The casts below are not checked, so kind must come from slotKindOf for this same control; a
// Chart yields an empty value.
SlotValue gatherControl(const TaggedControl &c, SlotKind kind, SheetForm form) {
  const QWidget *w = c.widget;
  SlotValue value;
  switch (kind) {
    case SlotKind::Text:
      if (const auto state = textOf(c)) {
        value.text = utf8(state->text);
        value.visible = state->visible;
      }
      break;
    case SlotKind::Radio: value.checked = qobject_cast<const QRadioButton *>(w)->isChecked(); break;
    case SlotKind::Check: value.value = checkValue(qobject_cast<const QCheckBox *>(w)); break;
    case SlotKind::List: {
      const auto *list = qobject_cast<const QListWidget *>(w);
      for (int i = 0; i < list->count(); ++i)
        value.items.emplace_back(utf8(list->item(i)->text()), list->item(i)->isSelected());
      break;
    }
    case SlotKind::Combo: {
      const auto *combo = qobject_cast<const QComboBox *>(w);
      value.text = utf8(combo->currentText());
      // Both the shown text and the index are kept, so applyCombo can fall back on the text when
      // the index no longer fits.
      value.value = combo->currentIndex();
      break;
    }
    case SlotKind::Sheet: return gatherSheet(*qobject_cast<const Sheet *>(w), form);
    case SlotKind::Chart: break;
  }
  return value;
}

namespace {

void applyText(QWidget *w, const SlotValue &v) {
  setTextOf(w, fromUtf8(v.text));
  w->setVisible(v.visible);
}

void applyRadio(QRadioButton *radio, bool checked) {
  // An auto-exclusive button cannot be unchecked directly; the document may hold a group with
  // none checked.
  const bool exclusive = radio->autoExclusive();
  radio->setAutoExclusive(false);
  radio->setChecked(checked);
  radio->setAutoExclusive(exclusive);
}

// Items first, then the selection in one step, as runs of consecutive selected items: selecting
// item by item costs a pass over the selection for each item.
void applyList(QListWidget *list, const SlotValue &v) {
  list->clear();
  QStringList texts;
  texts.reserve(int(v.items.size()));
  for (const auto &item : v.items) texts << fromUtf8(item.first);
  list->addItems(texts);
  QItemSelection selection;
  const int n = int(v.items.size());
  // Example: selected flags yes, yes, no, yes give the runs 0 to 1 and 3 to 3, two ranges selected
  // in one call.
  for (int i = 0; i < n;) {
    if (!v.items[i].second) {
      ++i;
      continue;
    }
    int last = i;
    while (last + 1 < n && v.items[last + 1].second) ++last;
    selection.select(list->model()->index(i, 0), list->model()->index(last, 0));
    i = last + 1;
  }
  // The list was cleared first, so adding to the selection leaves only the saved items selected.
  if (!selection.isEmpty()) list->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void applyCombo(QComboBox *combo, const SlotValue &v) {
  const QString text = fromUtf8(v.text);
  // An index in range wins; otherwise a fixed list selects the item with the saved text, or none
  // when findText gives -1. An editable box then always shows the saved text.
  if (v.value >= 0 && v.value < combo->count())
    combo->setCurrentIndex(v.value);
  else if (!combo->isEditable())
    combo->setCurrentIndex(combo->findText(text));
  if (combo->isEditable()) combo->setEditText(text);
}

// Only the cells the document names change; the others keep their texts.
void applySheet(Sheet *sheet, const SlotValue &v) {
  for (const auto &[address, text] : v.cells)
    sheet->setText(address.first, address.second, fromUtf8(text));
}

} // namespace

void applyControl(const TaggedControl &c, SlotKind kind, const SlotValue &value) {
  QWidget *w = c.widget;
  // The widget's signals are blocked while the value is written, so no change signal of this
  // widget is emitted during the restore.
  const QSignalBlocker blocker(w);
  switch (kind) {
    case SlotKind::Text: applyText(w, value); return;
    case SlotKind::Radio: applyRadio(qobject_cast<QRadioButton *>(w), value.checked); return;
    case SlotKind::Check:
      qobject_cast<QCheckBox *>(w)->setCheckState(qtCheckState(value.value));
      return;
    case SlotKind::List: applyList(qobject_cast<QListWidget *>(w), value); return;
    case SlotKind::Combo: applyCombo(qobject_cast<QComboBox *>(w), value); return;
    case SlotKind::Sheet: applySheet(qobject_cast<Sheet *>(w), value); return;
    case SlotKind::Chart: return;
  }
}

void clearControl(const TaggedControl &c) {
  QWidget *w = c.widget;
  const QSignalBlocker blocker(w);
  switch (c.tag) {
    case Tag::Texte: setTextOf(w, QString()); return;
    case Tag::Sheet:
      if (auto *sheet = qobject_cast<Sheet *>(w)) {
        // Rows are cleared from the last used one down to row 2; row 1 is kept.
        for (int r = sheet->usedRows(); r > 1; --r) sheet->clearRow(r);
        sheet->scrollToCell(1, 1);
      }
      return;
    case Tag::Chart:
      // deleteChart is called only when a chart exists.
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
  // Empty text when the tag is not Sheet or the widget is not a Sheet.
  if (c.tag != Tag::Sheet || !sheet) return out;
  const int rows = sheet->usedRows(), columns = sheet->usedColumns();
  // Row 1 is not written; rows 2 to the last used row go out with every used column.
  for (int r = 2; r <= rows; ++r) exportRow(out, *sheet, r, columns);
  return out;
}

} // namespace tarvena
