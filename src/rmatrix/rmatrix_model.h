// One-channel R-matrix model of a radiative-capture S-factor: an internal resonant part built
// from R-matrix poles and an external (direct-capture) part built from the tail of the bound
// final state outside the channel radius a, with the elastic phase shift of the entrance channel.
//
// Units: energies and widths in MeV (centre of mass), lengths in fm, S-factors in MeV b, phases
// in radians inside and degrees in results. Spins of the compound system are carried doubled.
//
// Nothing here throws or shows a message: every routine returns a status, and a value that cannot
// be computed (a pole energy met exactly, a negative reduced width under a square root, a
// Coulomb function that failed) is reported as a fault so that the caller never writes a
// non-finite number anywhere.
#pragma once

#include "numerics/laguerre.h"
#include "reaction/reaction.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace tarvena::rmatrix {

inline constexpr int kMaxPoles = 8;
inline constexpr int kMaxEnergies = 500;                // rows of the window's results table
inline constexpr int kQuadratureNodes = kLaguerreNodes; // the Gauss-Laguerre rule of numerics

// Texts of the messages of the model.
inline const char *const kIncompatibleMessage = "Donnees incompatibles";
std::string widthTooLargeMessage(int pole); // "Pole n: width too large"
std::string noConvergenceMessage(int pole); // "Pole n: no convergence"

// The capture transition: entrance partial wave, multipole, bound final state, channel radius.
struct Transition {
  int Li = 0;    // orbital angular momentum of the entrance channel
  int Ji2 = 0;   // 2 Ji, spin of the resonant state (after the compound doubling factor)
  int L = 1;     // electric multipole order, 1 or 2
  int Lf = 0;    // orbital angular momentum of the bound final state
  int Jf2 = 0;   // 2 Jf
  double Ef = 0; // final-state energy relative to the entrance threshold (< 0), MeV
  double a = 0;  // channel radius, fm
};

// The bound-state quantities of the external part, computed once per calculation when C != 0.
struct BoundState {
  double kappa = 0; // sqrt(-Ef / Kh), fm^-1
  double etaf = 0;  // Sommerfeld parameter of the bound state
  double Wa = 0;    // W(2 kappa a)
  double J = 0;     // int_a^inf W(2 kappa r)^2 dr by the 24-point Gauss-Laguerre rule, fm
  double T = 0;     // sqrt(2/a) / W(2 kappa a)
  double M = 0;     // multipole factor of the E-L transition
  int s = 0;        // doubled channel spin
  // Nodes x_j = LaguerreX(j)/4 + 2 kappa a of the outside integrals, with LaguerreW(j) W(x_j)
  // x_j^L.
  std::array<double, kQuadratureNodes> x{};
  std::array<double, kQuadratureNodes> weightW{};
};

// Shift factor, penetration factor and hard-sphere phase of the entrance channel at one energy.
// cos phi and sin phi are kept beside phi, formed from F and G directly: far below the barrier
// phi = -atan(F/G) is of the order of exp(-2 pi eta), and the amplitude needs its sine at full
// relative precision.
struct ChannelFactors {
  double S = 0, P = 0, phi = 0;
  double cosPhi = 1, sinPhi = 0;
};

// One row of the per-energy table: everything of an energy that does not depend on the poles.
struct EnergyRow {
  double E = 0;
  ChannelFactors c;
  double X = 0, Y = 0; // external integrals with F and G (0 when the external part is off)
};

// A pole set in either form. Observed: resonance energy, width entry (negative: minus the total
// width; positive: the reduced width), gamma width (its sign the sign of the photon amplitude).
// Formal: pole energy, reduced width gamma^2, signed gamma strength g.
struct PoleSet {
  std::vector<double> E, W, G;
  int size() const { return static_cast<int>(E.size()); }
  void resize(int n) {
    E.assign(n, 0.0);
    W.assign(n, 0.0);
    G.assign(n, 0.0);
  }
};

enum class ModelStatus {
  Ok,
  Fault,         // a value could not be computed: the general message
  Incompatible,  // no channel spin satisfies the couplings
  WidthTooLarge, // link: a pole cannot be converted
  NoConvergence  // link: the iteration of a pole does not settle
};

struct LinkOutcome {
  ModelStatus status = ModelStatus::Ok;
  int pole = 0; // the pole concerned (from 1) for WidthTooLarge / NoConvergence, and for a
                // Fault when one pole's factors or widths have no value (0: none in particular)
  std::string message() const;
};

struct SPoint {
  double Sint = 0, Sext = 0, S = 0; // MeV b
  double deltaDeg = 0;              // phase shift, degrees
};

// The state of one calculation: reaction and transition quantities, bound state, per-energy table.
class Model {
 public:
  // Sets up the reaction and transition and, when C != 0, the bound-state quantities. Returns
  // Incompatible when no channel spin fits, Fault when a quantity cannot be computed (L outside
  // 1 ... 2, Ef >= 0 with C != 0, a <= 0, ...).
  ModelStatus setup(const ReactionQuantities &reaction, const Transition &transition,
                    bool externalPart);

  // `coul`: S, P, phi at energy E (either sign). False when the Coulomb functions fail or E = 0.
  bool coul(double E, ChannelFactors &out) const;

  // Fills the per-energy table for `energies` (coul and, with the external part, X and Y).
  // Fault when an energy cannot be tabulated; `failedAt` then receives its index.
  ModelStatus buildTable(const std::vector<double> &energies, int *failedAt = nullptr);

  // `link`: observed -> formal (toObserved false) or formal -> observed (toObserved true), with
  // the multi-level gamma strengths. `from` is read, `to` is filled. Channel factors at the
  // evaluation energies are kept in `cache` across calls: a pole whose energy did not move costs
  // no Coulomb function.
  LinkOutcome link(const PoleSet &from, PoleSet &to, bool toObserved) const;

  // `sfactor` at row i of the table with a formal pole set and amplitude C. False for a fault
  // (an energy equal to a pole energy, a negative reduced width, a non-finite result).
  bool sfactor(int i, const PoleSet &formal, double C, bool wantS, SPoint &out) const;

  const std::vector<EnergyRow> &table() const { return table_; }
  const BoundState &bound() const { return bound_; }
  bool externalPart() const { return external_; }
  const Transition &transition() const { return t_; }
  const ReactionQuantities &reaction() const { return q_; }
  double spinFactorK() const; // pi (2Ji+1) Kh / (100 gI): K without exp(2 pi eta)

  // Counters for benchmarks: Coulomb-function evaluations by coul and by the external integrals.
  mutable long coulCalls = 0;
  long integralCoulombCalls = 0;

 private:
  bool boundState();
  bool externalIntegrals(EnergyRow &row);
  bool cachedCoul(double E, ChannelFactors &out) const;

  ReactionQuantities q_;
  Transition t_;
  bool external_ = false;
  BoundState bound_;
  std::vector<EnergyRow> table_;
  mutable std::map<double, ChannelFactors> coulCache_;
};

// `facas`: S-factor and phase at every row of the table, and the mean chi-square over the rows
// that are not removed. `Sexp`, `dS`, `removed` have one entry per row. Sint and Sext per row
// are returned too. Fault when a point cannot be computed, when no point is counted, or in log
// mode when ln of a non-positive S is needed.
struct FacasResult {
  ModelStatus status = ModelStatus::Ok;
  std::vector<SPoint> points;
  double chi2 = 0;
  int counted = 0;
};
FacasResult facas(const Model &model, const PoleSet &formal, double C,
                  const std::vector<double> &Sexp, const std::vector<double> &dS,
                  const std::vector<bool> &removed, bool logMode, bool wantS);

} // namespace tarvena::rmatrix
