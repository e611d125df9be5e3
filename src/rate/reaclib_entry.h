// A computed rate as an entry of a rate library: the reaction of a reaction record, a capture
// into the compound nucleus unless other products are named, and the fit of the rate written in
// the newer layout with the sentences that describe the fit. The command line and the rate
// window's export share it.
#pragma once

#include "rate/rate_adapter.h"
#include "rate/reaclib_file.h"
#include "rate/reaclib_fit.h"
#include "reaction/reaction.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena::reaclib {

struct ReaclibReaction {
  std::vector<std::string> reactants, products; // library names
  std::string text() const;                     // "p + c12 -> n13"
};

// The library names of the document's reaction. `products` is the text of --products (names
// separated by blanks or commas), empty for the compound nucleus; `option` names where they were
// given, in the sentences of `error`. `error` says why there is none:
// a record whose nuclei have no names, a product name that is not a nuclide, or products whose
// mass numbers and charges do not add up to those of the reactants.
std::optional<ReaclibReaction> ReactionOfRecord(const std::array<std::string, 6> &record,
                                                const std::string &products, std::string &error,
                                                const std::string &option = "--products");

// The fit of the rates `rate` at `T9` written as a file in the newer layout, and the sentences
// that describe the fit (its deviations) for standard error. `failure` is set when no fit can
// be made or the sets cannot be written. `inverseBoltzmann` is the 1/k_B (T9 per MeV) the rates
// were computed with: a narrow set's exp(-E_r/kT) takes the same. `beyond` is the rate computed
// from the same inputs outside the fitted range (RatesBeyond): the entry stays within a factor 2
// of it unless `unconstrained`, and the sentences give the factor reached.
struct ReaclibEntry {
  std::string text;
  std::vector<std::string> notices;
  std::optional<std::string> failure;
  double maxDeviation = 0;
};
ReaclibEntry FitReaclibEntry(const std::vector<double> &T9, const std::vector<double> &rate,
                             const std::array<std::string, 6> &record,
                             const std::vector<FitResonance> &resonances,
                             const ReaclibReaction &reaction, const std::string &label, double Q,
                             double inverseBoltzmann = PhysicalConstants{}.invBoltzmann,
                             const std::vector<RatePoint> &beyond = {},
                             bool unconstrained = false);

// The temperatures outside the fitted range `T9` where networks still evaluate an entry:
// T9 = 0.001 ... 0.009 below it and 11 ... 20 above it.
std::vector<double> TemperaturesBeyond(const std::vector<double> &T9);

// The rate of `input` (its method, reaction, curve and resonances) at the temperatures
// TemperaturesBeyond(fittedT9), without the compilations; temperatures where the calculation
// gives no positive rate are left out, and a calculation that fails there gives what it has.
std::vector<RatePoint> RatesBeyond(const RateInput &input, const std::vector<double> &fittedT9,
                                   const CompilationLists &lists);

// The narrow-resonance candidates of a resonant calculation: every selected resonance above
// threshold with its strength omega gamma, as the rate engine takes it from the resonance rows
// (omega gamma = -Gp when Gp < 0 is given as the strength itself).
std::vector<FitResonance> NarrowCandidates(const RateRequest &request,
                                           const PhysicalConstants &constants);

} // namespace tarvena::reaclib
