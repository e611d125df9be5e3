// Potential model of radiative capture: a final bound state of the two nuclei in a nuclear
// (Gaussian or Woods-Saxon) plus Coulomb potential, initial scattering states each in its own
// potential, and the electric-multipole capture cross sections and S-factors between them.
//
// Plain C++ and physics only: the input is numbers (the reaction quantities, the mesh, the
// energy grid, the states), the result holds every number at full precision, and an input the
// calculation cannot use ends in a Failure that names it ("Final state", "State 3", "Energy
// grid"). Nothing here reads or writes text; potential_adapter.h turns typed boxes into the
// input and the result into the cells the user sees.
#pragma once

#include "common/failure.h"
#include "common/runcontext.h"
#include "reaction/reaction.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvena {

// Bounds of the calculation.
inline constexpr int kMaxMeshPoints = 100000;
inline constexpr int kMinMeshPoints = 6;
inline constexpr int kMaxInitialStates = 25;
inline constexpr int kMaxEnergies = 100000; // energies of one S-factor run
inline constexpr int kMaxMultipole = 4;
// Tolerance (fm^-2) of the scattering solver: where the potential counts as Coulomb, and when
// the matching amplitude has settled.
inline constexpr double kScatteringTolerance = 1E-05;
// The radial integral stops at the last mesh point. The run warns when the integrand there is
// above this fraction of its largest value: the overlap beyond N*h is then missing.
inline constexpr double kTailWarningRatio = 1E-02;

// The nuclear potential forms.
enum class PotentialShape { Gaussian = 0, WoodsSaxon = 1 };

// The forms by their index in the list the user chooses from.
struct PotentialForm {
  const char *name;    // "Gaussian", "Woods-Saxon"
  const char *formula; // the formula shown beside the choice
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

// A nuclear well: its form, depth V0 (MeV, negative for attraction), radius r0 and diffuseness
// a (fm; a is used by the Woods-Saxon form only).
struct NuclearWell {
  PotentialShape shape = PotentialShape::Gaussian;
  double V0 = 0.0, r0 = 0.0, a = 0.0;
};

// The radial mesh r_i = i h, i = 1 ... N. With `fromBoundState` the run chooses N itself once
// it knows the binding energy of the final state (MeshReachForCapture); N is then ignored on
// input and the chosen mesh is the one the results carry (FinalState::mesh).
struct RadialMesh {
  int N = 600;
  double h = 0.1; // fm
  bool fromBoundState = false;
};

// The shortest mesh a run chooses for itself (fm): what a fixed mesh has always reached.
inline constexpr double kLeastChosenReach = 60.0;
// The capture integrand at the end of a chosen mesh lies below this fraction of its peak.
inline constexpr double kChosenMeshFraction = 1E-7;

// How far (fm) the capture integrand r^lambda u_i(r) u_f(r) into a state bound by `binding` MeV
// (> 0) reaches before it has fallen below `fraction` of its largest value, for scattering
// energies down to 0. Outside the nuclear range both waves are Coulomb waves, and their WKB
// envelopes give the fall: u_f ~ exp(-int kappa_f), kappa_f^2 = kappa_b^2 + c/r + lf(lf+1)/r^2,
// and the scattering wave under the barrier ~ exp(+int kappa_i), kappa_i^2 = c/r + li(li+1)/r^2
// (kappa_b^2 = binding/Kh, c = 1.44 Z1 Z2/Kh). Its growth is largest at E -> 0, so the reach holds
// for every energy; the overlap of a loosely bound state then extends far beyond the state's own
// norm (a 0.1 MeV proton state: 99.999 % of the norm within 40 fm, the integrand out to ~400 fm).
// With l_i = li the largest orbital momentum of the initial states.
double MeshReachForCapture(double binding, int lf, int li, int lambda,
                           const ReactionQuantities &q, double fraction = kChosenMeshFraction);

// The centre-of-mass energies E = Emin, Emin + Estep, ... up to Emax (MeV). Emax is reached when
// it lies on the grid, whatever the rounding of the steps.
struct EnergyGrid {
  double Emin = 0.0, Emax = 0.0, Estep = 0.0;
};

// The bound final state and its coupling. Spins are in units of hbar (3/2 is 1.5).
struct FinalStateInput {
  NuclearWell well;
  int l = 0;                        // relative orbital angular momentum
  double channelSpin = 0.0;         // I
  double J = 0.0;                   // total spin J_f
  double spectroscopicFactor = 1.0; // C^2 S
  double coulombRadius = 0.0;       // Rc (fm) of the charged sphere
  int nodes = 0;                    // radial nodes nr
};

// An initial scattering state: its well, orbital angular momentum and total spin (hbar).
struct InitialStateInput {
  NuclearWell well;
  int l = 0;
  double J = 0.0;
};

struct PotentialInput {
  ReactionQuantities reaction; // masses, charges, spins and the constants they were built with
  RadialMesh mesh;
  EnergyGrid energies;
  int multipole = 1; // lambda of the electric transition
  FinalStateInput finalState;
  std::vector<InitialStateInput> initialStates;
};

// The names the failures give their input.
inline const char *const kFinalStateInput = "Final state";
inline const char *const kEnergyGridInput = "Energy grid";
inline const char *const kMeshInput = "Mesh";
inline const char *const kMultipoleInput = "Multipole";
inline const char *const kInitialStatesInput = "Initial states";
inline const char *const kReactionInput = "Reaction";
// "State 3": initial state s (from 1).
std::string InitialStateName(int s);

// The bound final state ("Compute Energy", and the start of every S-factor run).
struct FinalState {
  double energy = 0.0; // MeV, below 0
  RadialMesh mesh;
  std::vector<double> wave; // u_f(1 ... N), h sum u^2 = 1; element 0 unused
};
// Fails with NoSolution (or NotConverged when the node-count search does not settle) for input
// "Final state" when the well holds no state of the requested node count below 0 MeV.
Outcome<FinalState> ComputeFinalState(const PotentialInput &input);

// One initial state over the energies of a run, row for row.
struct CaptureCurve {
  std::vector<double> phase; // nuclear phase shift delta (rad), in (-pi/2, pi/2]
  std::vector<double> sigma; // capture cross section (b)
  std::vector<double> S;     // astrophysical S-factor (MeV b)
};

// What a run reports as it goes: the final state's energy before each initial state, then each
// energy and state as it starts.
struct SFactorProgress {
  std::function<void(double Ef)> finalState;
  std::function<void(double E, int state)> energy;
};

struct SFactorResult {
  std::optional<FinalState> finalState; // once it was found
  int lambda = 0;
  std::vector<double> energies;     // MeV, the rows computed
  std::vector<CaptureCurve> states; // each state that was started (state s at index s-1)
  std::vector<double> totals;       // sum of S over the states, once every state finished
  // The largest ratio |integrand(N)| / max |integrand| over the states and energies computed, and
  // whether it is above kTailWarningRatio (the overlap beyond the mesh is then missing).
  double tailRatio = 0.0;
  bool tailWarning = false;
  // A state whose potential is point-Coulomb plus centrifugal at every point (matched at the
  // end of the mesh), by number from 1; each is listed once.
  std::vector<int> notCoulomb;
  bool cancelled = false;         // Stop: the rows finished before it are kept, no totals
  std::optional<Failure> failure; // the run ended here; the rows finished before are kept
};
// A forbidden transition (the coupling of l_i, lambda and l_f or of the spins vanishes) fails
// with NoSolution for its state, after the states before it.
SFactorResult ComputeSFactor(const PotentialInput &input, const RunContext *context = nullptr,
                             const SFactorProgress *progress = nullptr);

// The scattering wave function of initial state `state` (1 ... M) at energy E (MeV), as the
// S-factor run computes it, for the plots. Empty when the inputs do not allow it.
std::vector<double> ScatteringWave(const PotentialInput &input, int state, double E);

// The quantities of the wave-function plots over the mesh (index 0 unused): the wave function
// itself, the integrand r^lambda u_i u_f, or its running integral h sum (integrand). With
// `normalize` the curve is divided by its largest absolute value.
enum class PlotQuantity { WaveFunction, Integrand, Integral };
std::vector<double> PlotCurve(PlotQuantity quantity, const std::vector<double> &wave,
                              const std::vector<double> &finalWave, int lambda, double h,
                              bool normalize);

} // namespace tarvena
