// The potential calculation as the user types it and sees it: the texts of the boxes and of the
// initial-state columns (as the window holds them and a document stores them) read into the
// engine's typed input with the lenient numeric parse `Val`, and the typed result written back
// as the cells of the results grid in the chosen number format, with the messages in order.
// Qt-free, so that the window and the command line read a calculation the same way.
#pragma once

#include "common/failure.h"
#include "common/runcontext.h"
#include "potential/potential_engine.h"
#include "reaction/reaction.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena {

inline const char *const kNoBoundStateText = "No bound state";
inline const char *const kEnergiesIncorrectMessage = "Energies incorrect!";
inline const char *const kSelectionRulesMessage =
    "Check your data. Some angular momenta do not match selection rules";
inline const char *const kNotCoulombMessage = "Potentiel not coulombian";
// "Npoint" holding this word: the run chooses the mesh from the final state's binding energy, so
// that the capture integrand has died out at its end (MeshReachForCapture). New calculations
// start with it; a document that holds a number keeps its mesh.
inline const char *const kAutoMeshText = "auto";
// True when "Npoint" asks for the mesh chosen from the bound state (blanks and case ignored).
bool IsAutoMesh(const std::string &npoint);

// The inputs as typed. Spins of the final and initial states follow the doubling convention of
// the compound system (a half-integer spin is entered doubled).
struct PotentialTexts {
  std::array<std::string, 6> reaction;        // A1, Z1, A2, Z2, I1, I2
  std::string digits;                         // decimals of the results
  std::string npoint = "auto";                // mesh points N, or "auto" (kAutoMeshText)
  std::string step = "0.1";                   // mesh step h (fm)
  std::string emin, emax, estep;              // energy grid (MeV)
  std::string multipole;                      // lambda
  bool expFormat = false;                     // results in exponential format
  int finalForm = 0;                          // index of the chosen form (below 0: none chosen)
  int initialForm = 0;                        // the same for every initial state
  std::array<std::string, 3> finalParameters; // V0, r0, a
  std::string finalL;                         // relative angular momentum l_f
  std::string channelSpin;                    // I
  std::string finalJ;                         // J_f
  std::string spectroscopicFactor;
  std::string coulombRadius; // Rc (fm)
  std::string nodes;         // nr
  std::string stateCount;    // M
  // One entry per initial state: V0, r0, a, l, J as typed.
  std::vector<std::array<std::string, 5>> initialStates;
};

enum class PotentialCommand {
  BoundState, // "Compute Energy": the reaction, the mesh, the final state
  SFactor,    // "S-factor": all of the above, the energy grid, the multipole, the initial states
};

// The typed input of the texts, read as the boxes are read (no check: CheckPotentialInputs and
// the reaction record's check come first). The energy grid, the multipole and the initial
// states are read for the S-factor only.
PotentialInput ReadPotentialInput(const PotentialTexts &texts, const PhysicalConstants &constants,
                                  PotentialCommand command);

// The number format of the results: "0." followed by `digits` zeros, "E+00" appended in
// exponential format. Throws CalcFault for a non-finite x.
std::string FormatResult(double x, int digits, bool exponential);

// A cell of the results grid, (row, column) from 1.
struct PotentialCell {
  int row = 0;
  int column = 0;
  std::string text;
};

// What "Compute Energy" shows.
struct FinalStateView {
  bool stopped = false; // the input was refused (the notices say why); nothing computed
  bool fault = false;   // the general message, with `failure` on its second line
  std::vector<std::string> notices;
  std::optional<Failure> failure;
  bool bound = false;
  double Ef = 0.0;        // MeV
  std::string energyText; // Ef in the results' number format, or "No bound state"
  int N = 0;
  double h = 0.0;
  std::vector<double> u; // u_f(1 ... N); zeros when there is no bound state
  ReactionQuantities quantities;
};
FinalStateView ShowFinalState(const PotentialTexts &texts, const PhysicalConstants &constants);

// What "S-factor" shows.
struct SFactorView {
  bool stopped = false;             // refused before anything was computed (the notices say why)
  bool fault = false;               // the general message, with `failure` on its second line
  bool cancelled = false;           // Stop: the rows finished before it are kept, no totals
  std::vector<std::string> notices; // messages in order (the general message not among them)
  std::optional<Failure> failure;
  std::string status;               // a reason for the status line (a forbidden transition)
  std::string energyText;           // the final state's energy (empty when not reached)
  std::vector<PotentialCell> cells; // results grid, titles and rows, in write order
  int stateCount = 0;               // M
  int totalColumn = 0;              // 3M + 2
  std::string tailNotice;           // the warning that the overlap was cut at the end of the mesh
  PotentialInput input;             // the input as read, for the plots
  SFactorResult result;             // every number at full precision
};
SFactorView ShowSFactor(const PotentialTexts &texts, const PhysicalConstants &constants,
                        const RunContext *context = nullptr);

// The engine's progress as the status texts "Ef=-1.94 MeV" and "E=0.1 MeV - State 1", said
// through `context`. The returned value refers to `context`, which must outlive it.
SFactorProgress ProgressTexts(const RunContext &context);

// The warning that the radial integral was cut at the last mesh point r (fm), with the ratio of
// the integrand there to its largest value.
std::string TailNotice(double r, double ratio);

// The phase shift in degrees as the results grid shows it.
double PhaseDegrees(double delta);

// A count typed in a box, read as the nearest whole number and kept within [low, high] (text,
// infinities and NaN included), for layout decisions (columns of the initial-state grid) that
// must not depend on a valid input.
int ClampedCount(const std::string &text, int low, int high);

} // namespace tarvena
