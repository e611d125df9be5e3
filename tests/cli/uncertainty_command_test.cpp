// Rate uncertainties through the real `tarvena` executable: the sampled summary of a document's
// uncertain inputs against closed forms of the lognormal law, the independence of the numbers
// from anything but the seed, the STARLIB table read back, and the refusals with their exit codes.
//
// The closed forms (tests/data/uncertainty/cli_closed_forms.py, mpmath): a narrow resonance's
// rate is proportional to its strength omega gamma; a strength drawn lognormally with mean m and
// standard deviation s has sigma^2 = ln(1 + s^2/m^2) and mu = ln m - sigma^2/2. For f.u. =
// e^sigma = 1.2 the document gives s/m in %, and relative to the rate r of the mean strength the
// median is r e^(-sigma^2/2), low = median/1.2 and high = median 1.2; the resonance carries the
// whole rate (share 1). A normalisation of the data of relative standard deviation 0.1 (mean 1)
// gives f.u. = exp(sqrt(ln 1.01)) and a median of r/sqrt(1.01).
#include "cli_support.h"
#include "support/closed_forms.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace tarvena::clitest;

using tarvena::testing::closedForm;

// A p + 12C rate document with one narrow resonance at 0.4224 MeV given by its strength, made by
// the rate window and saved, then given the uncertainty section `section` (records, CR LF ended).
QString narrowDocument(const QTemporaryDir &dir, const QString &section) {
  const QString doc = dir.filePath("narrow.ttp");
  saveNarrowResonanceDocument(doc);
  QFile file(doc);
  EXPECT_TRUE(file.open(QIODevice::Append));
  file.write(section.toUtf8());
  return doc;
}

// The strength's uncertainty in % for f.u. = 1.2.
QString strengthFu12() {
  return QString("\"uncertainties\",1\r\n\"resonance\",1,\"\",\"%1%\",\"\",#FALSE#\r\n")
      .arg(closedForm("strength_relative_sd_percent"), 0, 'g', 17);
}

double value(const std::map<QString, QString> &row, const char *column) {
  const auto it = row.find(column);
  EXPECT_NE(it, row.end()) << column;
  return it == row.end() ? NAN : it->second.toDouble();
}

TEST(UncertaintyCommand, NarrowResonanceStrengthGivesTheLognormalClosedForms) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = narrowDocument(dir, strengthFu12());
  const CliRun run = runTarvena({"rate", doc, "--samples", "10000", "--t9", "0.05,0.3,2"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Csv csv = parseCsv(run.out);
  EXPECT_EQ(csv.header, QStringList({"T9", "rate", "low", "median", "high", "mu", "sigma", "f.u.",
                                     "A2", "non-resonant", "resonance 1"}));
  ASSERT_EQ(csv.rows.size(), 3u);
  for (const auto &row : csv.rows) {
    SCOPED_TRACE(row.at("T9").toStdString());
    const double r = value(row, "rate");
    ASSERT_GT(r, 0);
    EXPECT_NEAR(value(row, "f.u.") / 1.2, 1, 0.02);
    const double median = r * closedForm("strength_median_over_rate");
    EXPECT_NEAR(value(row, "median") / median, 1, 0.015);
    EXPECT_NEAR(value(row, "low") / (median / 1.2), 1, 0.015);
    EXPECT_NEAR(value(row, "high") / (median * 1.2), 1, 0.015);
    EXPECT_NEAR(std::exp(value(row, "mu")) / median, 1, 0.015);
    EXPECT_LT(value(row, "A2"), 1);
    EXPECT_NEAR(value(row, "resonance 1"), 1, 1E-12);
    EXPECT_EQ(value(row, "non-resonant"), 0);
  }
  // The rate of the central inputs is the rate the window's resonant method computes.
  const CliRun plain = runTarvena({"rate", doc, "--t9", "0.05,0.3,2"});
  ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
  const Csv rates = parseCsv(plain.out);
  ASSERT_EQ(rates.rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(value(csv.rows[i], "rate") / value(rates.rows[i], "Rate"), 1, 1E-9);
}

// The numbers depend on the seed and the number of samples only: the same seed repeats them to
// the last digit, another seed moves them.
TEST(UncertaintyCommand, SameSeedSameNumbers) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = narrowDocument(dir, strengthFu12());
  const QStringList base = {"rate", doc, "--samples", "2000", "--t9", "0.1,1"};
  const CliRun a = runTarvena(base + QStringList{"--seed", "7"});
  const CliRun b = runTarvena(base + QStringList{"--seed", "7"});
  const CliRun c = runTarvena(base + QStringList{"--seed", "8"});
  ASSERT_EQ(a.status, 0) << a.err.toStdString();
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(parseCsv(a.out).rows.at(0).at("median"), parseCsv(c.out).rows.at(0).at("median"));
  EXPECT_TRUE(a.out.contains("# seed: 7")) << a.out.toStdString();

  const CliRun json = runTarvena(base + QStringList{"--seed", "7", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err.toStdString();
  const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
  QStringList names;
  for (const auto &column : root.value("columns").toArray())
    names << column.toObject().value("name").toString();
  EXPECT_EQ(names, parseCsv(a.out).header);
}

// 60 rows on the grid of the compilations, numbers as 1.234E-05; read back, the median and f.u.
// are those of the CSV table of the same seed to 4 significant digits. Without sampling every
// row says so instead of giving an f.u.
TEST(UncertaintyCommand, StarlibTableHasSixtyRowsAndReadsBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = narrowDocument(dir, strengthFu12());
  const QString out = dir.filePath("c12pg.starlib");
  const CliRun run = runTarvena(
      {"rate", doc, "--samples", "10000", "--format", "starlib", "--q", "1.943", "--out", out});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 61);
  EXPECT_TRUE(lines[0].startsWith(" 4       p  c12  n13")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains("trva")) << lines[0].toStdString();
  const QRegularExpression number("^\\d\\.\\d{3}E[+-]\\d{2,3}$");
  std::vector<double> T9, median;
  for (int i = 1; i <= 60; ++i) {
    const QStringList f = lines[i].split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(f.size(), 3) << lines[i].toStdString();
    for (const QString &x : f) EXPECT_TRUE(number.match(x).hasMatch()) << x.toStdString();
    T9.push_back(f[0].toDouble());
    median.push_back(f[1].toDouble());
    // Far below the Gamow window the rate underflows to 0, which has no spread.
    if (f[1].toDouble() > 0) {
      EXPECT_NEAR(f[2].toDouble() / 1.2, 1, 0.02);
    }
  }
  // The grid: 0.001 ... 0.016 by 0.001, 0.018, 0.02, 0.025, 0.03, 0.04 ... 0.16 by 0.01, 0.18,
  // 0.2, 0.25 ... 0.5 by 0.05, 0.6 ... 1 by 0.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 3.5, 4, 5 ... 10.
  std::vector<double> grid;
  for (int i = 1; i <= 16; ++i) grid.push_back(i * 0.001);
  for (double x : {0.018, 0.02, 0.025, 0.03}) grid.push_back(x);
  for (int i = 4; i <= 16; ++i) grid.push_back(i * 0.01);
  for (double x : {0.18, 0.2}) grid.push_back(x);
  for (int i = 5; i <= 10; ++i) grid.push_back(i * 0.05);
  for (int i = 6; i <= 10; ++i) grid.push_back(i * 0.1);
  for (double x : {1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0}) grid.push_back(x);
  for (int i = 5; i <= 10; ++i) grid.push_back(i);
  ASSERT_EQ(grid.size(), 60u);
  for (std::size_t i = 0; i < 60; ++i) EXPECT_NEAR(T9[i], grid[i], 1E-12);

  const CliRun csv = runTarvena({"rate", doc, "--samples", "10000", "--t9", "0.05,0.3,2"});
  ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
  const Csv table = parseCsv(csv.out);
  const std::pair<std::size_t, std::size_t> at[] = {{0, 21}, {1, 36}, {2, 49}};
  for (const auto &[row, line] : at) {
    ASSERT_NEAR(T9[line], value(table.rows[row], "T9"), 1E-12);
    EXPECT_NEAR(median[line] / value(table.rows[row], "median"), 1, 5E-4);
  }

  const CliRun unsampled = runTarvena({"rate", doc, "--format", "starlib", "--q", "1.943"});
  ASSERT_EQ(unsampled.status, 0) << unsampled.err.toStdString();
  const QStringList rows = unsampled.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 61);
  for (int i = 1; i <= 60; ++i) EXPECT_TRUE(rows[i].endsWith("unsampled")) << i;
  EXPECT_TRUE(unsampled.err.contains("No sampling was run")) << unsampled.err.toStdString();
}

// The normalisation uncertainty of the data of the chosen S-factor fit moves the whole
// non-resonant rate: f.u. = exp(sqrt(ln 1.01)), median = rate/sqrt(1.01).
TEST(UncertaintyCommand, FitNormalisationScalesTheNonResonantRate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = dir.filePath("n14pg.ttp");
  // The example's first fit, which keeps no covariance, with a normalisation alone.
  ASSERT_TRUE(copyN14pgWithFitOne(doc, "\"uncertainties\",1\r\n\"fit\",1,0.1\r\n"));
  const CliRun run = runTarvena(
      {"rate", doc, "--method", "non-resonant", "--samples", "10000", "--t9", "0.02,0.1,1"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Csv csv = parseCsv(run.out);
  ASSERT_EQ(csv.rows.size(), 3u);
  const double fu = closedForm("normalisation_fu");
  for (const auto &row : csv.rows) {
    SCOPED_TRACE(row.at("T9").toStdString());
    EXPECT_NEAR(value(row, "f.u.") / fu, 1, 0.02);
    EXPECT_NEAR(
        value(row, "median") / (value(row, "rate") * closedForm("normalisation_median_over_rate")),
        1, 0.015);
    EXPECT_NEAR(value(row, "non-resonant"), 1, 1E-12);
  }
  EXPECT_TRUE(run.err.contains("no covariance")) << run.err.toStdString();
}

// The shipped 14N(p,g) example samples the coefficients of its chosen fit from their covariance
// as well as the 7.2 % normalisation of its data: sigma of ln rate is that of
// tests/data/uncertainty/n14pg_example_spread.py (the rate integral's moments with mpmath) within
// 3 % (the sampling error of sigma with 10 000 samples is 0.7 %), clearly above the
// normalisation alone at low temperature, where the fit's intercept is least certain.
TEST(UncertaintyCommand, ShippedExampleSamplesItsFitCoefficients) {
  QFile file(TARVENA_TEST_DATA_DIR "/uncertainty/n14pg_example_spread.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  std::map<QString, double> sigma;
  for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (f.size() == 3 && !line.startsWith('#')) sigma[f[0]] = f[1].toDouble();
  }
  ASSERT_EQ(sigma.size(), 4u);
  const CliRun run = runTarvena({"rate", kExamples + "n14pg_rate.ttp", "--method", "non-resonant",
                                 "--samples", "10000", "--t9", "0.01,0.03,0.1,0.3"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("no covariance")) << run.err.toStdString();
  const Csv csv = parseCsv(run.out);
  ASSERT_EQ(csv.rows.size(), 4u);
  const double normalisationOnly = std::sqrt(std::log(1 + 0.072 * 0.072));
  for (const auto &row : csv.rows) {
    SCOPED_TRACE(row.at("T9").toStdString());
    ASSERT_EQ(sigma.count(row.at("T9")), 1u);
    EXPECT_NEAR(value(row, "sigma") / sigma[row.at("T9")], 1, 0.03);
    EXPECT_NEAR(value(row, "f.u."), std::exp(value(row, "sigma")), 1E-12);
    if (value(row, "T9") <= 0.03) {
      EXPECT_GT(value(row, "sigma"), 1.1 * normalisationOnly);
    }
  }
}

struct Refusal {
  const char *what;
  QStringList options;
  int status;
  const char *message;
};

TEST(UncertaintyCommand, RefusalsAndUsageErrors) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString narrow = narrowDocument(dir, strengthFu12());
  const QString damagedDir = dir.filePath("damaged");
  ASSERT_TRUE(QDir().mkpath(damagedDir));
  const QString damaged = damagedDir + "/narrow.ttp";
  ASSERT_TRUE(QFile::copy(narrow, damaged));
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    text.replace("\"resonance\",1,\"\",\"", "\"resonance\",1,\"\",\"about ");
    file.resize(0);
    file.write(text);
  }
  const std::vector<Refusal> cases = {
      {"seed without samples", {"--seed", "3"}, 2, "--seed belongs to --samples"},
      {"one sample", {"--samples", "1"}, 2, "--samples wants"},
      {"samples not a number", {"--samples", "many"}, 2, "many"},
      {"negative seed", {"--samples", "10", "--seed", "-1"}, 2, "--seed wants"},
      {"starlib without Q", {"--format", "starlib"}, 2, "--q MEV"},
      {"samples and reaclib",
       {"--samples", "10", "--format", "reaclib", "--q", "1"},
       2,
       "--format reaclib"},
      {"the approximation has no inputs to sample",
       {"--samples", "10", "--method", "approximation"},
       1,
       "simple approximation"},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = runTarvena(QStringList{"rate", narrow} + c.options);
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
  const CliRun run = runTarvena({"rate", damaged, "--samples", "10"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.contains("\"uncertainties\"") && run.err.contains("about 18.38"))
      << run.err.toStdString();
}

// A record for a resonance the table does not have, and a second record for the same
// resonance or fit, are refused naming the file and the line (the document has one resonance;
// its section head is the line after the saved controls).
TEST(UncertaintyCommand, RecordsForMissingOrRepeatedInputsAreRefusedWithTheirLine) {
  const struct {
    const char *what;
    QString section;
    int offending; // the record's place after the head, from 1
    const char *says;
  } cases[] = {
      {"resonance 50 of one",
       "\"uncertainties\",1\r\n\"resonance\",50,\"\",\"10%\",\"\",#FALSE#\r\n", 1,
       "holds the uncertainties of resonance 50, and the resonance table has 1 resonance"},
      {"resonance 1 twice",
       "\"uncertainties\",2\r\n\"resonance\",1,\"\",\"10%\",\"\",#FALSE#\r\n"
       "\"resonance\",1,\"\",\"50%\",\"\",#FALSE#\r\n",
       2, "holds a second record for resonance 1 (the first is on line "},
      {"fit 1 twice", "\"uncertainties\",2\r\n\"fit\",1,0.1\r\n\"fit\",1,0.2\r\n", 2,
       "holds a second record for fit 1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString doc = narrowDocument(dir, c.section);
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    int head = 0; // the section's head line, from 1
    for (int k = 0; k < lines.size() && head == 0; ++k)
      if (lines[k].startsWith("\"uncertainties\",")) head = k + 1;
    ASSERT_GT(head, 0);
    const CliRun run = runTarvena({"rate", doc, "--samples", "10", "--t9", "0.1"});
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(doc)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("(line " + QString::number(head + c.offending) + ")"))
        << "line " << head + c.offending << ": " << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
}

// A valid but wide covariance of the shipped fit (every element times 10^4: the intercept's
// standard deviation 0.01 MeV b against the value 0.0013) draws S-factors below zero: the
// sampling fails with the reason rather than giving negative quantiles, and no STARLIB table is
// written.
TEST(UncertaintyCommand, NegativeSampledRatesFailTheRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile example(kExamples + "n14pg_rate.ttp");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  QByteArray text = example.readAll();
  const QByteArray kept = "\"fit\",2,0.072,1.002295641618685E-08,-6.484186675038973E-08,"
                          "-6.484186675038973E-08,4.516711927840582E-07";
  ASSERT_EQ(text.count(kept), 1);
  text.replace(kept, "\"fit\",2,0.072,1.002295641618685E-04,-6.484186675038973E-04,"
                     "-6.484186675038973E-04,4.516711927840582E-03");
  const QString wide = dir.filePath("wide.ttp");
  QFile out(wide);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
  out.close();
  for (const QStringList &format :
       {QStringList{"--t9", "0.02,0.1"}, QStringList{"--format", "starlib", "--q", "7.297"}}) {
    SCOPED_TRACE(format.join(' ').toStdString());
    const CliRun run = runTarvena(QStringList{"rate", wide, "--method", "non-resonant",
                                              "--samples", "2000"} +
                                  format);
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("The sampling of " + wide + " was refused")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("sampled rates are negative")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
}

} // namespace

// The total of a document with S-factor data and a narrow resonance: its "Rate" is the sum of
// the non-resonant and the resonant runs' rates, its terms in their own columns; the sampled
// total needs a polynomial fit and refuses the interpolation of the data.
TEST(UncertaintyCommand, TotalRateSumsTheMethodsAndSamplesOnlyAFit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString doc = dir.filePath("total.ttp");
  QStringList steps = {"--window", "frmRate", "--set", "Option1(1)=1"};
  const QStringList record = {"1", "1", "12", "6", "1", "0"};
  for (int i = 0; i < 6; ++i) steps << "--set" << QString("Text2(%1)=%2").arg(i).arg(record[i]);
  const QStringList resonance = {"0", "1", "0.4224", "-6.7E-7"};
  for (int c = 0; c < resonance.size(); ++c)
    steps << "--cell" << QString("Spreadsheet1(1)[2,%1]=%2").arg(c + 1).arg(resonance[c]);
  const QStringList data[] = {{"0.1", "1.4E-3", "1E-4"},
                              {"0.3", "1.6E-3", "1E-4"},
                              {"0.7", "1.9E-3", "1E-4"},
                              {"1.5", "2.4E-3", "2E-4"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      steps << "--cell" << QString("Spreadsheet1(0)[%1,%2]=%3").arg(r + 2).arg(c + 1).arg(data[r][c]);
  steps << "--set" << "Combo1=Linear interpolation";
  steps << "--set" << "SSTab1=1" << "--set" << "SSTab1=2" << "--select" << "List1=0"
        << "--click" << "Command4(1)" << "--answer" << doc << "--click" << "mnuFileSaveAs";
  const auto saved = tarvena::testing::runBatch(steps);
  ASSERT_EQ(saved.status, 0) << saved.err.toStdString();

  const QString t9 = "0.1,0.3,1,3";
  std::map<QString, Csv> runs;
  for (const char *method : {"non-resonant", "resonant", "total"}) {
    const CliRun run = runTarvena({"rate", doc, "--method", method, "--t9", t9});
    ASSERT_EQ(run.status, 0) << method << ": " << run.err.toStdString();
    runs[method] = parseCsv(run.out);
    ASSERT_EQ(runs[method].rows.size(), 4u) << method;
  }
  const Csv &total = runs["total"];
  EXPECT_TRUE(total.header.contains("Non-resonant")) << total.header.join(',').toStdString();
  EXPECT_TRUE(total.header.contains("Narrow 0.4224 MeV")) << total.header.join(',').toStdString();
  for (std::size_t i = 0; i < 4; ++i) {
    const double nonResonant = value(runs["non-resonant"].rows[i], "Rate");
    const double resonant = value(runs["resonant"].rows[i], "Rate");
    EXPECT_GT(nonResonant, 0);
    EXPECT_GT(resonant, 0);
    EXPECT_NEAR(value(total.rows[i], "Rate") / (nonResonant + resonant), 1, 1E-12);
    EXPECT_EQ(value(total.rows[i], "Non-resonant"), nonResonant);
  }

  const CliRun sampled =
      runTarvena({"rate", doc, "--method", "total", "--samples", "100", "--t9", t9});
  EXPECT_EQ(sampled.status, 1);
  EXPECT_TRUE(sampled.err.contains("polynomial")) << sampled.err.toStdString();
}
