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

} // namespace
