// Whole rate calculations through the headless driver, as a user scripts them: the inputs of the
// reference cases of tests/data/rate/ (computed independently with mpmath by make_rate_cases.py)
// typed into the rate window, the compute button clicked, and every cell of the "Rates" grid
// compared with the expected fixed-width text. Then import, compute, save, reopen in a fresh
// process and compute again.
#include "support/batch_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>

namespace {

using tarvena::testing::BatchRun;
using tarvena::testing::runBatch;

struct Expected {
  QString text;
  bool ambiguous = false; // the reference value lies within 1E-7 of a rounding boundary
};

struct BatchCase {
  QStringList steps;
  QStringList messages; // the notices the case expects, as message lines on standard error
  std::map<std::pair<int, int>, Expected> cells;
};

// Turns a reference table into the steps a user would take in the rate window.
BatchCase readCase(const QString &name) {
  QFile file(TARVENA_TEST_DATA_DIR "/rate/" + name + ".txt");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
  BatchCase c;
  QStringList &s = c.steps;
  s << "--window"
    << "frmRate";
  QString method, fitOrder, fitLog;
  bool makeFit = false, interpolation = false, resonant = false;
  int dataRow = 1, resonanceRow = 1;
  QStringList selected;
  QString fitEach;
  auto set = [&s](const QString &control, const QString &text) {
    s << "--set" << control + "=" + text;
  };
  auto cell = [&s](const QString &grid, int r, int col, const QString &text) {
    s << "--cell" << QString("%1[%2,%3]=%4").arg(grid).arg(r).arg(col).arg(text);
  };
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList f = line.split('\t');
    const QString kind = f[0];
    if (kind == "input" && f[1] == "method") {
      method = f[2];
    } else if (kind == "input" && f[1] == "reaction") {
      for (int i = 0; i < 6; ++i) set(QString("Text2(%1)").arg(i), f[2 + i]);
    } else if (kind == "input" && f[1] == "grid") {
      if (f[2] == "standard") {
        set("Option1(1)", "1");
      } else {
        set("Option1(0)", "1");
        for (int i = 0; i < 3; ++i) set(QString("Text3(%1)").arg(i), f[3 + i]);
      }
    } else if (kind == "input" && f[1] == "S") {
      for (int i = 0; i < 3; ++i) set(QString("txts0(%1)").arg(i), f[2 + i]);
    } else if (kind == "input" && f[1] == "nonres") {
      for (int i = 0; i < 3; ++i) set(QString("Text4(%1)").arg(i), f[2 + i]);
    } else if (kind == "input" && f[1] == "fit") {
      makeFit = true;
      fitOrder = f[2];
      fitLog = f[3];
    } else if (kind == "input" && f[1] == "interpolation") {
      interpolation = true;
      set("Check1", f[2]);
    } else if (kind == "input" && f[1] == "fiteach") {
      fitEach = f[2];
    } else if (kind == "fitpoint") {
      ++dataRow;
      for (int col = 1; col <= 3; ++col) cell("Spreadsheet1(0)", dataRow, col, f[col]);
    } else if (kind == "datarow") {
      ++dataRow;
      for (int col = 1; col <= 3 && col < f.size(); ++col)
        cell("Spreadsheet1(0)", dataRow, col, f[col]);
    } else if (kind == "notice") {
      c.messages << f[1];
    } else if (kind == "resonance") {
      resonant = true;
      ++resonanceRow;
      for (int col = 1; col <= 9; ++col) cell("Spreadsheet1(1)", resonanceRow, col, f[col]);
      // The references evaluate the Breit-Wigner tail at the Gamow peak (column "Shape").
      cell("Spreadsheet1(1)", resonanceRow, 14, "Gamow-peak tail");
      if (f[10] == "1") selected << QString::number(resonanceRow - 2);
    } else if (kind == "cell" || kind == "cell?") {
      c.cells[{f[1].toInt(), f[2].toInt()}] = {f[3], kind == "cell?"};
    }
  }
  if (makeFit) {
    set("Text1", fitOrder);
    set("Check1", fitLog);
    s << "--click"
      << "Command2";
    set("Combo1", "Fit 1");
  } else if (interpolation) {
    set("Combo1", "Linear interpolation");
  }
  if (resonant) {
    // Leaving the resonance tab for the rates tab lists the resonances; then choose them.
    set("SSTab1", "1");
    set("SSTab1", "2");
    s << "--select"
      << "List1=" + (selected.isEmpty() ? QString("none") : selected.join(','));
    set(fitEach == "1" ? "optfit(0)" : "optfit(1)", "1");
  }
  s << "--click"
    << "Command4(" + method + ")"
    << "--print"
    << "Spreadsheet3";
  return c;
}

std::map<std::pair<int, int>, QString> parseGrid(const QString &printed) {
  std::map<std::pair<int, int>, QString> cells;
  QStringList lines = printed.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (int r = 0; r < lines.size(); ++r) {
    const QStringList fields = lines[r].split('\t');
    for (int c = 0; c < fields.size(); ++c)
      if (!fields[c].isEmpty()) cells[{r + 1, c + 1}] = fields[c];
  }
  return cells;
}

class BatchRateCase : public ::testing::TestWithParam<const char *> {};

TEST_P(BatchRateCase, RatesGridHasTheExpectedTexts) {
  const QString name = GetParam();
  const BatchCase c = readCase(name);
  ASSERT_FALSE(c.cells.empty());
  const BatchRun run = runBatch(c.steps);
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QStringList messages;
  for (const QString &line : run.err.split('\n'))
    if (line.startsWith("message: ")) messages << line.mid(9);
  EXPECT_EQ(messages, c.messages) << run.err.toStdString();
  const auto printed = parseGrid(run.out);
  EXPECT_EQ(printed.size(), c.cells.size()) << name.toStdString() << ": cells written";
  for (const auto &[where, expected] : c.cells) {
    const auto it = printed.find(where);
    if (it == printed.end()) {
      ADD_FAILURE() << name.toStdString() << ": cell (" << where.first << "," << where.second
                    << ") empty";
      continue;
    }
    if (!expected.ambiguous) {
      EXPECT_EQ(it->second.toStdString(), expected.text.toStdString())
          << name.toStdString() << ": cell (" << where.first << "," << where.second << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, BatchRateCase,
                         ::testing::Values("c12pg_simple_standard", "he3ag_simple_regular",
                                           "c12pg_nonres_polyfit", "c12pg_nonres_logfit_regular",
                                           "c12pg_nonres_interpolation",
                                           "c12pg_nonres_interpolation_sets", "c12pg_resonant_each",
                                           "he3ag_resonant_multi"),
                         [](const auto &info) { return std::string(info.param); });

// Import the example data, fit, compute, save; then, in a fresh process, open the document, fit
// again and compute: the same "Rates" grid.
TEST(BatchRateDocument, SaveAndReopenGivesTheSameRates) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString document = dir.filePath("c12pg.ttp");
  const QString data = TARVENA_SOURCE_DIR "/data/examples/c12pg_rolfs1974.dat";
  const QStringList fitAndCompute = {"--set",   "Text1=2",      "--click", "Command2",
                                     "--set",   "Combo1=Fit 1", "--click", "Command4(0)",
                                     "--print", "Spreadsheet3"};
  QStringList firstSteps = {"--window", "frmRate", "--answer",         data,      "--answer",
                            "import",   "--click", "mnuFileImport(0)", "--print", "Text2(2)"};
  firstSteps << fitAndCompute << "--answer" << document << "--click"
             << "mnuFileSaveAs";
  BatchRun first = runBatch(firstSteps);
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  ASSERT_TRUE(first.out.startsWith("12\n"))
      << "the reaction record comes from the file's first line";
  const QString gridBefore = first.out.mid(3);
  ASSERT_GT(gridBefore.count('\n'), 60) << first.out.toStdString() << first.err.toStdString();
  ASSERT_TRUE(QFile::exists(document));

  QStringList secondSteps = {"--window", "frmRate",     "--answer", document,
                             "--click",  "mnuFileOpen", "--print",  "Spreadsheet3"};
  secondSteps << fitAndCompute;
  BatchRun second = runBatch(secondSteps);
  ASSERT_EQ(second.status, 0) << second.err.toStdString();
  // The document restores the finished grid, and computing again reproduces it.
  EXPECT_EQ(second.out, gridBefore + gridBefore);
}

} // namespace

// The rate chart through the headless driver: the CA88 curve of 12C(p,g)13N printed point by
// point carries the shipped list's rates on the standard grid.
TEST(BatchRateChart, PrintsTheCompilationCurveOfTheRateChart) {
  QFile list(TARVENA_SOURCE_DIR "/data/list_ca88");
  ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList expected;
  while (!list.atEnd()) {
    const QString line = QString::fromUtf8(list.readLine());
    if (line.startsWith("c12(p,g)n13 ")) expected = line.split(' ', Qt::SkipEmptyParts).mid(8);
  }
  ASSERT_EQ(expected.size(), 60);
  const BatchRun run =
      runBatch({"--window", "frmRate",     "--set",   "Text2(0)=1",        "--set", "Text2(1)=1",
                "--set",    "Text2(2)=12", "--set",   "Text2(3)=6",        "--set", "Text2(4)=1",
                "--set",    "Text2(5)=0",  "--set",   "txts0(0)=1.45E-03", "--set", "Check2(0)=1",
                "--click",  "Command4(4)", "--print", "RateChart1"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QStringList ca88;
  for (const QString &line : run.out.split('\n'))
    if (line.startsWith("CA88\t")) ca88 << line;
  ASSERT_EQ(ca88.size(), 60);
  EXPECT_TRUE(ca88.first().startsWith("CA88\t0.001\t"));
  for (int j = 0; j < 60; ++j)
    EXPECT_EQ(ca88[j].split('\t')[2].toDouble(), expected[j].toDouble()) << j;
}
