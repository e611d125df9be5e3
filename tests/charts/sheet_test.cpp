/*
 * Tests Sheet, a Qt table widget that callers address with 1-based (row, column) while its model
 * and items stay 0-based. For example, setCurrentCell(5, 2) selects cell (6, 3). The tests cover
 * letter-number cell addresses and their parsing, text and number cells, the used range as cells
 * are filled and emptied, growth on writes past the edge, font colours, selection and scrolling,
 * and tab-separated copy and paste from calls and from the keyboard.
 */
#include "chart_fixture.h"

#include <QClipboard>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace tarvena {
namespace {

using testing::ChartsFixture;

TEST(SheetAddress, CellAndRangeAddressesAndTheirParse) {
  struct Case {
    int row, column;
    const char *address;
  };
  // Bijective base 26: Z = 26, AA = 27, AZ = 52, BA = 53, ZZ = 702, AAA = 703.
  const Case cases[] = {{2, 1, "A2"},   {3, 27, "AA3"},  {1, 26, "Z1"},   {10, 52, "AZ10"},
                        {4, 53, "BA4"}, {9, 702, "ZZ9"}, {5, 703, "AAA5"}};
  for (const auto &c : cases) {
    EXPECT_EQ(Sheet::cellAddress(c.row, c.column), c.address) << c.address;
    int row = 0, column = 0;
    ASSERT_TRUE(Sheet::parseAddress(c.address, row, column)) << c.address;
    EXPECT_EQ(row, c.row) << c.address;
    EXPECT_EQ(column, c.column) << c.address;
  }
  EXPECT_EQ(Sheet::rangeAddress(2, 1, 7, 1), "A2:A7");
  EXPECT_EQ(Sheet::rangeAddress(2, 3, 14, 3), "C2:C14");
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  ASSERT_TRUE(Sheet::parseRange("b3:B9", r1, c1, r2, c2));
  EXPECT_EQ(std::vector<int>({r1, c1, r2, c2}), std::vector<int>({3, 2, 9, 2}));
  // Each string is rejected: an empty string, a row before the letters, row 0, a missing row, a
  // missing second cell, three parts and a negative row.
  for (const char *bad : {"", "2A", "A0", "A", "A1:", "A1:B2:C3", "A-1"}) {
    int row = 0, column = 0;
    EXPECT_FALSE(Sheet::parseRange(bad, row, column, r2, c2)) << bad;
  }
}

TEST_F(ChartsFixture, SheetCellsUsedRangeAndGrowth) {
  Sheet sheet(nullptr, 10, 5);
  EXPECT_EQ(sheet.usedRows(), 0);
  EXPECT_EQ(sheet.usedColumns(), 0);
  EXPECT_EQ(sheet.text(3, 3), "");
  // An empty cell reads as the number 0.
  EXPECT_EQ(sheet.value(3, 3), 0.0);

  QSignalSpy edits(&sheet, &Sheet::contentsEdited);
  sheet.setText(1, 1, "Ecm(MeV)");
  sheet.setNumber(7, 3, 0.25);
  sheet.setText(4, 2, "1.5E3 keV");
  EXPECT_EQ(sheet.text(7, 3), "0.25");
  EXPECT_EQ(sheet.value(7, 3), 0.25);
  EXPECT_EQ(sheet.value(4, 2), 1500.0); // the leading number of the text
  EXPECT_EQ(sheet.value(1, 1), 0.0);
  EXPECT_EQ(sheet.usedRows(), 7);
  EXPECT_EQ(sheet.usedColumns(), 3);
  // The spy requires at least one signal for each of the three edits.
  EXPECT_GE(edits.count(), 3);

  // A value that is not finite has no text: the cell is emptied and the caller told.
  EXPECT_TRUE(sheet.setNumber(5, 1, 2.0));
  EXPECT_FALSE(sheet.setNumber(5, 1, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(sheet.setNumber(6, 1, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(sheet.text(5, 1), "");
  EXPECT_EQ(sheet.text(6, 1), "");

  // A fixed-width text keeps the full value beside it until the cell is edited.
  sheet.setNumberText(8, 1, "  1.23E-05 ", 1.2345678901234e-5);
  EXPECT_EQ(sheet.text(8, 1), "  1.23E-05 ");
  EXPECT_EQ(sheet.preciseValue(8, 1), 1.2345678901234e-5);
  sheet.setText(8, 1, "2E-5");
  EXPECT_EQ(sheet.preciseValue(8, 1), 2e-5);
  sheet.clearRow(8);

  sheet.setText(7, 3, "");
  // The used range shrinks to the furthest cell still holding text. After (7,3) is emptied, (4,2)
  // is the furthest, which gives 4 rows and 2 columns.
  EXPECT_EQ(sheet.usedRows(), 4);
  EXPECT_EQ(sheet.usedColumns(), 2);
  sheet.clearRow(4);
  EXPECT_EQ(sheet.text(4, 2), "");
  // Only (1,1) still holds text after row 4 is cleared.
  EXPECT_EQ(sheet.usedRows(), 1);

  // Writing beyond the size grows the sheet and its column letters.
  sheet.setText(12, 8, "x");
  EXPECT_GE(sheet.rowCount(), 12);
  EXPECT_GE(sheet.columnCount(), 8);
  EXPECT_EQ(sheet.text(12, 8), "x");
  // Column 8 has the header at index 7, lettered "H".
  EXPECT_EQ(sheet.horizontalHeaderItem(7)->text(), "H");
  EXPECT_EQ(sheet.usedRows(), 12);
  EXPECT_EQ(sheet.usedColumns(), 8);

  sheet.clearAll();
  EXPECT_EQ(sheet.usedRows(), 0);
  EXPECT_EQ(sheet.usedColumns(), 0);
  EXPECT_EQ(sheet.text(1, 1), "");
}

// An edit made through the item model counts like setText for the used range.
TEST_F(ChartsFixture, SheetTracksCellsTypedByTheUser) {
  Sheet sheet(nullptr, 10, 5);
  sheet.setCurrentCell(5, 2); // cell (6, 3)
  // A user's edit goes through the item model like a delegate's commit.
  sheet.model()->setData(sheet.model()->index(5, 2), "42");
  EXPECT_EQ(sheet.text(6, 3), "42");
  EXPECT_EQ(sheet.usedRows(), 6);
  EXPECT_EQ(sheet.usedColumns(), 3);
}

TEST_F(ChartsFixture, SheetFontColours) {
  Sheet sheet;
  sheet.setText(3, 1, "0.5");
  // A written cell has colour 0, the same as a cell that was never written.
  EXPECT_EQ(sheet.fontColor(3, 1), 0);
  EXPECT_EQ(sheet.fontColor(9, 9), 0); // never written
  sheet.setFontColor(3, 1, 255);
  EXPECT_EQ(sheet.fontColor(3, 1), 255);
  // Colour 255 shows as red on item (2, 0), which is the 1-based cell (3, 1).
  EXPECT_EQ(sheet.item(2, 0)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(sheet.text(3, 1), "0.5"); // colour leaves the value alone
  sheet.setFontColor(3, 1, 0);
  EXPECT_EQ(sheet.fontColor(3, 1), 0);
  sheet.setFontColor(3, 1, 255);
  sheet.clearRow(3);
  EXPECT_EQ(sheet.fontColor(3, 1), 0);
  EXPECT_EQ(sheet.usedRows(), 0); // a colour alone is no data
}

TEST_F(ChartsFixture, SheetSelectionAndHeaders) {
  Sheet sheet(nullptr, 50, 30);
  EXPECT_EQ(sheet.horizontalHeaderItem(0)->text(), "A");
  EXPECT_EQ(sheet.horizontalHeaderItem(26)->text(), "AA");
  // The arguments are the first row, the last row and the first column of the selection.
  sheet.setCurrentSelection(3, 6, 2);
  const Sheet::Selection s = sheet.currentSelection();
  EXPECT_EQ(s.firstRow, 3);
  EXPECT_EQ(s.lastRow, 6);
  EXPECT_EQ(s.firstColumn, 2);
  sheet.scrollToCell(45, 2);
  // After scrolling, cell (45, 2), which is model index (44, 1), lies within the visible viewport.
  EXPECT_TRUE(sheet.viewport()->rect().intersects(sheet.visualRect(sheet.model()->index(44, 1))));
}

TEST_F(ChartsFixture, SheetBlockCopyPasteRoundTrip) {
  Sheet source;
  const QString rows[3][3] = {{"1", "a b", "x"}, {"2.5", "", "y"}, {"-3E-2", "c", "z"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) source.setText(r + 2, c + 1, rows[r][c]);
  // The 0-based range (1,0)-(3,2) covers cells (2..4, 1..3). In the copied text, cells are joined
  // by tabs and every row ends in a newline. The empty cell leaves two tabs side by side.
  source.setRangeSelected(QTableWidgetSelectionRange(1, 0, 3, 2), true);
  const QString block = source.copySelection();
  EXPECT_EQ(block, "1\ta b\tx\n2.5\t\ty\n-3E-2\tc\tz\n");

  Sheet target;
  // The block's top-left lands at (10, 5), so it fills rows 10 to 12 and columns 5 to 7.
  target.pasteBlock(10, 5, block);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(target.text(r + 10, c + 5), rows[r][c]) << r << "," << c;
  EXPECT_EQ(target.usedRows(), 12);
  EXPECT_EQ(target.usedColumns(), 7);

  // Text from a spreadsheet program ends its lines with CR LF.
  target.pasteBlock(20, 1, "4\t5\r\n6\t7\r\n");
  EXPECT_EQ(target.text(21, 2), "7");
  EXPECT_EQ(target.usedRows(), 21);
}

TEST_F(ChartsFixture, SheetKeyboardCopyPasteAndDelete) {
  Sheet sheet;
  sheet.setText(2, 1, "0.1");
  sheet.setText(2, 2, "5");
  sheet.setText(3, 1, "0.2");
  sheet.setText(3, 2, "6");
  sheet.setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
  // Ctrl+C puts the selection on the application clipboard in the same tab-separated form as
  // copySelection.
  QTest::keyClick(&sheet, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "0.1\t5\n0.2\t6\n");

  sheet.clearSelection();
  sheet.setCurrentCell(9, 3); // cell (10, 4)
  // Ctrl+V pastes the clipboard with its top-left at the current cell (10, 4).
  QTest::keyClick(&sheet, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(sheet.text(10, 4), "0.1");
  EXPECT_EQ(sheet.text(11, 5), "6");

  sheet.clearSelection();
  sheet.setRangeSelected(QTableWidgetSelectionRange(9, 3, 10, 4), true);
  // Delete empties only the selected cells. The used range falls back to row 3, the last filled
  // row.
  QTest::keyClick(&sheet, Qt::Key_Delete);
  EXPECT_EQ(sheet.text(10, 4), "");
  EXPECT_EQ(sheet.text(11, 5), "");
  EXPECT_EQ(sheet.text(2, 1), "0.1");
  EXPECT_EQ(sheet.usedRows(), 3);
}

} // namespace
} // namespace tarvena
