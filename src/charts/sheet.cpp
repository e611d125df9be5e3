/*
 * A table widget whose public cells are addressed (row, column) from 1, while Qt's items are
 * 0-based: each accessor shifts by one and ignores a row or column below 1. Writing beyond the
 * current size grows the table through ensureSize, which also relabels the columns with letters. A
 * number cell may carry its full value and the text it was shown with in two user roles, and
 * preciseValue trusts that value only while the cell still shows that text. A dataChanged
 * connection keeps filled_ and filledPerColumn_ in step with the items that hold non-empty text,
 * so usedRows and usedColumns answer without a scan. clearRow and clearAll block the model's
 * signals and update those sets themselves. Copy, paste and delete keys go through tab-separated
 * text on the clipboard.
 */
#include "charts/sheet.h"

#include "common/format.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

// Red sits in the lowest byte, green in the next and blue in the third: 255 gives (255, 0, 0),
// pure red, and 0 gives black. Bits above the third byte are dropped.
QColor colorFromNumber(int color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The inverse of colorFromNumber; the colour's alpha is not kept, so two colours differing only in
// alpha give the same number.
int numberFromColor(const QColor &c) {
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Qt sends an empty role list when any role may have changed, so that case must count as a text
// change too.
bool isTextRole(const QList<int> &roles) {
  return roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole);
}

} // namespace

// The connection is made once here, so every later text change, by the user or by code through
// setText, passes through cellDataChanged and the used-range tracking. ContiguousSelection allows
// a single block, which is why the selection readers look only at the first range.
Sheet::Sheet(QWidget *parent, int rows, int columns) : QTableWidget(rows, columns, parent) {
  updateColumnHeaders();
  verticalHeader()->setDefaultSectionSize(20);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  connect(model(), &QAbstractItemModel::dataChanged, this, &Sheet::cellDataChanged);
}

// Bijective base 26, built from the last letter back: 27 gives (27-1)%26 = 0, so 'A', then n =
// 26/26 = 1 gives another 'A', making "AA"; 26 gives "Z". A column of 0 or below gives an empty
// string.
QString Sheet::columnLetters(int column) {
  QString letters;
  for (int n = column; n > 0; n = (n - 1) / 26) letters.prepend(QChar('A' + (n - 1) % 26));
  return letters;
}

// The row is not checked: (0, 1) gives "A0".
QString Sheet::cellAddress(int row, int column) {
  return columnLetters(column) + QString::number(row);
}

QString Sheet::rangeAddress(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  return cellAddress(firstRow, firstColumn) + ":" + cellAddress(lastRow, lastColumn);
}

// Optional '$' markers and surrounding spaces are accepted and discarded. Letters are read as
// bijective base 26 with A = 1, so "AA" gives 27 and "zzz" gives 18278; the column cannot be 0
// because at least one letter is required. Row 0 is refused. On any refusal row and column are
// left as they were.
bool Sheet::parseAddress(const QString &address, int &row, int &column) {
  static const QRegularExpression pattern("^\\s*\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})\\s*$");
  const auto match = pattern.match(address);
  if (!match.hasMatch()) return false;
  int col = 0;
  for (const QChar ch : match.captured(1).toUpper()) col = col * 26 + (ch.unicode() - 'A' + 1);
  const int r = match.captured(2).toInt();
  if (r < 1) return false;
  row = r;
  column = col;
  return true;
}

// The corners are returned as written, not ordered, so "B5:A1" gives first (5, 2) and last (1, 1).
// When only the second address is malformed, firstRow and firstColumn have already been
// overwritten before false is returned.
bool Sheet::parseRange(const QString &range, int &firstRow, int &firstColumn, int &lastRow,
                       int &lastColumn) {
  const QStringList parts = range.split(':');
  if (parts.size() > 2) return false;
  if (!parseAddress(parts[0], firstRow, firstColumn)) return false;
  if (parts.size() == 1) {
    lastRow = firstRow;
    lastColumn = firstColumn;
    return true;
  }
  return parseAddress(parts[1], lastRow, lastColumn);
}

// All labels are rebuilt from 1 to columnCount, so it must run after every growth of the column
// count.
void Sheet::updateColumnHeaders() {
  QStringList labels;
  for (int c = 1; c <= columnCount(); ++c) labels << columnLetters(c);
  setHorizontalHeaderLabels(labels);
}

// The arguments are 1-based, so they equal the needed counts: writing (1001, 1) on a 1000-row
// sheet sets 1001 rows. The sheet only grows here.
void Sheet::ensureSize(int row, int column) {
  if (row > rowCount()) setRowCount(row);
  if (column > columnCount()) {
    setColumnCount(column);
    updateColumnHeaders();
  }
}

// A missing item and an out-of-range address both give an empty string.
QString Sheet::text(int row, int column) const {
  const QTableWidgetItem *cell = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr;
  return cell ? cell->text() : QString();
}

double Sheet::value(int row, int column) const {
  return Val(text(row, column).toStdString());
}

namespace {
// The full value of a number cell and the text it was written with, in the cell's item.
constexpr int kPreciseValueRole = Qt::UserRole + 1;
constexpr int kPreciseTextRole = Qt::UserRole + 2;
} // namespace

// setText runs first so that the item exists; with an empty text on a never-written cell no item
// is created and the full value is not stored. Keeping the text beside the value is what lets
// preciseValue notice a later edit.
void Sheet::setNumberText(int row, int column, const QString &text, double x) {
  setText(row, column, text);
  if (QTableWidgetItem *cell = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr) {
    cell->setData(kPreciseValueRole, x);
    cell->setData(kPreciseTextRole, text);
  }
}

void Sheet::setCellToolTip(int row, int column, const QString &tip) {
  if (QTableWidgetItem *cell = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr)
    cell->setToolTip(tip);
}

QString Sheet::cellToolTip(int row, int column) const {
  const QTableWidgetItem *cell = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr;
  return cell ? cell->toolTip() : QString();
}

// setNumberText(r, c, "1.23", 1.2345) returns 1.2345 until the cell's text changes; once the user
// types "1.5", the stored text no longer matches and the shown text is parsed instead.
double Sheet::preciseValue(int row, int column) const {
  const QTableWidgetItem *cell = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr;
  if (cell && cell->data(kPreciseValueRole).isValid() &&
      cell->data(kPreciseTextRole).toString() == cell->text())
    return cell->data(kPreciseValueRole).toDouble();
  return value(row, column);
}

// An empty text on a missing item creates nothing, so clearing untouched cells adds no items;
// clearing an existing item keeps its colour and tooltip.
void Sheet::setText(int row, int column, const QString &text) {
  if (row < 1 || column < 1) return;
  ensureSize(row, column);
  if (QTableWidgetItem *cell = item(row - 1, column - 1)) {
    cell->setText(text);
  } else if (!text.isEmpty()) {
    setItem(row - 1, column - 1, new QTableWidgetItem(text));
  }
}

// NaN and the infinities are written as an empty cell, which also erases any earlier text there.
bool Sheet::setNumber(int row, int column, double x) {
  if (!std::isfinite(x)) {
    setText(row, column, QString());
    return false;
  }
  setText(row, column, QString::fromStdString(fmtGeneral(x)));
  return true;
}

// Both a missing item and an item without a foreground colour read as 0, the number of black.
int Sheet::fontColor(int row, int column) const {
  const QTableWidgetItem *cell = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr;
  if (!cell) return 0;
  const QVariant brush = cell->data(Qt::ForegroundRole);
  return brush.isValid() ? numberFromColor(brush.value<QBrush>().color()) : 0;
}

// An empty item is created when needed so that a colour can be set on a cell with no text. Colour
// 0 removes the foreground role so the cell falls back to the view's default rather than storing
// black. The signal is emitted on every call, even when the colour is unchanged; the dataChanged
// this causes carries only the foreground role, so the text tracking is not touched.
void Sheet::setFontColor(int row, int column, int color) {
  if (row < 1 || column < 1) return;
  ensureSize(row, column);
  QTableWidgetItem *cell = item(row - 1, column - 1);
  if (!cell) {
    cell = new QTableWidgetItem;
    setItem(row - 1, column - 1, cell);
  }
  if (color == 0)
    cell->setData(Qt::ForegroundRole, QVariant());
  else
    cell->setForeground(colorFromNumber(color));
  emit fontColorsChanged();
}

// filled_ is ordered by row first, so its last element holds the greatest 0-based row; adding 1
// gives the 1-based last row.
int Sheet::usedRows() const {
  return filled_.empty() ? 0 : filled_.rbegin()->first + 1;
}

int Sheet::usedColumns() const {
  return filledPerColumn_.empty() ? 0 : filledPerColumn_.rbegin()->first + 1;
}

// insert().second is true only for a new key and erase returns 0 for an absent one, so each cell
// is counted at most once whatever the number of calls. A column whose count reaches 0 is erased
// so that the map's last key stays the last column with text.
void Sheet::trackCell(int rowIndex, int columnIndex, bool holdsText) {
  const auto key = std::make_pair(rowIndex, columnIndex);
  if (holdsText) {
    if (filled_.insert(key).second) ++filledPerColumn_[columnIndex];
  } else if (filled_.erase(key) > 0) {
    if (--filledPerColumn_[columnIndex] == 0) filledPerColumn_.erase(columnIndex);
  }
}

// Changes of colour, tooltip or the precise-value roles return here without touching the tracking.
// Each cell of the changed rectangle is checked again from its item, so the sets follow the item's
// actual text whatever the change was.
void Sheet::cellDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QList<int> &roles) {
  if (!isTextRole(roles)) return;
  for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
    for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
      const QTableWidgetItem *cell = item(r, c);
      trackCell(r, c, cell && !cell->text().isEmpty());
    }
  emit contentsEdited();
}

// takeItem detaches the item without deleting it, hence the delete. The tracking is updated by
// hand because the callers block the model's signals.
void Sheet::removeItem(int rowIndex, int columnIndex) {
  delete takeItem(rowIndex, columnIndex);
  trackCell(rowIndex, columnIndex, false);
}

// Blocking the model stops one dataChanged per cell, so removeItem updates the tracking itself;
// the blocked signals also stop the repaint, hence the viewport update, and a single
// contentsEdited is sent at the end. Removing the items drops colours and tooltips with the text.
void Sheet::clearRow(int row) {
  if (row < 1 || row > rowCount()) return;
  const QSignalBlocker blocker(model());
  for (int c = 0; c < columnCount(); ++c)
    if (item(row - 1, c)) removeItem(row - 1, c);
  viewport()->update();
  emit contentsEdited();
}

// clearContents removes every item but keeps the headers; the tracking is reset as a whole rather
// than per cell, and the signal blocker ends before contentsEdited is emitted.
void Sheet::clearAll() {
  {
    const QSignalBlocker blocker(model());
    clearContents();
  }
  filled_.clear();
  filledPerColumn_.clear();
  viewport()->update();
  emit contentsEdited();
}

// Only the first range is read, and its right column is not reported. With no selection but a
// current cell, that one cell is returned; with neither, all fields are 0.
Sheet::Selection Sheet::currentSelection() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (!ranges.isEmpty()) {
    const auto &range = ranges.first();
    return {range.topRow() + 1, range.bottomRow() + 1, range.leftColumn() + 1};
  }
  if (currentRow() >= 0 && currentColumn() >= 0)
    return {currentRow() + 1, currentRow() + 1, currentColumn() + 1};
  return {};
}

// NoUpdate moves the current cell without selecting it, so the range selection set next is not
// replaced. The sheet grows to the larger of the two rows so that every selected index exists.
void Sheet::setCurrentSelection(int firstRow, int lastRow, int column) {
  if (firstRow < 1 || column < 1) return;
  ensureSize(std::max(firstRow, lastRow), column);
  clearSelection();
  setCurrentCell(firstRow - 1, column - 1, QItemSelectionModel::NoUpdate);
  setRangeSelected(QTableWidgetSelectionRange(firstRow - 1, column - 1, lastRow - 1, column - 1),
                   true);
}

// The sheet grows first, since the model only gives a valid index inside its current size.
void Sheet::scrollToCell(int row, int column) {
  if (row < 1 || column < 1) return;
  ensureSize(row, column);
  scrollTo(model()->index(row - 1, column - 1), QAbstractItemView::PositionAtTop);
}

// Without a selection the current cell's text comes back alone, with no newline; with one, each
// row is joined by tabs and ended by "\n", so A1:B2 gives "a\tb\nc\td\n".
QString Sheet::copySelection() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (ranges.isEmpty())
    return currentRow() >= 0 ? text(currentRow() + 1, currentColumn() + 1) : QString();
  const auto &range = ranges.first();
  QString block;
  for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
    QStringList cells;
    for (int c = range.leftColumn(); c <= range.rightColumn(); ++c) cells << text(r + 1, c + 1);
    block += cells.join('\t') + '\n';
  }
  return block;
}

// '\r' is removed so that Windows-style line ends paste the same way. The empty string after a
// final "\n" is dropped, so a block from copySelection pastes back onto the same number of rows.
// Each field is written, empty ones clearing their cell, and a block reaching past the edge grows
// the sheet.
void Sheet::pasteBlock(int row, int column, const QString &tabText) {
  QString block = tabText;
  block.remove('\r');
  QStringList lines = block.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (int i = 0; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split('\t');
    for (int j = 0; j < cells.size(); ++j) setText(row + i, column + j, cells[j]);
  }
}

// setText with an empty string keeps the items, so colours and tooltips survive; the tracking
// follows through dataChanged.
void Sheet::clearSelectedCells() {
  for (const auto &range : selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      for (int c = range.leftColumn(); c <= range.rightColumn(); ++c) setText(r + 1, c + 1, {});
}

// Copy, paste and delete are handled here and accepted; any other key goes to QTableWidget. Paste
// with no current cell starts at (1, 1). The plain Delete key is tested on its own as well as the
// platform's Delete sequence.
void Sheet::keyPressEvent(QKeyEvent *event) {
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(copySelection());
  } else if (event->matches(QKeySequence::Paste)) {
    const int r = std::max(currentRow(), 0) + 1;
    const int c = std::max(currentColumn(), 0) + 1;
    pasteBlock(r, c, QApplication::clipboard()->text());
  } else if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
    clearSelectedCells();
  } else {
    QTableWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

} // namespace tarvena
