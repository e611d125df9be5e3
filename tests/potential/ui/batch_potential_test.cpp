// The shipped potential-model examples run through the headless driver as a user scripts them:
// open the document, compute the bound state and the S-factor.
// The numbers are checked against the adaptive-ODE reference of
// tests/data/potential/make_potential_reference.py (lines "example").
#include "common/format.h"
#include "support/batch_run.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tarvena::testing::BatchRun;
using tarvena::testing::runBatch;

struct ExampleRow {
  double E, Ef, delta, sigma, S;
};

std::vector<ExampleRow> referenceRows(const QString &file) {
  QFile in(TARVENA_TEST_DATA_DIR "/potential/potential_reference.txt");
  EXPECT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
  std::vector<ExampleRow> rows;
  QTextStream text(&in);
  while (!text.atEnd()) {
    const QStringList f = text.readLine().split(' ', Qt::SkipEmptyParts);
    if (f.size() == 8 && f[0] == "example" && f[1] == file)
      rows.push_back(
          {f[2].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toDouble(), f[7].toDouble()});
  }
  return rows;
}

double val(const QString &text) {
  return tarvena::Val(text.toStdString());
}

// The atomic mass of 14N (u) as the rate example's reaction record holds it.
const QString kMass14N = "14.0030740042";

TEST(PotentialExamples, ComputeAgainstTheOdeReference) {
  struct Case {
    const char *file;
    int energies;
  } cases[] = {{"p12c_capture.tpm", 20}, {"n12c_capture.tpm", 50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<ExampleRow> reference = referenceRows(c.file);
    ASSERT_EQ(reference.size(), 2u);
    const BatchRun run = runBatch({"--window", "frmpot", "--answer",
                                   TARVENA_SOURCE_DIR "/data/examples/" + QString(c.file),
                                   "--click", "menuFileOpen", "--click", "Command1", "--print",
                                   "Text6", "--click", "Command2", "--print", "Spreadsheet1"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // A 100 fm mesh: no warning about the overlap cut at the last point, no other message.
    EXPECT_FALSE(run.err.contains("message:")) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 3 + c.energies);
    // Bound state: Numerov on the mesh against the half-line eigenvalue, measured 1E-4 MeV.
    EXPECT_NEAR(val(lines[0]), reference[0].Ef, 5E-4);
    // The results grid: titles in rows 1 and 2, the energies below.
    EXPECT_EQ(lines[2].split('\t').value(0), "Ecm (MeV)");
    for (const ExampleRow &r : reference) {
      bool found = false;
      for (int k = 0; k < c.energies; ++k) {
        const QStringList cells = lines[3 + k].split('\t');
        if (std::fabs(val(cells[0]) - r.E) > 1E-9) continue;
        found = true;
        EXPECT_NEAR(val(cells[1]), r.delta, 1E-3 * std::fabs(r.delta) + 1E-3) << r.E;
        // Four digits shown: within 2E-3 of the reference (measured 2E-4 on the engine).
        EXPECT_NEAR(val(cells[2]), r.sigma, 2E-3 * r.sigma) << r.E;
        EXPECT_NEAR(val(cells[3]), r.S, 2E-3 * r.S) << r.E;
        EXPECT_EQ(cells[4], cells[3]);
      }
      EXPECT_TRUE(found) << r.E;
    }
  }
}

// Pressing "S-factor" in the potential window changes nothing in the rate window: with the 14N
// document open there, its reaction, its status line and its unsaved state stay; "New rate..."
// afterwards asks no "Save changes?". Only the hand-over ("Compute rate") brings p + 12C, and
// only once the rate window's unsaved work was saved or given up (here refused: nothing moves).
TEST(PotentialExamples, TheSFactorRunLeavesTheRateWindowAlone) {
  const QString examples = TARVENA_SOURCE_DIR "/data/examples/";
  const QStringList openBoth = {"--window",       "frmRate", "--answer", examples + "n14pg_rate.ttp",
                                "--click",        "mnuFileOpen", "--window", "frmpot",
                                "--answer",       examples + "p12c_capture.tpm",
                                "--click",        "menuFileOpen"};
  const QStringList printRecord = {"--window", "frmRate", "--print", "Text2(2)",
                                   "--print",  "Text2(3)", "--print", "Combo1"};
  BatchRun run = runBatch(openBoth + QStringList{"--click", "Command1", "--click", "Command2"} +
                          printRecord + QStringList{"--click", "mnuFileNew"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QStringList lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], kMass14N);
  EXPECT_EQ(lines[1], "7");
  EXPECT_FALSE(run.err.contains("question:")) << "the rate document stayed unmodified";

  // The hand-over asks first; refused, the rate window keeps its reaction. Typed changes make the
  // rate window's work unsaved, so that the question comes.
  run = runBatch(openBoth + QStringList{"--click", "Command2", "--window", "frmRate", "--set",
                                        "Text4(0)=4", "--window", "frmpot", "--answer", "cancel",
                                        "--click", "Command4"} +
                 printRecord);
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], kMass14N);
  EXPECT_TRUE(run.err.contains("question:")) << run.err.toStdString();

  // Accepted, the curve arrives with the reaction it was computed for.
  run = runBatch(openBoth + QStringList{"--click", "Command2", "--click", "Command4"} +
                 printRecord);
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], "12");
  EXPECT_EQ(lines[1], "6");
}

// The thermal capture cross section of the neutron example (0.0253 eV in the laboratory), the
// number its README compares with the measured 3.53 mb, against the ODE reference (line
// "thermal" of potential_reference.txt).
TEST(PotentialExamples, NeutronExampleThermalCrossSection) {
  QFile in(TARVENA_TEST_DATA_DIR "/potential/potential_reference.txt");
  ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList thermal;
  QTextStream text(&in);
  while (!text.atEnd()) {
    const QStringList f = text.readLine().split(' ', Qt::SkipEmptyParts);
    if (f.size() == 8 && f[0] == "thermal") thermal = f;
  }
  ASSERT_EQ(thermal.size(), 8);
  const BatchRun run = runBatch(
      {"--window", "frmpot", "--answer", TARVENA_SOURCE_DIR "/data/examples/n12c_capture.tpm",
       "--click", "menuFileOpen", "--set", "Text1(0)=6", "--set", "Text1(3)=" + thermal[2], "--set",
       "Text1(4)=" + thermal[2], "--click", "Command2", "--print", "Spreadsheet1"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 3);
  const QStringList cells = lines[2].split('\t');
  ASSERT_GE(cells.size(), 5);
  EXPECT_NEAR(val(cells[0]), thermal[2].toDouble(), 1E-14);
  // sigma in b: Numerov against the ODE solution, measured 3.6E-4 relative.
  const double sigma = thermal[6].toDouble();
  EXPECT_NEAR(val(cells[2]), sigma, 2E-3 * sigma);
  EXPECT_NEAR(val(cells[3]), sigma * thermal[2].toDouble(), 2E-3 * sigma * thermal[2].toDouble());
  // The s-wave phase at thermal energy gives the scattering length the well was fitted to,
  // a = -tan(delta)/k = +6.1 fm, with k^2 = E / (hbar^2/2mu), mu = 12/13 u.
  const double Kh = 197.327 * 197.327 / (2 * 931.49386 * 12.0 / 13.0);
  const double k = std::sqrt(thermal[2].toDouble() / Kh);
  EXPECT_NEAR(-std::tan(val(cells[1]) * M_PI / 180) / k, 6.1, 0.01);
}

} // namespace
