// The user's work in the R-matrix window survives what the user does: the unsaved-changes mark
// and "Save changes?" before New, Open, Import, a close by the title bar and Quit; Save under
// the window's own name; data rows below an empty energy cell; the red "vary" marks; no
// "parameter n" rows of an earlier fit after a failed one; the bound columns and full numbers on
// screen.
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "rmatrix/ui/frmrmat.h"
#include "rmatrix/ui/frmrmatdata.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace tarvena;

namespace {

class RmatWork : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::setHeadless(true);
    Messages::clearLog();
    WindowRegistry::reset();
    registerRmatrixWindows();
    w = qobject_cast<FrmRmat *>(WindowRegistry::load("frmRmat"));
    ASSERT_NE(w, nullptr);
    data = rmatDataWindow();
    grid = control<Sheet>(w, "Spreadsheet2");
    const QStringList record = {"1", "1", "12", "6", "1", "0"};
    const QStringList transition = {"0", "1", "1", "1", "1", "-1.9435", "5"};
    for (int i = 0; i < 6; ++i) box(QString("Text2(%1)").arg(i))->setText(record[i]);
    for (int i = 0; i < 7; ++i) box(QString("Text1(%1)").arg(i))->setText(transition[i]);
    grid->setText(1, 4, "0.35");
    grid->setText(4, 1, "0.4215");
    grid->setText(4, 2, "-0.0317");
    grid->setText(4, 3, "4.5E-7");
    loadSynthetic();
  }
  void TearDown() override {
    BackgroundRun::waitAll();
    WindowRegistry::reset();
  }
  QLineEdit *box(const QString &name) { return control<QLineEdit>(w, name); }
  void mode(int i) { control<QRadioButton>(w, QString("Option1(%1)").arg(i))->setChecked(true); }
  void compute() {
    control<QPushButton>(w, "Command1")->click();
    BackgroundRun::waitAll();
  }
  void trigger(const char *action) { w->findChild<QAction *>(action)->trigger(); }
  void loadSynthetic() {
    std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/synthetic_fit.dat");
    std::string line;
    std::getline(in, line);
    int row = 2;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string e, s, d;
      f >> e >> s >> d;
      data->grid()->setText(row, 1, QString::fromStdString(e));
      data->grid()->setText(row, 2, QString::fromStdString(s));
      data->grid()->setText(row, 3, QString::fromStdString(d));
      ++row;
    }
  }
  static std::map<std::pair<int, int>, QString> cells(const Sheet *g) {
    std::map<std::pair<int, int>, QString> out;
    for (int r = 1; r <= g->usedRows(); ++r)
      for (int c = 1; c <= g->usedColumns(); ++c)
        if (!g->text(r, c).isEmpty()) out[{r, c}] = g->text(r, c);
    return out;
  }
  void doubleClick(int row, int column) { emit grid->cellDoubleClicked(row - 1, column - 1); }

  QTemporaryDir dir;
  FrmRmat *w = nullptr;
  FrmRmatdata *data = nullptr;
  Sheet *grid = nullptr;
};

TEST_F(RmatWork, UnsavedChangesAreMarkedAndAskedFor) {
  // Typed inputs are unsaved work: the caption says so, with the window's own document name.
  EXPECT_EQ(w->windowTitle(), "R-matrix calculation - document1.trm *");
  // New asks; Cancel keeps everything.
  Messages::queueAnswer("cancel");
  trigger("mnuFileNew");
  EXPECT_EQ(Messages::questionLog(), QStringList{"Save changes?"});
  EXPECT_EQ(grid->text(4, 1), "0.4215");
  // Yes on an untitled document asks a name and saves there, then New goes on.
  const QString file = dir.filePath("work.trm");
  Messages::queueAnswer("yes");
  Messages::queueAnswer(file);
  trigger("mnuFileNew");
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(grid->text(4, 1), "");
  EXPECT_EQ(w->windowTitle(), "R-matrix calculation - document1.trm");
  // Open brings the work back under its name, unmodified.
  Messages::clearLog();
  Messages::queueAnswer(file);
  trigger("mnuFileOpen");
  EXPECT_TRUE(Messages::questionLog().isEmpty()) << "nothing unsaved after New";
  EXPECT_EQ(grid->text(4, 1), "0.4215");
  EXPECT_EQ(data->grid()->text(41, 1), "0.93");
  EXPECT_EQ(w->windowTitle(), "R-matrix calculation - " + file);
  // A grid edit in the data window counts; Save (Ctrl+S) writes the named file without a
  // question or a dialog.
  data->grid()->setText(41, 2, "0.001");
  EXPECT_TRUE(w->windowTitle().endsWith(" *"));
  EXPECT_EQ(w->findChild<QAction *>("mnuFileSave")->shortcut(), QKeySequence(QKeySequence::Save));
  trigger("mnuFileSave");
  EXPECT_TRUE(Messages::questionLog().isEmpty());
  EXPECT_EQ(w->windowTitle(), "R-matrix calculation - " + file);
  grid->setText(4, 1, "0.43");
  Messages::clearLog();
  Messages::queueAnswer(file);
  trigger("mnuFileOpen"); // answered No: the reopened file has the saved data-window edit
  EXPECT_EQ(Messages::questionLog(), QStringList{"Save changes?"});
  EXPECT_EQ(data->grid()->text(41, 2), "0.001");
  EXPECT_EQ(grid->text(4, 1), "0.4215");
  // A close by the title bar and Quit ask too; Cancel keeps the window.
  grid->setText(4, 1, "0.44");
  w->show();
  Messages::clearLog();
  Messages::queueAnswer("cancel");
  w->close();
  EXPECT_TRUE(w->isVisible());
  Messages::queueAnswer("cancel");
  WindowRegistry::closeAllWindows();
  EXPECT_EQ(WindowRegistry::loaded("frmRmat"), w);
  EXPECT_EQ(Messages::questionLog(), (QStringList{"Save changes?", "Save changes?"}));
  EXPECT_EQ(grid->text(4, 1), "0.44");
}

TEST_F(RmatWork, DataRowsBelowAnEmptyEnergyCellAreSaved) {
  // 161 points with one energy cell emptied by the user in row 50.
  for (int row = 2; row <= 162; ++row) {
    data->grid()->setText(row, 1, QString::number(0.1 + 0.005 * (row - 2)));
    data->grid()->setText(row, 2, QString::number(1e-3 + 1e-5 * row));
    data->grid()->setText(row, 3, QString::number(1e-4));
  }
  data->grid()->setText(120, 5, "*");
  data->grid()->setText(50, 1, "");
  const auto before = cells(data->grid());
  // The calculation and the document agree: the row is a point, refused by name.
  mode(2);
  compute();
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log()[0],
            "Row 50 of the experimental data: \"Ecm(MeV)\" accepts a number; "
            "it holds \"\".");
  const QString file = dir.filePath("gap.trm");
  Messages::queueAnswer(file);
  trigger("mnuFileSaveAs");
  data->grid()->clearAll();
  Messages::queueAnswer("no");
  Messages::queueAnswer(file);
  trigger("mnuFileOpen");
  EXPECT_EQ(cells(data->grid()), before);
  // With the energy filled in, every one of the 161 points takes part.
  data->grid()->setText(50, 1, "0.34");
  Messages::clearLog();
  compute();
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("|").toStdString();
  EXPECT_EQ(control<QLabel>(w, "Panel1")->text(), "160 points");
}

TEST_F(RmatWork, VaryMarksSurviveSaveAndOpen) {
  for (auto [r, c] : {std::pair{4, 1}, {4, 2}, {1, 4}}) doubleClick(r, c);
  const QString file = dir.filePath("marks.trm");
  Messages::queueAnswer(file);
  trigger("mnuFileSaveAs");
  trigger("mnuFileNew"); // nothing unsaved: no question
  EXPECT_EQ(grid->fontColor(4, 1), 0);
  Messages::queueAnswer(file);
  trigger("mnuFileOpen");
  EXPECT_NE(grid->fontColor(4, 1), 0);
  EXPECT_NE(grid->fontColor(4, 2), 0);
  EXPECT_EQ(grid->fontColor(4, 3), 0);
  EXPECT_NE(grid->fontColor(1, 4), 0);
  mode(4);
  Messages::clearLog();
  compute();
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("|").toStdString();
  EXPECT_EQ(grid->text(6, 1), "parameter 1");
  EXPECT_EQ(grid->text(7, 1), "parameter 2");
  EXPECT_EQ(grid->text(8, 1), "parameter 4");
}

TEST_F(RmatWork, FailedFitLeavesNoParameterRowsOfTheLastFit) {
  for (auto [r, c] : {std::pair{4, 1}, {1, 4}}) doubleClick(r, c);
  mode(4);
  compute();
  ASSERT_EQ(grid->text(6, 1), "parameter 1");
  // A bound that is no number: refused by name, and the last fit's rows go.
  grid->setText(4, 8, "abc");
  compute();
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log()[0],
            "The \"min\" bound of parameter 1 (E1) accepts a number or "
            "nothing; it holds \"abc\".");
  for (int row = 5; row <= grid->usedRows(); ++row)
    EXPECT_FALSE(grid->text(row, 1).startsWith("parameter")) << row;
  EXPECT_EQ(grid->text(4, 8), "abc");
  EXPECT_TRUE(w->curveEnergies().empty());
}

TEST_F(RmatWork, ImpossibleDocumentIsRepairedWithANotice) {
  // A saved document altered to choose all five modes and hide every box.
  const QString file = dir.filePath("impossible.trm");
  Messages::queueAnswer(file);
  trigger("mnuFileSaveAs");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
  f.close();
  int options = 0, hidden = 0;
  for (QString &line : lines) {
    if (line == "#FALSE#" || line == "#TRUE#") {
      line = "#TRUE#";
      ++options;
    } else if (line.startsWith('"') && line.endsWith(",#TRUE#")) {
      line.replace(line.size() - 6, 6, "#FALSE#");
      ++hidden;
    }
  }
  ASSERT_EQ(options, 5);
  ASSERT_EQ(hidden, 16);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(lines.join("\r\n").toUtf8());
  f.close();
  Messages::clearLog();
  Messages::queueAnswer(file);
  trigger("mnuFileOpen");
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log()[0],
            "The document put the window into a state it cannot show, and was repaired: 5 "
            "calculation modes were chosen; \"Observed -> calculated\" is kept; 16 hidden boxes "
            "are shown again. Save it to keep the repaired form.");
  int checked = 0;
  for (int i = 0; i < 5; ++i)
    checked += control<QRadioButton>(w, QString("Option1(%1)").arg(i))->isChecked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(control<QRadioButton>(w, "Option1(0)")->isChecked());
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(box(QString("Text1(%1)").arg(i))->isHidden()) << i;
  EXPECT_TRUE(w->windowTitle().endsWith(" *"));
}

TEST_F(RmatWork, BoundColumnsAndFullNumbersAreOnScreen) {
  // Shown windows are fitted to the screen; the layout is checked at the 1440 px width.
  w->show();
  w->resize(1440, 820);
  QApplication::processEvents();
  // Columns H and I end within the grid's visible width.
  const int right = grid->columnViewportPosition(8) + grid->columnWidth(8);
  EXPECT_GT(grid->columnViewportPosition(8), 0);
  EXPECT_LE(right, grid->viewport()->width());
  // A pole cell is wide enough for a number with all its digits and its exponent.
  const QFontMetrics metrics(grid->font());
  for (int c = 0; c < 6; ++c)
    EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance("-1.52573881340529E-09")) << c;
}

} // namespace
