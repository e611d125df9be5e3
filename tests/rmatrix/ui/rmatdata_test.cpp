// The experimental-data window: its titles, the star of the "Selection" column, block copy and
// paste through the clipboard with Ctrl C / Ctrl V, and its grid saved as a document companion.
#include "charts/sheet.h"
#include "common/messages.h"
#include "rmatrix/ui/frmrmatdata.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvena;

namespace {

// Rows 2 to 4 carry energies, so lastDataRow is 4; row 3's star is padded with blanks and row 4
// carries another mark, so removed is true for row 3 alone.
TEST(FrmRmatdata, TitlesAndSelection) {
  FrmRmatdata window;
  Sheet *grid = window.grid();
  EXPECT_EQ(grid->objectName(), "Spreadsheet1");
  const QStringList titles = {"Ecm(MeV)", "S (MeV-b)", "dS (MeV-b)", "Ref.", "Selection"};
  for (int c = 0; c < titles.size(); ++c) EXPECT_EQ(grid->text(1, c + 1), titles[c]);
  grid->setText(2, 1, "0.3");
  grid->setText(3, 1, "0.4");
  grid->setText(3, 5, "  * ");
  grid->setText(4, 1, "0.5");
  grid->setText(4, 5, "x");
  EXPECT_FALSE(window.removed(2));
  EXPECT_TRUE(window.removed(3)) << "blanks around the star are ignored";
  EXPECT_FALSE(window.removed(4)) << "only a star removes a point";
  EXPECT_EQ(window.lastDataRow(), 4);
  window.clearData();
  // Clearing leaves only the title row, so the last data row falls back to 1.
  EXPECT_EQ(window.lastDataRow(), 1);
  EXPECT_EQ(grid->text(1, 5), "Selection") << "clearing keeps the titles";
}

TEST(FrmRmatdata, CopyAndPasteBlocksWithTheKeyboard) {
  FrmRmatdata window;
  window.show();
  Sheet *grid = window.grid();
  QApplication::clipboard()->setText(
      "0.13\t2.3E-3\t1.4E-3\tRolfs\n0.18\t3.5E-3\t4.9E-4\tRolfs\t*\n");
  // The block lands from the first data row: its second line fills row 3, and the star in that
  // line's fifth field makes removed(3) true.
  grid->setCurrentCell(1, 0); // row 2, column 1
  QTest::keySequence(grid, QKeySequence::Paste);
  EXPECT_EQ(grid->text(2, 1), "0.13");
  EXPECT_EQ(grid->text(3, 4), "Rolfs");
  EXPECT_TRUE(window.removed(3));
  grid->setCurrentSelection(2, 3, 2);
  QTest::keySequence(grid, QKeySequence::Copy);
  // Only the first clipboard line is checked: it holds the S value pasted into row 2, column 2.
  EXPECT_EQ(QApplication::clipboard()->text().split('\n').first(), "2.3E-3");
}

TEST(FrmRmatdata, GridIsTheDocumentCompanion) {
  FrmRmatdata window;
  const auto controls = window.taggedControls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].tag, Tag::Sheet);
  EXPECT_EQ(controls[0].widget, window.grid());
  // The grid is wiped, and restoring after Open writes the titles back into row 1.
  window.grid()->clearAll();
  window.documentRestored(DocAction::Open);
  EXPECT_EQ(window.grid()->text(1, 1), "Ecm(MeV)");
}

} // namespace
