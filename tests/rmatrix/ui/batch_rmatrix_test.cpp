// The R-matrix window through the headless driver, as a script drives it: the shipped example
// document reopened in a fresh process gives back its chi-square, parameters marked red with
// --color are fitted and the log is printed, and --dblclick toggles red as a user does.
#include "support/batch_run.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using tarvena::testing::BatchRun;
using tarvena::testing::runBatch;

// The cell (row, column) of a grid printed by --print: tab-separated rows.
QString cell(const QString &printed, int row, int column) {
  const QStringList rows = printed.split('\n');
  if (row > rows.size()) return {};
  const QStringList cells = rows[row - 1].split('\t');
  return column <= cells.size() ? cells[column - 1] : QString();
}

const QString kExample = TARVENA_SOURCE_DIR "/data/examples/c12pg_rmatrix.trm";

TEST(BatchRmatrix, ExampleDocumentReproducesItsFit) {
  // The document holds the fit: the same numbers come back from a new calculation.
  const BatchRun saved = runBatch({"--window", "frmRmat", "--answer", kExample, "--click",
                                   "mnuFileOpen", "--print", "Spreadsheet2"});
  ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
  EXPECT_EQ(cell(saved.out, 10, 1), "chi2=");
  const QString chi2 = cell(saved.out, 10, 2);
  ASSERT_FALSE(chi2.isEmpty());

  const BatchRun again =
      runBatch({"--window", "frmRmat", "--answer", kExample, "--click", "mnuFileOpen", "--set",
                "Option1(2)=1", "--click", "Command1", "--print", "Spreadsheet2"});
  ASSERT_EQ(again.status, 0) << again.err.toStdString();
  EXPECT_FALSE(again.err.contains("message:")) << again.err.toStdString();
  EXPECT_EQ(cell(again.out, 6, 1), "chi2=");
  EXPECT_EQ(cell(again.out, 6, 2), chi2);
  EXPECT_EQ(cell(again.out, 4, 4), cell(saved.out, 4, 4)) << "formal energy";
  EXPECT_EQ(cell(again.out, 9, 3), cell(saved.out, 13, 3)) << "first S th";
}

TEST(BatchRmatrix, ReopenedExampleFitsItsSavedMarks) {
  // The shipped document carries its red marks: a fit straight after Open varies E, G, Gg and C.
  const BatchRun run =
      runBatch({"--window", "frmRmat", "--answer", kExample, "--click", "mnuFileOpen", "--set",
                "Option1(4)=1", "--click", "Command1", "--print", "Spreadsheet2"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("message:")) << run.err.toStdString();
  EXPECT_EQ(cell(run.out, 6, 1), "parameter 1");
  EXPECT_EQ(cell(run.out, 9, 1), "parameter 4");
}

TEST(BatchRmatrix, ColorMarksParametersAndTheLogIsPrinted) {
  // Fit only C, from 0.3 away: the energy, width and gamma width stay black.
  const BatchRun run = runBatch({"--window",   "frmRmat",
                                 "--answer",   kExample,
                                 "--click",    "mnuFileOpen",
                                 "--color",    "Spreadsheet2[4,1]=0",
                                 "--color",    "Spreadsheet2[4,2]=0",
                                 "--color",    "Spreadsheet2[4,3]=0",
                                 "--color",    "Spreadsheet2[1,4]=0",
                                 "--dblclick", "Spreadsheet2[1,4]",
                                 "--cell",     "Spreadsheet2[1,4]=-0.37",
                                 "--set",      "Option1(4)=1",
                                 "--click",    "Command1",
                                 "--print",    "Spreadsheet2",
                                 "--window",   "frmrmatmini",
                                 "--print",    "Text1"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("message:")) << run.err.toStdString();
  EXPECT_EQ(cell(run.out, 6, 1), "parameter 4");
  EXPECT_EQ(cell(run.out, 7, 1), "chi2=");
  EXPECT_TRUE(run.out.contains("\nIteration 1 ")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("\nIteration 2 "));

  // A double click on a red cell turns it black again: nothing left to vary.
  const BatchRun off = runBatch({"--window",   "frmRmat",
                                 "--answer",   kExample,
                                 "--click",    "mnuFileOpen",
                                 "--color",    "Spreadsheet2[4,1]=0",
                                 "--color",    "Spreadsheet2[4,2]=0",
                                 "--color",    "Spreadsheet2[4,3]=0",
                                 "--color",    "Spreadsheet2[1,4]=255",
                                 "--dblclick", "Spreadsheet2[1,4]",
                                 "--set",      "Option1(4)=1",
                                 "--click",    "Command1"});
  EXPECT_TRUE(off.err.contains("message: Please select parameters for minimization"))
      << off.err.toStdString();
}

} // namespace
