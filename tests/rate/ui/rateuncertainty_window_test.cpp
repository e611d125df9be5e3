// The rate window's "Uncertainty" tab in the process: the A2 cell of the grid is marked red when
// the sampled rates are far from lognormal (and only then), the normalisation uncertainty typed
// beside a data set's reference reaches the sampled non-resonant rate as a lognormal factor of
// known sigma (closed forms in tests/data/uncertainty/cli_closed_forms.txt), and the rate of the
// central inputs is the rate the window computes from the same boxes and grids.
#include "charts/chart.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/documentio.h"
#include "rate/ui/frmrate.h"
#include "rate/ui/ratechart.h"
#include "reaction/reaction.h"
#include "support/closed_forms.h"
#include "support/headless_windows.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvena;

namespace {

using tarvena::testing::closedForm;

class RateUncertaintyTab : public ::testing::Test {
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
  Sheet *sheet(const QString &name) const { return ctl<Sheet>(name); }
  void type(const QString &name, const QString &text) { ctl<QLineEdit>(name)->setText(text); }
  void click(const QString &name) {
    ctl<QPushButton>(name)->click();
    BackgroundRun::waitAll();
  }
  void typeReaction(const QStringList &record) {
    for (int i = 0; i < 6; ++i) type(QString("Text2(%1)").arg(i), record.value(i));
  }
  // Samples the chosen method (0 resonant, 1 non-resonant) on the 60 temperatures of the
  // compilations' grid.
  void sample(int method, int samples) {
    ctl<QComboBox>("cboUncertaintyMethod")->setCurrentIndex(method);
    type("txtSamples", QString::number(samples));
    click("cmdUncertainty");
  }
  // Column c of the uncertainty grid on every row of a run ("f.u." is 8, "A2" is 9).
  int rows() const { return sheet("grdUncertainty")->usedRows() - 1; }

  FrmRate *window = nullptr;
};

// Two narrow resonances at the same energy, given by their strengths: the first known to 1 %, the
// second a lognormal of median 1E-6 and sigma = ln 10 (mean 1E-6 exp(ln^2 10 / 2), relative
// standard deviation sqrt(exp(ln^2 10) - 1)). Half of the summed rates pile up near twice the
// first one, the rest spread over decades: ln rate is far from normal (A2 > 30, as the engine's
// table case) and every A2 cell is red. One resonance whose strength has a 20 % spread is a
// lognormal: no cell is marked.
TEST_F(RateUncertaintyTab, A2CellIsRedForBimodalSamplesOnly) {
  const double s = std::log(10.0);
  const QString broadMean = QString::number(1E-6 * std::exp(s * s / 2), 'g', 17);
  const QString broadSd = QString::number(100 * std::sqrt(std::exp(s * s) - 1), 'g', 17) + "%";
  struct Case {
    const char *what;
    QList<QStringList> resonances; // l, J, E, Gp (a strength when negative), dGp
    bool flagged;
  } cases[] = {
      {"bimodal",
       {{"0", "1", "0.4", "-1E-6", "1%"}, {"0", "1", "0.4", "-" + broadMean, broadSd}},
       true},
      {"lognormal", {{"0", "1", "0.4", "-1E-6", "20%"}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    typeReaction({"1", "1", "12", "6", "1", "0"});
    Sheet *table = sheet("Spreadsheet1(1)");
    for (int k = 0; k < c.resonances.size(); ++k) {
      for (int column = 1; column <= 4; ++column)
        table->setText(k + 2, column, c.resonances[k][column - 1]);
      table->setText(k + 2, 11, c.resonances[k][4]); // dGp
    }
    auto *tabs = ctl<QTabWidget>("SSTab1");
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(2); // the list of resonances follows the table
    auto *list = ctl<QListWidget>("List1");
    ASSERT_EQ(list->count(), c.resonances.size());
    for (int k = 0; k < list->count(); ++k) list->item(k)->setSelected(true);
    sample(0, 4000);
    ASSERT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
    const Sheet *grid = sheet("grdUncertainty");
    ASSERT_EQ(grid->text(1, 9), "A2");
    ASSERT_EQ(rows(), 60);
    int checked = 0;
    for (int row = 2; row <= 61; ++row) {
      if (!(grid->preciseValue(row, 2) > 1E-300)) continue; // rates that underflow
      ++checked;
      const double a2 = grid->preciseValue(row, 9);
      if (c.flagged)
        EXPECT_GT(a2, 30) << "row " << row;
      else
        EXPECT_LT(a2, 1) << "row " << row;
      EXPECT_EQ(grid->fontColor(row, 9) == 255, c.flagged) << "row " << row;
      EXPECT_EQ(grid->cellToolTip(row, 9).startsWith("A2 > 1"), c.flagged) << "row " << row;
    }
    EXPECT_GT(checked, 40);
    // The rate alone in its chart; the band below it as ratios to the median, read from the grid.
    const Chart *rate = ctl<Chart>("UncertaintyChart");
    ASSERT_EQ(rate->seriesCount(), 1);
    EXPECT_EQ(rate->seriesName(0), "median");
    const Chart *band = ctl<Chart>("UncertaintyRatioChart");
    ASSERT_GE(band->seriesCount(), 2);
    EXPECT_EQ(band->seriesName(0), "high/median");
    EXPECT_EQ(band->seriesName(1), "low/median");
    // Temperatures whose rates underflow (median 0) have no ratio and no point.
    const QVector<double> x = band->seriesX(0), high = band->seriesY(0), low = band->seriesY(1);
    ASSERT_EQ(low.size(), high.size());
    ASSERT_GT(x.size(), 40);
    int matched = 0;
    for (int row = 2; row <= 61; ++row) {
      const int k = int(x.indexOf(grid->preciseValue(row, 1)));
      if (k < 0) continue;
      const double median = grid->preciseValue(row, 4);
      EXPECT_NEAR(high[k], grid->preciseValue(row, 5) / median, 1E-12) << "row " << row;
      EXPECT_NEAR(low[k], grid->preciseValue(row, 3) / median, 1E-12) << "row " << row;
      ++matched;
    }
    EXPECT_EQ(matched, x.size());
    TearDown();
  }
}

// The normalisation uncertainty typed beside a data set's reference becomes that of a new fit,
// and the sampled non-resonant rate spreads by the lognormal of that sigma: f.u. =
// exp(sqrt(ln(1 + sigma^2))) within 2 % at every temperature. Each set holds three points on a
// constant S-factor known to 1E-6, so that the fit's own covariance adds nothing visible. Two
// sets of equal weight, one at 10 % and one without a value, give the fit 5 %; "0.1" is 10 % as
// "10%" is; a text that is not a number is named and leaves the fit without a normalisation.
TEST_F(RateUncertaintyTab, SetNormalisationSpreadsTheFitByItsLognormal) {
  struct Case {
    const char *what;
    QStringList sets; // the text beside each set's reference
    double fu;        // the closed form
    bool refused;
  } cases[] = {
      {"one set at 10 %", {"10%"}, closedForm("normalisation_fu"), false},
      {"10 % and none, equal weights", {"0.1", ""}, closedForm("normalisation_half_fu"), false},
      {"not a number", {"ten"}, 1.0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    typeReaction({"1", "1", "14", "7", "1", "1"});
    Sheet *data = sheet("Spreadsheet1(0)");
    EXPECT_EQ(data->text(1, 5), "dN");
    int row = 2;
    for (int set = 0; set < c.sets.size(); ++set)
      for (const char *energy : {"0.05", "0.1", "0.2"}) {
        data->setText(row, 1, energy);
        data->setText(row, 2, "2E-3");
        data->setText(row, 3, "2E-9");
        if (energy[3] == '5') {
          data->setText(row, 4, QString("set %1").arg(set + 1));
          data->setText(row, 5, c.sets[set]);
        }
        ++row;
      }
    type("Text1", "0");
    click("Command2");
    ctl<QComboBox>("Combo1")->setCurrentText("Fit 1");
    ASSERT_EQ(ctl<QComboBox>("Combo1")->currentText(), "Fit 1");
    EXPECT_EQ(Messages::log().join("; ").contains("\"ten\" (row 2)"), c.refused)
        << Messages::log().join("; ").toStdString();
    Messages::clearLog();
    sample(1, 4000);
    ASSERT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
    const Sheet *grid = sheet("grdUncertainty");
    ASSERT_EQ(grid->text(1, 8), "f.u.");
    ASSERT_EQ(rows(), 60);
    int checked = 0;
    for (int r = 2; r <= 61; ++r) {
      if (!(grid->preciseValue(r, 2) > 1E-300)) continue; // rates that underflow
      EXPECT_NEAR(grid->preciseValue(r, 8) / c.fu, 1, c.refused ? 1E-4 : 0.02) << "row " << r;
      ++checked;
    }
    EXPECT_GT(checked, 50);
    TearDown();
  }
}

// The sampled model is built from the input the window computes its rate with, constants
// included: with a nucleon mass and an Avogadro number other than the defaults (as the constants
// window sets them), the "rate" column of the uncertainty grid is the rates grid's rate at every
// temperature, for the resonant method (a narrow resonance with its tail, a strength, a
// subthreshold state, all with uncertainties) and for the non-resonant method on a fit.
TEST_F(RateUncertaintyTab, CentralRateIsTheWindowsRateWithItsConstants) {
  const PhysicalConstants defaults = physicalConstants();
  struct Restore {
    PhysicalConstants c;
    ~Restore() { physicalConstants() = c; }
  } restore{defaults};
  for (const int method : {0, 1}) {
    SCOPED_TRACE(method == 0 ? "resonant" : "non-resonant");
    SetUp();
    physicalConstants() = defaults;
    physicalConstants().nucleonMass = 938.272;
    physicalConstants().avogadro = 6.02214076E+23;
    typeReaction({"1", "1", "12", "6", "1", "0"});
    if (method == 0) {
      // l, J, E, Gp, Gg, Gtot, a, Ef, lambda, dE, dGp, dGg
      const QList<QStringList> resonances = {
          {"0", "1", "0.457", "0.0395", "6.7E-7", "0.0395", "4.5", "-1.944", "1", "1%", "0.004",
           "10%"},
          {"2", "5", "1.2", "-2E-6", "0", "0", "0", "0", "0", "", "20%", ""},
          {"0", "1", "-0.2", "0.1", "1E-6", "0.1", "4.5", "-1.944", "1", "0.01", "", "5%"},
      };
      Sheet *table = sheet("Spreadsheet1(1)");
      for (int k = 0; k < resonances.size(); ++k)
        for (int column = 1; column <= 12; ++column)
          table->setText(k + 2, column, resonances[k][column - 1]);
      auto *tabs = ctl<QTabWidget>("SSTab1");
      tabs->setCurrentIndex(1);
      tabs->setCurrentIndex(2);
      auto *list = ctl<QListWidget>("List1");
      ASSERT_EQ(list->count(), resonances.size());
      for (int k = 0; k < list->count(); ++k) list->item(k)->setSelected(true);
      click("Command4(1)");
    } else {
      Sheet *data = sheet("Spreadsheet1(0)");
      const char *points[][3] = {
          {"0.05", "1.5E-3", "1E-4"}, {"0.1", "1.6E-3", "1E-4"}, {"0.2", "1.9E-3", "1E-4"}};
      for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
          data->setText(row + 2, column + 1, points[row][column]);
      type("Text1", "1");
      click("Command2");
      ctl<QComboBox>("Combo1")->setCurrentText("Fit 1");
      ASSERT_EQ(ctl<QComboBox>("Combo1")->currentText(), "Fit 1");
      click("Command4(0)");
    }
    ASSERT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
    sample(method, 20);
    const Sheet *rates = sheet("Spreadsheet3");
    const RateColumns columns = FindRateColumns(*rates);
    ASSERT_GT(columns.rate, 0);
    const Sheet *grid = sheet("grdUncertainty");
    ASSERT_EQ(grid->text(1, 2), "rate");
    ASSERT_EQ(rows(), 60);
    int positive = 0;
    for (int row = 2; row <= 61; ++row) {
      EXPECT_EQ(grid->preciseValue(row, 1), rates->preciseValue(row, columns.t9)) << "row " << row;
      const double rate = rates->preciseValue(row, columns.rate);
      EXPECT_NEAR(grid->preciseValue(row, 2), rate, 1E-13 * std::abs(rate)) << "row " << row;
      positive += rate > 1E-300;
    }
    EXPECT_GT(positive, 50);
    TearDown();
  }
}

// The "Rate" choice of the tab follows the opened document: the shipped 14N(p,g) document holds a
// non-resonant fit and its rates, so the first click samples it instead of failing on a
// resonance list it does not have; a document of one resonance without a fit starts at the
// resonant rate.
TEST_F(RateUncertaintyTab, RateChoiceStartsAtTheDocumentsMethod) {
  auto *method = ctl<QComboBox>("cboUncertaintyMethod");
  ASSERT_EQ(method->currentIndex(), 0);
  ASSERT_TRUE(DocumentIO(DocAction::Open, TARVENA_SOURCE_DIR "/data/examples/n14pg_rate.ttp",
                         window));
  EXPECT_EQ(method->currentText(), "Non-resonant rate");
  type("txtSamples", "200");
  click("cmdUncertainty");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  EXPECT_EQ(rows(), 60);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString resonant = dir.filePath("resonant.ttp");
  ASSERT_TRUE(DocumentIO(DocAction::New, "document1.ttp", window));
  typeReaction({"1", "1", "12", "6", "1", "0"});
  Sheet *table = sheet("Spreadsheet1(1)");
  for (int column = 1; column <= 4; ++column)
    table->setText(2, column, QStringList{"0", "1", "0.4", "-1E-6"}[column - 1]);
  auto *tabs = ctl<QTabWidget>("SSTab1");
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(2); // the list of resonances follows the table
  ASSERT_TRUE(DocumentIO(DocAction::Save, resonant, window));
  method->setCurrentIndex(1);
  ASSERT_TRUE(DocumentIO(DocAction::Open, resonant, window));
  EXPECT_EQ(method->currentText(), "Resonant rate");
}

} // namespace
