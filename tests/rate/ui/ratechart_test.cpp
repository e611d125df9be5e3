// The rate window's rate chart, its export, the export of the rates table and the theoretical
// curve on the data chart, driven as a user drives them. The compilation numbers are checked
// against the shipped list files read by the test itself.
#include "rate/ui/ratechart.h"

#include "charts/chart.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/documentio.h"
#include "rate/ui/frmrate.h"
#include "reaction/compilations.h"
#include "support/headless_windows.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace tarvena;

namespace {

// The fields of the line of a list file that starts with `name`.
std::vector<std::string> listLine(const std::string &file, const std::string &name) {
  std::ifstream in(std::string(TARVENA_SOURCE_DIR) + "/data/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + " ", 0) != 0) continue;
    std::istringstream fields(line);
    std::vector<std::string> out;
    for (std::string f; fields >> f;) out.push_back(f);
    return out;
  }
  return {};
}

class RateChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRateWindow();
    registerChartWindows();
    ASSERT_EQ(LoadCompilationLists(std::string(TARVENA_SOURCE_DIR) + "/data", compilationLists()),
              "");
    window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override { WindowRegistry::reset(); }

  template <class T>
  T *ctl(const QString &name) const {
    T *c = control<T>(window, name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  Sheet *results() const { return ctl<Sheet>("Spreadsheet3"); }

  // 14N(p,g)15O in the simple approximation with S(0) = 1.6 keV b, beside both compilations.
  void computeWithCompilations() {
    const QStringList record = {"1", "1", "14", "7", "1", "2"};
    for (int i = 0; i < 6; ++i) ctl<QLineEdit>(QString("Text2(%1)").arg(i))->setText(record[i]);
    ctl<QLineEdit>("txts0(0)")->setText("1.6E-3");
    ctl<QCheckBox>("Check2(0)")->setChecked(true);
    ctl<QCheckBox>("Check2(1)")->setChecked(true);
    ctl<QPushButton>("Command4(4)")->click();
    BackgroundRun::waitAll();          // the rate is computed off the interface thread
    QCoreApplication::processEvents(); // the rate chart follows the grid after it is written
    ASSERT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
    ASSERT_EQ(results()->text(1, 4), "CA88");
    ASSERT_EQ(results()->text(1, 8), "Rate");
  }

  QString readFile(const QString &path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  FrmRate *window = nullptr;
  QTemporaryDir dir;
};

TEST_F(RateChartTest, RateBesideTheCompilationsAndTheirRatio) {
  computeWithCompilations();
  const std::vector<std::string> ca88 = listLine("list_ca88", "n14(p,g)o15");
  ASSERT_EQ(ca88.size(), 68u); // name, Q, six numbers, 60 rates

  Chart *rates = ctl<Chart>("RateChart1");
  Chart *ratios = ctl<Chart>("RateChart2");
  EXPECT_TRUE(rates->axisLog(Chart::Axis::X));
  EXPECT_TRUE(rates->axisLog(Chart::Axis::Y));
  QStringList names;
  for (int k = 0; k < rates->seriesCount(); ++k) names << rates->seriesName(k);
  EXPECT_EQ(names, QStringList({"Rate", "CA88", "KESTO", "KESTO min", "KESTO max"}));

  // The CA88 curve carries the list's rates at full precision on the standard grid.
  const QVector<double> T9 = rates->seriesX(1), ca88Rates = rates->seriesY(1);
  ASSERT_EQ(T9.size(), 60);
  for (int j = 0; j < 60; ++j) EXPECT_EQ(ca88Rates[j], std::stod(ca88[8 + j])) << j;
  EXPECT_DOUBLE_EQ(T9.front(), 0.001);
  EXPECT_DOUBLE_EQ(T9.back(), 10.0);

  // The ratio panel: rate / CA88 against the shown digits (3 significant digits each).
  ASSERT_EQ(ratios->seriesCount(), 2);
  EXPECT_EQ(ratios->seriesName(0), "Rate / CA88");
  EXPECT_EQ(ratios->seriesName(1), "Rate / KESTO");
  const QVector<double> ratioT9 = ratios->seriesX(0), ratio = ratios->seriesY(0);
  ASSERT_EQ(ratioT9.size(), 60);
  for (int j = 0; j < 60; ++j) {
    const double shown = results()->value(j + 2, 8) / Val(ca88[8 + j]);
    EXPECT_NEAR(ratio[j], shown, 1e-2 * shown) << "T9 " << ratioT9[j];
  }
  // KESTO n14(p,g)o15 starts at T9 = 0.009, the 9th temperature of the grid.
  EXPECT_EQ(ratios->seriesX(1).size(), 52);
  EXPECT_DOUBLE_EQ(ratios->seriesX(1).front(), 0.009);

  // The headers name the entries that were matched.
  EXPECT_TRUE(results()->cellToolTip(1, 4).contains("n14(p,g)o15"));
  EXPECT_TRUE(results()->cellToolTip(1, 4).contains("p + 14N"));
  EXPECT_TRUE(results()->cellToolTip(1, 6).contains("KESTO entry n14(p,g)o15"));

  // Exported as one picture: the rate chart above its ratio panel.
  const QString picture = dir.filePath("rate.png");
  Messages::queueAnswer(picture);
  ctl<QAction>("mnuFileExportRateChart")->trigger();
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  EXPECT_EQ(QImage(picture).size(), QSize(700, 800));
}

TEST_F(RateChartTest, ExportRatesWritesHeadersUnitsSourcesAndFullPrecision) {
  // Before any calculation there is nothing to write, and no file dialog is opened.
  ctl<QAction>("mnuFileExportRates")->trigger();
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().first().contains("no rates"));
  Messages::clearLog();

  computeWithCompilations();
  const std::vector<std::string> ca88 = listLine("list_ca88", "n14(p,g)o15");
  const std::vector<std::string> kestoHeader = listLine("list_kesto", "n14(p,g)o15");
  ASSERT_FALSE(ca88.empty());
  ASSERT_FALSE(kestoHeader.empty());

  for (const char *name : {"rates.csv", "rates.tsv"}) {
    const QString path = dir.filePath(name);
    const QChar separator = QString(name).endsWith("csv") ? ',' : '\t';
    Messages::queueAnswer(path);
    ctl<QAction>("mnuFileExportRates")->trigger();
    ASSERT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
    const QStringList lines = readFile(path).split('\n', Qt::SkipEmptyParts);
    QStringList comments, table;
    for (const QString &line : lines) (line.startsWith('#') ? comments : table) << line;
    const QString header = comments.join('\n');
    EXPECT_TRUE(header.contains("Reaction: p + 14N (A1=1 Z1=1, A2=14 Z2=7)")) << name;
    EXPECT_TRUE(
        header.contains("CA88: CA88 compilation (Caughlan & Fowler 1988), entry "
                        "n14(p,g)o15"))
        << header.toStdString();
    EXPECT_TRUE(header.contains("KESTO max: KESTO compilation, upper limit, entry n14(p,g)o15"));
    ASSERT_EQ(table.size(), 61) << name; // titles and 60 temperatures
    const QStringList titles = table[0].split(separator);
    EXPECT_EQ(titles.mid(0, 4),
              QStringList({"T9 (10^9 K)", "Eg (MeV)", "De (MeV)", "CA88 (cm3 mol-1 s-1)"}));
    EXPECT_EQ(titles[7], "Rate (cm3 mol-1 s-1)");
    for (int j = 0; j < 60; ++j) {
      const QStringList fields = table[j + 1].split(separator);
      ASSERT_EQ(fields.size(), titles.size()) << name << " row " << j;
      // The list's five digits come through, not the grid's three.
      EXPECT_EQ(fields[3].toDouble(), std::stod(ca88[8 + j])) << name << " row " << j;
      // The rate agrees with the shown digits and is not cut to them.
      const double shown = results()->value(j + 2, 8);
      EXPECT_NEAR(fields[7].toDouble(), shown, 5e-3 * std::abs(shown)) << j;
    }
    EXPECT_EQ(table[1].split(separator)[0], "0.001");
    // Below KESTO's lowest temperature (0.009) its columns are empty.
    EXPECT_EQ(table[1].split(separator)[5], "");
  }

  // Another suffix is refused and writes nothing.
  const QString spreadsheet = dir.filePath("rates.xls");
  Messages::queueAnswer(spreadsheet);
  ctl<QAction>("mnuFileExportRates")->trigger();
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().first().contains("rates.xls"));
  EXPECT_FALSE(QFile::exists(spreadsheet));
}

// The rows the window marks (more than 1 % of the rate from beyond the interpolated data) say
// why in the last column "flag" of the export; the other rows leave it empty. The R-matrix
// example's curve covers 0.02 to 1 MeV, so the coldest and the hottest temperatures are marked.
TEST_F(RateChartTest, ExportedRatesNameWhyARowIsMarked) {
  ASSERT_TRUE(DocumentIO(DocAction::Open,
                         TARVENA_SOURCE_DIR "/data/examples/c12pg_rmatrix_rate.ttp", window));
  ctl<QPushButton>("Command4(0)")->click();
  BackgroundRun::waitAll();
  QCoreApplication::processEvents();
  Messages::clearLog();
  const QString path = dir.filePath("marked.csv");
  Messages::queueAnswer(path);
  ctl<QAction>("mnuFileExportRates")->trigger();
  ASSERT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  QStringList table;
  for (const QString &line : readFile(path).split('\n', Qt::SkipEmptyParts))
    if (!line.startsWith('#')) table << line;
  ASSERT_EQ(table.size(), 61);
  ASSERT_EQ(table[0].split(',').last(), "flag");
  int outside = 0; // rows marked for the data end values
  for (int j = 1; j <= 60; ++j) {
    // The flag is the last field: empty, or the reasons (quoted when they hold a comma).
    const QString &line = table[j];
    const bool red = results()->fontColor(j + 1, 1) != 0;
    EXPECT_EQ(!line.endsWith(','), red) << "row " << j << ": " << line.toStdString();
    if (line.contains(",\"More than 1 % of this rate comes from energies outside the data")) {
      ++outside;
      // The reason of the data end values, then any other mark of the row (the analytic fit
      // off by more than 10 %, for this steep rate at most temperatures).
      EXPECT_TRUE(line.endsWith("end value.\"") || line.endsWith("10 %.\""))
          << line.toStdString();
    }
  }
  // The R-matrix curve covers 0.02 to 1 MeV: the coldest and hottest rows lean on its ends.
  EXPECT_GT(outside, 0);
  EXPECT_LT(outside, 60);
}

TEST_F(RateChartTest, RatesThatALogAxisCannotShowAreSaid) {
  // A results grid as a linear interpolation over unsorted energies once left it: one negative
  // and one zero rate among positive ones; no compilation columns.
  Sheet grid;
  const char *rows[][2] = {
      {"T9", "Rate"}, {"0.1", "-2.08E-05"}, {"0.2", "0"}, {"0.3", "1.5E-03"}, {"0.4", "4.0E-02"}};
  for (int r = 0; r < 5; ++r) {
    grid.setText(r + 1, 1, rows[r][0]);
    grid.setText(r + 1, 4, rows[r][1]);
  }
  std::array<QLineEdit *, 6> record{};
  std::array<QLineEdit, 6> boxes;
  for (int i = 0; i < 6; ++i) record[i] = &boxes[i];
  RateChart chart(&grid, record);
  chart.redraw();
  ASSERT_EQ(chart.rateChart()->seriesCount(), 1);
  EXPECT_EQ(chart.rateChart()->seriesX(0), QVector<double>({0.3, 0.4}));
  EXPECT_EQ(chart.ratioChart()->seriesCount(), 0);
  const auto *note = chart.findChild<QLabel *>("RateChartNote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->text().startsWith("2 of the computed rates are zero or negative"))
      << note->text().toStdString();
}

TEST_F(RateChartTest, TheoreticalCurveIsDrawnOnTheDataChart) {
  const QString path = dir.filePath("theory.txt");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0.1 2.0\n0.2 1.9\n0.3 1.85\n0.4 1.7\n0.5 1.6\n");
  }
  Chart *chart = ctl<Chart>("ChartSpace1");
  for (int load = 0; load < 2; ++load) { // loading again replaces the curve
    Messages::queueAnswer(path);
    ctl<QPushButton>("Command3(0)")->click();
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(chart->seriesCount(), 1);
  EXPECT_EQ(chart->seriesName(0), "Theory: theory.txt");
  EXPECT_TRUE(chart->seriesLineStyle(0));
  EXPECT_EQ(chart->seriesX(0), QVector<double>({0.1, 0.2, 0.3, 0.4, 0.5}));
  EXPECT_EQ(chart->seriesY(0), QVector<double>({2.0, 1.9, 1.85, 1.7, 1.6}));
}

// The curve's file is read bounded: CR LF lines and a last line without its end read as the
// points they hold; a file beyond the input limit (a sparse file of 33 MB) is refused from its
// size with a message, and the curve already drawn stays.
TEST_F(RateChartTest, TheoreticalCurveFileIsReadBounded) {
  const QString path = dir.filePath("theory.txt"), big = dir.filePath("huge.txt");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0.1 2.0\r\n0.2 1.9\r\n0.3 1.85");
    QFile huge(big);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("0.1 2.0\n");
    ASSERT_TRUE(huge.resize(33 * 1024 * 1024));
  }
  Chart *chart = ctl<Chart>("ChartSpace1");
  Messages::queueAnswer(path);
  ctl<QPushButton>("Command3(0)")->click();
  ASSERT_EQ(chart->seriesCount(), 1);
  EXPECT_EQ(chart->seriesX(0), QVector<double>({0.1, 0.2, 0.3}));
  EXPECT_EQ(chart->seriesY(0), QVector<double>({2.0, 1.9, 1.85}));

  Messages::clearLog();
  Messages::queueAnswer(big);
  ctl<QPushButton>("Command3(0)")->click();
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].contains("huge.txt")) << Messages::log()[0].toStdString();
  EXPECT_TRUE(Messages::log()[0].contains("larger than 32 MB")) << Messages::log()[0].toStdString();
  ASSERT_EQ(chart->seriesCount(), 1);
  EXPECT_EQ(chart->seriesName(0), "Theory: theory.txt");
}

} // namespace
