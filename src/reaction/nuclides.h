// Ground-state atomic masses and spins of the nuclides, from the NUBASE2020 evaluation (the table
// data/nuclides/nubase2020_ground_states.txt, made from the evaluation by the script beside it and
// compiled into the program). Masses are those of the neutral atom in u, which is what the
// reaction record takes: the electrons of the two atoms cancel in the reduced mass to the
// accuracy of the rate formulas.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvena {

struct NuclideData {
  int A = 0;                  // mass number
  int Z = 0;                  // charge number
  std::string symbol;         // element symbol as the evaluation writes it ("He"; "n" for the neutron)
  double atomicMass = 0;      // u, neutral atom
  bool massEstimated = false; // the mass comes from systematics, not from measurement
  int twoJ = -1;              // ground-state spin doubled (2J); -1 when none is known
  char parity = '?';          // '+', '-' or '?'
  bool spinTentative = false; // spin in parentheses, one of several, or from systematics
};

// The ground state of (A, Z); nothing when the evaluation has none.
std::optional<NuclideData> FindNuclide(int A, int Z);

// The ground state of a nuclide given by name: "14N", "n14", "N-14", "p", "n", "d", "t", "alpha"
// (or "a"), case ignored; the symbol may stand before or after the mass number. Nothing when the
// name is not a nuclide of the table.
std::optional<NuclideData> FindNuclide(std::string_view name);

// The element symbol of Z = 1 ... 118 as the evaluation writes it ("He"); nothing outside.
std::optional<std::string> ElementSymbolOfZ(int Z);

// The spin as the reaction record takes it: 2J for an odd mass number, J for an even one (the
// record doubles only half-integer spins). Nothing when the spin is not known.
std::optional<int> RecordSpin(const NuclideData &nuclide);

// How much too high a rate is with the masses A1, A2 as typed (mass numbers, say) instead of the atomic
// masses, at temperature T9: the ratio minus one of the two rates, from the Gamow-peak
// dependence on the reduced mass, rate ~ mu^(-1/3) exp(-tau) (1 + 5/(12 tau)) with
// tau = 4.2487 (Z1^2 Z2^2 mu / T9)^(1/3), for a constant S-factor; without a Coulomb barrier
// (Z1 Z2 = 0) rate ~ mu^(-1/2). Nothing when a nuclide is not in the table.
std::optional<double> MassNumberRateExcess(double A1, double Z1, double A2, double Z2, double T9);

// True when a mass as typed in the record is a mass number: a whole number that, with its
// charge, names a nuclide of the table whose atomic mass differs from it.
bool IsMassNumberInPlaceOfMass(double mass, double Z);

} // namespace tarvena
