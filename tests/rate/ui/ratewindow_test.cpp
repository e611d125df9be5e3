// The rate window driven as a user drives it: boxes typed, grids filled, buttons clicked, menu
// items triggered. Expected numbers come from the reference tables made with mpmath
// (tests/data/rate/make_rate_cases.py), never from the rate engine itself.
#include "charts/chart.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "rate/ui/frmrate.h"
#include "server/ui/frmftp.h"
#include "server/ui/serverconnection.h"
#include "support/headless_windows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <semaphore>

using namespace tarvena;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os) {
  *os << '{' << list.join("; ").toStdString() << '}';
}
QT_END_NAMESPACE

namespace {

// One reference case: its inputs and the expected cells of the results grid.
struct ReferenceCase {
  std::map<QString, QStringList> inputs;
  QList<QStringList> fitPoints; // E, S, dS
  QString fitFormula;
  struct Cell {
    int row, column;
    QString text;
    double value;
    bool nearRounding; // "cell?": the last digit may differ; compare the value
  };
  QList<Cell> cells;
};

ReferenceCase loadCase(const QString &name) {
  ReferenceCase c;
  QFile file(QString(TARVENA_TEST_DATA_DIR) + "/rate/" + name + ".txt");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QStringList f = in.readLine().split('\t');
    if (f[0] == "input")
      c.inputs[f[1]] = f.mid(2);
    else if (f[0] == "fitpoint")
      c.fitPoints << f.mid(1);
    else if (f[0] == "fitformula")
      c.fitFormula = f.value(1);
    else if (f[0] == "cell" || f[0] == "cell?")
      c.cells.append({f[1].toInt(), f[2].toInt(), f[3], f.value(4).toDouble(), f[0] == "cell?"});
  }
  return c;
}

class RateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRateWindow();
    registerChartWindows();
    window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { WindowRegistry::reset(); }

  template <class T>
  T *ctl(const QString &name) const {
    T *c = control<T>(window, name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  void type(const QString &name, const QString &text) { ctl<QLineEdit>(name)->setText(text); }
  // Clicks and waits for a calculation the click started, as a user waits for the result.
  void click(const QString &name) {
    ctl<QAbstractButton>(name)->click();
    BackgroundRun::waitAll();
  }
  void trigger(const QString &name) { ctl<QAction>(name)->trigger(); }
  Sheet *sheet(const QString &name) const { return ctl<Sheet>(name); }
  QString cell(const QString &grid, int row, int column) const {
    return sheet(grid)->text(row, column);
  }

  void typeReaction(const QStringList &record) {
    for (int i = 0; i < 6; ++i) type(QString("Text2(%1)").arg(i), record.value(i));
  }

  // Every expected cell of the case, the text exactly, or the number within one unit of its
  // last printed digit where the reference lies on a rounding boundary.
  void expectCells(const ReferenceCase &c) {
    for (const auto &e : c.cells) {
      const QString got = cell("Spreadsheet3", e.row, e.column);
      const std::string where =
          "cell (" + std::to_string(e.row) + "," + std::to_string(e.column) + ")";
      if (e.nearRounding)
        EXPECT_NEAR(Val(got.toStdString()), e.value, std::abs(e.value) * 1e-2) << where;
      else
        EXPECT_EQ(got.toStdString(), e.text.toStdString()) << where;
    }
  }

  void fillDataPoints(const QList<QStringList> &points, const QString &reference) {
    Sheet *grid = sheet("Spreadsheet1(0)");
    for (int i = 0; i < points.size(); ++i)
      for (int c = 0; c < 3; ++c) grid->setText(i + 2, c + 1, points[i][c]);
    grid->setText(2, 4, reference);
  }

  FrmRate *window = nullptr;
};

TEST_F(RateWindowTest, ControlsCarryTheirNamesCaptionsAndDefaults) {
  EXPECT_EQ(window->objectName(), "frmRate");
  EXPECT_EQ(window->windowTitle(), "Tarvena 1.0 - Rate Calculation - document1.ttp");
  auto *tabs = ctl<QTabWidget>("SSTab1");
  ASSERT_EQ(tabs->count(), 5);
  EXPECT_EQ(tabs->tabText(0), "Non-resonant data");
  EXPECT_EQ(tabs->tabText(1), "Resonant data");
  EXPECT_EQ(tabs->tabText(2), "Rates");
  EXPECT_EQ(tabs->tabText(4), "Uncertainty");
  EXPECT_EQ(tabs->tabText(3), "Rate chart");

  const std::vector<std::pair<QString, QString>> buttons = {
      {"Command1", "Options"},
      {"Command2", "OK"},
      {"Command3(0)", "Load"},
      {"Command3(1)", "Normalize"},
      {"Command4(0)", "Compute non-resonant rate"},
      {"Command4(1)", "Compute resonant rate"},
      {"Command4(2)", "All"},
      {"Command4(3)", "None"},
      {"Command4(4)", "Compute rate in the simple approximation"},
      {"Check1", "Fit log(S)"},
      {"optfit(0)", "Fit each resonance"},
      {"optfit(1)", "Fit multiresonance"},
      {"Option1(1)", "Standard grid"},
      {"Option1(0)", "Number of T9:                     inital:                     step:"},
      {"Check2(0)", "Caltech results"},
      {"Check2(1)", "KESTO results"}};
  for (const auto &[name, caption] : buttons)
    if (auto *b = ctl<QAbstractButton>(name)) {
      EXPECT_EQ(b->text(), caption) << name.toStdString();
    }
  EXPECT_EQ(ctl<QPushButton>("Command3(0)")->toolTip(), "Load file for external calculation");
  EXPECT_EQ(ctl<QPushButton>("Command3(1)")->toolTip(), "Determine the normalization factor");
  EXPECT_FALSE(ctl<QPushButton>("Command3(1)")->isEnabled());

  const std::vector<std::pair<QString, QString>> boxes = {
      {"Text1", "2"},   {"Text4(0)", "3"}, {"Text4(1)", "100"}, {"Text4(2)", "3"},
      {"Text2(0)", ""}, {"Text2(5)", ""},  {"txts0(0)", ""},    {"txts0(2)", ""},
      {"Text3(0)", ""}, {"Text3(2)", ""}};
  for (const auto &[name, text] : boxes)
    if (auto *b = ctl<QLineEdit>(name)) {
      EXPECT_EQ(b->text(), text) << name.toStdString();
    }
  const std::vector<std::pair<QString, QString>> tips = {
      {"Text2(0)", "Mass of nucleus 1"},
      {"Text2(1)", "Charge of nucleus 1"},
      {"Text2(2)", "Mass of nucleus 2"},
      {"Text2(3)", "Charge of nucleus 2"},
      {"Text2(4)", "spin of nucleus 1 (*2 if half-integer)"},
      {"Text2(5)", "spin of nucleus 2 (*2 if half-integer)"}};
  for (const auto &[name, tip] : tips) EXPECT_EQ(ctl<QLineEdit>(name)->toolTip(), tip);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ctl<QLabel>(QString("Label2(%1)").arg(i))->text(),
              QStringList({"A1=", "Z1=", "A2=", "Z2=", "I1=", "I2="})[i]);

  EXPECT_EQ(ctl<QTextEdit>("RichTextBox3")->toPlainText(), "Select a fit of the non-resonant data");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox2")->toPlainText(), "The rate of the fit will appear here");
  for (const char *name : {"RichTextBox1", "RichTextBox4"}) ctl<QTextEdit>(name);
  for (const char *name : {"Label3(0)", "Label3(1)"}) ctl<QLabel>(name);
  auto *combo = ctl<QComboBox>("Combo1");
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->itemText(0), "Linear interpolation");
  EXPECT_EQ(ctl<QListWidget>("List1")->selectionMode(), QAbstractItemView::MultiSelection);
  for (const char *name : {"Spreadsheet1(0)", "Spreadsheet1(1)", "Spreadsheet3"}) sheet(name);
  EXPECT_EQ(cell("Spreadsheet1(0)", 1, 1), "Ecm(MeV)");
  EXPECT_EQ(cell("Spreadsheet1(1)", 1, 9), "lam");
  EXPECT_EQ(ctl<QLabel>("Panel1")->text(), "Open file or import data");
  EXPECT_NE(ctl<QStatusBar>("sbStatusBar"), nullptr);

  const std::vector<std::pair<QString, QString>> actions = {
      {"mnuNewapp", "New application..."},
      {"mnuFileNew", "&New rate..."},
      {"mnuFileOpen", "&Open..."},
      {"mnuFileSave", "&Save"},
      {"mnuFileSaveAs", "Save as..."},
      {"mnuFileExport", "Export data plot as"},
      {"mnuFilePrint", "&Print..."},
      {"mnuFileExit", "&Quit"},
      {"mnuFileImport(0)", "Non-resonant data..."},
      {"mnuFileImport(1)", "Resonant data..."},
      {"mnuload(0)", "K&esto server..."},
      {"mnuload(1)", "Options"},
      {"mnuload(2)", "Redraw"},
      {"mnuload(3)", "Toggle On/Off"},
      {"mnuload(4)", "&Save data..."},
      {"mnuHelpContents", "Help"},
      {"mnuViewWebBrowser", "Web Site"},
      {"mnuHelpAbout", "About"}};
  for (const auto &[name, caption] : actions)
    if (auto *a = ctl<QAction>(name)) {
      EXPECT_EQ(a->text(), caption) << name.toStdString();
    }

  // The comparison boxes serve either grid: the compilations are shown at its temperatures.
  for (const char *grid : {"Option1(0)", "Option1(1)"}) {
    click(grid);
    EXPECT_TRUE(ctl<QCheckBox>("Check2(0)")->isEnabled()) << grid;
    EXPECT_TRUE(ctl<QCheckBox>("Check2(1)")->isEnabled()) << grid;
  }

  // The document lists every tagged control once.
  const auto tagged = window->taggedControls();
  EXPECT_EQ(tagged.size(), 35u);
  for (const auto &t : tagged) EXPECT_NE(t.widget, nullptr);
}

TEST_F(RateWindowTest, SimpleApproximationOnTheStandardGridMatchesTheReferenceTable) {
  const ReferenceCase c = loadCase("c12pg_simple_standard");
  typeReaction(c.inputs.at("reaction"));
  const QStringList s = c.inputs.at("S");
  for (int i = 0; i < 3; ++i) type(QString("txts0(%1)").arg(i), s[i]);
  click("Command4(4)");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  EXPECT_EQ(cell("Spreadsheet3", 2, 1), "0.001");
  EXPECT_EQ(Val(cell("Spreadsheet3", 61, 1).toStdString()), 10.0);
  EXPECT_EQ(cell("Spreadsheet3", 1, 4), "Rate");
  EXPECT_TRUE(cell("Spreadsheet3", 62, 1).isEmpty());
  expectCells(c);
  EXPECT_TRUE(ctl<QPushButton>("Command4(4)")->isEnabled());
}

TEST_F(RateWindowTest, BothComparisonsMoveTheRateToColumnEight) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  type("txts0(0)", "1.34E-3");
  ctl<QCheckBox>("Check2(0)")->setChecked(true);
  ctl<QCheckBox>("Check2(1)")->setChecked(true);
  click("Command4(4)");
  const QStringList headers = {"T9",    "Eg",        "De",   "CA88",     "KESTO min",
                               "KESTO", "KESTO max", "Rate", "Test fit", "Accuracy"};
  for (int col = 1; col <= headers.size(); ++col)
    EXPECT_EQ(cell("Spreadsheet3", 1, col), headers[col - 1]) << col;
  EXPECT_FALSE(cell("Spreadsheet3", 61, 8).isEmpty());
}

TEST_F(RateWindowTest, FaultShowsTheGeneralMessageAndKeepsTheRowsWritten) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  // A resonance whose gamma transition ends at its own energy (Ef = E): its tail divides by
  // E - Ef = 0 at the first temperature, after the row's temperature and Gamow cells.
  const QStringList resonance = {"0",      "1",   "0.4224", "0.0335", "1E-6",
                                 "0.0335", "4.1", "0.4224", "1"};
  for (int c = 0; c < 9; ++c) sheet("Spreadsheet1(1)")->setText(2, c + 1, resonance[c]);
  auto *tabs = ctl<QTabWidget>("SSTab1");
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(2);
  click("Option1(0)");
  type("Text3(0)", "5");
  type("Text3(1)", "0.01");
  type("Text3(2)", "0.01");
  click("Command4(1)");
  ASSERT_FALSE(Messages::log().isEmpty());
  // The general message, and on a second line the resonance and what is wrong with it.
  const QStringList lines = Messages::log().last().split('\n');
  ASSERT_EQ(lines.size(), 2) << Messages::log().last().toStdString();
  EXPECT_EQ(lines[0], kGeneralFault);
  EXPECT_EQ(lines[1],
            "Resonance 1: the Breit-Wigner tail or integral has no value (Er = Ef, or a zero "
            "denominator)");
  EXPECT_EQ(cell("Spreadsheet3", 1, 4), "Rate");
  EXPECT_EQ(cell("Spreadsheet3", 2, 1), "0.01");
  EXPECT_TRUE(cell("Spreadsheet3", 3, 1).isEmpty());
  EXPECT_TRUE(ctl<QTextEdit>("RichTextBox4")->toPlainText().isEmpty());
  EXPECT_TRUE(ctl<QPushButton>("Command4(1)")->isEnabled());
}

TEST_F(RateWindowTest, RecordCheckStopsWithoutTouchingTheResults) {
  sheet("Spreadsheet3")->setText(2, 1, "kept");
  typeReaction({"0", "1", "12", "6", "1", "0"});
  click("Command4(4)");
  EXPECT_EQ(Messages::log(), QStringList{"Check masses, charges and spins"});
  EXPECT_EQ(cell("Spreadsheet3", 2, 1), "kept");
  Messages::clearLog();
  typeReaction({"1", "1", "12", "6", "1", "0"});
  click("Command4(0)");
  EXPECT_EQ(Messages::log(), QStringList{"Please select a fit of the S-factor"});
  EXPECT_EQ(cell("Spreadsheet3", 2, 1), "kept");
}

TEST_F(RateWindowTest, PolynomialFitFeedsTheNonResonantRate) {
  const ReferenceCase c = loadCase("c12pg_nonres_polyfit");
  typeReaction(c.inputs.at("reaction"));
  fillDataPoints(c.fitPoints, "Rolfs74");
  type("Text1", c.inputs.at("fit")[0]);
  click("Command2");
  auto *combo = ctl<QComboBox>("Combo1");
  ASSERT_EQ(combo->count(), 2) << Messages::log().join("; ").toStdString();
  EXPECT_EQ(combo->itemText(1), "Fit 1");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox1")->toPlainText(), c.fitFormula);
  // The curve of the fit goes to columns 15 to 17 of the data grid.
  EXPECT_EQ(cell("Spreadsheet1(0)", 2, 17), "Fit 1");
  EXPECT_FALSE(cell("Spreadsheet1(0)", 12, 15).isEmpty());
  EXPECT_TRUE(cell("Spreadsheet1(0)", 13, 15).isEmpty());

  combo->setCurrentText("Fit 1");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox3")->toPlainText(), c.fitFormula);
  combo->setCurrentIndex(0);
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox3")->toPlainText(), "Linear Interpolation");
  combo->setCurrentText("Fit 1");

  const QStringList nonres = c.inputs.at("nonres");
  for (int i = 0; i < 3; ++i) type(QString("Text4(%1)").arg(i), nonres[i]);
  click("Command4(0)");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  expectCells(c);
  EXPECT_TRUE(ctl<QTextEdit>("RichTextBox2")->toPlainText().contains("/T23*exp(-"));
}

TEST_F(RateWindowTest, SwitchedOffPointsAreLeftOutOfTheFit) {
  // Two points at S = 1 and one at S = 7, unit uncertainty: order 0 gives their mean, 3, and
  // with the third point switched off the mean of the first two, 1.
  fillDataPoints({{"0.1", "1", "0"}, {"0.2", "1", "0"}, {"0.3", "7", "0"}}, "ref");
  type("Text1", "0");
  click("Command2");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox1")->toPlainText(), "S(E)=   3.000E00 ");
  sheet("Spreadsheet1(0)")->setCurrentSelection(4, 4, 1);
  trigger("mnuload(3)");
  EXPECT_EQ(sheet("Spreadsheet1(0)")->fontColor(4, 1), 255);
  click("Command2");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox1")->toPlainText(), "S(E)=   1.000E00 ");
}

// The rate window keeps which data sets take part in fits and the energies of the fit's curve;
// the figure options only edit that choice. Two sets at S = 1 and S = 7 (unit weights): order 0
// gives the mean of the points fitted, 4 with both sets, 1 with the second one left out.
TEST_F(RateWindowTest, FitSelectionOutlivesTheFigureOptions) {
  fillDataPoints({{"0.1", "1", "0"}, {"0.2", "1", "0"}, {"0.3", "7", "0"}, {"0.4", "7", "0"}},
                 "first");
  sheet("Spreadsheet1(0)")->setText(4, 4, "second");
  type("Text1", "0");
  click("Command2");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox1")->toPlainText(), "S(E)=   4.000E00 ");

  FrmOptionRate *options = FrmOptionRate::instance();
  ASSERT_NE(options, nullptr);
  control<QCheckBox>(options, "Check2(1)")->click();
  control<QLineEdit>(options, "Text1(0)")->setText("0.15");
  control<QLineEdit>(options, "Text1(2)")->setText("0.35");
  WindowRegistry::unload(options);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(WindowRegistry::loaded("frmOptionRate"), nullptr);

  click("Command2");
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox1")->toPlainText(), "S(E)=   1.000E00 ");
  // The second fit's curve (rows 13 to 23) runs over the energies typed in the options.
  EXPECT_EQ(cell("Spreadsheet1(0)", 13, 17), "Fit 2");
  EXPECT_DOUBLE_EQ(sheet("Spreadsheet1(0)")->value(13, 15), 0.15);
  EXPECT_DOUBLE_EQ(sheet("Spreadsheet1(0)")->value(23, 15), 0.35);
}

TEST_F(RateWindowTest, ToggleTwiceRestoresTheColours) {
  Sheet *grid = sheet("Spreadsheet1(0)");
  for (int row = 2; row <= 5; ++row) grid->setText(row, 1, QString::number(row));
  grid->setFontColor(3, 1, 255);
  grid->setCurrentSelection(2, 5, 1);
  trigger("mnuload(3)");
  const std::vector<int> flipped = {255, 0, 255, 255};
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(grid->fontColor(row, 1), flipped[row - 2]) << row;
  trigger("mnuload(3)");
  const std::vector<int> restored = {0, 255, 0, 0};
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(grid->fontColor(row, 1), restored[row - 2]) << row;
}

// Switching a point off keeps the fits with their covariances; they are marked as made from the
// earlier selection of points in both formula boxes, the fit list and the status line until a
// new fit is made, which is not marked.
TEST_F(RateWindowTest, ToggleKeepsTheFitsMarkedAsMadeFromTheEarlierSelection) {
  fillDataPoints({{"0.1", "1", "0.1"}, {"0.2", "2", "0.1"}, {"0.3", "3", "0.1"}}, "ref");
  type("Text1", "1");
  click("Command2");
  auto *fits = ctl<QComboBox>("Combo1");
  fits->setCurrentIndex(1);
  ASSERT_EQ(window->fits().count(), 1);
  const SFactorFit before = *window->fits().fit(1);
  ASSERT_EQ(before.covariance.size(), 4u);
  sheet("Spreadsheet1(0)")->setCurrentSelection(4, 4, 1);
  trigger("mnuload(3)");
  ASSERT_EQ(window->fits().count(), 1);
  EXPECT_EQ(window->fits().fit(1)->coef, before.coef);
  EXPECT_EQ(window->fits().fit(1)->covariance, before.covariance);
  EXPECT_EQ(fits->count(), 2);
  EXPECT_EQ(fits->currentIndex(), 1);
  const QString mark = "Fit 1 was made from the points switched on before the last Toggle On/Off";
  for (const char *box : {"RichTextBox1", "RichTextBox3"}) {
    const QString text = ctl<QTextEdit>(box)->toPlainText();
    EXPECT_TRUE(text.startsWith("S(E)=")) << box;
    EXPECT_TRUE(text.contains(mark)) << box << ": " << text.toStdString();
  }
  EXPECT_TRUE(fits->itemData(1, Qt::ToolTipRole).toString().startsWith("Made from the earlier"));
  EXPECT_TRUE(ctl<QLabel>("Panel1")->text().contains("1 made from the earlier selection"))
      << ctl<QLabel>("Panel1")->text().toStdString();

  click("Command2");
  ASSERT_EQ(window->fits().count(), 2);
  EXPECT_FALSE(ctl<QTextEdit>("RichTextBox1")->toPlainText().contains("was made from"));
  fits->setCurrentIndex(2);
  EXPECT_FALSE(ctl<QTextEdit>("RichTextBox3")->toPlainText().contains("was made from"));
}

// Points without dS among points with dS: the fit is refused naming their rows, or made with
// every point of weight 1 when "Unweighted" is ticked. Order 0 of S = 1, 1 (dS 0.1) and 7
// (dS = 0): refused; unweighted, the plain mean 3.
TEST_F(RateWindowTest, PointsWithoutUncertaintyAmongWeightedOnesAreNamed) {
  fillDataPoints({{"0.1", "1", "0.1"}, {"0.2", "1", "0.1"}, {"0.3", "7", "0"}}, "ref");
  type("Text1", "0");
  click("Command2");
  EXPECT_EQ(window->fits().count(), 0);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].startsWith(
      "The fit is refused: 1 of the 3 points has no uncertainty (dS = 0 or no dS column): row 4."))
      << Messages::log()[0].toStdString();
  ctl<QCheckBox>("chkUnweighted")->setChecked(true);
  click("Command2");
  ASSERT_EQ(window->fits().count(), 1);
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox1")->toPlainText(), "S(E)=   3.000E00 ");
  EXPECT_TRUE(ctl<QLabel>("lblFitQuality")->text().startsWith("Unweighted"));
}

TEST_F(RateWindowTest, EveryDataCommandButToggleEmptiesTheFitRegistry) {
  fillDataPoints({{"0.1", "1", "0.1"}, {"0.2", "2", "0.1"}, {"0.3", "3", "0.1"}}, "ref");
  for (const char *item : {"mnuload(0)", "mnuload(1)", "mnuload(2)", "mnuload(4)",
                           "mnuFileImport(0)", "mnuFileImport(1)"}) {
    fillDataPoints({{"0.1", "1", "0.1"}, {"0.2", "2", "0.1"}, {"0.3", "3", "0.1"}}, "ref");
    click("Command2");
    ASSERT_EQ(ctl<QComboBox>("Combo1")->count(), 2) << item;
    // Unsaved changes are not saved; any dialog the command opens is cancelled.
    Messages::queueAnswer("no");
    Messages::queueAnswer("cancel");
    trigger(item);
    Messages::drainAnswers();
    if (auto *options = FrmOptionRate::instance()) options->hide();
    // An import empties the registry only when it goes through: a cancelled one changes nothing.
    const bool cancelledImport = QString(item).startsWith("mnuFileImport");
    EXPECT_EQ(ctl<QComboBox>("Combo1")->count(), cancelledImport ? 2 : 1) << item;
    EXPECT_EQ(ctl<QComboBox>("Combo1")->itemText(0), "Linear interpolation") << item;
    EXPECT_EQ(ctl<QTextEdit>("RichTextBox1")->toPlainText().isEmpty(), !cancelledImport) << item;
    EXPECT_EQ(window->fits().count(), cancelledImport ? 1 : 0) << item;
    if (cancelledImport) trigger("mnuload(1)"); // empties the registry for the next item
  }
}

TEST_F(RateWindowTest, LeavingTheResonantTabRebuildsTheSelectedList) {
  Sheet *grid = sheet("Spreadsheet1(1)");
  const QStringList energies = {"0.4213", "1.558", "-0.5"};
  for (int k = 0; k < energies.size(); ++k) {
    grid->setText(k + 2, 1, "0");
    grid->setText(k + 2, 3, energies[k]);
  }
  auto *tabs = ctl<QTabWidget>("SSTab1");
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(2);
  auto *list = ctl<QListWidget>("List1");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "   0.421 MeV");
  EXPECT_EQ(list->item(1)->text(), "   1.558 MeV");
  EXPECT_EQ(list->item(2)->text(), "-  0.500 MeV");
  EXPECT_EQ(list->selectedItems().size(), 3);
  EXPECT_EQ(window->resonanceCount(), 3);

  click("Command4(3)");
  EXPECT_TRUE(list->selectedItems().isEmpty());
  click("Command4(2)");
  EXPECT_EQ(list->selectedItems().size(), 3);
  click("Command4(3)");
  EXPECT_TRUE(list->selectedItems().isEmpty());

  // Reaching "Rates" from the first tab leaves the list as it is.
  grid->clearRow(4);
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(2);
  EXPECT_EQ(list->count(), 3);
}

TEST_F(RateWindowTest, SaveDataWritesTheRecordAndTheRowsUnderItsOwnName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  typeReaction({"1", "1", "12", "6", "1", "0"});
  fillDataPoints({{"0.13", "0.0023", "0.0014"}, {"0.17", "0.0035", "0.0005"}}, "Rolfs74");
  const QString path = dir.filePath("c12pg.nr");
  Messages::queueAnswer(path);
  trigger("mnuload(4)");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()),
            "1 1 12 6 1 0\r\n0.13 0.0023 0.0014 Rolfs74\r\n0.17 0.0035 0.0005\r\n");
  EXPECT_EQ(window->documentName(), "document1.ttp");
  // The data file is not the document: the document's changes are still unsaved.
  EXPECT_EQ(window->windowTitle(), "Tarvena 1.0 - Rate Calculation - document1.ttp *");
}

TEST_F(RateWindowTest, NewRateClearsTheDataAndWritesTheHeaders) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  fillDataPoints({{"0.13", "0.0023", "0.0014"}}, "Rolfs74");
  sheet("Spreadsheet1(1)")->setText(2, 3, "0.42");
  type("Text4(1)", "500");
  trigger("mnuFileNew");
  EXPECT_TRUE(ctl<QLineEdit>("Text2(0)")->text().isEmpty());
  EXPECT_TRUE(cell("Spreadsheet1(0)", 2, 1).isEmpty());
  EXPECT_TRUE(cell("Spreadsheet1(1)", 2, 3).isEmpty());
  EXPECT_EQ(cell("Spreadsheet1(1)", 1, 3), "E ");
  const QStringList dataHeaders = {"Ecm(MeV)", "S (MeV-b)", "dS (MeV-b)", "Ref."};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(cell("Spreadsheet1(0)", 1, c + 1), dataHeaders[c]);
  EXPECT_EQ(ctl<QLineEdit>("Text4(1)")->text(), "100");
  EXPECT_EQ(window->windowTitle(), "Tarvena 1.0 - Rate Calculation - document1.ttp");
}

// "Kesto server..." fills the reaction record from the chosen entry of the server's list (the
// bundled mirror lists 12C(p,g)13N as 1 1 12 6 1 0), which the data file itself does not carry.
TEST_F(RateWindowTest, KestoServerFillsTheReactionRecordFromTheList) {
  qputenv("TARVENA_SERVER_URL",
          QUrl::fromLocalFile(TARVENA_SOURCE_DIR "/data/server").toString().toUtf8());
  registerServerWindows();
  const auto settle = [] {
    BackgroundRun::waitAll();
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  };
  typeReaction({"4", "2", "", "", "", ""});
  trigger("mnuload(0)");
  settle();
  auto *ftp = qobject_cast<FrmFtp *>(WindowRegistry::loaded("frmFtp"));
  ASSERT_NE(ftp, nullptr);
  auto *combo = control<QComboBox>(ftp, "Combo1");
  combo->setCurrentIndex(combo->findText("12C(p,g)13N"));
  ASSERT_GE(combo->currentIndex(), 0);
  Messages::queueAnswer("import");
  control<QPushButton>(ftp, "Command1")->click();
  settle();
  qunsetenv("TARVENA_SERVER_URL");
  EXPECT_EQ(WindowRegistry::loaded("frmFtp"), nullptr);
  EXPECT_GT(sheet("Spreadsheet1(0)")->usedRows(), 100);
  const QStringList want = {"1.0078250319", "1", "12", "6", "1", "0"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ctl<QLineEdit>(QString("Text2(%1)").arg(i))->text(), want[i]) << "Text2(" << i << ")";
}

TEST_F(RateWindowTest, CalrateLoadsTheCurveInPlaceOfTheData) {
  fillDataPoints(
      {{"0.1", "1", "0.1"}, {"0.2", "2", "0.1"}, {"0.3", "3", "0.1"}, {"0.4", "4", "0.1"}}, "old");
  Sheet source;
  source.setText(1, 1, "E");
  for (int i = 0; i < 2; ++i) {
    source.setText(i + 2, 1, QString::number(0.5 + i));
    source.setText(i + 2, 5, QString::number(10 + i));
  }
  window->calrate(1, 5, &source);
  EXPECT_EQ(cell("Spreadsheet1(0)", 1, 2), "S(MeV-b)");
  EXPECT_EQ(cell("Spreadsheet1(0)", 2, 1), "0.5");
  EXPECT_EQ(cell("Spreadsheet1(0)", 3, 2), "11");
  EXPECT_TRUE(cell("Spreadsheet1(0)", 2, 4).isEmpty());
  EXPECT_TRUE(cell("Spreadsheet1(0)", 4, 1).isEmpty());
  EXPECT_TRUE(window->isVisible());
  // A curve handed over as numbers ends at its first point that is not a pair of finite numbers.
  SFactorCurve curve;
  curve.energy = {0.1, 0.2, std::numeric_limits<double>::infinity(), 0.4};
  curve.sfactor = {1.5, 2.5, 3.5, 4.5};
  window->loadSFactorCurve(curve);
  EXPECT_EQ(cell("Spreadsheet1(0)", 3, 1), "0.2");
  EXPECT_EQ(cell("Spreadsheet1(0)", 3, 2), "2.5");
  EXPECT_TRUE(cell("Spreadsheet1(0)", 4, 1).isEmpty());
  EXPECT_TRUE(cell("Spreadsheet1(0)", 5, 1).isEmpty());
}

} // namespace

namespace {

TEST_F(RateWindowTest, OnlySelectedResonancesGetResultColumns) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  Sheet *grid = sheet("Spreadsheet1(1)");
  const QList<QStringList> resonances = {
      {"0", "1", "0.4215", "0.0317", "4.5E-07", "0.0317", "4.11", "-1.9435", "1"},
      {"1", "3", "1.5585", "0.062", "6.7E-07", "0.062", "4.11", "-1.9435", "1"}};
  for (int k = 0; k < resonances.size(); ++k)
    for (int c = 0; c < 9; ++c) grid->setText(k + 2, c + 1, resonances[k][c]);
  auto *tabs = ctl<QTabWidget>("SSTab1");
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(2);
  click("Command4(3)");
  ctl<QListWidget>("List1")->item(1)->setSelected(true);
  click("Command4(1)");
  // Rate, Test fit, Accuracy in 4 to 6, then the tail and narrow columns of resonance 2 only.
  EXPECT_EQ(cell("Spreadsheet3", 1, 4), "Rate");
  EXPECT_EQ(cell("Spreadsheet3", 1, 7), "Tail ");
  EXPECT_EQ(cell("Spreadsheet3", 1, 8), "1.5585 MeV");
  EXPECT_TRUE(cell("Spreadsheet3", 1, 9).isEmpty());
  EXPECT_TRUE(ctl<QTextEdit>("RichTextBox4")->toPlainText().startsWith("1.5585 MeV : T0="));

  // With no resonance selected nothing is computed but the grid and the header row.
  click("Command4(3)");
  click("Command4(1)");
  EXPECT_TRUE(cell("Spreadsheet3", 1, 7).isEmpty());
  EXPECT_TRUE(Val(cell("Spreadsheet3", 2, 4).toStdString()) == 0.0);
}

// "Compute total rate": the interpolated data's non-resonant rate plus the selected resonance,
// the non-resonant term after "Accuracy", then the resonance's columns; "Rate" is the sum of the
// two other buttons' rates.
TEST_F(RateWindowTest, TotalRateIsTheSumOfTheNonResonantAndResonantRates) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  fillDataPoints({{"0.1", "1.4E-3", "1E-4"}, {"0.5", "1.8E-3", "1E-4"}, {"1.5", "2.4E-3", "2E-4"}},
                 "ref");
  Sheet *grid = sheet("Spreadsheet1(1)");
  const QStringList resonance = {"0", "1", "0.4215", "0.0317", "4.5E-07",
                                 "0.0317", "4.11", "-1.9435", "1"};
  for (int c = 0; c < 9; ++c) grid->setText(2, c + 1, resonance[c]);
  auto *tabs = ctl<QTabWidget>("SSTab1");
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(2);
  click("Command4(2)");
  ctl<QComboBox>("Combo1")->setCurrentIndex(0);
  const auto rates = [this](const char *button) {
    click(button);
    std::vector<double> r;
    for (int row = 2; row <= 61; ++row) r.push_back(sheet("Spreadsheet3")->preciseValue(row, 4));
    return r;
  };
  const std::vector<double> nonResonant = rates("Command4(0)");
  const std::vector<double> resonant = rates("Command4(1)");
  const std::vector<double> total = rates("Command4(5)");
  // The only notices: rates leaning on the data's end values (the same for both runs with data).
  for (const QString &notice : Messages::log())
    EXPECT_TRUE(notice.contains("outside the data")) << notice.toStdString();
  EXPECT_EQ(ctl<QPushButton>("Command4(5)")->text(), "Compute total rate");
  EXPECT_EQ(cell("Spreadsheet3", 1, 7), "Non-resonant");
  EXPECT_EQ(cell("Spreadsheet3", 1, 8), "Tail ");
  EXPECT_EQ(cell("Spreadsheet3", 1, 9), "0.4215 MeV");
  for (std::size_t i = 0; i < total.size(); ++i) {
    ASSERT_GT(nonResonant[i], 0);
    ASSERT_GT(resonant[i], 0);
    EXPECT_LE(std::abs(total[i] - (nonResonant[i] + resonant[i])) / total[i], 1E-12) << i;
    EXPECT_EQ(sheet("Spreadsheet3")->preciseValue(static_cast<int>(i) + 2, 7), nonResonant[i]);
  }
}

// 60 temperatures and 100 resonances, each with its own channel radius (a Coulomb-function call
// per resonance and temperature). The run is held at its 30th temperature: meanwhile the event
// loop keeps running, the status bar shows the progress and the commands are disabled; Stop
// then keeps the 30 rows already written and no fit of them.
TEST_F(RateWindowTest, ComputeRunsOffTheInterfaceThreadAndStopKeepsTheRowsWritten) {
  typeReaction({"1", "1", "12", "6", "1", "0"});
  Sheet *grid = sheet("Spreadsheet1(1)");
  for (int k = 0; k < 100; ++k) {
    const QStringList row = {"0",       "1",    QString::number(0.4 + 0.01 * k), "0.03",
                             "4.5E-07", "0.03", QString::number(4.0 + 0.01 * k), "-1.9435",
                             "1"};
    for (int c = 0; c < 9; ++c) grid->setText(k + 2, c + 1, row[c]);
  }
  auto *tabs = ctl<QTabWidget>("SSTab1");
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(2);
  ASSERT_EQ(window->resonanceCount(), 100);

  std::atomic<bool> held{false};
  std::binary_semaphore release{0};
  BackgroundRun::setProgressHook([&](int done, int) {
    if (done != 30) return;
    held = true;
    // Bounded, so that a compute on the interface thread fails the test instead of hanging it.
    (void)release.try_acquire_for(std::chrono::seconds(10));
  });
  bool released = false;
  // Whatever the test finds, the held run is let go and finished before the test ends.
  struct Unhook {
    std::atomic<bool> &held;
    bool &released;
    std::binary_semaphore &release;
    ~Unhook() {
      if (held && !released) release.release();
      BackgroundRun::waitAll();
      BackgroundRun::setProgressHook({});
    }
  } unhook{held, released, release};

  ctl<QPushButton>("Command4(1)")->click();
  EXPECT_TRUE(BackgroundRun::busy(window)) << "the click returns while the rate is computed";
  EXPECT_FALSE(ctl<QPushButton>("Command4(1)")->isEnabled());
  EXPECT_FALSE(ctl<QPushButton>("Command2")->isEnabled());
  EXPECT_FALSE(ctl<QAction>("mnuFileOpen")->isEnabled());

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(1);
  QElapsedTimer clock;
  clock.start();
  while (!held && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_TRUE(held.load());
  const int ticksWhenHeld = ticks;
  clock.restart();
  while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_GT(ticks, ticksWhenHeld) << "the event loop runs while the engine is mid-way";
  EXPECT_TRUE(BackgroundRun::busy(window));
  EXPECT_EQ(window->statusBar()->currentMessage(), "Computing the rate: 29 of 60 temperatures");

  auto *stop = window->findChild<QPushButton *>("cmdStop");
  ASSERT_NE(stop, nullptr);
  stop->click();
  released = true;
  release.release();
  BackgroundRun::waitAll();

  EXPECT_FALSE(BackgroundRun::busy(window));
  EXPECT_TRUE(ctl<QPushButton>("Command4(1)")->isEnabled());
  EXPECT_TRUE(ctl<QAction>("mnuFileOpen")->isEnabled());
  EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  const auto &T9 = T9Grid();
  for (int row = 2; row <= 31; ++row) {
    EXPECT_EQ(cell("Spreadsheet3", row, 1), QString::fromStdString(fmtGeneral(T9[row - 2])))
        << "row " << row;
    EXPECT_FALSE(cell("Spreadsheet3", row, 4).trimmed().isEmpty()) << "rate of row " << row;
    EXPECT_TRUE(cell("Spreadsheet3", row, 5).isEmpty()) << "no fit after a stop, row " << row;
  }
  EXPECT_TRUE(cell("Spreadsheet3", 32, 1).isEmpty());
  EXPECT_EQ(cell("Spreadsheet3", 1, 7), "Tail ");
  EXPECT_EQ(cell("Spreadsheet3", 1, 8), "0.4 MeV");
}

TEST_F(RateWindowTest, SFactorFitShowsItsQualityBesideTheFormula) {
  // S = 1, 2 at E = 0.1, 0.2 with dS = 0.1, 0.2, order 0: the weighted mean 1.2 with
  // chi2 = 0.2^2/0.01 + 0.8^2/0.04 = 20 on one degree of freedom, dc(1) = 1/sqrt(125).
  fillDataPoints({{"0.1", "1", "0.1"}, {"0.2", "2", "0.2"}}, "two");
  trigger("mnuload(2)");
  type("Text1", "0");
  click("Command2");
  EXPECT_EQ(ctl<QLabel>("lblFitQuality")->text(), "chi2/nu = 2.000E01 (nu = 1)\ndc(1) = 8.944E-02");
  auto *fits = ctl<QComboBox>("Combo1");
  ASSERT_EQ(fits->count(), 2);
  EXPECT_EQ(fits->itemData(1, Qt::ToolTipRole).toString(), ctl<QLabel>("lblFitQuality")->text());
  trigger("mnuload(2)");
  EXPECT_TRUE(ctl<QLabel>("lblFitQuality")->text().isEmpty()) << "the fits are gone";
}

TEST_F(RateWindowTest, SavedDocumentOpensBackIntoTheControls) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  typeReaction({"1", "1", "12", "6", "1", "0"});
  fillDataPoints({{"0.13", "0.0023", "0.0014"}, {"0.17", "0.0035", "0.0005"}}, "Rolfs74");
  sheet("Spreadsheet1(1)")->setText(2, 3, "0.4215");
  ctl<QTabWidget>("SSTab1")->setCurrentIndex(1);
  ctl<QTabWidget>("SSTab1")->setCurrentIndex(2);
  click("Option1(0)");
  const QString path = dir.filePath("c12pg.ttp");
  Messages::queueAnswer(path);
  trigger("mnuFileSaveAs");
  EXPECT_EQ(window->documentName(), path);
  EXPECT_EQ(window->windowTitle(), "Tarvena 1.0 - Rate Calculation - " + path);

  trigger("mnuFileNew");
  click("Option1(1)");
  EXPECT_TRUE(cell("Spreadsheet1(0)", 2, 1).isEmpty());
  Messages::queueAnswer(path);
  trigger("mnuFileOpen");
  // A record of mass numbers opens unchanged with its notice; nothing else is said.
  for (const QString &message : Messages::log())
    EXPECT_TRUE(message.startsWith("mass numbers in place of atomic masses")) << message.toStdString();
  EXPECT_EQ(ctl<QLineEdit>("Text2(2)")->text(), "12");
  EXPECT_EQ(cell("Spreadsheet1(0)", 3, 2), "0.0035");
  EXPECT_EQ(window->resonanceCount(), 1);
  EXPECT_TRUE(ctl<QRadioButton>("Option1(0)")->isChecked());
  EXPECT_TRUE(ctl<QCheckBox>("Check2(0)")->isEnabled());
  EXPECT_EQ(window->windowTitle(), "Tarvena 1.0 - Rate Calculation - " + path);
}

TEST_F(RateWindowTest, NewApplicationAndClosingShowTheLauncher) {
  WindowRegistry::registerWindow("Demarrage", [] {
    auto *launcher = new QWidget;
    launcher->setObjectName("Demarrage");
    return launcher;
  });
  window->show();
  trigger("mnuNewapp");
  EXPECT_FALSE(window->isVisible());
  ASSERT_NE(WindowRegistry::loaded("Demarrage"), nullptr);
  EXPECT_TRUE(WindowRegistry::loaded("Demarrage")->isVisible());
  EXPECT_EQ(WindowRegistry::loaded("frmRate"), window); // hidden, still loaded

  WindowRegistry::loaded("Demarrage")->hide();
  window->show();
  window->close();
  EXPECT_TRUE(WindowRegistry::loaded("Demarrage")->isVisible());
}

} // namespace

namespace {

QString example(const QString &name) {
  return QString(TARVENA_SOURCE_DIR) + "/data/examples/" + name;
}

TEST_F(RateWindowTest, NonResonantImportFillsTheRecordAndDrawsTheDataSets) {
  // A fit of order 2 through three points, so that the import has a fit to empty.
  fillDataPoints({{"0.1", "1", "0.1"}, {"0.2", "2", "0.1"}, {"0.3", "2.5", "0.1"}}, "ref");
  click("Command2");
  ASSERT_EQ(ctl<QComboBox>("Combo1")->count(), 2);
  Messages::queueAnswer(example("c12pg_rolfs1974.dat"));
  Messages::queueAnswer("import");
  trigger("mnuFileImport(0)");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  const QStringList record = {"1.0078250319", "1", "12", "6", "1", "0"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ctl<QLineEdit>(QString("Text2(%1)").arg(i))->text(), record[i]) << i;
  EXPECT_EQ(cell("Spreadsheet1(0)", 2, 4), "Rolfs74_0deg");
  EXPECT_EQ(ctl<QComboBox>("Combo1")->count(), 1);
  EXPECT_EQ(ctl<QTabWidget>("SSTab1")->currentIndex(), 0);
  EXPECT_TRUE(control<QWidget>(window, "Frame5")->isEnabled());
  EXPECT_FALSE(control<QWidget>(window, "Frame6")->isEnabled());
  // The file holds the 0 degree and 90 degree data sets: two series on the chart.
  EXPECT_EQ(ctl<Chart>("ChartSpace1")->seriesCount(), 2);
}

TEST_F(RateWindowTest, ResonantImportSelectsEveryResonance) {
  Messages::queueAnswer(example("c12pg_resonances.dat"));
  Messages::queueAnswer("import");
  trigger("mnuFileImport(1)");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  EXPECT_EQ(ctl<QTabWidget>("SSTab1")->currentIndex(), 1);
  EXPECT_FALSE(control<QWidget>(window, "Frame5")->isEnabled());
  EXPECT_TRUE(control<QWidget>(window, "Frame6")->isEnabled());
  auto *list = ctl<QListWidget>("List1");
  ASSERT_EQ(list->count(), 2);
  const std::vector<double> energies = {0.4215, 1.5585};
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(list->item(k)->text().endsWith(" MeV")) << k;
    EXPECT_NEAR(Val(list->item(k)->text().toStdString()), energies[k], 0.0006) << k;
    EXPECT_TRUE(list->item(k)->isSelected()) << k;
  }
  EXPECT_EQ(window->resonanceCount(), 2);
  EXPECT_EQ(cell("Spreadsheet1(1)", 1, 3), "E ");
}

} // namespace
