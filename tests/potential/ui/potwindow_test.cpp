// The potential window driven as a user drives it: boxes typed, the initial-state grid filled,
// buttons clicked, menus triggered; the S-factor run waited for as the headless driver does.
// Physics numbers are checked in the engine test against the ODE reference; here the wiring:
// what lands in which control, and that bad input leaves a usable window.
#include "charts/chart.h"
#include "charts/dataimport.h"
#include "charts/experimentaldata.h"
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/format.h"
#include "common/handover.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/documentstate.h"
#include "potential/ui/frmplot.h"
#include "potential/ui/frmpot.h"
#include "server/ui/frmftp.h"
#include "server/ui/serverconnection.h"
#include "support/headless_windows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tarvena {
void registerRateWindow();
void registerChartWindows();
void registerImportWindows();
void registerRmatrixWindows();
} // namespace tarvena

using namespace tarvena;

namespace {

class PotWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRateWindow();
    registerChartWindows();
    registerImportWindows();
    registerRmatrixWindows();
    registerPotentialWindows();
    window = qobject_cast<FrmPot *>(WindowRegistry::load("frmpot"));
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    BackgroundRun::waitAll();
    setRateCurveReceiver({});
    WindowRegistry::reset();
  }

  // Receivers in place of the rate calculation: they keep what they were handed.
  void receiveHandOvers() {
    setRateCurveReceiver([this](const HandedCurve &curve) {
      handed.push_back(curve);
      return true;
    });
  }
  std::vector<HandedCurve> handed;

  template <class T>
  T *ctl(const QString &name, QWidget *in = nullptr) const {
    T *c = control<T>(in ? in : window, name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  void type(const QString &name, const QString &text) { ctl<QLineEdit>(name)->setText(text); }
  void click(const QString &name) {
    ctl<QPushButton>(name)->click();
    BackgroundRun::waitAll();
  }
  Sheet *grid(const QString &name = "Spreadsheet1") const { return ctl<Sheet>(name); }

  // p + 12C -> 13N(1/2-) by E1 from an s wave, the shipped example.
  void typeExample() {
    const QStringList record = {"1", "1", "12", "6", "1", "0"};
    for (int i = 0; i < 6; ++i) type(QString("Text2(%1)").arg(i), record[i]);
    ctl<QCheckBox>("Check1")->setChecked(true);
    type("Text1(0)", "4");
    type("Text1(1)", "200");
    type("Text1(2)", "0.1");
    type("Text1(3)", "0.1");
    type("Text1(4)", "0.5");
    type("Text1(5)", "0.2");
    type("Text1(6)", "1");
    ctl<QComboBox>("Combo1(0)")->setCurrentIndex(1);
    ctl<QComboBox>("Combo1(1)")->setCurrentIndex(1);
    const QStringList final = {"-38.756", "2.9", "0.6"};
    for (int i = 0; i < 3; ++i) type(QString("Text3(%1)").arg(i), final[i]);
    const QStringList spins = {"1", "1", "1", "1", "2.9"};
    for (int i = 0; i < 5; ++i) type(QString("Text4(%1)").arg(i), spins[i]);
    type("Text7", "0");
    const QStringList initial = {"-50", "2.9", "0.6", "0", "1"};
    for (int r = 0; r < 5; ++r) grid("Spreadsheet2")->setText(r + 2, 2, initial[r]);
  }

  bool anyCellNotFinite() const {
    const Sheet *g = grid();
    for (int r = 1; r <= g->usedRows(); ++r)
      for (int c = 1; c <= g->usedColumns(); ++c) {
        const QString t = g->text(r, c).toLower();
        if (t.contains("nan") || t.contains("inf")) return true;
      }
    return false;
  }

  FrmPot *window = nullptr;
};

TEST_F(PotWindowTest, FormsShowTheirParametersAndFormulas) {
  auto *finalForm = ctl<QComboBox>("Combo1(0)");
  ASSERT_EQ(finalForm->count(), 2);
  EXPECT_EQ(finalForm->itemText(0), "Gaussian");
  EXPECT_EQ(finalForm->itemText(1), "Woods-Saxon");
  window->show();
  struct Case {
    int form;
    int shown;
    const char *formula;
  } cases[] = {{1, 3, "V=V0/(1+exp((r-r0)/a))"}, {0, 2, "V=V0*exp(-(r/r0)^2)"}};
  for (const Case &c : cases) {
    finalForm->setCurrentIndex(c.form);
    EXPECT_EQ(ctl<QLabel>("Label4(0)")->text(), c.formula);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ctl<QLineEdit>(QString("Text3(%1)").arg(i))->isVisible(), i < c.shown)
          << c.form << i;
      EXPECT_EQ(ctl<QLabel>(QString("Label3(%1)").arg(i))->isVisible(), i < c.shown);
    }
    EXPECT_EQ(ctl<QLabel>("Label3(2)")->text(), "a");
  }
}

TEST_F(PotWindowTest, NumberOfStatesTitlesTheColumnsAndKeepsTheirValues) {
  Sheet *states = grid("Spreadsheet2");
  const QStringList rows = {"V0", "r0", "a", "l", "J"};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(states->text(r + 2, 1), rows[r]);
  EXPECT_EQ(states->text(1, 2), "state 1");
  states->setText(2, 2, "-50");
  type("Text8", "3");
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(states->text(1, s + 1), QString("state %1").arg(s));
  EXPECT_EQ(states->text(2, 2), "-50");
  states->setText(2, 4, "-45");
  // Retyping the number passes through an empty box: no state loses its values.
  type("Text8", "");
  type("Text8", "1");
  EXPECT_TRUE(states->text(1, 3).isEmpty());
  EXPECT_EQ(states->text(2, 2), "-50");
  type("Text8", "3");
  EXPECT_EQ(states->text(1, 4), "state 3");
  EXPECT_EQ(states->text(2, 4), "-45");
}

TEST_F(PotWindowTest, ComputeEnergyShowsTheBoundStateOrItsAbsence) {
  typeExample();
  receiveHandOvers();
  click("Command1");
  EXPECT_NEAR(Val(ctl<QLineEdit>("Text6")->text().toStdString()), -1.9435, 2E-4);
  // Nothing went to the rate calculation: a bound state is no hand-over.
  EXPECT_TRUE(handed.empty());

  type("Text3(0)", "20");
  click("Command1");
  EXPECT_EQ(ctl<QLineEdit>("Text6")->text(), "No bound state");
  EXPECT_TRUE(Messages::log().isEmpty());
}

TEST_F(PotWindowTest, SFactorRunFillsGridChartAndDataWindow) {
  typeExample();
  type("Text1(0)", "14");
  click("Command2");
  const Sheet *results = grid();
  EXPECT_EQ(results->text(1, 2), "State 1");
  EXPECT_EQ(results->text(2, 5), "Total S");
  ASSERT_EQ(results->usedRows(), 5); // titles and 0.1, 0.3, 0.5 MeV
  for (int row = 3; row <= 5; ++row) {
    EXPECT_NEAR(results->value(row, 1), 0.1 + 0.2 * (row - 3), 1E-12);
    EXPECT_EQ(results->text(row, 5), results->text(row, 4));
    EXPECT_GT(results->value(row, 4), 0.0);
  }
  EXPECT_NEAR(Val(ctl<QLineEdit>("Text6")->text().toStdString()), -1.9435, 2E-4);
  auto *chart = ctl<Chart>("ChartSpace1");
  // Every number shows whole, exponent included: each column is as wide as its widest text.
  for (int row = 1; row <= results->usedRows(); ++row)
    for (int c = 1; c <= results->usedColumns(); ++c)
      EXPECT_GE(results->columnWidth(c - 1),
                results->fontMetrics().horizontalAdvance(results->text(row, c)))
          << row << "," << c;
  ASSERT_EQ(chart->seriesCount(), 2);
  EXPECT_EQ(chart->seriesName(0), "State 1");
  EXPECT_EQ(chart->seriesName(1), "Total");
  EXPECT_EQ(chart->seriesY(1).size(), 3);
  EXPECT_NEAR(chart->seriesY(1)[2], results->value(5, 5), 1E-4 * results->value(5, 5));
  // The totals are also in the experimental-data window.
  const Sheet *data = control<Sheet>(WindowRegistry::loaded("frmRmatdata"), "Spreadsheet1");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(1, 8), "Total");
  EXPECT_NEAR(data->value(3, 7), 0.3, 1E-12);
  EXPECT_NEAR(data->value(3, 8), results->value(4, 5), 1E-4 * results->value(4, 5));
  // The 20 fm mesh cuts the s-wave overlap: the warning comes once, and stays in the window
  // under the results and in the status line after its message box is gone.
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].contains("last mesh point"));
  auto *note = ctl<QLabel>("lblTailNote");
  EXPECT_FALSE(note->isHidden());
  EXPECT_TRUE(note->text().contains("r = 20 fm")) << note->text().toStdString();
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("Npoint"));
  // The default mesh reaches 60 fm: the same run there has no warning, and the note goes.
  type("Text1(1)", "600");
  Messages::clearLog();
  click("Command2");
  EXPECT_TRUE(Messages::log().isEmpty());
  EXPECT_TRUE(note->isHidden());
  EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
}

TEST_F(PotWindowTest, MeasuredPointsAreDrawnBesideTheCurves) {
  typeExample();
  Sheet *data = control<Sheet>(WindowRegistry::load("frmRmatdata"), "Spreadsheet1");
  ASSERT_NE(data, nullptr);
  const QStringList points[] = {{"0.15", "1.1E-3", "1E-4", "Rolfs"}, {"0.3", "1.3E-3", "1E-4", ""}};
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 4; ++c)
      if (!points[i][c].isEmpty()) data->setText(i + 2, c + 1, points[i][c]);
  click("Command2");
  auto *chart = ctl<Chart>("ChartSpace1");
  ASSERT_EQ(chart->seriesCount(), 3);
  EXPECT_EQ(chart->seriesName(0), "Rolfs");
  EXPECT_EQ(chart->seriesX(0), (QVector<double>{0.15, 0.3}));
  EXPECT_TRUE(chart->seriesHasErrorBars(0));
  EXPECT_FALSE(chart->seriesLineStyle(0));
  EXPECT_EQ(chart->seriesName(1), "State 1");
  EXPECT_EQ(chart->seriesName(2), "Total");
}

// "Compute rate" hands the computed numbers, not the grid's text: with two decimals in fixed
// format the grid shows every S as 0.00, and the curve still carries the S-factors of the
// adaptive-ODE reference (lines "example p12c_capture.tpm" of potential_reference.txt, a 100 fm
// mesh). A long curve arrives whole.
TEST_F(PotWindowTest, ComputeRateHandsTheComputedCurveWhole) {
  receiveHandOvers();
  typeExample();
  ctl<QCheckBox>("Check1")->setChecked(false);
  type("Text1(0)", "2");
  type("Text1(1)", "1000");
  type("Text1(3)", "0.1");
  type("Text1(4)", "1");
  type("Text1(5)", "0.9");
  click("Command2");
  ASSERT_EQ(grid()->text(3, 5), "0.00");
  click("Command4");
  ASSERT_EQ(handed.size(), 1u);
  const HandedCurve &curve = handed[0];
  EXPECT_EQ(curve.source, "potential model");
  ASSERT_EQ(curve.energy.size(), 2u);
  ASSERT_EQ(curve.sfactor.size(), 2u);
  EXPECT_DOUBLE_EQ(curve.energy[0], 0.1);
  EXPECT_DOUBLE_EQ(curve.energy[1], 1.0);
  // Numerov at h = 0.1 fm against the ODE solution: measured 2E-4 relative.
  EXPECT_NEAR(curve.sfactor[0], 1.1052814924e-03, 1E-3 * 1.1052814924e-03);
  EXPECT_NEAR(curve.sfactor[1], 2.0729585288e-03, 1E-3 * 2.0729585288e-03);
  const ReactionRecordTexts record = {"1", "1", "12", "6", "1", "0"};
  EXPECT_EQ(curve.reaction, record);

  // 600 energies: every one is handed over, in order, the last one Emax.
  type("Text1(1)", "600");
  type("Text1(3)", "0.001");
  type("Text1(4)", "0.6");
  type("Text1(5)", "0.001");
  click("Command2");
  click("Command4");
  ASSERT_EQ(handed.size(), 2u);
  ASSERT_EQ(handed[1].energy.size(), 600u);
  ASSERT_EQ(handed[1].sfactor.size(), 600u);
  EXPECT_NEAR(handed[1].energy[599], 0.6, 1E-12);
  for (std::size_t k = 0; k < 600; ++k) EXPECT_GT(handed[1].sfactor[k], 0.0) << k;
}

// Nothing is handed over without a finished run: before any run, after a refused one (Emin above
// Emax, refused naming both boxes before the grid is touched) and after a stopped one.
TEST_F(PotWindowTest, NoCurveIsHandedOverWithoutAFinishedRun) {
  receiveHandOvers();
  typeExample();
  click("Command4");
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].contains("no computed S-factor curve"));

  type("Text1(3)", "0.5");
  type("Text1(4)", "0.1");
  Messages::clearLog();
  click("Command2");
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].contains("\"Emin\" (0.5) is above \"Emax\" (0.1)"));
  EXPECT_EQ(grid()->usedRows(), 0);
  Messages::clearLog();
  click("Command4");
  EXPECT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(handed.empty());
}

TEST_F(PotWindowTest, BadInputIsRefusedNamingTheBoxAndLeavesTheWindowUsable) {
  struct Case {
    const char *box;
    const char *text;
    const char *named; // what the refusal must contain
  } cases[] = {
      {"Text1(1)", "0", "\"Npoint\""},
      {"Text1(1)", "-5", "\"Npoint\""},
      {"Text1(1)", "100001", "\"Npoint\""},
      {"Text1(2)", "", "\"Step\""},
      {"Text1(2)", "-0.1", "\"Step\""},
      {"Text1(3)", "0", "Energies incorrect!"},
      {"Text1(5)", "x", "\"Estep\""},
      {"Text1(6)", "5", "\"Multipole\""},
      {"Text1(6)", "0", "\"Multipole\""},
      {"Text7", "-1", "\"nr=\""},
      {"Text8", "26", "\"Number of initial states\""},
      {"Text3(2)", "0", "\"final-state a\""},
      {"Text8", "1e400", "\"Number of initial states\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.box) + "=" + c.text);
    typeExample();
    type("Text8", "1");
    type(c.box, c.text);
    Messages::clearLog();
    click("Command2");
    ASSERT_FALSE(Messages::log().isEmpty());
    EXPECT_TRUE(Messages::log()[0].contains(c.named)) << Messages::log()[0].toStdString();
    EXPECT_FALSE(anyCellNotFinite());
    EXPECT_TRUE(ctl<QPushButton>("Command2")->isEnabled());
  }
  // "Compute Energy" refuses what the bound state reads, by name as well.
  typeExample();
  type("Text4(4)", "0");
  Messages::clearLog();
  click("Command1");
  ASSERT_FALSE(Messages::log().isEmpty());
  EXPECT_TRUE(Messages::log()[0].contains("\"Radius of the point-sphere Coulomb potential\""));
  // The same window computes again once the input is right.
  typeExample();
  type("Text8", "1");
  Messages::clearLog();
  click("Command2");
  EXPECT_EQ(grid()->usedRows(), 5);
}

TEST_F(PotWindowTest, SelectionRuleMessageForParityForbiddenState) {
  typeExample();
  grid("Spreadsheet2")->setText(5, 2, "1"); // p wave into the p-wave final state by E1
  click("Command2");
  ASSERT_FALSE(Messages::log().isEmpty());
  EXPECT_EQ(Messages::log()[0],
            "Check your data. Some angular momenta do not match selection rules");
  EXPECT_TRUE(grid()->text(3, 1).isEmpty());
}

// A run the physics refuses says so on the first line and names the input and the reason on
// the second; a forbidden transition keeps its message and puts the reason in the status line.
TEST_F(PotWindowTest, RefusedRunsNameTheInputAndTheReason) {
  typeExample();
  type("Text3(0)", "20"); // a repulsive final well
  Messages::clearLog();
  click("Command2");
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log()[0],
            "No bound state\nFinal state: no bound state with 0 radial nodes below 0 MeV");
  EXPECT_EQ(ctl<QLineEdit>("Text6")->text(), "No bound state");

  typeExample();
  type("Text8", "2");
  for (int r = 0; r < 5; ++r)
    grid("Spreadsheet2")->setText(r + 2, 3, QStringList{"-50", "2.9", "0.6", "1", "1"}[r]);
  Messages::clearLog();
  click("Command2");
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log()[0], kSelectionRulesMessage);
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("State 2: "))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_FALSE(grid()->text(3, 4).isEmpty()); // state 1 is kept
}

TEST_F(PotWindowTest, StopKeepsWholeRowsAndNoTotals) {
  typeExample();
  type("Text1(4)", "3");
  type("Text1(5)", "0.001");
  type("Text1(1)", "4000"); // a long run: thousands of energies on a long mesh
  ctl<QPushButton>("Command2")->click();
  EXPECT_FALSE(ctl<QPushButton>("Command2")->isEnabled());
  BackgroundRun::stop(window);
  BackgroundRun::waitAll();
  const Sheet *results = grid();
  EXPECT_LT(results->usedRows(), 2902);
  for (int row = 3; row <= results->usedRows(); ++row)
    for (int c = 1; c <= 4; ++c) EXPECT_FALSE(results->text(row, c).isEmpty()) << row << "," << c;
  EXPECT_TRUE(results->text(2, 5).isEmpty());
  EXPECT_TRUE(ctl<QPushButton>("Command2")->isEnabled());
  // A stopped run has no total: nothing to hand over.
  receiveHandOvers();
  Messages::clearLog();
  click("Command4");
  EXPECT_TRUE(handed.empty());
  EXPECT_EQ(Messages::log().size(), 1);
}

TEST_F(PotWindowTest, PlotMenuDrawsTheCurvesOfTheSelectedRow) {
  typeExample();
  click("Command2");
  grid()->setCurrentSelection(4, 4, 4); // 0.3 MeV, state 1
  ctl<QAction>("menuplot(2)")->trigger();
  auto *plots = qobject_cast<FrmPlot2 *>(WindowRegistry::loaded("frmPlot2"));
  ASSERT_NE(plots, nullptr);
  EXPECT_TRUE(plots->isVisible());
  ASSERT_EQ(plots->chart()->seriesCount(), 1);
  EXPECT_TRUE(plots->chart()->seriesName(0).contains("E=0.3 MeV - State 1"));
  const Sheet *numbers = control<Sheet>(WindowRegistry::loaded("frmPlot1"), "Spreadsheet1");
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->text(1, 1), "r (fm)");
  EXPECT_EQ(numbers->usedRows(), 201);
  EXPECT_NEAR(numbers->value(201, 1), 20.0, 1E-9);
  // One quantity on the chart: its own scale, the y axis titled with it and its unit (E1).
  EXPECT_EQ(plots->chart()->axisTitle(Chart::Axis::Y), "r^1 u_i u_f (fm^1/2)");
  auto largest = [&](int k) {
    double m = 0;
    for (double v : plots->chart()->seriesY(k)) m = std::max(m, std::fabs(v));
    return m;
  };
  const double integrandPeak = largest(0);

  // frmPlot2's own "Plot": the running integral, normalised to a largest value of 1. Curves of
  // two scales are then all drawn normalised, and the axis says so.
  ctl<QRadioButton>("Option1(2)", plots)->setChecked(true);
  ctl<QCheckBox>("Check1", plots)->setChecked(true);
  ctl<QComboBox>("Combo1", plots)->setCurrentIndex(2); // 0.5 MeV
  ctl<QPushButton>("Command1", plots)->click();
  ASSERT_EQ(plots->chart()->seriesCount(), 2);
  EXPECT_EQ(plots->chart()->axisTitle(Chart::Axis::Y), kNormalisedAxisTitle);
  EXPECT_NEAR(largest(0), 1.0, 1E-12);
  EXPECT_NEAR(largest(1), 1.0, 1E-12);
  // The numbers are those drawn; the shape of the first curve is kept.
  EXPECT_NEAR(numbers->value(101, 2), plots->chart()->seriesY(0)[99], 1E-9);
  EXPECT_GT(integrandPeak, 0.0);
  ctl<QPushButton>("Command2", plots)->click();
  EXPECT_EQ(plots->chart()->seriesCount(), 0);
  EXPECT_EQ(numbers->usedRows(), 0);
}

TEST_F(PotWindowTest, SaveNewOpenRestoresTheWindowAndItsData) {
  typeExample();
  type("Text8", "2");
  const QStringList second = {"-45", "2.9", "0.6", "2", "3"};
  for (int r = 0; r < 5; ++r) grid("Spreadsheet2")->setText(r + 2, 3, second[r]);
  Sheet *data = control<Sheet>(WindowRegistry::load("frmRmatdata"), "Spreadsheet1");
  data->setText(2, 1, "0.2");
  data->setText(2, 2, "1.2E-3");
  click("Command2");
  const QString total = grid()->text(4, 8);
  ASSERT_FALSE(total.isEmpty());

  QTemporaryDir dir;
  const QString file = dir.filePath("p12c.tpm");
  Messages::queueAnswer(file);
  ctl<QAction>("mnuFileSaveAs")->trigger();
  ctl<QAction>("mnuFileNew")->trigger();
  EXPECT_TRUE(grid()->text(4, 8).isEmpty());
  EXPECT_TRUE(ctl<QLineEdit>("Text3(0)")->text().isEmpty());
  // A new calculation chooses its mesh from the bound state.
  EXPECT_EQ(ctl<QLineEdit>("Text1(1)")->text(), "auto");
  EXPECT_EQ(grid("Spreadsheet2")->text(2, 1), "V0");
  data->clearAll();

  Messages::queueAnswer(file);
  ctl<QAction>("menuFileOpen")->trigger();
  EXPECT_EQ(grid()->text(4, 8), total);
  EXPECT_EQ(ctl<QLineEdit>("Text3(0)")->text(), "-38.756");
  EXPECT_EQ(ctl<QComboBox>("Combo1(0)")->currentIndex(), 1);
  EXPECT_EQ(grid("Spreadsheet2")->text(5, 3), "2");
  EXPECT_EQ(ctl<QLineEdit>("Text8")->text(), "2");
  EXPECT_EQ(data->text(2, 2), "1.2E-3");
  // The chart is drawn again from the restored results and data.
  EXPECT_EQ(ctl<Chart>("ChartSpace1")->seriesCount(), 4);
  EXPECT_EQ(window->windowTitle(), "Potential calculation - " + file);
}

// The data window serves one calculation window at a time: after the potential window shows it,
// an edit marks the potential document changed and leaves the R-matrix document as it was; after
// the R-matrix window shows it again, the other way round.
TEST_F(PotWindowTest, DataEditsMarkOnlyTheDocumentTheDataWindowServes) {
  auto *rmat = WindowRegistry::load("frmRmat");
  ASSERT_NE(rmat, nullptr);
  ctl<QPushButton>("Command2", rmat)->click(); // "Experimental data" of the R-matrix window
  Sheet *data = experimentalDataGrid();
  ASSERT_NE(data, nullptr);
  const auto modified = [](QWidget *w) { return w->windowTitle().endsWith(" *"); };
  data->setText(2, 1, "0.5");
  EXPECT_TRUE(modified(rmat));
  EXPECT_FALSE(modified(window));

  // Both documents saved: no mark on either.
  QTemporaryDir dir;
  Messages::queueAnswer(dir.filePath("r.trm"));
  ctl<QAction>("mnuFileSave", rmat)->trigger();
  Messages::queueAnswer(dir.filePath("p.tpm"));
  ctl<QAction>("mnuFileSave")->trigger();
  ASSERT_FALSE(modified(rmat));
  ASSERT_FALSE(modified(window));

  ctl<QPushButton>("Command7")->click(); // the potential window's data button
  data->setText(3, 1, "0.6");
  EXPECT_TRUE(modified(window));
  EXPECT_FALSE(modified(rmat));

  ctl<QAction>("mnuFileSave")->trigger();
  ASSERT_FALSE(modified(window));
  ctl<QPushButton>("Command2", rmat)->click();
  data->setText(4, 1, "0.7");
  EXPECT_TRUE(modified(rmat));
  EXPECT_FALSE(modified(window));
}

// The data window serves a window only while that window exists: after the potential window that
// took it over is gone, an edit of the grid marks no document, the R-matrix window's included,
// and reaches nothing that was destroyed.
TEST_F(PotWindowTest, DataEditsAfterTheServedWindowIsGoneMarkNoDocument) {
  auto *rmat = WindowRegistry::load("frmRmat");
  ASSERT_NE(rmat, nullptr);
  ctl<QPushButton>("Command2", rmat)->click(); // the R-matrix window uses the data first
  ctl<QPushButton>("Command7")->click();       // then the potential window takes them over
  Sheet *data = experimentalDataGrid();
  ASSERT_NE(data, nullptr);
  WindowRegistry::unload(window);
  window = nullptr;
  data->setText(2, 1, "0.5");
  EXPECT_FALSE(rmat->windowTitle().endsWith(" *"));
  // The R-matrix window takes the data again and their edits are its changes.
  ctl<QPushButton>("Command2", rmat)->click();
  data->setText(3, 1, "0.6");
  EXPECT_TRUE(rmat->windowTitle().endsWith(" *"));
}

// Work is never lost: the window holds its own document, shows " *" when it has unsaved changes
// and asks "Save changes?" before New, Open, a close by the title bar and Quit. Each step as the
// user takes it, with the answer the user gives.
TEST_F(PotWindowTest, UnsavedWorkIsKeptUntilTheUserLetsItGo) {
  window->show();
  EXPECT_EQ(window->windowTitle(), "Potential calculation - document1.tpm");
  typeExample();
  EXPECT_EQ(window->windowTitle(), "Potential calculation - document1.tpm *");

  // New, then Cancel: the work stays.
  Messages::queueAnswer("cancel");
  ctl<QAction>("mnuFileNew")->trigger();
  EXPECT_EQ(ctl<QLineEdit>("Text3(0)")->text(), "-38.756");
  EXPECT_TRUE(window->windowTitle().endsWith(" *"));

  // Save (Ctrl+S) of an untitled document asks for a name.
  EXPECT_EQ(ctl<QAction>("mnuFileSave")->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_EQ(ctl<QAction>("mnuFileNew")->shortcut(), QKeySequence(QKeySequence::New));
  EXPECT_EQ(ctl<QAction>("menuFileOpen")->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(ctl<QAction>("mnuHelpContents")->shortcut(), QKeySequence(QKeySequence::HelpContents));
  QTemporaryDir dir;
  const QString file = dir.filePath("work.tpm");
  Messages::queueAnswer(file);
  ctl<QAction>("mnuFileSave")->trigger();
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(window->windowTitle(), "Potential calculation - " + file);

  // A change, then a close by the title bar answered Cancel: the window and the change stay.
  type("Text3(0)", "-39");
  Messages::queueAnswer("cancel");
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(ctl<QLineEdit>("Text3(0)")->text(), "-39");
  // Quit answered Cancel: the same.
  Messages::queueAnswer("cancel");
  ctl<QAction>("mnuFileExit")->trigger();
  EXPECT_EQ(WindowRegistry::loaded("frmpot"), window);
  EXPECT_EQ(ctl<QLineEdit>("Text3(0)")->text(), "-39");
  // Import answered Cancel: no file is asked for, the reaction boxes stay.
  Messages::clearLog();
  Messages::queueAnswer("cancel");
  ctl<QAction>("mnuFileImport")->trigger();
  EXPECT_EQ(Messages::questionLog(), QStringList{"Save changes?"});
  EXPECT_FALSE(Messages::hasAnswer());
  EXPECT_EQ(ctl<QLineEdit>("Text2(2)")->text(), "12");

  // Open answered Yes: the change is saved to the document's own file before the other opens.
  Messages::queueAnswer("yes");
  Messages::queueAnswer(TARVENA_SOURCE_DIR "/data/examples/p12c_capture.tpm");
  ctl<QAction>("menuFileOpen")->trigger();
  EXPECT_EQ(window->windowTitle(),
            "Potential calculation - " TARVENA_SOURCE_DIR "/data/examples/p12c_capture.tpm");
  Messages::queueAnswer(file);
  ctl<QAction>("menuFileOpen")->trigger();
  EXPECT_EQ(ctl<QLineEdit>("Text3(0)")->text(), "-39");
  EXPECT_FALSE(window->windowTitle().endsWith(" *"));
  // Nothing unsaved: the window closes without a question.
  const QPointer<FrmPot> guard(window);
  EXPECT_TRUE(window->close());
}

// A document that puts the window into states it cannot show (every box hidden, no potential
// form chosen, "Exp" half checked) is repaired on Open with a notice saying what was changed.
TEST_F(PotWindowTest, ImpossibleDocumentIsRepairedWithANotice) {
  QFile example(TARVENA_SOURCE_DIR "/data/examples/p12c_capture.tpm");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(example.readAll()).split("\r\n");
  const int combo = static_cast<int>(lines.indexOf(QRegularExpression("^\"Woods-Saxon\",1$")));
  ASSERT_GT(combo, 0);
  ASSERT_TRUE(IsNumber(lines[combo - 1].toStdString())); // Check1, just before the combos
  lines[combo - 1] = "2";
  lines[combo] = "\"\",-1";
  lines[combo + 1] = "\"\",-1";
  QTemporaryDir dir;
  const QString file = dir.filePath("broken.tpm");
  QFile broken(file);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(lines.join("\r\n").replace("#TRUE#", "#FALSE#").toUtf8());
  broken.close();

  Messages::queueAnswer(file);
  ctl<QAction>("menuFileOpen")->trigger();
  ASSERT_EQ(Messages::log().size(), 1);
  const QString notice = Messages::log()[0];
  EXPECT_TRUE(notice.contains("repaired")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("\"Npoint\"")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("\"Gaussian\"")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("\"Exp\"")) << notice.toStdString();
  for (const char *box :
       {"Text1(1)", "Text1(3)", "Text2(0)", "Text4(4)", "Text7", "Text8", "Text3(0)", "Text3(1)"})
    EXPECT_FALSE(ctl<QLineEdit>(box)->isHidden()) << box;
  EXPECT_TRUE(ctl<QLineEdit>("Text3(2)")->isHidden()); // the Gaussian has no diffuseness
  EXPECT_EQ(ctl<QComboBox>("Combo1(0)")->currentIndex(), 0);
  EXPECT_EQ(ctl<QComboBox>("Combo1(1)")->currentIndex(), 0);
  EXPECT_EQ(ctl<QLabel>("Label4(0)")->text(), "V=V0*exp(-(r/r0)^2)");
  EXPECT_EQ(ctl<QCheckBox>("Check1")->checkState(), Qt::Checked);
  // The repaired window no longer matches its file.
  EXPECT_TRUE(window->windowTitle().endsWith(" *"));

  // A sound document opens without a notice.
  Messages::clearLog();
  Messages::queueAnswer("no");
  Messages::queueAnswer(TARVENA_SOURCE_DIR "/data/examples/p12c_capture.tpm");
  ctl<QAction>("menuFileOpen")->trigger();
  EXPECT_TRUE(Messages::log().isEmpty());
  EXPECT_EQ(ctl<QComboBox>("Combo1(0)")->currentIndex(), 1);
  EXPECT_FALSE(window->windowTitle().endsWith(" *"));
}

// Damaged documents, made from the shipped example with a fixed seed: each is refused with a
// message, repaired with a notice, or opened; then both calculations run on it (one energy, to
// keep the run short). Nothing may end the program, and no control may show a number that is
// not finite.
TEST_F(PotWindowTest, DamagedDocumentsNeverLeaveTheWindowUnusable) {
  QFile example(TARVENA_SOURCE_DIR "/data/examples/p12c_capture.tpm");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(example.readAll()).split("\r\n");
  const QStringList damage = {"1e400", "-1e400",  "\"1e400\"", "\"-5\"", "\"\"",  "#FALSE#",
                              "-1",    "1000000", "\"abc\"",   "0",      "\"0\"", "\"1e-400\""};
  // Most damage goes to the records of the boxes, options and combos after the results grid.
  const int controls = static_cast<int>(lines.indexOf("0,0,0")) + 1;
  ASSERT_GT(controls, 0);
  std::mt19937 random(20261213);
  QTemporaryDir dir;
  for (int mutant = 0; mutant < 60; ++mutant) {
    QStringList damaged = lines;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      const int line =
          random() % 4 == 0
              ? static_cast<int>(random() % (damaged.size() - 1))
              : controls + static_cast<int>(random() % (damaged.size() - 1 - controls));
      QStringList fields = damaged[line].split(',');
      fields[static_cast<int>(random() % fields.size())] =
          damage[static_cast<int>(random() % damage.size())];
      damaged[line] = fields.join(',');
    }
    SCOPED_TRACE(mutant);
    const QString file = dir.filePath(QString("m%1.tpm").arg(mutant));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(damaged.join("\r\n").toUtf8());
    out.close();
    if (window->document().isModified()) Messages::queueAnswer("no");
    Messages::queueAnswer(file);
    ctl<QAction>("menuFileOpen")->trigger();
    type("Text1(3)", "0.1");
    type("Text1(4)", "0.1");
    type("Text1(5)", "0.1");
    click("Command1");
    click("Command2");
    EXPECT_FALSE(anyCellNotFinite());
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
      const QString t = box->text().toLower();
      EXPECT_FALSE(t.contains("nan") || t.contains("inf")) << box->objectName().toStdString();
    }
    EXPECT_TRUE(ctl<QPushButton>("Command2")->isEnabled());
    Messages::drainAnswers();
  }
}

// The window's layout fits a 1280 x 800 screen below a title bar (34 pixels, as the placement
// of the windows allows for one): its minimum size leaves room for it.
TEST_F(PotWindowTest, MinimumSizeFitsA1280By800Screen) {
  const QSize minimum = window->minimumSizeHint();
  EXPECT_LE(minimum.width(), 1280);
  EXPECT_LE(minimum.height(), 800 - 34);
}

TEST_F(PotWindowTest, MenusCarryTheirCaptions) {
  EXPECT_TRUE(ctl<QAction>("mnuload(0)")->isEnabled());
  EXPECT_EQ(ctl<QAction>("mnuload(0)")->text(), "Kesto server...");
  const QStringList plotItems = {"Bound state", "Scattering state", "Integrant", "Integral",
                                 "Options..."};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(ctl<QAction>(QString("menuplot(%1)").arg(i))->text(), plotItems[i]);
  EXPECT_EQ(ctl<QPushButton>("Command2")->toolTip(), "Computes the S factor");
  EXPECT_EQ(ctl<QPushButton>("Command4")->text(), "Compute rate");
}

// Without the import service of the server's windows the two import items say so and neither
// opens a dialog nor changes the data.
TEST_F(PotWindowTest, ImportItemsWithoutTheImportServiceShowAMessage) {
  setFileImporter({});
  setServerImporter({});
  Messages::clearLog();
  ctl<QAction>("mnuFileImport")->trigger();
  ctl<QAction>("mnuload(0)")->trigger();
  EXPECT_EQ(Messages::log(), (QStringList{kNoFileImportMessage, kNoServerImportMessage}));
  EXPECT_EQ(WindowRegistry::loaded("frmImport"), nullptr);
  EXPECT_EQ(WindowRegistry::loaded("frmFtp"), nullptr);
  EXPECT_FALSE(window->document().isModified());
}

// Without the shared experimental-data window every command that needs it says so, asks for no
// file, loads no data window behind the service's back and leaves the document unchanged; the
// S-factor run still draws its curves, with no measured points beside them.
TEST_F(PotWindowTest, DataCommandsWithoutTheDataWindowShowAMessage) {
  setExperimentalDataService({});
  Messages::clearLog();
  Messages::queueAnswer("never-asked.tpm"); // a file dialog would take it
  click("Command7");
  click("Command8");
  for (const char *item :
       {"mnuFileImport", "mnuload(0)", "menuFileOpen", "mnuFileSave", "mnuFileSaveAs"})
    ctl<QAction>(item)->trigger();
  EXPECT_EQ(Messages::log(), QStringList(7, kNoExperimentalDataMessage));
  EXPECT_TRUE(Messages::hasAnswer());
  EXPECT_EQ(WindowRegistry::loaded("frmRmatdata"), nullptr);
  EXPECT_FALSE(window->document().isModified());

  typeExample();
  type("Text1(1)", "600"); // a mesh long enough for no warning of its end
  Messages::clearLog();
  click("Command2");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  auto *chart = ctl<Chart>("ChartSpace1");
  ASSERT_EQ(chart->seriesCount(), 2);
  EXPECT_EQ(chart->seriesName(0), "State 1");
  EXPECT_EQ(chart->seriesName(1), "Total");
}

// "Kesto server..." with the bundled server: 14N(p,g)15O comes into the experimental-data window
// as the same points as the example file in MeV and MeV b (the server holds them in keV and
// keV b) and the chart shows its four data sets; the reaction boxes keep what was typed. While
// the list is loading, the R-matrix window's item starts nothing and does not take it over.
TEST_F(PotWindowTest, KestoServerFillsTheDataWindowAndRedrawsTheChart) {
  qputenv("TARVENA_SERVER_URL",
          QUrl::fromLocalFile(TARVENA_SOURCE_DIR "/data/server").toString().toUtf8());
  registerServerWindows();
  auto settle = [] {
    BackgroundRun::waitAll();
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  };
  QFile example(TARVENA_SOURCE_DIR "/data/examples/n14pg_nacre2_compiled.dat");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(example.readAll()).split('\n', Qt::SkipEmptyParts);
  const int points = static_cast<int>(lines.size()) - 1; // below the reaction record
  ASSERT_EQ(points, 110);
  type("Text2(0)", "12");
  QWidget *rmat = WindowRegistry::load("frmRmat");
  ASSERT_NE(rmat, nullptr);

  ctl<QAction>("mnuload(0)")->trigger();
  auto *ftp = qobject_cast<FrmFtp *>(WindowRegistry::loaded("frmFtp"));
  ASSERT_NE(ftp, nullptr);
  ASSERT_TRUE(ftp->pending()) << "the list is still loading";
  ctl<QAction>("mnuload(0)", rmat)->trigger();
  settle();
  auto *combo = ctl<QComboBox>("Combo1", ftp);
  combo->setCurrentIndex(combo->findText("14N(p,g)15O"));
  ASSERT_GE(combo->currentIndex(), 0);
  Messages::queueAnswer("import");
  ctl<QPushButton>("Command1", ftp)->click();
  settle();

  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join('\n').toStdString();
  const Sheet *d = experimentalDataGrid();
  for (int i = 1; i <= points; ++i) {
    const QStringList f = lines[i].split(' ', Qt::SkipEmptyParts);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(d->value(i + 1, c + 1), f[c].toDouble(), 1e-12 * std::abs(f[c].toDouble()))
          << "row " << i + 1 << " column " << c + 1;
    EXPECT_EQ(d->text(i + 1, 4), f.size() > 3 ? f[3] : QString()) << "row " << i + 1;
  }
  EXPECT_EQ(d->text(points + 2, 1), "");
  // The reaction of the entry in the server's list (data/server/liste_ftp: 1 1 14 7 1 1), not the
  // record typed before; its mass numbers as the atomic masses of NUBASE2020.
  const QStringList record = {"1.0078250319", "1", "14.00307400422", "7", "1", "1"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ctl<QLineEdit>(QString("Text2(%1)").arg(i))->text(), record[i])
        << "Text2(" << i << ")";

  auto *chart = ctl<Chart>("ChartSpace1");
  ASSERT_EQ(chart->seriesCount(), 4);
  int drawn = 0;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(chart->seriesName(k), QString("NACREII_set%1").arg(k + 1));
    drawn += chart->seriesX(k).size();
  }
  EXPECT_EQ(drawn, points);
  EXPECT_DOUBLE_EQ(chart->seriesX(0).front(), 0.223);
  EXPECT_EQ(ctl<Chart>("ChartSpace1", rmat)->seriesCount(), 0);
  qunsetenv("TARVENA_SERVER_URL");
}

} // namespace
