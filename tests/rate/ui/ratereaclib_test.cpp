// "Export rates..." to a .reaclib name fits the computed rate and writes the entry, and a REACLIB
// library named in the settings is the rate window's third comparison column: the
// public 12C(p,g)13N sets of tests/data/cli/c12pg_library.reaclib (label ls09, beside a reverse
// and a weak set that must not count) give the published 1.504E-19, 2.630E-05, 8.005E+02 and
// 2.984E+03 at T9 = 0.01, 0.1, 1 and 10; the column stands in the grid, the rate chart with its
// ratio panel and the exported table, and a reaction the library lacks, or a damaged library,
// is said.
#include "charts/chart.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "common/windows.h"
#include "rate/ui/frmrate.h"
#include "reaction/compilations.h"
#include "support/batch_run.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvena;

namespace {

const QString kCliData = TARVENA_TEST_DATA_DIR "/cli/";

class RateReaclibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::setHeadless(true);
    Messages::clearLog();
    qputenv("TARVENA_REACLIB_LABEL", "trva"); // the user's settings are neither read nor written
    Messages::drainAnswers();
    WindowRegistry::reset();
    registerRateWindow();
    registerChartWindows();
    ASSERT_EQ(LoadCompilationLists(std::string(TARVENA_SOURCE_DIR) + "/data", compilationLists()),
              "");
    window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    qunsetenv("TARVENA_REACLIB_LIBRARY");
    qunsetenv("TARVENA_REACLIB_LABEL");
    WindowRegistry::reset();
  }
  template <class T>
  T *ctl(const QString &name) const {
    T *c = control<T>(window, name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  Sheet *results() const { return ctl<Sheet>("Spreadsheet3"); }
  int column(const QString &header) const {
    for (int c = 1; c <= results()->usedColumns(); ++c)
      if (results()->text(1, c).trimmed() == header) return c;
    return 0;
  }
  // The rate in the simple approximation with S(0) = 1.6 keV b beside CA88, on the standard grid.
  void compute(const QString &library, const QStringList &record) {
    if (library.isEmpty())
      qunsetenv("TARVENA_REACLIB_LIBRARY");
    else
      qputenv("TARVENA_REACLIB_LIBRARY", library.toUtf8());
    for (int i = 0; i < 6; ++i) ctl<QLineEdit>(QString("Text2(%1)").arg(i))->setText(record[i]);
    ctl<QLineEdit>("txts0(0)")->setText("1.6E-3");
    ctl<QCheckBox>("Check2(0)")->setChecked(true);
    ctl<QPushButton>("Command4(4)")->click();
    BackgroundRun::waitAll();
    QCoreApplication::processEvents();
  }
  QString readFile(const QString &path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  FrmRate *window = nullptr;
  QTemporaryDir dir;
};

TEST_F(RateReaclibTest, TheLibrarysRateIsAComparisonColumnInGridChartAndExport) {
  compute(kCliData + "c12pg_library.reaclib", {"1", "1", "12", "6", "1", "0"});
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  // Beside the compilation, before the computed rate, as on the command line.
  ASSERT_EQ(column("CA88"), 4);
  ASSERT_EQ(column("REACLIB"), 5);
  ASSERT_EQ(column("Rate"), 6);
  const QString tip = results()->cellToolTip(1, 5);
  EXPECT_TRUE(tip.contains("ls09n, ls09r")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("p + c12 -> n13")) << tip.toStdString();
  EXPECT_FALSE(tip.contains("wc12")) << "the weak set is another reaction";

  const struct {
    double T9, published;
  } values[] = {{0.01, 1.504E-19}, {0.1, 2.630E-05}, {1, 8.005E+02}, {10, 2.984E+03}};
  for (const auto &v : values) {
    int row = 2;
    while (row <= results()->usedRows() &&
           std::fabs(results()->preciseValue(row, 1) - v.T9) > 1E-12)
      ++row;
    ASSERT_LE(row, results()->usedRows()) << v.T9;
    EXPECT_NEAR(results()->preciseValue(row, 5) / v.published, 1, 5E-4) << "T9 = " << v.T9;
  }

  QStringList names, ratios;
  Chart *rates = ctl<Chart>("RateChart1");
  for (int k = 0; k < rates->seriesCount(); ++k) names << rates->seriesName(k);
  Chart *ratioPanel = ctl<Chart>("RateChart2");
  for (int k = 0; k < ratioPanel->seriesCount(); ++k) ratios << ratioPanel->seriesName(k);
  EXPECT_TRUE(names.contains("REACLIB")) << names.join(", ").toStdString();
  EXPECT_EQ(ratios, QStringList({"Rate / CA88", "Rate / REACLIB"}));

  const QString table = dir.filePath("rates.csv");
  Messages::queueAnswer(table);
  ctl<QAction>("mnuFileExportRates")->trigger();
  const QString text = readFile(table);
  EXPECT_TRUE(text.contains("#   REACLIB: REACLIB library, sets ls09n, ls09r; p + c12 -> n13"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("CA88 (cm3 mol-1 s-1),REACLIB (cm3 mol-1 s-1),Rate (cm3 mol-1 s-1)"))
      << text.toStdString();
}

// No column without a library; a library without the reaction or with a damaged line is said;
// a set whose rate overflows (ls09n, its header on line 10, with a0 = 800: e^800 is beyond the
// largest double) refuses the column, naming its line, instead of leaving its cells empty.
TEST_F(RateReaclibTest, NoLibraryNoColumnAndWhatCannotBeComparedIsSaid) {
  QByteArray overflowing = readFile(kCliData + "c12pg_library.reaclib").toUtf8();
  ASSERT_EQ(overflowing.count(" 1.714820e+01"), 1);
  overflowing.replace(" 1.714820e+01", " 8.000000e+02");
  const QString overflow = dir.filePath("overflow.reaclib");
  {
    QFile file(overflow);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(overflowing), overflowing.size());
  }
  const struct {
    const char *what;
    QString library;
    QStringList record;
    QString message; // empty: no message
  } cases[] = {
      {"no library", "", {"1", "1", "12", "6", "1", "0"}, ""},
      {"reaction not in the library",
       kCliData + "c12pg_library.reaclib",
       {"1", "1", "14", "7", "1", "2"},
       "not found in REACLIB"},
      {"damaged line",
       kCliData + "damaged_library.reaclib",
       {"1", "1", "12", "6", "1", "0"},
       "line 15"},
      {"overflowing set",
       overflow,
       {"1", "1", "12", "6", "1", "0"},
       "was refused: the set of line 10 (ls09n, a0 = 800) gives no finite rate at T9 = "},
  };
  for (const auto &c : cases) {
    Messages::clearLog();
    compute(c.library, c.record);
    EXPECT_EQ(column("REACLIB"), 0) << c.what;
    EXPECT_EQ(column("Rate"), 5) << c.what;
    if (c.message.isEmpty()) {
      EXPECT_TRUE(Messages::log().isEmpty()) << c.what;
    } else {
      ASSERT_EQ(Messages::log().size(), 1) << c.what;
      EXPECT_TRUE(Messages::log()[0].contains(c.message)) << Messages::log()[0].toStdString();
      EXPECT_TRUE(Messages::log()[0].contains(c.library)) << Messages::log()[0].toStdString();
    }
  }
}

// "Export rates..." with a .reaclib name: the dialog's answers give Q, the label and the
// products; the written entry, read back by the independent column slicer
// (tests/data/reaclib/slice_rates.py, mpmath), gives the grid's rate within 2 % at every
// temperature, its lines have 74 characters, and the message gives the factor reached beyond the
// grid. Without Q, with products that do not add up or
// when cancelled, nothing is written.
TEST_F(RateReaclibTest, ExportWritesTheFittedEntry) {
  compute("", {"1", "1", "12", "6", "1", "0"});
  const struct {
    const char *what;
    QString answer;
    QString chapter, names, label, message; // chapter empty: nothing written
  } cases[] = {
      {"defaults", "1.9435;;", "4", "p+c12 n13 trva", "trva", "maximum deviation"},
      {"label and products", "1.9435;abcd;he4 b9", "5", "p+c12 he4+b9 abcd", "abcd", "rms"},
      {"no Q", ";;", "", "", "", "needs the Q value"},
      {"products do not add up", "1.9435;;he4", "", "", "", "must add up"},
      {"cancelled", "cancel", "", "", "", ""},
  };
  const int rateColumn = column("Rate");
  ASSERT_GT(rateColumn, 0);
  QStringList T9;
  std::vector<double> rate;
  for (int row = 2; row <= results()->usedRows(); ++row) {
    if (results()->preciseValue(row, 1) < 0.01) continue;
    T9 << QString::number(results()->preciseValue(row, 1), 'g', 17);
    rate.push_back(results()->preciseValue(row, rateColumn));
  }
  ASSERT_EQ(T9.size(), 51);
  int n = 0;
  for (const auto &c : cases) {
    Messages::clearLog();
    const QString path = dir.filePath(QString("entry%1.reaclib").arg(n++));
    Messages::queueAnswer(path);
    Messages::queueAnswer(c.answer);
    ctl<QAction>("mnuFileExportRates")->trigger();
    EXPECT_FALSE(Messages::hasAnswer()) << c.what;
    if (c.message.isEmpty()) {
      EXPECT_TRUE(Messages::log().isEmpty()) << c.what;
    } else {
      ASSERT_EQ(Messages::log().size(), 1) << c.what;
      EXPECT_TRUE(Messages::log()[0].contains(c.message)) << Messages::log()[0].toStdString();
    }
    if (c.chapter.isEmpty()) {
      EXPECT_FALSE(QFile::exists(path)) << c.what;
      continue;
    }
    // Beyond the grid (T9 = 11 to 20) the entry is held within a factor 2 of the window's rate.
    EXPECT_TRUE(Messages::log()[0].contains("Outside the fitted range the entry is at most a "
                                            "factor"))
        << Messages::log()[0].toStdString();
    const QStringList lines = readFile(path).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << c.what;
    EXPECT_EQ(lines[0].trimmed(), c.chapter) << c.what;
    for (const QString &line : lines) EXPECT_EQ(line.size(), 74) << c.what;
    QProcess slicer;
    slicer.start("/usr/bin/python3",
                 QStringList{TARVENA_TEST_DATA_DIR "/reaclib/slice_rates.py", path} + T9);
    ASSERT_TRUE(slicer.waitForFinished(120000));
    std::vector<double> sum(rate.size(), 0.0);
    int sets = 0;
    for (const QString &line : QString::fromUtf8(slicer.readAllStandardOutput()).split('\n')) {
      const QStringList f = line.split(' ', Qt::SkipEmptyParts);
      if (f.size() != 7 + T9.size()) continue;
      ++sets;
      EXPECT_EQ(QStringList({f[1], f[2], f[3]}).join(' '), c.names) << c.what;
      EXPECT_DOUBLE_EQ(f[6].toDouble(), 1.9435);
      for (int i = 0; i < T9.size(); ++i) sum[std::size_t(i)] += f[7 + i].toDouble();
    }
    ASSERT_GT(sets, 0) << c.what;
    for (std::size_t i = 0; i < rate.size(); ++i)
      EXPECT_NEAR(sum[i] / rate[i], 1, 0.02) << c.what << " T9 = " << T9[int(i)].toStdString();
  }

  // A resonance row that names its final state gives Q its default: -Ef of the most bound one.
  Sheet *resonances = ctl<Sheet>("Spreadsheet1(1)");
  const QStringList rows[] = {{"0", "1", "0.4215", "", "", "", "", "-1.9435"},
                              {"1", "3", "1.5585", "", "", "", "", "-0.4"}};
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < rows[r].size(); ++k) resonances->setText(r + 2, k + 1, rows[r][k]);
  const QString withQ = dir.filePath("withQ.reaclib");
  Messages::queueAnswer(withQ);
  Messages::queueAnswer(";;");
  ctl<QAction>("mnuFileExportRates")->trigger();
  const QStringList lines = readFile(withQ).split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 2);
  EXPECT_DOUBLE_EQ(lines[1].mid(52, 12).toDouble(), 1.9435);
}

// Through the headless driver, as a user's script does it: a resonant rate of one narrow
// resonance (E_r = 0.4224 MeV, omega gamma = 6.7E-7 MeV given as -Gp, Ef = -1.9435 MeV) exported
// with the dialog's defaults gets Q = -Ef = 1.9435 and a narrow set with
// a1 = -k E_r = -11.6049 x 0.4224 = -4.90190976 (k = 1/k_B of the window's constants), a6 = -3/2.
TEST(RateReaclibBatch, AResonantRateExportsItsNarrowSet) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("narrow.reaclib");
  QStringList steps = {"--window", "frmRate", "--set", "Option1(1)=1"};
  const QStringList record = {"1", "1", "12", "6", "1", "0"};
  for (int i = 0; i < 6; ++i) steps << "--set" << QString("Text2(%1)=%2").arg(i).arg(record[i]);
  const QStringList row = {"0", "1", "0.4224", "-6.7E-7", "", "", "", "-1.9435"};
  for (int c = 0; c < row.size(); ++c)
    if (!row[c].isEmpty())
      steps << "--cell" << QString("Spreadsheet1(1)[2,%1]=%2").arg(c + 1).arg(row[c]);
  steps << "--set"
        << "SSTab1=1"
        << "--set"
        << "SSTab1=2"
        << "--select"
        << "List1=0"
        << "--set"
        << "optfit(0)=1"
        << "--click"
        << "Command4(1)"
        << "--answer" << out << "--answer"
        << ";;"
        << "--click"
        << "mnuFileExportRates";
  QProcessEnvironment env;
  env.insert("TARVENA_REACLIB_LABEL", "trva");
  const auto run = tarvena::testing::runBatch(steps, env);
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("narrow resonance at 0.4224 MeV")) << run.err.toStdString();
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  bool found = false;
  for (int i = 1; i + 2 < lines.size(); ++i) {
    if (lines[i].mid(47, 1) != "r") continue;
    EXPECT_DOUBLE_EQ(lines[i].mid(52, 12).toDouble(), 1.9435);
    found = std::fabs(lines[i + 1].mid(13, 13).toDouble() + 4.90190976) < 1E-6 &&
            std::fabs(lines[i + 2].mid(26, 13).toDouble() + 1.5) < 1E-6;
  }
  EXPECT_TRUE(found) << lines.join('\n').toStdString();
}

} // namespace
