// The R-matrix calculation as the window runs it: the texts of its boxes and grid cells in, the
// cells to write, the messages to show and the minimisation log out. No Qt.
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

#include "common/runcontext.h"
#include "rmatrix/rmatrix_fit.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena::rmatrix {

enum class Mode {
  ObservedToCalculated = 0, // "Observed -> calculated"
  CalculatedToObserved = 1, // "Calculated -> observed"
  AtExperimentalPoints = 2, // "S-factor (at experimental points)"
  AtEnergies = 3,           // "S-factor at energies:"
  Minimization = 4          // "Minimization (double click on parameters to vary)..."
};

inline constexpr int kFirstPoleRow = 4;
inline constexpr int kBoundMinColumn = 8;
inline constexpr int kBoundMaxColumn = 9;
inline constexpr int kResultColumns = 6;

struct DataRow {
  std::string E, S, dS, selection; // columns 1, 2, 3 and 5 ("Selection") of the data grid
  int row = 0;                     // its row in the data grid, for messages
};

struct RMatrixRequest {
  std::array<std::string, 6> reaction;   // Text2(0..5): A1, Z1, A2, Z2, I1, I2
  std::array<std::string, 7> transition; // Text1(0..6): Li, Ji, L, Lf, Jf, Ef, a
  Mode mode = Mode::ObservedToCalculated;
  std::array<std::string, 3> energyGrid; // Text3(0..2): min, max, step
  std::string npole, C;                  // row 1, columns 2 and 4
  bool CRed = false;                     // C is varied
  // Rows 4, 5, ... of the parameter grid, columns 1-6, and the red flags of columns 1-3.
  std::vector<std::array<std::string, 6>> poleRows;
  std::vector<std::array<bool, 3>> poleRed;
  // Rows 4, 5, ... columns 8 and 9: the bounds by rank.
  std::vector<std::array<std::string, 2>> bounds;
  std::vector<DataRow> data; // data grid rows from 2 that hold anything
  bool logMode = false;      // chi-square of ln S
};

struct RMatrixCell {
  int row = 0, column = 0;
  std::string text;
};

struct RMatrixResult {
  // Messages to show in order; `fault` adds the general message after them.
  std::vector<std::string> notices;
  bool fault = false;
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
};

// The general number format for pole cells and fitted parameters (Save, Open and a new
// calculation give the same numbers) and 6 significant digits for the results table.
std::string parameterText(double x);
std::string resultText(double x);

RMatrixResult RunRMatrix(const RMatrixRequest &request, const PhysicalConstants &constants,
                         const RunContext *context = nullptr);

} // namespace tarvena::rmatrix
