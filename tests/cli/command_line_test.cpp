// The real `tarvena` executable run on documents with no display and no platform variable, as a
// script runs it: its rates against the rate window's grid for the same document, the R-matrix
// fit with its errors, the potential S-factor against the grid its window saved, refusals and
// usage errors with their exit codes, and the checked write of --out.
#include "cli_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

namespace {

using namespace tarvena::clitest;

// A number as printed with n significant digits agrees with x when x rounds to it: |x - shown|
// is at most half a unit of the last printed digit (and a hair for the decimal conversion).
bool agreesToPrintedDigits(double x, const QString &printed) {
  const QString shown = printed.trimmed();
  bool ok = false;
  const double value = shown.toDouble(&ok);
  if (!ok) return false;
  QString mantissa = shown.section(QRegularExpression("[eE]"), 0, 0);
  const int exponentOfShown = shown.contains(QRegularExpression("[eE]"))
                                  ? shown.section(QRegularExpression("[eE]"), 1).toInt()
                                  : 0;
  const int point = mantissa.indexOf('.');
  const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
  const double halfUnit = 0.5 * std::pow(10.0, exponentOfShown - decimals);
  return std::fabs(x - value) <= halfUnit * (1 + 1e-9);
}

TEST(CommandLine, RatesAgreeWithTheRateWindowsGrid) {
  const CliRun cli = runTarvena({"rate", kExamples + "n14pg_rate.ttp", "--format", "csv"});
  ASSERT_EQ(cli.status, 0) << cli.err.toStdString();
  const Csv csv = parseCsv(cli.out);
  EXPECT_TRUE(csv.comments.join('\n').contains("# reaction: p + 14N")) << cli.out.toStdString();
  EXPECT_TRUE(csv.comments.join('\n').contains("# method: non-resonant"));
  EXPECT_TRUE(csv.comments.join('\n').contains("Rate [cm3 mol-1 s-1]"));

  const auto window = tarvena::testing::runBatch(
      {"--window", "frmRate", "--answer", kExamples + "n14pg_rate.ttp", "--click", "mnuFileOpen",
       "--set", "SSTab1=2", "--click", "Command4(0)", "--print", "Spreadsheet3"});
  ASSERT_EQ(window.status, 0) << window.err.toStdString();
  const Csv grid = parseCsv(window.out, '\t');
  ASSERT_EQ(grid.rows.size(), 60u);
  ASSERT_EQ(csv.rows.size(), grid.rows.size());
  // The window's column names, and the command line's for the same quantity.
  const std::map<QString, QString> names = {{"T9", "T9"},
                                            {"Eg", "E0"},
                                            {"De", "DeltaE0"},
                                            {"CA88", "CA88"},
                                            {"KESTO min", "KESTO min"},
                                            {"KESTO", "KESTO"},
                                            {"KESTO max", "KESTO max"},
                                            {"Rate", "Rate"},
                                            {"Test fit", "Test fit"}};
  int compared = 0;
  for (std::size_t r = 0; r < grid.rows.size(); ++r)
    for (const auto &[windowName, cliName] : names) {
      const QString shown = grid.rows[r].at(windowName).trimmed();
      const QString full = csv.rows[r].at(cliName);
      EXPECT_EQ(shown.isEmpty(), full.isEmpty()) << windowName.toStdString() << " row " << r;
      if (shown.isEmpty()) continue;
      EXPECT_TRUE(agreesToPrintedDigits(full.toDouble(), shown))
          << windowName.toStdString() << " at T9 = " << grid.rows[r].at("T9").toStdString() << ": "
          << full.toStdString() << " against " << shown.toStdString();
      ++compared;
    }
  EXPECT_GT(compared, 400);
}

// A grid MIN:MAX:STEP and a list give the rates of the document's run at those temperatures.
TEST(CommandLine, TemperatureGridAndListGiveTheSameRates) {
  const Csv full = parseCsv(runTarvena({"rate", kExamples + "n14pg_rate.ttp"}).out);
  std::map<double, double> rateAt;
  for (const auto &row : full.rows) rateAt[row.at("T9").toDouble()] = row.at("Rate").toDouble();
  for (const QString &t9 : {QString("0.1:0.3:0.1"), QString("0.1,0.2,0.3")}) {
    SCOPED_TRACE(t9.toStdString());
    const CliRun run = runTarvena({"rate", kExamples + "n14pg_rate.ttp", "--t9", t9});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Csv csv = parseCsv(run.out);
    ASSERT_EQ(csv.rows.size(), 3u);
    const double expectedT9[] = {0.1, 0.2, 0.3};
    for (int i = 0; i < 3; ++i) {
      const double T9 = csv.rows[i].at("T9").toDouble();
      EXPECT_NEAR(T9, expectedT9[i], 1e-15);
      EXPECT_NEAR(csv.rows[i].at("Rate").toDouble() / rateAt.at(expectedT9[i]), 1.0, 1e-12);
    }
  }
}

// Rates at every temperature asked for. In a list, T9 = 1E-6 (tau = 1.5E6 for p + 14N) is
// computed with the others, its rate below the double range shown as 0 and named; one temperature
// in the window, fewer than the analytic fit's coefficients, gives its rate with a notice and the
// batch driver ends with 0; an empty S(0) is refused naming its box.
TEST(CommandLine, EveryTemperatureThatCanBeComputedIs) {
  const CliRun list =
      runTarvena({"rate", kExamples + "n14pg_rate.ttp", "--t9", "0.1,1,1e-6"});
  ASSERT_EQ(list.status, 0) << list.err.toStdString();
  const Csv csv = parseCsv(list.out);
  ASSERT_EQ(csv.rows.size(), 3u);
  EXPECT_GT(csv.rows[0].at("Rate").toDouble(), 0);
  EXPECT_GT(csv.rows[1].at("Rate").toDouble(), csv.rows[0].at("Rate").toDouble());
  EXPECT_EQ(csv.rows[2].at("Rate").toDouble(), 0.0);
  EXPECT_TRUE(list.err.contains("At T9 = 1E-06 the rate is below the smallest number"))
      << list.err.toStdString();

  const auto window = tarvena::testing::runBatch(
      {"--window", "frmRate", "--answer", kExamples + "n14pg_rate.ttp", "--click", "mnuFileOpen",
       "--set", "SSTab1=2", "--set", "Option1(0)=1", "--set", "Text3(0)=1", "--set",
       "Text3(1)=0.03", "--set", "Text3(2)=1", "--click", "Command4(0)", "--print",
       "Spreadsheet3"});
  EXPECT_EQ(window.status, 0) << window.err.toStdString();
  EXPECT_TRUE(window.err.contains("cannot be fitted to 1 temperature with a rate; not made; the "
                                  "rates stand."))
      << window.err.toStdString();
  EXPECT_FALSE(window.err.contains("An error occured somewhere"));
  const Csv grid = parseCsv(window.out, '\t');
  ASSERT_EQ(grid.rows.size(), 1u);
  EXPECT_GT(grid.rows[0].at("Rate").trimmed().toDouble(), 0);

  const CliRun approximation =
      runTarvena({"rate", kExamples + "n14pg_rate.ttp", "--method", "approximation"});
  EXPECT_EQ(approximation.status, 1);
  EXPECT_TRUE(approximation.err.contains("\"S0(MeV.b)=\" is empty"))
      << approximation.err.toStdString();
}

TEST(CommandLine, RMatrixFitGivesParametersWithErrors) {
  const CliRun run =
      runTarvena({"rmatrix", kExamples + "c12pg_rmatrix.trm", "--fit", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(run.out.toUtf8(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
  const QJsonObject top = json.object();
  EXPECT_TRUE(top["reaction"].toString().startsWith("p + 12C"));
  EXPECT_TRUE(top["method"].toString().contains("minimisation"));
  const QJsonArray parameters = top["parameters"].toArray();
  QStringList names;
  for (const auto &p : parameters) {
    const QJsonObject o = p.toObject();
    names << o["name"].toString();
    ASSERT_TRUE(o["value"].isDouble());
    ASSERT_TRUE(o["error"].isDouble()) << o["name"].toString().toStdString();
    EXPECT_GT(o["error"].toDouble(), 0);
    EXPECT_TRUE(std::isfinite(o["error"].toDouble()));
  }
  EXPECT_EQ(names, (QStringList{"E1", "G1", "Gg1", "C"}));
  // The document holds the window's fit of the same data (pole energy 0.422204511975036 MeV,
  // chi2 = 1.95839243601175): starting from it the minimisation cannot end worse, and the pole
  // stays within its error of it.
  EXPECT_LE(top["chi2"].toDouble(), 1.95839243601175 * (1 + 1e-12));
  const QJsonObject E1 = parameters[0].toObject();
  EXPECT_LE(std::fabs(E1["value"].toDouble() - 0.422204511975036), E1["error"].toDouble());
  // The S-factor rows: one per data point, S th positive.
  const QJsonArray rows = top["rows"].toArray();
  EXPECT_GT(rows.size(), 50);
  for (const auto &row : rows) EXPECT_GT(row.toArray()[3].toDouble(), 0);
}

// The potential document holds the grid its window wrote (E in column 1, the total S in column 5,
// five significant digits, before the first end record); the command line's S agrees with it.
TEST(CommandLine, PotentialSFactorAgreesWithTheSavedGrid) {
  QFile file(kExamples + "p12c_capture.tpm");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  std::map<int, std::pair<QString, QString>> saved; // row -> E, total S
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QStringList f = QString::fromUtf8(line).trimmed().split(',');
    if (f.size() != 3) continue;
    if (f[0] == "0" && f[1] == "0") break;
    if (f[0].toInt() >= 3 && f[1] == "1") saved[f[0].toInt()].first = f[2];
    if (f[0].toInt() >= 3 && f[1] == "5") saved[f[0].toInt()].second = f[2];
  }
  ASSERT_GT(saved.size(), 10u);
  const CliRun run = runTarvena({"potential", kExamples + "p12c_capture.tpm"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Csv csv = parseCsv(run.out);
  ASSERT_EQ(csv.rows.size(), saved.size());
  std::size_t i = 0;
  for (const auto &[row, values] : saved) {
    EXPECT_TRUE(agreesToPrintedDigits(csv.rows[i].at("E").toDouble(), values.first));
    EXPECT_TRUE(agreesToPrintedDigits(csv.rows[i].at("S total").toDouble(), values.second))
        << "row " << row << ": " << csv.rows[i].at("S total").toStdString() << " against "
        << values.second.toStdString();
    ++i;
  }
}

// A reference case of tests/data/rate/ (inputs and every cell's value from mpmath at 30 digits,
// make_rate_cases.py) typed into the rate window, computed and saved as a document; the command
// line on that document gives every number of the grid to 1E-6 of the reference, the accuracy
// the rate engine is held to, where the window prints only three digits.
TEST(CommandLine, RatesOfSavedDocumentsAgreeWithIndependentReferences) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QString name : {"c12pg_simple_standard", "he3ag_simple_regular", "c12pg_resonant_each",
                             "he3ag_resonant_multi"}) {
    SCOPED_TRACE(name.toStdString());
    ReferenceCase ref = readReferenceCase(name);
    const QString document = dir.filePath(name + ".ttp");
    const auto saved = tarvena::testing::runBatch(
        ref.steps + QStringList{"--answer", document, "--click", "mnuFileSaveAs"});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    // The document's last run decides the method: no --method here.
    const CliRun run = runTarvena({"rate", document});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Csv csv = parseCsv(run.out);
    ASSERT_FALSE(csv.rows.empty());
    int compared = 0;
    for (const auto &[at, want] : ref.values) {
      const auto [row, column] = at;
      ASSERT_LE(row - 1, int(csv.rows.size()));
      ASSERT_LE(column, int(csv.header.size()));
      const QString got = csv.rows[std::size_t(row - 2)].at(csv.header[column - 1]);
      const bool accuracy = csv.header[column - 1] == "Accuracy";
      EXPECT_NEAR(got.toDouble(), want, accuracy ? 1E-6 : 1E-6 * std::fabs(want))
          << "row " << row << ", column " << csv.header[column - 1].toStdString();
      ++compared;
    }
    EXPECT_GT(compared, 60);
  }
}

// The fit of the example on the command line and in the window: the same parameters (the window
// prints 15 significant digits of each, 6 of each error), and errors that are the square roots
// of the diagonal of a symmetric covariance matrix whose correlations lie within [-1, 1].
TEST(CommandLine, RMatrixFitAgreesWithTheWindowAndGivesTheCovariance) {
  const QString trm = kExamples + "c12pg_rmatrix.trm";
  const CliRun cli = runTarvena({"rmatrix", trm, "--fit", "--format", "json"});
  ASSERT_EQ(cli.status, 0) << cli.err.toStdString();
  const QJsonObject top = QJsonDocument::fromJson(cli.out.toUtf8()).object();
  const QJsonArray parameters = top["parameters"].toArray();
  ASSERT_EQ(parameters.size(), 4);

  const auto window = tarvena::testing::runBatch({"--window", "frmRmat", "--answer", trm, "--click",
                                                  "mnuFileOpen", "--set", "Option1(4)=1", "--click",
                                                  "Command1", "--print", "Spreadsheet2"});
  ASSERT_EQ(window.status, 0) << window.err.toStdString();
  const QStringList rows = window.out.split('\n');
  // The window's "parameter n" rows follow the pole row and an empty row: rows 6 to 9.
  for (int k = 0; k < 4; ++k) {
    const QStringList cells = rows.value(5 + k).split('\t');
    ASSERT_GE(cells.size(), 3) << rows.value(5 + k).toStdString();
    ASSERT_TRUE(cells[0].startsWith("parameter ")) << cells[0].toStdString();
    const QJsonObject p = parameters[k].toObject();
    EXPECT_TRUE(agreesToPrintedDigits(p["value"].toDouble(), cells[1]))
        << p["name"].toString().toStdString() << ": " << p["value"].toDouble() << " against "
        << cells[1].toStdString();
    EXPECT_TRUE(agreesToPrintedDigits(p["error"].toDouble(), cells[2]))
        << p["name"].toString().toStdString() << " error: " << p["error"].toDouble() << " against "
        << cells[2].toStdString();
  }

  const QJsonArray covariance = top["covariance"].toArray();
  ASSERT_EQ(covariance.size(), 4) << cli.out.toStdString();
  for (int i = 0; i < 4; ++i) {
    const QJsonArray row = covariance[i].toArray();
    ASSERT_EQ(row.size(), 4);
    const double error = parameters[i].toObject()["error"].toDouble();
    EXPECT_NEAR(std::sqrt(row[i].toDouble()), error, 1e-12 * error) << i;
    for (int j = 0; j < 4; ++j) {
      const double cij = row[j].toDouble();
      EXPECT_EQ(cij, covariance[j].toArray()[i].toDouble()) << i << ", " << j;
      const double ej = parameters[j].toObject()["error"].toDouble();
      EXPECT_LE(std::fabs(cij), error * ej * (1 + 1e-12)) << i << ", " << j;
    }
  }
}

// --energies: the R-matrix S-factor at one energy of the data with the document's poles is the
// saved grid's (row 13 of the document: E = 1.30154E-01 MeV, S th = 1.99512E-03 MeV b); after
// --fit it uses the fitted poles; the potential S-factor at 0.05 and 0.1 MeV is the document's
// grid of 0.05 MeV steps at those energies.
TEST(CommandLine, EnergiesOptionRecomputesAtTheGivenEnergies) {
  const QString trm = kExamples + "c12pg_rmatrix.trm";
  const CliRun one = runTarvena({"rmatrix", trm, "--energies", "0.130154:0.130154:1"});
  ASSERT_EQ(one.status, 0) << one.err.toStdString();
  const Csv at = parseCsv(one.out);
  ASSERT_EQ(at.rows.size(), 1u);
  EXPECT_TRUE(agreesToPrintedDigits(at.rows[0].at("S th").toDouble(), "1.99512E-03"))
      << at.rows[0].at("S th").toStdString();

  const CliRun fit = runTarvena({"rmatrix", trm, "--fit"});
  const CliRun fitThenEnergies = runTarvena({"rmatrix", trm, "--fit", "--energies", "0.1:0.5:0.1"});
  ASSERT_EQ(fitThenEnergies.status, 0) << fitThenEnergies.err.toStdString();
  const auto parameterLines = [](const QString &out) {
    return out.split('\n').filter(QRegularExpression("^# parameter "));
  };
  EXPECT_EQ(parameterLines(fitThenEnergies.out), parameterLines(fit.out));
  EXPECT_EQ(parameterLines(fit.out).size(), 4);
  EXPECT_EQ(parseCsv(fitThenEnergies.out).rows.size(), 5u);

  const QString tpm = kExamples + "p12c_capture.tpm";
  const Csv all = parseCsv(runTarvena({"potential", tpm}).out);
  const CliRun two = runTarvena({"potential", tpm, "--energies", "0.05:0.1:0.05"});
  ASSERT_EQ(two.status, 0) << two.err.toStdString();
  const Csv some = parseCsv(two.out);
  ASSERT_EQ(some.rows.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(some.rows[i].at("S total").toDouble() / all.rows[i].at("S total").toDouble(), 1,
                1e-12);
}

// --fit varies exactly the parameters the window marked red: a copy of the example with only the
// pole energy and C marked fits those two and keeps G and Gg at the document's values; a copy
// without marks is refused with the window's own message.
TEST(CommandLine, RMatrixFitVariesTheMarkedParameters) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile example(kExamples + "c12pg_rmatrix.trm");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  const QByteArray text = example.readAll();
  const QByteArray marks = "\"varied parameters\",4\r\n1,4\r\n4,1\r\n4,2\r\n4,3\r\n";
  ASSERT_TRUE(text.contains(marks));
  const auto copy = [&](const QString &name, const QByteArray &section) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(text).replace(marks, section));
    return f.fileName();
  };
  const QString two = copy("two.trm", "\"varied parameters\",2\r\n1,4\r\n4,1\r\n");
  const QString none = copy("none.trm", "\"varied parameters\",0\r\n");

  const CliRun run = runTarvena({"rmatrix", two, "--fit", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QJsonObject top = QJsonDocument::fromJson(run.out.toUtf8()).object();
  QStringList names;
  for (const auto &p : top["parameters"].toArray()) names << p.toObject()["name"].toString();
  EXPECT_EQ(names, (QStringList{"E1", "C"}));
  // The fixed widths are the document's observed G and Gg (row 4, columns 2 and 3).
  const QRegularExpression cells("\r\n4,2,\"?([^\"\r]+)\"?\r\n4,3,\"?([^\"\r]+)\"?\r\n");
  const QRegularExpressionMatch m = cells.match(QString::fromUtf8(text));
  ASSERT_TRUE(m.hasMatch());
  const double G = m.captured(1).toDouble(), Gg = m.captured(2).toDouble();
  ASSERT_NE(G, 0);
  ASSERT_NE(Gg, 0);
  EXPECT_NEAR(top["observed G1"].toDouble(), G, 1e-12 * std::fabs(G));
  EXPECT_NEAR(top["observed Gg1"].toDouble(), Gg, 1e-12 * std::fabs(Gg));

  const CliRun refused = runTarvena({"rmatrix", none, "--fit"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.contains("Please select parameters for minimization"))
      << refused.err.toStdString();
}

struct Refusal {
  const char *what;
  QStringList args; // %T stands for a truncated copy, %D for a damaged copy of the rate example
  int status;
  const char *message; // on standard error
};

TEST(CommandLine, RefusalsAndUsageErrorsHaveTheirExitCodes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile example(kExamples + "n14pg_rate.ttp");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = example.readAll().split('\n');
  const QString truncated = dir.filePath("truncated.ttp"), damaged = dir.filePath("damaged.ttp");
  QFile t(truncated), d(damaged);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly) && d.open(QIODevice::WriteOnly));
  t.write(lines.mid(0, 200).join('\n'));
  QList<QByteArray> broken = lines;
  broken[38] = "2,1,\"0.223"; // an unclosed quote
  d.write(broken.join('\n'));
  t.close();
  d.close();
  // A document beyond the input limit is refused from its size, unread (a sparse file).
  const QString huge = dir.filePath("huge.ttp");
  QFile h(huge);
  ASSERT_TRUE(h.open(QIODevice::WriteOnly) && h.resize(33 * 1024 * 1024));
  h.close();
  const QString good = kExamples + "n14pg_rate.ttp";
  // A potential document whose final-state well repels: no bound state to capture into.
  QFile potential(kExamples + "p12c_capture.tpm");
  ASSERT_TRUE(potential.open(QIODevice::ReadOnly));
  const QByteArray wells = potential.readAll();
  ASSERT_EQ(wells.count("\"-38.756\""), 1);
  const QString unbound = dir.filePath("unbound.tpm");
  QFile u(unbound);
  ASSERT_TRUE(u.open(QIODevice::WriteOnly));
  u.write(QByteArray(wells).replace("\"-38.756\"", "\"20\""));
  u.close();

  const std::vector<Refusal> cases = {
      {"truncated document", {"rate", truncated}, 1, "truncated.ttp"},
      {"damaged document", {"rate", damaged}, 1, "damaged.ttp"},
      {"missing document", {"rate", dir.filePath("none.ttp")}, 1, "none.ttp"},
      {"document beyond the input limit", {"rate", huge}, 1, "larger than 32 MB"},
      {"rate document as R-matrix", {"rmatrix", good}, 1, "n14pg_rate.ttp"},
      {"temperature not above 0", {"rate", good, "--t9", "0,1"}, 1, "--t9"},
      {"potential without a bound final state",
       {"potential", unbound},
       1,
       "unbound.tpm was refused\nNo bound state\nFinal state: no bound state with 0 radial nodes "
       "below 0 MeV"},
      {"unknown option", {"rate", good, "--bogus"}, 2, "--bogus"},
      {"option of another command", {"rate", good, "--fit"}, 2, "--fit"},
      {"no document", {"rate"}, 2, "wants a document"},
      {"two documents", {"rate", good, good}, 2, "one document"},
      {"unknown format", {"rate", good, "--format", "xml"}, 2, "xml"},
      {"unknown method", {"rate", good, "--method", "fancy"}, 2, "fancy"},
      {"option without its value", {"rate", good, "--t9"}, 2, "--t9"},
      {"malformed energies",
       {"rmatrix", kExamples + "c12pg_rmatrix.trm", "--energies", "1:2"},
       2,
       "MIN:MAX:STEP"},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = runTarvena(c.args);
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
}

TEST(CommandLine, HelpForTheProgramAndEachCommand) {
  for (const QStringList &args :
       {QStringList{"--help"}, QStringList{"rate", "--help"}, QStringList{"rmatrix", "--help"},
        QStringList{"potential", "--help"}}) {
    const CliRun run = runTarvena(args);
    EXPECT_EQ(run.status, 0) << args.join(' ').toStdString();
    EXPECT_TRUE(run.out.startsWith("Usage: tarvena")) << run.out.toStdString();
  }
}

// --out writes what standard output would show, and a file that cannot be written leaves exit 1
// and no file.
TEST(CommandLine, OutWritesTheWholeFileOrNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("rates.json");
  const QStringList args = {"rate", kExamples + "n14pg_rate.ttp", "--format", "json"};
  const CliRun printed = runTarvena(args);
  ASSERT_EQ(printed.status, 0);
  const CliRun written = runTarvena(args + QStringList{"--out", out});
  ASSERT_EQ(written.status, 0) << written.err.toStdString();
  EXPECT_TRUE(written.out.isEmpty());
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), printed.out);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"rates.json"});

  const QString nowhere = dir.filePath("missing/rates.json");
  const CliRun failed = runTarvena(args + QStringList{"--out", nowhere});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.err.contains(nowhere)) << failed.err.toStdString();
  EXPECT_FALSE(QFile::exists(nowhere));
}

// The command line loads no window library (a script's run must not pay for the start of the
// desktop toolkit, nor need its libraries); without a subcommand it starts the workbench beside
// it, and says so when that is missing.
TEST(CommandLine, RunsWithoutTheToolkitAndStartsTheWorkbenchOtherwise) {
  QProcess ldd;
  ldd.start("ldd", {TARVENA_EXE});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
  ASSERT_TRUE(libraries.contains("libc.so")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("Qt", Qt::CaseInsensitive)) << libraries.toStdString();

  // Plain `tarvena` becomes the workbench, which keeps running until it is closed.
  QProcess workbench;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  workbench.setProcessEnvironment(env);
  workbench.start(TARVENA_EXE, QStringList{});
  ASSERT_TRUE(workbench.waitForStarted(30000));
  EXPECT_FALSE(workbench.waitForFinished(3000)) << workbench.readAllStandardError().toStdString();
  workbench.kill();
  workbench.waitForFinished(30000);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString alone = dir.filePath("tarvena");
  ASSERT_TRUE(QFile::copy(TARVENA_EXE, alone));
  QProcess orphan;
  orphan.start(alone, {});
  ASSERT_TRUE(orphan.waitForFinished(30000));
  EXPECT_EQ(orphan.exitCode(), 1);
  EXPECT_TRUE(
      QString::fromUtf8(orphan.readAllStandardError()).contains("cannot start the workbench"));
}

// The example's fit from its saved start and from starts with the width, gamma width and C 30 %
// off (and the energy up to 10 %, a third of a width): each reaches the minimum of its data,
// chi2 = 1.9579495 per point, with the profile interval of each parameter around its value. A
// start 30 % off in energy (3.5 widths above the resonance) does not, and says so.
TEST(CommandLine, RMatrixExampleFitReachesItsMinimumFromDistantStarts) {
  QFile example(kExamples + "c12pg_rmatrix.trm");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(example.readAll()).split("\r\n");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The first cells of row 4, columns 1-3 (E, G, Gg) and row 1, column 4 (C) scaled.
  const auto startAt = [&](const std::array<double, 4> &factor) {
    QStringList out;
    std::map<QString, double> scale = {
        {"4,1", factor[0]}, {"4,2", factor[1]}, {"4,3", factor[2]}, {"1,4", factor[3]}};
    for (const QString &line : lines) {
      const QString key = line.section(',', 0, 1);
      if (const auto it = scale.find(key); it != scale.end()) {
        out << key + "," + QString::number(line.section(',', 2).toDouble() * it->second, 'g', 17);
        scale.erase(it);
      } else {
        out << line;
      }
    }
    const QString name = dir.filePath("start.trm");
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(out.join("\r\n").toUtf8());
    return name;
  };
  const std::vector<std::array<double, 4>> starts = {
      {1, 1, 1, 1},          {1.05, 1.3, 1.3, 1.3}, {0.95, 0.7, 0.7, 0.7},
      {1.05, 0.7, 1.3, 0.7}, {0.95, 1.3, 0.7, 1.3}, {1.1, 1.3, 1.3, 1.3},
  };
  for (const auto &factor : starts) {
    const CliRun run = runTarvena({"rmatrix", startAt(factor), "--fit", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject top = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(top["fit"].toString(), "converged") << factor[0] << " " << factor[1];
    EXPECT_TRUE(top["errors"].toString().startsWith("unscaled"))
        << top["errors"].toString().toStdString();
    EXPECT_NEAR(top["chi2"].toDouble(), 1.9579495, 1e-7) << factor[0] << " " << factor[1];
    for (const auto &p : top["parameters"].toArray()) {
      const QJsonObject o = p.toObject();
      ASSERT_TRUE(o["lower"].isDouble() && o["upper"].isDouble())
          << o["name"].toString().toStdString();
      EXPECT_LT(o["lower"].toDouble(), o["value"].toDouble());
      EXPECT_GT(o["upper"].toDouble(), o["value"].toDouble());
    }
  }
  // Scaled errors: sqrt(chi2/nu) times the unscaled ones, and the output says so.
  const CliRun plain = runTarvena({"rmatrix", startAt({1, 1, 1, 1}), "--fit", "--format", "json"});
  const CliRun scaled =
      runTarvena({"rmatrix", startAt({1, 1, 1, 1}), "--fit", "--scale-errors", "--format", "json"});
  ASSERT_EQ(scaled.status, 0) << scaled.err.toStdString();
  const QJsonObject a = QJsonDocument::fromJson(plain.out.toUtf8()).object();
  const QJsonObject b = QJsonDocument::fromJson(scaled.out.toUtf8()).object();
  EXPECT_TRUE(b["errors"].toString().startsWith("scaled by sqrt(chi2/nu)"));
  int points = 0; // the rows taking part in the fit (column "excluded" 0)
  for (const auto &row : a["rows"].toArray()) points += row.toArray()[2].toDouble() == 0 ? 1 : 0;
  const double factor = std::sqrt(a["chi2"].toDouble() * points / (points - 4));
  for (int j = 0; j < 4; ++j)
    EXPECT_NEAR(b["parameters"].toArray()[j].toObject()["error"].toDouble(),
                factor * a["parameters"].toArray()[j].toObject()["error"].toDouble(),
                1e-9 * a["parameters"].toArray()[j].toObject()["error"].toDouble());

  const CliRun far = runTarvena({"rmatrix", startAt({1.3, 1.3, 1.3, 1.3}), "--fit"});
  EXPECT_EQ(far.status, 0) << far.err.toStdString();
  EXPECT_TRUE(far.out.contains("# fit: Not converged")) << far.out.toStdString();
  EXPECT_FALSE(far.out.contains("# parameter "));
}

} // namespace
