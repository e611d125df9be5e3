// Potential model of radiative capture: a final bound state of the two nuclei in a nuclear
// (Gaussian or Woods-Saxon) plus Coulomb potential, initial scattering states each in its own
// potential, and the electric-multipole capture cross sections and S-factors between them.
//
// Plain C++: the potential window reads its boxes and grid cells into PotentialInput (texts as
// typed; the engine applies the lenient numeric parse `Val`), calls an entry point, writes the
// returned cells into its grids and passes the notices, in order, to the message service. When
// `fault` is set the window then shows "An error occured somewhere. Please check your data."
#pragma once

#include "common/runcontext.h"
#include "reaction/reaction.h"

#include <array>
#include <string>
#include <vector>

namespace tarvena {

// Bounds of the window's inputs.
inline constexpr int kMaxMeshPoints = 100000;
inline constexpr int kMinMeshPoints = 6;
inline constexpr int kMaxInitialStates = 25; // columns of the initial-state grid
inline constexpr int kMaxEnergies = 100000;  // rows of one S-factor run
inline constexpr int kMaxMultipole = 4;
// Tolerance (fm^-2) of the scattering solver: where the potential counts as Coulomb, and when
// the matching amplitude has settled.
inline constexpr double kScatteringTolerance = 1E-05;
// The radial integral stops at the last mesh point. The run warns when the integrand there is
// above this fraction of its largest value: the overlap beyond N*h is then missing.
inline constexpr double kTailWarningRatio = 1E-02;

inline const char *const kNoBoundStateText = "No bound state";
inline const char *const kEnergiesIncorrectMessage = "Energies incorrect!";
inline const char *const kSelectionRulesMessage =
    "Check your data. Some angular momenta do not match selection rules";
inline const char *const kNotCoulombMessage = "Potentiel not coulombian";

// The nuclear potential forms, by the index of the form chosen in the window's combo box.
struct PotentialForm {
  const char *name;    // combo text
  const char *formula; // formula text shown beside it
  int parameterCount;  // V0, r0 and, for Woods-Saxon, a
};
const std::array<PotentialForm, 2> &PotentialTypes();
inline const std::array<const char *, 3> kPotentialParameterNames = {"V0", "r0", "a"};

// Nuclear potential (MeV) of form `form` at radius r (fm); 0 for an unknown form.
double NuclearPotential(int form, double r, double V0, double r0, double a);
// Coulomb potential (MeV) of a uniformly charged sphere of radius Rc: 1.44 Z1 Z2 (3 - (r/Rc)^2)
// / (2 Rc) inside, 1.44 Z1 Z2 / r outside (e^2 = 1.44 MeV fm).
double CoulombPotential(double r, double Z1Z2, double Rc);

// Effective potential of a state of orbital angular momentum L on the mesh r_i = i h, in fm^-2:
// V(i) = L(L+1)/r_i^2 + (V_N(r_i) + V_C(r_i)) / Kh, Kh = hbar^2/2mu in MeV fm^2. Element 0 is
// unused. Empty for an unknown form.
std::vector<double> EffectivePotential(int form, int L, double V0, double r0, double a, double Rc,
                                       double Z1Z2, double Kh, int N, double h);

// The window's inputs as typed.
struct PotentialInput {
  std::array<std::string, 6> reaction;        // Text2(0..5): A1, Z1, A2, Z2, I1, I2
  std::string digits;                         // Text1(0): decimals of the results
  std::string npoint = "600";                 // Text1(1): mesh points N
  std::string step = "0.1";                   // Text1(2): mesh step h (fm)
  std::string emin, emax, estep;              // Text1(3..5): energy grid (MeV)
  std::string multipole;                      // Text1(6): lambda
  bool expFormat = false;                     // Check1 "Exp"
  int finalForm = 0;                          // Combo1(0) ListIndex (below 0 counts as 0)
  int initialForm = 0;                        // Combo1(1) ListIndex
  std::array<std::string, 3> finalParameters; // Text3(0..2): V0, r0, a
  std::string finalL;                         // Text4(0): relative angular momentum l_f
  std::string channelSpin;                    // Text4(1): I, doubled when half-integer
  std::string finalJ;                         // Text4(2): J_f, doubled when half-integer
  std::string spectroscopicFactor;            // Text4(3)
  std::string coulombRadius;                  // Text4(4): Rc (fm)
  std::string nodes;                          // Text7: nr
  std::string stateCount;                     // Text8: M
  // Spreadsheet2, one entry per column "state s": V0, r0, a, l, J as typed.
  std::vector<std::array<std::string, 5>> initialStates;
};

// A cell of the results grid, (row, column) from 1.
struct PotentialCell {
  int row = 0;
  int column = 0;
  std::string text;
};

// The bound final state ("Compute Energy", and the start of every S-factor run).
struct FinalStateResult {
  bool stopped = false; // the reaction check refused the record (its messages are the notices)
  bool fault = false;   // unusable input: the general message
  std::vector<std::string> notices;
  bool bound = false;
  double Ef = 0.0;        // MeV
  std::string energyText; // Text6: Ef in the results' number format, or "No bound state"
  int N = 0;
  double h = 0.0;
  std::vector<double> u; // u_f(1 ... N), h sum u^2 = 1; element 0 unused
  ReactionQuantities quantities;
};
FinalStateResult ComputeFinalState(const PotentialInput &input, const PhysicalConstants &constants);

struct SFactorResult {
  bool stopped = false;   // refused before anything was computed (notices say why)
  bool fault = false;     // ended with the general message; cells hold the rows written before
  bool cancelled = false; // Stop: the rows finished before it are kept, no totals
  std::vector<std::string> notices;
  std::string energyText;           // Text6 (empty when the final state was not reached)
  std::vector<PotentialCell> cells; // results grid, titles and rows, in write order
  // The same numbers unrounded, for the chart: energies in row order, S per finished row of each
  // state that was started (state s at index s-1), and the totals once every state finished.
  std::vector<double> energies;
  std::vector<std::vector<double>> sfactors;
  std::vector<double> totals;
  int stateCount = 0;  // M
  int totalColumn = 0; // 3M + 2
  // The largest ratio |integrand(N)| / max |integrand| over the states and energies computed.
  double tailRatio = 0.0;
  // The warning when that ratio is above kTailWarningRatio (also among the notices), else empty.
  std::string tailNotice;
  // Plot storage: the final state and the multipole of the run.
  int N = 0;
  double h = 0.0;
  int lambda = 0;
  double Ef = 0.0;
  std::vector<double> finalWave;
};
SFactorResult ComputeSFactor(const PotentialInput &input, const PhysicalConstants &constants,
                             const RunContext *context = nullptr);

// The scattering wave function of initial state `state` (1 ... M) at energy E (MeV), as the
// S-factor run computes it, for the plots. Empty when the inputs do not allow it.
std::vector<double> ScatteringWave(const PotentialInput &input, const PhysicalConstants &constants,
                                   int state, double E);

// The quantities of the wave-function plots over the mesh (index 0 unused): the wave function
// itself, the integrand r^lambda u_i u_f, or its running integral h sum (integrand). With
// `normalize` the curve is divided by its largest absolute value.
enum class PlotQuantity { WaveFunction, Integrand, Integral };
std::vector<double> PlotCurve(PlotQuantity quantity, const std::vector<double> &wave,
                              const std::vector<double> &finalWave, int lambda, double h,
                              bool normalize);

// The number format of the results: "0." followed by `digits` zeros, "E+00" appended in
// exponential format. Throws CalcFault for a non-finite x.
std::string FormatResult(double x, int digits, bool exponential);

} // namespace tarvena
