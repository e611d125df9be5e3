// The rate window's handling of what the user types before a calculation runs: decimal commas,
// the keyboard shortcuts and the status panel.
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "common/windows.h"
#include "rate/ui/frmrate.h"
#include "reaction/compilations.h"
#include "support/headless_windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace tarvena;

namespace {

class RateInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRateWindow();
    registerChartWindows();
    window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { WindowRegistry::reset(); }

  // EXPECT rather than ASSERT reports the missing name and returns null without stopping the test.
  template <class T>
  T *ctl(const QString &name) const {
    T *c = control<T>(window, name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  // setText fires the edit signals that typing would, without key events.
  void type(const QString &name, const QString &text) { ctl<QLineEdit>(name)->setText(text); }
  // Waiting on BackgroundRun means any calculation the click started has written its results
  // before the next step.
  void click(const QString &name) {
    ctl<QAbstractButton>(name)->click();
    BackgroundRun::waitAll();
  }
  Sheet *sheet(const QString &name) const { return ctl<Sheet>(name); }
  // record.value(i) gives an empty string past the list's end, so a shorter record clears the
  // remaining boxes.
  void typeReaction(const QStringList &record) {
    for (int i = 0; i < 6; ++i) type(QString("Text2(%1)").arg(i), record.value(i));
  }
  // The queued status refresh runs once the events of the last edit are processed.
  QString status() {
    QCoreApplication::processEvents();
    return ctl<QLabel>("Panel1")->text();
  }

  FrmRate *window = nullptr;
};

TEST_F(RateInputsTest, DecimalCommaIsPointedOutBeforeAnythingIsComputed) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  // "kept" must survive every case, which shows nothing was computed into the results grid.
  sheet("Spreadsheet3")->setText(2, 1, "kept");
  // The cases build on each other. Each enter() first corrects the previous case's comma, as in
  // the spin box case resetting txts0(0) to "1.45E-03", so only one box holds a comma when the
  // button is clicked.
  struct Case {
    const char *what;
    std::function<void()> enter;
    const char *button;
    const char *names;
  } cases[] = {
      {"S0 box", [&] { type("txts0(0)", "1,45E-03"); }, "Command4(4)",
       "S0(MeV.b)= holds \"1,45E-03\""},
      {"spin box",
       [&] {
         type("txts0(0)", "1.45E-03");
         type("Text2(4)", "1,0");
       },
       "Command4(4)", "I1= holds \"1,0\""},
      {"regular grid step",
       [&] {
         type("Text2(4)", "1");
         // Option1(0) selects the regular grid, so its Text3 boxes are read.
         click("Option1(0)");
         type("Text3(0)", "3");
         type("Text3(1)", "1");
         type("Text3(2)", "0,5");
       },
       "Command4(4)", "Step in T9 holds \"0,5\""},
      {"fit order",
       [&] {
         // Back on the standard grid, the "0,5" step is no longer read.
         click("Option1(1)");
         type("Text1", "1,5");
       },
       "Command2", "Order holds \"1,5\""},
      {"data cell read by a fit",
       [&] {
         type("Text1", "1");
         sheet("Spreadsheet1(0)")->setText(2, 1, "0.1");
         // Column 2 is S, so the comma sits in a cell the fit reads.
         sheet("Spreadsheet1(0)")->setText(2, 2, "1,5");
       },
       "Command2", "Cell (2, 2) of the \"Non-resonant data\" grid holds \"1,5\""},
  };
  // The log is cleared per case, so exactly one message means the first comma found stops the run.
  for (const auto &c : cases) {
    Messages::clearLog();
    c.enter();
    click(c.button);
    ASSERT_EQ(Messages::log().size(), 1) << c.what;
    EXPECT_TRUE(Messages::log()[0].startsWith(c.names))
        << c.what << ": " << Messages::log()[0].toStdString();
    EXPECT_TRUE(Messages::log()[0].contains("decimal point")) << c.what;
    EXPECT_EQ(sheet("Spreadsheet3")->text(2, 1), "kept") << c.what;
    EXPECT_EQ(window->fits().count(), 0) << c.what;
  }
}

// A refused or failed run names the box, leaves the grid, and takes away the formula of the
// earlier grid; the huge point count answers at once instead of keeping the window busy.
TEST_F(RateInputsTest, RefusedRunNamesTheBoxAndClearsTheOldFormula) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  Sheet *data = sheet("Spreadsheet1(0)");
  const char *rows[][3] = {
      {"0.1", "1.4E-3", "1E-4"}, {"0.2", "1.5E-3", "1E-4"}, {"0.3", "1.7E-3", "1E-4"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) data->setText(r + 2, c + 1, rows[r][c]);
  // Index 0 is linear interpolation, so no fit is needed for the run.
  ctl<QComboBox>("Combo1")->setCurrentIndex(0); // linear interpolation
  type("Text4(2)", "1");
  click("Command4(0)");
  // Three points from 0.1 to 0.3 MeV: every Gamow window of the grid leaves them, which is said.
  ASSERT_EQ(Messages::log().size(), 1) << Messages::log().join("; ").toStdString();
  ASSERT_TRUE(Messages::log()[0].contains("outside the data (0.1 to 0.3 MeV)"));
  const QString grid61 = sheet("Spreadsheet3")->text(61, 1);
  // Row 61 is the last of the standard grid's 60 temperatures, T9 = 10, used to show the grid is
  // unchanged.
  ASSERT_EQ(grid61, "10");
  ASSERT_TRUE(ctl<QTextEdit>("RichTextBox2")->toPlainText().contains("/T23*exp("));

  struct Case {
    const char *box, *text, *says;
  } cases[] = {
      {"Text4(1)", "1E7",
       "\"Number of points\" accepts a whole number of integration points from 2 to 100000; it "
       "holds \"1E7\"."},
      {"Text4(1)", "1",
       "\"Number of points\" accepts a whole number of integration points from 2 to 100000; it "
       "holds \"1\"."},
      {"Text4(2)", "1.5",
       "\"Degree of fit\" accepts a whole number from 0 to 9; it holds \"1.5\"."},
  };
  // Each case starts from a successful run, so the formula is present before the refusal is
  // checked. "1E7" is above 100000, "1" is below 2, and "1.5" is not whole.
  for (const auto &c : cases) {
    type("Text4(1)", "100");
    type("Text4(2)", "1");
    click("Command4(0)");
    ASSERT_TRUE(ctl<QTextEdit>("RichTextBox2")->toPlainText().contains("/T23*exp(")) << c.box;
    Messages::clearLog();
    type(c.box, c.text);
    click("Command4(0)");
    EXPECT_EQ(Messages::log(), QStringList{c.says}) << c.box << " " << c.text;
    EXPECT_EQ(sheet("Spreadsheet3")->text(61, 1), "10") << "the grid stays";
    EXPECT_EQ(ctl<QTextEdit>("RichTextBox2")->toPlainText(), "The rate of the fit will appear here")
        << c.box << " " << c.text;
  }
  // A run of another method replaces the grid: the non-resonant formula goes with the old grid.
  type("Text4(1)", "100");
  type("Text4(2)", "1");
  // The successful non-resonant run puts a formula in place again, and the simple approximation
  // run then replaces the grid.
  click("Command4(0)");
  type("txts0(0)", "1.4E-3");
  click("Command4(4)");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox2")->toPlainText(), "The rate of the fit will appear here");
}

// With a regular grid the comparison boxes stay usable and the CA88 column holds the rate at the
// grid's own temperatures: T9 = 5 is the fourth row of the grid 2, 3, 4, 5.
TEST_F(RateInputsTest, CompilationColumnOfARegularGrid) {
  // The compilation lists are read from the source data directory so the CA88 column can be
  // filled.
  ASSERT_EQ(LoadCompilationLists(TARVENA_SOURCE_DIR "/data", compilationLists()), "");
  typeReaction({"1", "1", "12", "6", "1", "0"});
  type("txts0(0)", "1.4E-3");
  // The box is ticked before the grid switch, to show the switch neither disables nor unticks it.
  ctl<QCheckBox>("Check2(0)")->setChecked(true);
  click("Option1(0)");
  EXPECT_TRUE(ctl<QCheckBox>("Check2(0)")->isEnabled());
  EXPECT_TRUE(ctl<QCheckBox>("Check2(0)")->isChecked());
  type("Text3(0)", "4");
  type("Text3(1)", "2");
  // Four temperatures from 2 in steps of 1 give T9 = 2, 3, 4, 5 in rows 2 to 5.
  type("Text3(2)", "1");
  click("Command4(4)");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  EXPECT_EQ(sheet("Spreadsheet3")->text(5, 1), "5");
  // 4115.7 from the CA88 expression (tests/data/rate/compilation_c12pg.txt).
  EXPECT_EQ(sheet("Spreadsheet3")->text(5, 4), "    4.12E03 ");
}

TEST_F(RateInputsTest, FileAndHelpCommandsHaveTheirKeys) {
  EXPECT_EQ(ctl<QAction>("mnuFileNew")->shortcut(), QKeySequence(QKeySequence::New));
  EXPECT_EQ(ctl<QAction>("mnuFileOpen")->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(ctl<QAction>("mnuFileSave")->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_EQ(ctl<QAction>("mnuHelpContents")->shortcut(), QKeySequence(QKeySequence::HelpContents));
  // This ties HelpContents to F1 on the platform the test runs on.
  EXPECT_EQ(QKeySequence(QKeySequence::HelpContents).toString(), "F1");
}

TEST_F(RateInputsTest, StatusPanelSaysWhatTheWindowHolds) {
  EXPECT_EQ(status(), "Open file or import data");
  Sheet *data = sheet("Spreadsheet1(0)");
  const char *rows[][4] = {
      {"0.1", "1.5", "0.1", "A"}, {"0.2", "1.4", "0.1", ""}, {"0.3", "1.3", "0.1", "B"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) data->setText(r + 2, c + 1, rows[r][c]);
  EXPECT_EQ(status(), "document1.ttp: 3 data points in 2 sets");
  // Order 0 makes a single fit from the three points.
  type("Text1", "0");
  click("Command2");
  EXPECT_EQ(status(), "document1.ttp: 3 data points in 2 sets, 1 S-factor fit");
  typeReaction({"1", "1", "12", "6", "1", "0"});
  type("txts0(0)", "1.45E-03");
  click("Command4(4)");
  // The standard grid gives the 60 temperatures, rows 2 to 61.
  EXPECT_EQ(status(),
            "document1.ttp: 3 data points in 2 sets, 1 S-factor fit, rates at 60 temperatures");
}

} // namespace

int main(int argc, char **argv) {
  // The offscreen platform lets the widgets run without a display unless the environment chooses
  // another. It must be set before the QApplication is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
