// The R-matrix window driven as a user drives it: typed inputs, red parameters toggled by double
// click, the calculation run in the background, the results read back from the grid; bad input
// leaving the grid as it was; documents with the data window; the hand-over to the rate window.
// Expected numbers: tests/data/rmatrix/reference.txt (mpmath, reference.py).
#include "charts/chart.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/format.h"
#include "common/handover.h"
#include "common/messages.h"
#include "rmatrix/ui/frmrmat.h"
#include "rmatrix/ui/frmrmatdata.h"
#include "server/ui/frmftp.h"
#include "server/ui/serverconnection.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace tarvena {
void registerRateWindow();
void registerImportWindows();
} // namespace tarvena

using namespace tarvena;

namespace {

double Ref(const std::string &key) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string k;
    double v = 0;
    if (f >> k >> v && k == key) return v;
  }
  ADD_FAILURE() << "no reference " << key;
  return NAN;
}

class RmatWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::setHeadless(true);
    Messages::clearLog();
    WindowRegistry::reset();
    registerChartWindows();
    registerRmatrixWindows();
    registerRateWindow();
    registerImportWindows();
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
  void doubleClick(int row, int column) { emit grid->cellDoubleClicked(row - 1, column - 1); }
  std::map<std::pair<int, int>, std::string> snapshot() const {
    std::map<std::pair<int, int>, std::string> cells;
    for (int r = 1; r <= grid->usedRows(); ++r)
      for (int c = 1; c <= grid->usedColumns(); ++c)
        if (!grid->text(r, c).isEmpty()) cells[{r, c}] = grid->text(r, c).toStdString();
    return cells;
  }

  FrmRmat *w = nullptr;
  FrmRmatdata *data = nullptr;
  Sheet *grid = nullptr;
};

// A pole that gives no number: the general message, and on a second line the pole and what is
// wrong with it; the grid keeps its inputs.
TEST_F(RmatWindow, APoleFaultNamesThePoleUnderTheGeneralMessage) {
  mode(1);
  grid->setText(1, 2, "2");
  grid->setText(4, 4, "-0.54772976612724");
  grid->setText(4, 5, "1.09023272631683");
  grid->setText(4, 6, "6.4495588408014E-8");
  grid->setText(5, 4, "1.2");
  grid->setText(5, 5, "-0.3");
  grid->setText(5, 6, "1E-7");
  const auto before = snapshot();
  compute();
  EXPECT_EQ(Messages::log(),
            QStringList{QString(kGeneralFault) + "\nPole 2: the reduced width is negative"});
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RmatWindow, ObservedToCalculatedAndEnergyGrid) {
  EXPECT_EQ(w->windowTitle().left(21), "R-matrix calculation ");
  EXPECT_EQ(grid->text(3, 8), "min");
  mode(3);
  box("Text3(0)")->setText("0.2");
  box("Text3(1)")->setText("0.6");
  box("Text3(2)")->setText("0.4");
  compute();
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("|").toStdString();
  EXPECT_NEAR(grid->value(4, 4), Ref("one_El"), 2e-6);
  EXPECT_NEAR(grid->value(4, 5), Ref("one_g2"), 2e-6);
  EXPECT_NEAR(grid->value(4, 6), Ref("one_g"), 2e-13);
  ASSERT_EQ(w->resultsHeaderRow(), 7);
  EXPECT_EQ(grid->text(7, 3), "S th (MeV-b)");
  // 0.2 and 0.6 MeV with C = 0.35: Sint as in the reference (C-independent), S ext. present.
  EXPECT_NEAR(grid->value(8, 5), Ref("one_0.2_Sint"), 1e-5 * Ref("one_0.2_Sint"));
  EXPECT_NEAR(grid->value(9, 5), Ref("one_0.6_Sint"), 1e-5 * Ref("one_0.6_Sint"));
  EXPECT_GT(grid->value(8, 6), 0);
  // The chart: the computed curve as "Fit R-matrix" with its two points.
  auto *chart = control<Chart>(w, "ChartSpace1");
  ASSERT_GE(chart->seriesCount(), 1);
  const int fit = chart->seriesCount() - 1;
  EXPECT_TRUE(chart->seriesName(fit).startsWith("Fit "));
  EXPECT_EQ(chart->seriesX(fit).size(), 2);
}

TEST_F(RmatWindow, DoubleClickTogglesRedOnParametersOnly) {
  doubleClick(4, 1);
  doubleClick(1, 4);
  doubleClick(2, 2); // a title: nothing
  doubleClick(4, 5); // a calculated value: nothing
  EXPECT_EQ(grid->fontColor(4, 1), 255);
  EXPECT_EQ(grid->fontColor(1, 4), 255);
  EXPECT_EQ(grid->fontColor(2, 2), 0);
  EXPECT_EQ(grid->fontColor(4, 5), 0);
  doubleClick(4, 1);
  EXPECT_EQ(grid->fontColor(4, 1), 0);
}

TEST_F(RmatWindow, MinimisationWritesParametersAndTheLog) {
  loadSynthetic();
  data->grid()->setText(5, 5, "*");
  mode(4);
  compute();
  EXPECT_EQ(Messages::log(), QStringList{"Please select parameters for minimization"});
  Messages::clearLog();
  grid->setText(4, 1, "0.423");
  grid->setText(4, 2, "-0.033");
  grid->setText(4, 3, "4.3E-7");
  grid->setText(1, 4, "0.33");
  for (auto [r, c] : {std::pair{4, 1}, {4, 2}, {4, 3}, {1, 4}}) doubleClick(r, c);
  compute();
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("|").toStdString();
  EXPECT_EQ(control<QLabel>(w, "Panel1")->text(), "39 points");
  // Parameter rows under the pole: values and errors; the fit recovers the synthetic curve.
  EXPECT_EQ(grid->text(6, 1), "parameter 1");
  EXPECT_EQ(grid->text(9, 1), "parameter 4");
  EXPECT_LT(std::fabs(grid->value(6, 2) - 0.4215), 2 * grid->value(6, 3));
  EXPECT_LT(std::fabs(grid->value(9, 2) - 0.35), 2 * grid->value(9, 3));
  EXPECT_EQ(grid->text(1, 4), grid->text(9, 2));
  EXPECT_EQ(grid->text(10, 1), "chi2=");
  // The starred row is in the table, marked.
  EXPECT_TRUE(grid->text(w->resultsHeaderRow() + 4, 2).endsWith(" *"));
  // The log window: one line per iteration, numbered from 1.
  QWidget *mini = WindowRegistry::load("frmrmatmini");
  const QStringList lines = control<QWidget>(mini, "Text1")
                                ->property("plainText")
                                .toString()
                                .split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], "Iteration n E1 G1 Gg1 C chi2");
  for (int k = 1; k < lines.size(); ++k)
    EXPECT_TRUE(lines[k].startsWith(QString("Iteration %1 ").arg(k))) << lines[k].toStdString();
  EXPECT_EQ(mini->windowTitle(), "R-matrix minimization. Evolution of the chi2");

  // A new calculation from the written cells reproduces the same table (the general number
  // format carries every digit).
  const auto before = snapshot();
  mode(2);
  compute();
  const int h = w->resultsHeaderRow();
  for (int row = h + 1; row <= h + 40; ++row)
    EXPECT_EQ(grid->text(row, 3).toStdString(), before.at({row + 4, 3})) << "row " << row;
}

TEST_F(RmatWindow, StopKeepsTheLastAcceptedParameters) {
  loadSynthetic();
  mode(4);
  grid->setText(4, 1, "0.425");
  for (auto [r, c] : {std::pair{4, 1}, {4, 2}, {4, 3}, {1, 4}}) doubleClick(r, c);
  control<QPushButton>(w, "Command1")->click();
  BackgroundRun::stop(w);
  BackgroundRun::waitAll();
  // Either the run ended before the Stop arrived or it stopped after an iteration; in both
  // cases the pole cells hold numbers and the window is ready for the next run.
  EXPECT_TRUE(IsNumber(grid->text(4, 1).toStdString()));
  EXPECT_TRUE(control<QPushButton>(w, "Command1")->isEnabled());
  const QString status = control<QLabel>(w, "Panel1")->text();
  if (status.contains("Stopped")) {
    EXPECT_NE(grid->text(6, 1), "parameter 1");
  }
}

TEST_F(RmatWindow, BadInputLeavesTheGridAndTheWindowUsable) {
  mode(2);
  loadSynthetic();
  compute();
  ASSERT_TRUE(Messages::log().isEmpty());
  const auto good = snapshot();
  struct Case {
    const char *name;
    std::function<void()> change, undo;
  };
  QString saved;
  const std::vector<Case> cases = {
      {"empty Li",
       [&] {
         saved = box("Text1(0)")->text();
         box("Text1(0)")->clear();
       },
       [&] { box("Text1(0)")->setText(saved); }},
      {"L = 3", [&] { box("Text1(2)")->setText("3"); }, [&] { box("Text1(2)")->setText("1"); }},
      {"Npole 9", [&] { grid->setText(1, 2, "9"); }, [&] { grid->setText(1, 2, "1"); }},
      {"Npole 2 with one row", [&] { grid->setText(1, 2, "2"); },
       [&] { grid->setText(1, 2, "1"); }},
      {"text in a pole cell", [&] { grid->setText(4, 2, "wide"); },
       [&] { grid->setText(4, 2, "-0.0317"); }},
      {"every point removed",
       [&] {
         for (int r = 2; r <= 41; ++r) data->grid()->setText(r, 5, "*");
       },
       [&] {
         for (int r = 2; r <= 41; ++r) data->grid()->setText(r, 5, "");
       }},
  };
  for (const Case &c : cases) {
    Messages::clearLog();
    c.change();
    compute();
    // One message, naming what to mend rather than the general one.
    ASSERT_EQ(Messages::log().size(), 1) << c.name;
    EXPECT_NE(Messages::log()[0], kGeneralFault) << c.name;
    c.undo();
    EXPECT_EQ(snapshot(), good) << c.name;
  }
  Messages::clearLog();
  compute();
  EXPECT_TRUE(Messages::log().isEmpty());
  EXPECT_EQ(snapshot(), good);
}

TEST_F(RmatWindow, DocumentKeepsWindowAndDataAndComputeRateHandsTheCurveOver) {
  loadSynthetic();
  data->grid()->setText(3, 5, "*");
  mode(2);
  compute();
  const auto before = snapshot();
  QTemporaryDir dir;
  const QString file = dir.filePath("fit.trm");
  Messages::queueAnswer(file);
  QMetaObject::invokeMethod(w->findChild<QAction *>("mnuFileSaveAs"), "trigger");
  ASSERT_TRUE(QFile::exists(file));
  QMetaObject::invokeMethod(w->findChild<QAction *>("mnuFileNew"), "trigger");
  EXPECT_EQ(grid->text(4, 1), "");
  EXPECT_EQ(grid->text(1, 1), "Npole=");
  EXPECT_TRUE(control<QRadioButton>(w, "Option1(0)")->isChecked());
  EXPECT_EQ(box("Text3(2)")->text(), "0.01");
  data->grid()->clearAll();
  Messages::queueAnswer(file);
  QMetaObject::invokeMethod(w->findChild<QAction *>("mnuFileOpen"), "trigger");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(data->grid()->text(3, 5), "*");
  EXPECT_EQ(data->grid()->text(41, 1), "0.93");
  EXPECT_EQ(w->resultsHeaderRow(), 8);
  // A new calculation after Open gives the same numbers.
  compute();
  EXPECT_EQ(snapshot(), before);

  // "Compute rate" hands the computed numbers, not the grid's text, with the reaction record.
  // After Open there is no computed curve until a calculation: the calculation above made one.
  std::vector<HandedCurve> handed;
  setRateCurveReceiver([&handed](const HandedCurve &c) {
    handed.push_back(c);
    return true;
  });
  control<QPushButton>(w, "Command4")->click();
  setRateCurveReceiver({});
  ASSERT_EQ(handed.size(), 1u);
  const HandedCurve &curve = handed[0];
  EXPECT_EQ(curve.source, "R-matrix");
  EXPECT_EQ(curve.reaction[2], "12");
  ASSERT_EQ(curve.energy.size(), 40u);
  ASSERT_EQ(curve.sfactor.size(), 40u);
  EXPECT_EQ(curve.energy, w->curveEnergies());
  EXPECT_EQ(curve.sfactor, w->curveSFactors());
  for (int i = 0; i < 40; ++i) {
    // The grid shows 6 digits of the same numbers.
    EXPECT_NEAR(curve.energy[i], grid->value(9 + i, 1), 5e-6 * curve.energy[i]);
    EXPECT_NEAR(curve.sfactor[i], grid->value(9 + i, 3), 5e-6 * curve.sfactor[i]);
  }
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("|").toStdString();
}

TEST_F(RmatWindow, NoEmptyCurveIsHandedOver) {
  int calls = 0;
  setRateCurveReceiver([&calls](const HandedCurve &) {
    ++calls;
    return true;
  });
  // Nothing computed yet, then a refused calculation: nothing to hand over either time.
  control<QPushButton>(w, "Command4")->click();
  mode(3);
  box("Text3(2)")->setText("0");
  compute();
  control<QPushButton>(w, "Command4")->click();
  setRateCurveReceiver({});
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(Messages::log().size(), 3);
  EXPECT_TRUE(Messages::log()[0].startsWith("There is no computed S-factor to hand over"));
  EXPECT_TRUE(Messages::log()[2].startsWith("There is no computed S-factor to hand over"));
}

// "K&esto server..." with the bundled server: 12C(p,g)13N comes into the data window as the
// same points as the example file in MeV and MeV b (the server holds them in keV and keV b, two
// data sets), the stars and the rows of the previous data go, the reaction record is the list's,
// and the chart shows the two sets. While the list or the file is loading, the rate window's item
// starts nothing and does not take the download over.
TEST_F(RmatWindow, KestoServerFillsTheDataWindowAndRedrawsTheChart) {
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
  QFile example(TARVENA_SOURCE_DIR "/data/examples/c12pg_rolfs1974.dat");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(example.readAll()).split('\n', Qt::SkipEmptyParts);
  const int points = static_cast<int>(lines.size()) - 1; // below the reaction record
  ASSERT_EQ(points, 161);

  Sheet *d = data->grid();
  for (int row = 2; row <= points + 4; ++row) d->setText(row, 1, "9");
  d->setText(5, FrmRmatdata::kSelectionColumn, "*");
  d->setText(points + 4, FrmRmatdata::kSelectionColumn, "*");
  d->setText(points + 8, FrmRmatdata::kSelectionColumn,
             "*");               // below a gap, out of the import's reach
  box("Text2(0)")->setText("4"); // replaced by the list's entry, not by the file's title line
  Sheet *rateGrid = control<Sheet>(WindowRegistry::load("frmRate"), "Spreadsheet1(0)");
  ASSERT_NE(rateGrid, nullptr);
  rateGrid->setText(2, 1, "untouched");

  control<QAction>(w, "mnuload(0)")->trigger();
  auto *ftp = qobject_cast<FrmFtp *>(WindowRegistry::loaded("frmFtp"));
  ASSERT_NE(ftp, nullptr);
  ASSERT_TRUE(ftp->pending()) << "the list is still loading";
  control<QAction>(WindowRegistry::loaded("frmRate"), "mnuload(0)")->trigger();
  settle();
  auto *combo = control<QComboBox>(ftp, "Combo1");
  ASSERT_EQ(combo->count(), 9); // every reaction of the bundled list
  combo->setCurrentIndex(combo->findText("12C(p,g)13N"));
  ASSERT_GE(combo->currentIndex(), 0);
  Messages::queueAnswer("import");
  control<QPushButton>(ftp, "Command1")->click();
  ASSERT_TRUE(ftp->pending()) << "the file is still coming in";
  control<QAction>(WindowRegistry::loaded("frmRate"), "mnuload(0)")->trigger();
  settle();

  EXPECT_EQ(WindowRegistry::loaded("frmFtp"), nullptr);
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join('\n').toStdString();
  EXPECT_EQ(d->text(1, 5), "Selection");
  for (int i = 1; i <= points; ++i) {
    const QStringList f = lines[i].split(' ', Qt::SkipEmptyParts);
    const int row = i + 1;
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(d->value(row, c + 1), f[c].toDouble(), 1e-12 * std::abs(f[c].toDouble()))
          << "row " << row << " column " << c + 1;
    EXPECT_EQ(d->text(row, 4), f.size() > 3 ? f[3] : QString()) << "row " << row;
    EXPECT_EQ(d->text(row, FrmRmatdata::kSelectionColumn), "") << "row " << row;
  }
  for (int row = points + 2; row <= points + 8; ++row)
    for (int c : {1, FrmRmatdata::kSelectionColumn})
      EXPECT_EQ(d->text(row, c), "") << "stale row " << row;
  // The reaction of the entry in the server's list (data/server/liste_ftp: 1 1 12 6 1 0), its mass
  // number 1 as the atomic mass of 1H (NUBASE2020).
  const QStringList record = {"1.0078250319", "1", "12", "6", "1", "0"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(box(QString("Text2(%1)").arg(i))->text(), record[i]) << "Text2(" << i << ")";
  EXPECT_EQ(rateGrid->text(2, 1), "untouched");

  auto *chart = control<Chart>(w, "ChartSpace1");
  ASSERT_EQ(chart->seriesCount(), 2);
  EXPECT_EQ(chart->seriesName(0), "Rolfs74_0deg");
  EXPECT_EQ(chart->seriesName(1), "Rolfs74_90deg");
  EXPECT_EQ(chart->seriesX(0).size() + chart->seriesX(1).size(), points);
  EXPECT_DOUBLE_EQ(chart->seriesX(0).front(), 0.130154);
  EXPECT_DOUBLE_EQ(chart->seriesY(1).back(), 0.000140374);
  qunsetenv("TARVENA_SERVER_URL");
}

} // namespace
