// Seven-parameter rate sets through the real `tarvena` executable: a computed rate fitted and
// written as a library entry, checked by the independent column slicer
// tests/data/reaclib/slice_rates.py (mpmath) and by the program's own reader; a user's library
// read as the comparison column "REACLIB"; and the refusals with their exit codes.
#include "cli_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tarvena::clitest;

const QString kCliData = TARVENA_TEST_DATA_DIR "/cli/";
const QString kReaclibData = TARVENA_TEST_DATA_DIR "/reaclib/";

// One set as the slicer reads it, with its rate at each temperature asked for.
struct SlicedSet {
  QString reactants, products, label, flag, reverse;
  double Q = 0;
  std::vector<double> rate;
};

std::vector<SlicedSet> sliceFile(const QString &file, const QStringList &T9) {
  QProcess p;
  p.start("/usr/bin/python3", QStringList{kReaclibData + "slice_rates.py", file} + T9);
  EXPECT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::vector<SlicedSet> sets;
  for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (f.size() != 7 + T9.size()) continue;
    SlicedSet s{f[1], f[2], f[3], f[4], f[5], f[6].toDouble(), {}};
    for (int i = 0; i < T9.size(); ++i) s.rate.push_back(f[7 + i].toDouble());
    sets.push_back(s);
  }
  return sets;
}

std::vector<double> columnOf(const Csv &csv, const QString &name) {
  std::vector<double> values;
  for (const auto &row : csv.rows) values.push_back(row.at(name).toDouble());
  return values;
}

// The standard grid from T9 = 0.01 to 10 and the 14N(p,g) rate of the example's S-factor fit
// there, integrated with mpmath (tests/data/reaclib/make_fit_cases.py).
struct Reference {
  QStringList T9;
  std::vector<double> rate;
};

Reference n14pgReference() {
  Reference ref;
  // The shipped document holds the NUBASE2020 atomic masses: the reference has them too.
  QFile file(kReaclibData + "fit_n14pg_atomic.txt");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (line.startsWith('#') || f.size() < 2) continue;
    ref.T9 << f[0];
    ref.rate.push_back(f[1].toDouble());
  }
  return ref;
}

QStringList linesOf(const QString &path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  EXPECT_EQ(lines.takeLast(), QString()) << "the file ends with a line end";
  return lines;
}

// The 14N(p,g) example over T9 = 0.01-10: the written entry has lines of exactly 74 characters
// and nothing but the chapter line and the sets; read back by the slicer it gives within 2 % the
// rates the program computes and the mpmath rates, and the program's own reader (--reaclib on
// the written file) gives the slicer's numbers to 1E-6.
TEST(ReaclibCommand, FittedEntryReadsBackWithinTwoPercent) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const Reference ref = n14pgReference();
  ASSERT_EQ(ref.T9.size(), 51);
  const QString doc = dir.filePath("n14pg.ttp"), out = dir.filePath("n14pg.reaclib");
  ASSERT_TRUE(copyN14pgWithFitOne(doc));
  const QString t9 = ref.T9.join(',');

  const CliRun fit =
      runTarvena({"rate", doc, "--t9", t9, "--format", "reaclib", "--q", "7.297", "--out", out});
  ASSERT_EQ(fit.status, 0) << fit.err.toStdString();
  EXPECT_TRUE(fit.err.contains("maximum deviation")) << fit.err.toStdString();
  EXPECT_TRUE(fit.out.isEmpty());
  const CliRun printed =
      runTarvena({"rate", doc, "--t9", t9, "--format", "reaclib", "--q", "7.297"});
  EXPECT_EQ(printed.out.toUtf8(), [&] {
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }());

  const QStringList lines = linesOf(out);
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0].trimmed(), "4") << "p + n14 -> o15 is chapter 4";
  for (int i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].size(), 74) << "line " << i + 1 << ": \"" << lines[i].toStdString() << "\"";

  const auto sets = sliceFile(out, ref.T9);
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(int(sets.size()) * 4, lines.size()) << "a chapter line and three lines per set";
  for (const SlicedSet &s : sets) {
    EXPECT_EQ(s.reactants, "p+n14");
    EXPECT_EQ(s.products, "o15");
    EXPECT_EQ(s.label, "trva");
    EXPECT_EQ(s.reverse, "-");
    EXPECT_DOUBLE_EQ(s.Q, 7.297);
  }
  EXPECT_EQ(sets[0].flag, "n");
  std::vector<double> sliced(ref.T9.size(), 0.0);
  for (const SlicedSet &s : sets)
    for (std::size_t i = 0; i < sliced.size(); ++i) sliced[i] += s.rate[i];

  const CliRun computed = runTarvena({"rate", doc, "--t9", t9, "--reaclib", out});
  ASSERT_EQ(computed.status, 0) << computed.err.toStdString();
  const Csv csv = parseCsv(computed.out);
  ASSERT_EQ(csv.rows.size(), sliced.size());
  EXPECT_TRUE(csv.comments.contains("# REACLIB: trvan")) << computed.out.toStdString();
  const auto rate = columnOf(csv, "Rate"), ownReader = columnOf(csv, "REACLIB");
  double largest = 0;
  for (std::size_t i = 0; i < sliced.size(); ++i) {
    largest = std::max(largest, std::fabs(sliced[i] / rate[i] - 1));
    SCOPED_TRACE("T9 = " + ref.T9[int(i)].toStdString());
    EXPECT_NEAR(sliced[i] / rate[i], 1, 0.02);
    EXPECT_NEAR(sliced[i] / ref.rate[i], 1, 0.02);
    EXPECT_NEAR(ownReader[i] / sliced[i], 1, 1E-6);
  }
  // The maximum deviation reported (in % with two decimals) is that of the written file.
  const auto reported = QRegularExpression("maximum deviation ([0-9.]+) %").match(fit.err);
  ASSERT_TRUE(reported.hasMatch()) << fit.err.toStdString();
  EXPECT_NEAR(reported.captured(1).toDouble(), 100 * largest, 0.0051);
}

// The 12C(p,g) rate of the R-matrix example's S-factor (0.02-1 MeV, handed to the rate window
// and saved there: data/examples/c12pg_rmatrix_rate.ttp, made by
// scripts/make_rmatrix_rate_example.sh, which remakes it byte for byte) fitted over the standard
// grid T9 = 0.01-10: read back by the slicer, the entry gives the computed rate within 2 % at
// every temperature. The direct capture and the 0.42 MeV resonance need more than one set.
TEST(ReaclibCommand, RMatrixExampleRateFitsWithinTwoPercent) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = kExamples + "c12pg_rmatrix_rate.ttp", out = dir.filePath("c12pg.reaclib");
  const QString remade = dir.filePath("remade.ttp");
  QProcess script;
  script.start(TARVENA_SOURCE_DIR "/scripts/make_rmatrix_rate_example.sh",
               {QFileInfo(TARVENA_BATCH).dir().absoluteFilePath("../.."), remade});
  ASSERT_TRUE(script.waitForFinished(120000));
  ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
  const auto bytes = [](const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_EQ(bytes(remade), bytes(doc)) << "the shipped document is what the script makes";

  const QString t9 = n14pgReference().T9.join(','); // the same 51 temperatures of the grid
  const CliRun fit = runTarvena({"rate", doc, "--method", "non-resonant", "--t9", t9, "--format",
                                 "reaclib", "--q", "1.9435", "--out", out});
  ASSERT_EQ(fit.status, 0) << fit.err.toStdString();
  EXPECT_FALSE(fit.err.contains("more than 5 %")) << fit.err.toStdString();
  const Csv csv = parseCsv(runTarvena({"rate", doc, "--method", "non-resonant", "--t9", t9}).out);
  const auto rate = columnOf(csv, "Rate");
  ASSERT_EQ(rate.size(), 51u);
  const auto sets = sliceFile(out, t9.split(','));
  EXPECT_GT(sets.size(), 1u);
  for (std::size_t i = 0; i < rate.size(); ++i) {
    double sum = 0;
    for (const SlicedSet &s : sets) sum += s.rate[i];
    EXPECT_NEAR(sum / rate[i], 1, 0.02) << "T9 = " << t9.split(',')[int(i)].toStdString();
  }
}

// The reaction of the entry: the compound nucleus by default, other products by --products
// (mass numbers and charges add up), the label by --label; the chapter follows from the counts.
TEST(ReaclibCommand, ProductsAndLabelChooseTheReactionAndChapter) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    QStringList options;
    QString chapter, products, label;
  };
  const std::vector<Case> cases = {
      {{}, "4", "o15", "trva"},
      {{"--products", "he4 c11", "--label", "ab12"}, "5", "he4+c11", "ab12"},
      {{"--products", "O15"}, "4", "o15", "trva"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const QString out = dir.filePath("entry.reaclib");
    const CliRun run = runTarvena(QStringList{"rate", kExamples + "n14pg_rate.ttp", "--format",
                                              "reaclib", "--q", "1.5", "--out", out} +
                                  c.options);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = linesOf(out);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].trimmed(), c.chapter);
    const auto sets = sliceFile(out, {"1"});
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets[0].reactants, "p+n14");
    EXPECT_EQ(sets[0].products, c.products);
    EXPECT_EQ(sets[0].label, c.label);
  }
}

// Networks evaluate an entry a little beyond the range it was fitted on. The entries of the two
// shipped examples (the 14N(p,g) document, and the R-matrix example's 12C(p,g) rate), fitted on
// their grids up to T9 = 10 and read back by the slicer, stay within a factor 2 of the rate the
// program computes from the same document at T9 = 15 and 20, and the notice gives the factor
// reached; no written set is below 1E-6 of the entry at every temperature of the grid.
TEST(ReaclibCommand, ShippedExamplesStayWithinAFactorTwoUpToT9Twenty) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    QString document;
    QStringList method;
    QString Q;
  };
  const std::vector<Case> cases = {
      {"n14pg_rate.ttp", {}, "7.297"},
      {"c12pg_rmatrix_rate.ttp", {"--method", "non-resonant"}, "1.9435"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.document.toStdString());
    const QString doc = kExamples + c.document, out = dir.filePath("entry.reaclib");
    const CliRun fit = runTarvena(QStringList{"rate", doc, "--format", "reaclib", "--q", c.Q,
                                              "--out", out} +
                                  c.method);
    ASSERT_EQ(fit.status, 0) << fit.err.toStdString();
    EXPECT_TRUE(fit.err.contains("Outside the fitted range the entry is at most a factor"))
        << fit.err.toStdString();

    const Csv grid = parseCsv(runTarvena(QStringList{"rate", doc} + c.method).out);
    QStringList T9;
    for (const auto &row : grid.rows) T9 << row.at("T9");
    ASSERT_GE(T9.size(), 4);
    const auto sets = sliceFile(out, T9 + QStringList{"15", "20"});
    ASSERT_FALSE(sets.empty());
    const Csv beyond = parseCsv(runTarvena(QStringList{"rate", doc, "--t9", "15,20"} + c.method).out);
    const auto rate = columnOf(beyond, "Rate");
    ASSERT_EQ(rate.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      double sum = 0;
      for (const SlicedSet &s : sets) sum += s.rate[std::size_t(T9.size()) + k];
      EXPECT_LE(sum / rate[k], 2.0) << "T9 = " << (k ? 20 : 15);
      EXPECT_GE(sum / rate[k], 0.5) << "T9 = " << (k ? 20 : 15);
    }
    std::vector<double> largestShare(sets.size(), 0.0);
    for (int i = 0; i < T9.size(); ++i) {
      double sum = 0;
      for (const SlicedSet &s : sets) sum += s.rate[std::size_t(i)];
      for (std::size_t k = 0; k < sets.size(); ++k)
        largestShare[k] = std::max(largestShare[k], sets[k].rate[std::size_t(i)] / sum);
    }
    for (std::size_t k = 0; k < sets.size(); ++k)
      EXPECT_GE(largestShare[k], 1E-6) << "set " << k + 1;
  }
}

// A resonant calculation hands its resonances to the fit as narrow candidates: a 12C(p,g)
// document whose rate is one narrow resonance (E_r = 0.4224 MeV, omega gamma = 6.7E-7 MeV given
// as -Gp) gets a resonance set with a1 = -k E_r = -11.6049 x 0.4224 = -4.90190976, k the
// 1/k_B of the rate calculation, and a6 = -3/2 (tests/data/cli/README.md); without the candidate
// the fit has no set with a1 != 0.
TEST(ReaclibCommand, ResonantRateGetsANarrowResonanceSet) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = dir.filePath("narrow.ttp"), out = dir.filePath("narrow.reaclib");
  ASSERT_EQ(saveNarrowResonanceDocument(doc), 0);

  const CliRun run = runTarvena({"rate", doc, "--format", "reaclib", "--q", "1.943", "--out", out});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("narrow resonance at 0.4224 MeV")) << run.err.toStdString();
  const QStringList lines = linesOf(out);
  bool found = false;
  for (int i = 1; i + 2 < lines.size(); ++i)
    if (lines[i].mid(47, 1) == "r" &&
        std::fabs(lines[i + 1].mid(13, 13).toDouble() + 4.90190976) < 1E-6)
      found = std::fabs(lines[i + 2].mid(26, 13).toDouble() + 1.5) < 1E-6;
  EXPECT_TRUE(found) << lines.join('\n').toStdString();
}

// A resonant rate whose resonance tails switch off between two temperatures (the 12C(p,g)
// reference case of tests/data/rate/) is not smooth: the fit says at which temperatures it is
// above 5 %, writes the entry all the same and exits 0. What it says is true of the written file:
// the slicer's rate deviates there from the computed rate by more than 5 %.
TEST(ReaclibCommand, FitAboveFivePercentSaysWhereAndStillWrites) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const ReferenceCase ref = readReferenceCase("c12pg_resonant_each");
  const QString doc = dir.filePath("resonant.ttp"), out = dir.filePath("resonant.reaclib");
  const auto saved = tarvena::testing::runBatch(
      ref.steps + QStringList{"--answer", doc, "--click", "mnuFileSaveAs"});
  ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
  const CliRun run = runTarvena({"rate", doc, "--format", "reaclib", "--q", "1.943", "--out", out});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("more than 5 %")) << run.err.toStdString();

  const QRegularExpression above("^T9 = ([0-9.eE+-]+): the fit deviates by",
                                 QRegularExpression::MultilineOption);
  QStringList flagged;
  for (auto m = above.globalMatch(run.err); m.hasNext();) flagged << m.next().captured(1);
  ASSERT_FALSE(flagged.isEmpty()) << run.err.toStdString();
  const Csv rates = parseCsv(runTarvena({"rate", doc, "--t9", flagged.join(',')}).out);
  ASSERT_EQ(rates.rows.size(), std::size_t(flagged.size()));
  const auto sets = sliceFile(out, flagged);
  ASSERT_FALSE(sets.empty());
  for (int i = 0; i < flagged.size(); ++i) {
    double sum = 0;
    for (const SlicedSet &s : sets) sum += s.rate[std::size_t(i)];
    EXPECT_GT(std::fabs(sum / rates.rows[std::size_t(i)].at("Rate").toDouble() - 1), 0.05)
        << "T9 = " << flagged[i].toStdString();
  }
}

// A user's library: the public 12C(p,g)13N sets (label ls09, the resonant one written with the
// reactants in the other order) beside a reverse and a weak set that must not count. Their sum
// at T9 = 0.01, 0.1, 1, 10 is 1.504E-19, 2.630E-05, 8.005E+02, 2.984E+03 (published values,
// and the slicer's, tests/data/reaclib/expected_rates.txt). The column is there in CSV and JSON.
TEST(ReaclibCommand, LibraryRateIsAComparisonColumn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const ReferenceCase ref = readReferenceCase("c12pg_simple_standard");
  const QString doc = dir.filePath("c12pg.ttp");
  const auto saved = tarvena::testing::runBatch(
      ref.steps + QStringList{"--answer", doc, "--click", "mnuFileSaveAs"});
  ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
  const QStringList args = {"rate",          doc,         "--t9",
                            "0.01,0.1,1,10", "--reaclib", kCliData + "c12pg_library.reaclib"};
  const double published[] = {1.504E-19, 2.630E-05, 8.005E+02, 2.984E+03};

  // Half a unit of the fourth digit of the published values.
  const auto within4Digits = [&](double value, std::size_t i) {
    return std::fabs(value - published[i]) <=
           0.5E-3 * std::pow(10.0, std::floor(std::log10(published[i])));
  };
  const double temperatures[] = {0.01, 0.1, 1, 10};

  // A list of temperatures, and the document's own grid (the standard grid, which holds them).
  for (const QStringList &run : {args, args.mid(0, 2) + args.mid(4)}) {
    SCOPED_TRACE(run.join(' ').toStdString());
    const CliRun csvRun = runTarvena(run);
    ASSERT_EQ(csvRun.status, 0) << csvRun.err.toStdString();
    const Csv csv = parseCsv(csvRun.out);
    EXPECT_TRUE(csv.comments.contains("# REACLIB: ls09n, ls09r")) << csvRun.out.toStdString();
    EXPECT_EQ(csv.header.indexOf("REACLIB") + 1, csv.header.indexOf("Rate"))
        << "the comparison column stands before the rate";
    for (std::size_t i = 0; i < 4; ++i) {
      int found = 0;
      for (const auto &row : csv.rows)
        if (std::fabs(row.at("T9").toDouble() - temperatures[i]) < 1E-9 * temperatures[i]) {
          ++found;
          EXPECT_TRUE(within4Digits(row.at("REACLIB").toDouble(), i))
              << "T9 = " << temperatures[i] << ": " << row.at("REACLIB").toStdString();
        }
      EXPECT_EQ(found, 1) << "T9 = " << temperatures[i];
    }
  }

  const CliRun jsonRun = runTarvena(args + QStringList{"--format", "json"});
  ASSERT_EQ(jsonRun.status, 0) << jsonRun.err.toStdString();
  const QJsonObject json = QJsonDocument::fromJson(jsonRun.out.toUtf8()).object();
  EXPECT_EQ(json["REACLIB"].toString(), "ls09n, ls09r");
  const QJsonArray columns = json["columns"].toArray();
  int at = -1;
  for (int c = 0; c < columns.size(); ++c)
    if (columns[c].toObject()["name"].toString() == "REACLIB") at = c;
  ASSERT_GE(at, 0);
  const QJsonArray rows = json["rows"].toArray();
  ASSERT_EQ(rows.size(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(within4Digits(rows[i].toArray()[at].toDouble(), std::size_t(i)));

  // The same library has no set of p + n14 -> o15: a notice naming it, and no column.
  const CliRun other = runTarvena({"rate", kExamples + "n14pg_rate.ttp", "--t9", "1", "--reaclib",
                                   kCliData + "c12pg_library.reaclib"});
  ASSERT_EQ(other.status, 0) << other.err.toStdString();
  EXPECT_TRUE(other.err.contains("not found in REACLIB")) << other.err.toStdString();
  EXPECT_TRUE(other.err.contains("p + n14 -> o15")) << other.err.toStdString();
  EXPECT_FALSE(parseCsv(other.out).header.contains("REACLIB"));
}

struct Refusal {
  const char *what;
  QStringList options; // after "rate <the 14N(p,g) example>"
  int status;
  const char *message; // on standard error
};

TEST(ReaclibCommand, RefusalsAndUsageErrors) {
  const QString damaged = kCliData + "damaged_library.reaclib";
  const std::vector<Refusal> cases = {
      {"no Q", {"--format", "reaclib"}, 2, "--q MEV"},
      {"Q not a number", {"--format", "reaclib", "--q", "seven"}, 2, "seven"},
      {"label of five characters",
       {"--format", "reaclib", "--q", "1", "--label", "abcde"},
       2,
       "abcde"},
      {"Q without the reaclib format", {"--q", "7.297"}, 2, "--q"},
      {"unbounded without the reaclib format", {"--unbounded"}, 2, "--unbounded"},
      {"products without a REACLIB option", {"--products", "o15"}, 2, "--products"},
      {"library and reaclib format",
       {"--format", "reaclib", "--q", "1", "--reaclib", damaged},
       2,
       "--reaclib"},
      {"products that do not add up",
       {"--format", "reaclib", "--q", "1", "--products", "he4 c12"},
       1,
       "A = 16"},
      {"product that is no nuclide",
       {"--format", "reaclib", "--q", "1", "--products", "x15"},
       1,
       "x15"},
      {"too few temperatures to fit",
       {"--format", "reaclib", "--q", "1", "--t9", "0.1,0.2,0.3"},
       1,
       "No REACLIB fit"},
      {"damaged library",
       {"--reaclib", damaged},
       1,
       "damaged_library.reaclib was refused: line 15"},
      {"missing library", {"--reaclib", kCliData + "none.reaclib"}, 1, "none.reaclib"},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = runTarvena(QStringList{"rate", kExamples + "n14pg_rate.ttp"} + c.options);
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
}

TEST(ReaclibCommand, HelpListsTheOptions) {
  const CliRun run = runTarvena({"rate", "--help"});
  ASSERT_EQ(run.status, 0);
  for (const char *option :
       {"--reaclib LIBRARY", "--format reaclib", "--q MEV", "--label", "--products",
        "--unbounded"})
    EXPECT_TRUE(run.out.contains(option)) << option;
}

} // namespace
