// The spreadsheet-like grid of every work window: cells addressed (row, column) from 1, row 1
// holding column titles, text or numbers in the cells, black or red font, block copy and paste
// through the clipboard as tab-separated text.
#pragma once

#include <QTableWidget>

#include <map>
#include <set>
#include <utility>

namespace tarvena {

class Sheet : public QTableWidget {
  Q_OBJECT
 public:
  explicit Sheet(QWidget *parent = nullptr, int rows = 1000, int columns = 26);

  // Cells are addressed (row, column) from 1; row 1 holds column titles. Writing beyond the
  // current size grows the sheet.
  QString text(int row, int column) const; // "" for a never-written or cleared cell
  double value(int row, int column) const; // Val() of the text (0 when not a number)
  void setText(int row, int column, const QString &text);
  // Shown in the general number format. A value that is not finite has no text: the cell is
  // left empty and false returned, so that the caller can say which value was refused.
  bool setNumber(int row, int column, double x);
  // A number shown as `text` (a fixed-width format with few digits) whose full value is kept
  // beside it for exports; preciseValue gives it back as long as the cell still shows `text`.
  void setNumberText(int row, int column, const QString &text, double x);
  double preciseValue(int row, int column) const; // the kept value, or value() once edited

  // Font colours as colour numbers with red in the lowest byte: 0 black, 255 red.
  int fontColor(int row, int column) const;
  void setFontColor(int row, int column, int color);

  void setCellToolTip(int row, int column, const QString &tip); // shown over the cell
  QString cellToolTip(int row, int column) const;

  int usedRows() const;    // last row holding data (0 when none)
  int usedColumns() const; // last column holding data (0 when none)

  struct Selection {
    int firstRow = 0, lastRow = 0, firstColumn = 0;
  };
  Selection currentSelection() const; // rows and first column of the current selection (1-based)
  void setCurrentSelection(int firstRow, int lastRow, int column);

  void clearRow(int row); // values and colours removed
  void clearAll();

  static QString cellAddress(int row, int column); // (2,1) -> "A2", (3,27) -> "AA3"
  static QString rangeAddress(int firstRow, int firstColumn, int lastRow, int lastColumn);
  static bool parseAddress(const QString &address, int &row, int &column);
  // "A2:A7" (or a single cell "A2") into its corners; false when either address is malformed.
  static bool parseRange(const QString &range, int &firstRow, int &firstColumn, int &lastRow,
                         int &lastColumn);
  static QString columnLetters(int column); // 1 -> "A", 27 -> "AA"

  void scrollToCell(int row, int column);

  QString copySelection() const; // tab-separated block of the selection, rows ended by "\n"
  void pasteBlock(int row, int column, const QString &tabText); // block paste at (row, column)
  void clearSelectedCells();

 signals:
  void contentsEdited();    // any change of cell text, by the user or by code
  void fontColorsChanged(); // a cell's font colour was set (a data point switched off or on)

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void ensureSize(int row, int column);
  void updateColumnHeaders();
  void cellDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                       const QList<int> &roles);
  void trackCell(int rowIndex, int columnIndex, bool holdsText);
  void removeItem(int rowIndex, int columnIndex);

  // Populated cells as 0-based (row, column), ordered by row, plus a count per column, so that
  // the used range is known without scanning the whole sheet.
  std::set<std::pair<int, int>> filled_;
  std::map<int, int> filledPerColumn_;
};

} // namespace tarvena
