// Between the R-matrix window's texts and the R-matrix engine: the boxes and grid cells read into
// the engine's problem (the lenient number reading of the boxes, every input check with its
// message), and the engine's solution laid out as the cells of the parameter grid, the status
// text and the minimisation log, in the window's fixed number formats. The window and the
// command line (which reads the same texts from a document) both use it. No Qt.
//
// Layout of the parameter grid (rows and columns from 1):
//   row 1: "Npole=" | npole | "C=" | C
//   row 2: group titles; row 3: "E" "G" "Gg" "E" "G" "Gg" | (7 empty) | "min" "max"
//   rows 4 ... 3 + npole: observed E, G, Gg (columns 1-3), calculated E, G, Gg (columns 4-6)
//   rows 3 + k, columns 8-9: bounds of the k-th varied parameter (by rank), empty = none
//   from row 4 + npole, columns 1-7, the results area: an empty row, the "parameter n" rows,
//   "chi2=", an empty row, then the results table under its header row "E(MeV)",
//   "S exp(MeV-b)", "S th (MeV-b)", "delta", "S int.", "S ext.".
#pragma once

#include "common/failure.h"
#include "common/runcontext.h"
#include "rmatrix/rmatrix_engine.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena::rmatrix {

inline constexpr int kFirstPoleRow = 4;
inline constexpr int kBoundMinColumn = 8;
inline constexpr int kBoundMaxColumn = 9;
inline constexpr int kResultColumns = 6;

struct DataRow {
  std::string E, S, dS, selection; // columns 1, 2, 3 and 5 ("Selection") of the data grid
  int row = 0;                     // its row in the data grid, for messages
};

// The texts of the window as they are read for a calculation.
struct RMatrixRequest {
  std::array<std::string, 6> reaction;   // A1, Z1, A2, Z2, I1, I2
  std::array<std::string, 7> transition; // Li, Ji, L, Lf, Jf, Ef, a
  Mode mode = Mode::ObservedToCalculated;
  std::array<std::string, 3> energyGrid; // min, max, step
  std::string npole, C;                  // row 1, columns 2 and 4
  bool CRed = false;                     // C is varied
  // Rows 4, 5, ... of the parameter grid, columns 1-6, and the red flags of columns 1-3.
  std::vector<std::array<std::string, 6>> poleRows;
  std::vector<std::array<bool, 3>> poleRed;
  // Rows 4, 5, ... columns 8 and 9: the bounds by rank.
  std::vector<std::array<std::string, 2>> bounds;
  std::vector<DataRow> data; // data grid rows from 2 that hold anything
  bool logMode = false;      // chi-square of ln S
  bool scaleErrors = false;  // a fit's errors scaled by sqrt(chi2/nu)
};

// The texts read into the engine's problem, or refused.
struct ProblemReading {
  std::optional<RMatrixProblem> problem;
  std::vector<std::string> refusals; // the messages of a refused input, each shown alone
  bool fault = false;                // a value without a number: the general message
  std::string pointsText;            // "n points" of the data taking part (data modes)
};

// Reads the texts as the window reads its boxes and cells. The fitted values are kept with the
// digits of the cells (parameterText), so that the results after a fit are those a new
// calculation from the cells or a saved document gives.
ProblemReading ReadProblem(const RMatrixRequest &request, const PhysicalConstants &constants);

struct RMatrixCell {
  int row = 0, column = 0;
  std::string text;
};

struct RMatrixResult {
  // Messages to show in order; `fault` adds the general message after them, with the reason of
  // `failure` (when there is one) on a second line.
  std::vector<std::string> notices;
  bool fault = false;
  std::optional<Failure> failure;
  bool stopped = false;   // an input check refused the run; the grid is not touched
  bool cancelled = false; // the user stopped the minimisation
  // Cells to write, after the results area (rows from `clearFrom`, columns 1-7) is emptied.
  std::vector<RMatrixCell> cells;
  int clearFrom = 0;              // 0: nothing to clear
  int resultsHeaderRow = 0;       // the header row of the results table (0 when none was written)
  int resultCount = 0;            // energies in the results table
  std::string pointsText;         // "n points" of the data taking part in the fit
  std::optional<std::string> log; // the minimisation log of a successful fit
  std::vector<std::string> logLines;
  FitCounters counters;
  int iterations = 0;
  long coulombEvaluations = 0; // Coulomb-function calls: channel factors and external integrals
  // The computed curve at full precision: every energy of the results table and its S th.
  std::vector<double> energies, sfactor;
  std::optional<RMatrixSolution> solution; // the engine's numbers, when it gave them
};

// The general number format for pole cells and fitted parameters (Save, Open and a new
// calculation give the same numbers) and 6 significant digits for the results table.
std::string parameterText(double x);
std::string resultText(double x);

// The bounds of the varied parameters (texts by rank, empty = none) checked before a fit: a
// message naming the parameter when a bound is not a number, when min is not below max, or when
// the start lies outside its bounds; nothing when the fit can start.
std::optional<std::string> checkBounds(const std::vector<double> &x, const std::vector<int> &vary,
                                       const std::vector<std::string> &lo,
                                       const std::vector<std::string> &hi);

// The minimisation log: its column titles ("Iteration n E1 Gg1 C chi2"), one line per entry
// ("Iteration 2 4.215E-01 ... chi2=1.234"), and the whole log with "\r\n" after each line.
std::string logHeader(const std::vector<int> &varied, int n);
std::string logLine(const IterationEntry &entry, const std::vector<int> &varied);
std::string logText(const std::vector<IterationEntry> &log, const std::vector<int> &varied, int n);

// The calculation as the window runs it: texts in, the cells to write and the messages out. The
// minimisation's log lines are said on `context` as they are made.
RMatrixResult RunRMatrix(const RMatrixRequest &request, const PhysicalConstants &constants,
                         const RunContext *context = nullptr);

} // namespace tarvena::rmatrix
