// The two-body reaction: physical constants, the standard temperature grid, the check of the
// six-number reaction record and the reaction quantities derived from it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tarvena {

// pi to the ten decimals that the rate prefactors and the Breit-Wigner tails were built with
// (2 pi = 6.283185307 exactly in these digits); the published rate tables of this program follow
// from these digits. Everything else uses std::numbers::pi.
inline constexpr double kRatePi = 3.1415926535;

// The six physical constants shared by every calculation, in the units of the field.
struct PhysicalConstants {
  double invFineStructure = 137.036;     // 1/alpha
  double nucleonMass = 931.49386;        // atomic mass unit, MeV
  double hbarC = 197.327;                // MeV fm
  double invBoltzmann = 11.6049;         // T9 units per MeV: T9 = invBoltzmann * kT[MeV]
  double lightVelocity = 2.99792458E+23; // fm/s
  double avogadro = 6.0221E+23;          // per mole
};

// The constants in force for the run: set at start-up from the constants window, replaced when
// that window is confirmed.
PhysicalConstants &physicalConstants();

// The standard grid of 60 temperatures (T9) from 0.001 to 10 on which both compilations are
// tabulated.
const std::array<double, 60> &T9Grid();

// Quantities derived from the reaction record and the constants.
struct ReactionQuantities {
  double A1 = 0, A2 = 0, Z1 = 0, Z2 = 0, I1 = 0, I2 = 0;
  double mu = 0;      // reduced mass, mass units
  double Kh = 0;      // hbar^2/2mu, MeV fm^2: k = sqrt(E/Kh)
  double Ceta = 0;    // eta(E) = Ceta/sqrt(E), E in MeV
  double C2pieta = 0; // Gamow factor exp(-C2pieta/sqrt(E))
  double CE0 = 0;     // Gamow-peak energy E0 = CE0 T9^(2/3)
  double Cnr = 0;     // non-resonant rate prefactor (without mu)
  double Cnar = 0;    // narrow-resonance rate prefactor (without mu)
  double Csim = 0;    // simple-approximation prefactor
  double gI = 0;      // (2I1+1)(2I2+1)
  double sJ = 0; // 2J+1 = sJ*J + 1 for a compound-nucleus spin entered by the doubling convention
  PhysicalConstants constants;
};

ReactionQuantities ReactionConstants(double A1, double A2, double Z1, double Z2, double I1,
                                     double I2, const PhysicalConstants &constants);

// The record check: `bad` is true when the record must not be used; `messages` are the messages
// to show, in order.
struct NucleiCheck {
  bool bad = false;
  std::vector<std::string> messages;
};

inline const char *const kMassesMessage = "Check masses, charges and spins";
inline const char *const kSpinsMessage = "Spins must be given as integer (*2 if half-integer)";

// `texts` are the six boxes A1, Z1, A2, Z2, I1, I2 as typed.
NucleiCheck CheckNuclei(const std::array<std::string, 6> &texts);

} // namespace tarvena
