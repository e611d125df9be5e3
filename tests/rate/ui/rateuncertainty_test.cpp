// The rate window's uncertainties through tarvena-batch: the uncertainty columns of the resonance
// table survive a save and an open (kept in their own document section, not in the grid's
// record), and the "Uncertainty" tab gives the numbers of the command line for the same document
// and seed, repeats them for the same seed, and meets the closed form of a narrow resonance whose
// strength has f.u. 1.2 (tests/data/uncertainty/cli_closed_forms.py).
#include "support/batch_run.h"
#include "support/closed_forms.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using tarvena::testing::runBatch;

using tarvena::testing::closedForm;

// A p + 12C document: a narrow resonance given by its strength, its uncertainty typed in the
// dGp column, and a second resonance below it, not selected, carrying dE and the mark "UL".
QString makeDocument(const QTemporaryDir &dir) {
  const QString doc = dir.filePath("narrow.ttp");
  QStringList steps = {"--window", "frmRate", "--set", "Option1(1)=1"};
  const QStringList record = {"1", "1", "12", "6", "1", "0"};
  for (int i = 0; i < 6; ++i) steps << "--set" << QString("Text2(%1)=%2").arg(i).arg(record[i]);
  const QString dGp = QString::number(closedForm("strength_relative_sd_percent"), 'g', 17) + "%";
  const std::map<std::pair<int, int>, QString> cells = {
      {{2, 1}, "0"},       {{2, 2}, "1"},      {{2, 3}, "0.4224"}, {{2, 4}, "-6.7E-7"},
      {{2, 11}, dGp},      {{3, 1}, "1"},      {{3, 2}, "3"},      {{3, 3}, "1.5585"},
      {{3, 4}, "0.062"},   {{3, 5}, "6.7E-7"}, {{3, 6}, "0.062"},  {{3, 7}, "4.11"},
      {{3, 8}, "-1.9435"}, {{3, 9}, "1"},      {{3, 10}, "0.004"}, {{3, 13}, "UL"}};
  for (const auto &[at, text] : cells)
    steps << "--cell"
          << QString("Spreadsheet1(1)[%1,%2]=%3").arg(at.first).arg(at.second).arg(text);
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
        << "--answer" << doc << "--click"
        << "mnuFileSaveAs";
  const auto saved = runBatch(steps);
  EXPECT_EQ(saved.status, 0) << saved.err.toStdString();
  return doc;
}

QStringList gridRows(const QString &printed, const QString &header) {
  const QStringList lines = printed.split('\n');
  const auto at = lines.indexOf(header);
  if (at < 0) return {};
  QStringList rows;
  for (qsizetype i = at + 1; i < lines.size() && lines[i].count('\t') == header.count('\t'); ++i)
    rows << lines[i];
  return rows;
}

const QString kUncertaintyHeader =
    "T9\trate\tlow\tmedian\thigh\tmu\tsigma\tf.u.\tA2\tnon-resonant\tresonance 1";

TEST(RateUncertaintyWindow, ColumnsTravelInTheirSectionAndReopen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = makeDocument(dir);
  QFile file(doc);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  const auto section = text.indexOf("\"uncertainties\",2\r\n");
  ASSERT_GE(section, 0) << "no section of two records";
  // The grid's own record keeps nine columns: the uncertainty cells appear only in the section.
  EXPECT_GT(text.indexOf("\"0.004\""), section);
  EXPECT_GT(text.indexOf("18.38"), section);
  EXPECT_TRUE(text.contains("\"resonance\",2,\"0.004\",\"\",\"\",#TRUE#"));

  const auto opened = runBatch({"--window", "frmRate", "--answer", doc, "--click", "mnuFileOpen",
                                "--print", "Spreadsheet1(1)"});
  ASSERT_EQ(opened.status, 0) << opened.err.toStdString();
  const QStringList rows =
      gridRows(opened.out, "l\tJ\tE\tGp\tGg\tGtot\ta\tEf\tlam\tdE\tdGp\tdGg\tUL\tShape");
  ASSERT_EQ(rows.size(), 2) << opened.out.toStdString();
  EXPECT_EQ(rows[0].split('\t').value(10).left(7), "18.3847");
  EXPECT_EQ(rows[1].split('\t').value(9), "0.004");
  EXPECT_EQ(rows[1].split('\t').value(12), "UL");
}

// The window's grid against the command line's table for the same document, samples and seed,
// at every temperature of the document's grid, to the five digits the grid shows; the same seed
// twice gives the same grid, another seed another one; f.u. is the closed form's 1.2.
TEST(RateUncertaintyWindow, GridGivesTheCommandLineNumbersForTheSameSeed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = makeDocument(dir);
  const auto run = [&doc](const QString &seed) {
    const auto r =
        runBatch({"--window", "frmRate", "--answer", doc, "--click", "mnuFileOpen", "--set",
                  "SSTab1=4", "--set", "txtSamples=4000", "--set", "txtSeed=" + seed, "--click",
                  "cmdUncertainty", "--print", "grdUncertainty"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return gridRows(r.out, kUncertaintyHeader);
  };
  const QStringList window = run("11");
  ASSERT_FALSE(window.isEmpty());
  EXPECT_EQ(run("11"), window);
  EXPECT_NE(run("12"), window);

  QProcess cli;
  cli.start(TARVENA_EXE, {"rate", doc, "--samples", "4000", "--seed", "11"});
  ASSERT_TRUE(cli.waitForFinished(120000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  QStringList table;
  for (const QString &line : QString::fromUtf8(cli.readAllStandardOutput()).split('\n'))
    if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("T9")) table << line;
  ASSERT_EQ(table.size(), window.size());
  int compared = 0;
  for (qsizetype i = 0; i < window.size(); ++i) {
    const QStringList w = window[i].split('\t'), c = table[i].split(',');
    ASSERT_EQ(w.size(), c.size());
    for (const int column : {0, 1, 2, 3, 4, 7}) {
      const double x = w[column].toDouble(), y = c[column].toDouble();
      EXPECT_NEAR(x, y, 5E-5 * std::abs(y)) << "row " << i << " column " << column;
    }
    if (c[1].toDouble() > 0) {
      EXPECT_NEAR(w[7].toDouble() / 1.2, 1, 0.02) << "row " << i;
      ++compared;
    }
  }
  EXPECT_GT(compared, 40);
}

// The example resonance file: the import reads the four uncertainty columns after the nine ("-"
// holds an empty place and is no upper-limit mark), and the sampled f.u. at T9 = 1 is the closed
// form of its 0.03 eV in Gg = 0.49 eV and 0.6 keV in E.
TEST(RateUncertaintyWindow, ImportedUncertaintiesGiveTheClosedForm) {
  const auto r = runBatch({"--window", "frmRate",
                           "--answer", TARVENA_SOURCE_DIR "/data/examples/c12pg_resonances.dat",
                           "--answer", "import",
                           "--click",  "mnuFileImport(1)",
                           "--print",  "Spreadsheet1(1)",
                           "--set",    "Option1(0)=1",
                           "--set",    "Text3(0)=1",
                           "--set",    "Text3(1)=1",
                           "--set",    "Text3(2)=1",
                           "--click",  "Command4(1)",
                           "--set",    "txtSamples=10000",
                           "--click",  "cmdUncertainty",
                           "--print",  "grdUncertainty"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList resonances =
      gridRows(r.out, "l\tJ\tE \tGp\tGg\tGtot\ta\tEf\tlam\tdE\tdGp\tdGg\tUL\tShape");
  ASSERT_EQ(resonances.size(), 2) << r.out.toStdString();
  EXPECT_EQ(resonances[0].split('\t').mid(9, 4),
            QStringList({"0.0006", "0.0002", "0.03E-06", "-"}));
  const QStringList rows = gridRows(r.out, kUncertaintyHeader + "\tresonance 2");
  ASSERT_EQ(rows.size(), 1) << r.out.toStdString();
  const QStringList f = rows[0].split('\t');
  EXPECT_NEAR(f[0].toDouble(), 1, 1E-12);
  EXPECT_NEAR(f[7].toDouble() / closedForm("example_fu_T9_1"), 1, 0.02);
  EXPECT_LT(f[8].toDouble(), 1);
}

// A new S-factor fit (unweighted: 11 of the example's points have no dS) keeps the covariance of
// its coefficients: saved in the uncertainties section
// (its diagonal the squares of the standard uncertainties the window shows) with the
// normalisation uncertainty typed beside the references of the data sets it used (7.2 % in each
// set of the example), read back by the command line, which then varies the coefficients
// instead of saying that it cannot.
TEST(RateUncertaintyWindow, NewFitKeepsItsCovarianceInTheDocument) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = dir.filePath("fit3.ttp");
  const auto saved = runBatch(
      {"--window", "frmRate", "--answer", TARVENA_SOURCE_DIR "/data/examples/n14pg_rate.ttp",
       "--click", "mnuFileOpen", "--set", "Text1=2", "--set", "chkUnweighted=1", "--click",
       "Command2", "--print",
       "lblFitQuality", "--set", "Combo1=Fit 3", "--answer", doc, "--click", "mnuFileSaveAs"});
  ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
  const QRegularExpression shown("dc\\(1\\) = (\\S+)\\s+dc\\(2\\) = (\\S+)\\s+dc\\(3\\) = (\\S+)");
  const auto quality = shown.match(saved.out);
  ASSERT_TRUE(quality.hasMatch()) << saved.out.toStdString();
  QFile file(doc);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList record;
  for (const QString &line : QString::fromUtf8(file.readAll()).split("\r\n"))
    if (line.startsWith("\"fit\",3,")) record = line.split(',');
  ASSERT_EQ(record.size(), 12) << "fit 3: normalisation and a 3 x 3 covariance";
  EXPECT_NEAR(record[2].toDouble(), 0.072, 1E-15);
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(std::sqrt(record[3 + 4 * j].toDouble()) / quality.captured(j + 1).toDouble(), 1,
                1E-3)
        << "c" << j + 1;
  EXPECT_EQ(record[4], record[6]);
  EXPECT_EQ(record[5], record[9]);
  EXPECT_EQ(record[8], record[10]);

  QProcess cli;
  cli.start(TARVENA_EXE,
            {"rate", doc, "--method", "non-resonant", "--samples", "2000", "--t9", "0.1"});
  ASSERT_TRUE(cli.waitForFinished(120000));
  EXPECT_EQ(cli.exitCode(), 0);
  const QString err = QString::fromUtf8(cli.readAllStandardError());
  EXPECT_FALSE(err.contains("no covariance")) << err.toStdString();
}

} // namespace
