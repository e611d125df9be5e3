/*
 * Checks the texts of the potential-model boxes before a run and returns the message for the first
 * box that fails, or nothing when every box the command needs is usable. CheckPotentialInputs
 * fixes the order: the reaction boxes, Digits, the mesh, the energy grid (S-factor runs only), the
 * final state and then, except for a bound-state run, the multipole, the couplings and the initial
 * states. Every numeric test goes through number(), so a box passes only when IsNumber accepts it
 * and its value is finite.
 */
#include "potential/potential_inputs.h"

#include "common/format.h"
#include "reaction/reaction.h"

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

// "NAME accepts WHAT; it holds "TEXT"."
std::string refusal(const std::string &box, const std::string &accepts, const std::string &text) {
  // The text is quoted trimmed, so surrounding blanks do not appear in the message.
  return "\"" + box + "\" accepts " + accepts + "; it holds \"" + Trim(text) + "\".";
}

// value is written before the finiteness test, so a caller must trust it only when this returns
// true.
bool number(const std::string &text, double &value) {
  if (!IsNumber(text)) return false;
  value = Val(text);
  return std::isfinite(value);
}

// Bounds are inclusive and the value must be integral: with 0 ... 4, "4" passes while "2.5" and
// "5" fail.
bool wholeIn(const std::string &text, double low, double high) {
  double v = 0;
  return number(text, v) && v == std::floor(v) && v >= low && v <= high;
}

bool positive(const std::string &text) {
  double v = 0;
  return number(text, v) && v > 0;
}

bool nonNegative(const std::string &text) {
  double v = 0;
  return number(text, v) && v >= 0;
}

std::string range(int low, int high) {
  return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// The three parameters of a potential of form `form` (V0, r0 and, for Woods-Saxon, a), named
// by `where` ("final-state " or "state 2 ").
std::optional<std::string> checkPotential(int form, const std::string &V0, const std::string &r0,
                                          const std::string &a, const std::string &where) {
  double v = 0;
  if (!number(V0, v)) return refusal(where + "V0", "a depth in MeV (negative for attraction)", V0);
  if (!positive(r0)) return refusal(where + "r0", "a radius in fm greater than 0", r0);
  // form indexes PotentialTypes() unchecked; both callers test its range first.
  const int parameters = PotentialTypes()[static_cast<std::size_t>(form)].parameterCount;
  // Only a form with more than two parameters reads a, so the third box of a Gaussian may hold
  // anything.
  if (parameters > 2 && !positive(a))
    return refusal(where + "a", "a diffuseness in fm greater than 0", a);
  return std::nullopt;
}

std::optional<std::string> checkMesh(const PotentialTexts &in) {
  // Npoint may hold the automatic-mesh text instead of a count, and then only Step is checked.
  if (!IsAutoMesh(in.npoint) && !wholeIn(in.npoint, kMinMeshPoints, kMaxMeshPoints))
    return refusal("Npoint",
                   range(kMinMeshPoints, kMaxMeshPoints) + " of mesh points, or \"" +
                       kAutoMeshText + "\" (chosen from the bound state)",
                   in.npoint);
  if (!positive(in.step)) return refusal("Step", "a mesh step in fm greater than 0", in.step);
  return std::nullopt;
}

std::optional<std::string> checkFinalState(const PotentialTexts &in, double Z1Z2) {
  if (in.finalForm < 0 || in.finalForm >= static_cast<int>(PotentialTypes().size()))
    return std::string("Choose the final-state potential (Gaussian or Woods-Saxon).");
  if (auto message = checkPotential(in.finalForm, in.finalParameters[0], in.finalParameters[1],
                                    in.finalParameters[2], "final-state "))
    return message;
  if (!wholeIn(in.finalL, 0, kMaxPotentialL))
    return refusal("Relative angular momentum", range(0, kMaxPotentialL), in.finalL);
  if (!wholeIn(in.nodes, 0, kMaxNodes))
    return refusal("nr=", range(0, kMaxNodes) + " of radial nodes", in.nodes);
  // A point charge (Rc = 0) is a Coulomb potential without its inner sphere; only a charged pair
  // needs a sphere of finite size, and no pair a negative one.
  double Rc = 0;
  // Refused when not a number, when negative, or when zero for a charged pair (Z1Z2 != 0); an
  // uncharged pair may use 0.
  if (!number(in.coulombRadius, Rc) || Rc < 0 || (Z1Z2 != 0 && Rc == 0))
    return refusal("Radius of the point-sphere Coulomb potential",
                   Z1Z2 != 0 ? "a radius in fm greater than 0" : "a radius in fm of 0 or more",
                   in.coulombRadius);
  return std::nullopt;
}

std::optional<std::string> checkEnergies(const PotentialTexts &in) {
  const std::string energies = "Energies incorrect! ";
  if (!positive(in.emin))
    return energies + refusal("Emin", "an energy in MeV greater than 0", in.emin);
  if (!positive(in.emax))
    return energies + refusal("Emax", "an energy in MeV greater than 0", in.emax);
  if (!positive(in.estep))
    return energies + refusal("Estep", "an energy step in MeV greater than 0", in.estep);
  // Val is safe here because the three boxes have just passed as finite positive numbers.
  const double Emin = Val(in.emin), Emax = Val(in.emax), Estep = Val(in.estep);
  if (Emin > Emax)
    return energies + "\"Emin\" (" + Trim(in.emin) + ") is above \"Emax\" (" + Trim(in.emax) +
           "): the energy grid holds no energy.";
  // Refuses a grid of kMaxEnergies steps or more: 0.001 to 1.001 in steps of 1E-05 gives 100000
  // and fails.
  if ((Emax - Emin) / Estep >= kMaxEnergies)
    return energies + "\"Emin\", \"Emax\" and \"Estep\" give more than " +
           std::to_string(kMaxEnergies) + " energies: widen \"Estep\".";
  return std::nullopt;
}

std::optional<std::string> checkInitialStates(const PotentialTexts &in) {
  if (in.initialForm < 0 || in.initialForm >= static_cast<int>(PotentialTypes().size()))
    return std::string("Choose the initial-state potential (Gaussian or Woods-Saxon).");
  if (!wholeIn(in.stateCount, 1, kMaxInitialStates))
    return refusal("Number of initial states", range(1, kMaxInitialStates), in.stateCount);
  // The cast is exact since wholeIn has proved an integer from 1 to kMaxInitialStates.
  const auto M = static_cast<std::size_t>(Val(in.stateCount));
  // Columns beyond M are ignored; each column holds V0, r0, a, l and J at indices 0 to 4.
  if (in.initialStates.size() < M)
    return std::string(
        "The initial-state grid holds fewer columns than \"Number of initial "
        "states\".");
  for (std::size_t s = 0; s < M; ++s) {
    const auto &column = in.initialStates[s];
    const std::string where = "state " + std::to_string(s + 1) + " ";
    if (auto message = checkPotential(in.initialForm, column[0], column[1], column[2], where))
      return message;
    if (!wholeIn(column[3], 0, kMaxPotentialL))
      return refusal(where + "l", range(0, kMaxPotentialL), column[3]);
    if (!nonNegative(column[4]))
      return refusal(where + "J", "a total spin of 0 or more (*2 if half-integer)", column[4]);
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> CheckPotentialInputs(const PotentialTexts &in,
                                                PotentialCommand command) {
  // Text in a record box would read as 0 and pass for a charge or a spin.
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string &text = in.reaction[i];
    double v = 0;
    if (Trim(text).empty() || number(text, v)) continue;
    return std::string(i >= 4 ? kSpinsMessage : kMassesMessage);
  }
  if (!wholeIn(in.digits, 0, 15)) return refusal("Digits", range(0, 15), in.digits);
  if (auto message = checkMesh(in)) return message;
  // Boxes 1 and 3 give Z1Z2, which decides whether checkFinalState allows a zero Coulomb radius.
  const double Z1Z2 = Val(in.reaction[1]) * Val(in.reaction[3]);
  // The energy grid matters only to an S-factor run, so a bound-state run never sees its errors.
  if (command == PotentialCommand::SFactor)
    if (auto message = checkEnergies(in)) return message;
  if (auto message = checkFinalState(in, Z1Z2)) return message;
  // A bound-state run needs nothing past the final state's well, l, nodes and Coulomb radius.
  if (command == PotentialCommand::BoundState) return std::nullopt;
  if (!wholeIn(in.multipole, 1, kMaxMultipole))
    return refusal("Multipole", range(1, kMaxMultipole) + " (E1 ... E4)", in.multipole);
  if (!positive(in.spectroscopicFactor))
    return refusal("Spect. factor", "a spectroscopic factor greater than 0",
                   in.spectroscopicFactor);
  if (!nonNegative(in.finalJ))
    return refusal("Total spin", "a spin of 0 or more (*2 if half-integer)", in.finalJ);
  if (!nonNegative(in.channelSpin))
    return refusal("Channel spin", "a spin of 0 or more (*2 if half-integer)", in.channelSpin);
  return checkInitialStates(in);
}

// Rounds, then clamps into low ... high: with 1 ... 25, "3.6" gives 4, "40" gives 25 and a NaN
// value gives low.
int ClampedCount(const std::string &text, int low, int high) {
  const double v = Val(text);
  if (std::isnan(v)) return low;
  return static_cast<int>(
      std::clamp(std::round(v), static_cast<double>(low), static_cast<double>(high)));
}

} // namespace tarvena
