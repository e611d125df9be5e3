// Seven-parameter rate sets on the command line: a computed rate fitted and written for
// nucleosynthesis networks (`tarvena rate FILE --format reaclib`), and the rate of a user's
// library for the document's reaction as a comparison column (`tarvena rate FILE --reaclib LIB`).
// The reaction is a radiative capture: the two nuclei of the record are the reactants and the
// compound nucleus the product, unless other products are named.
#pragma once

#include "cli/table_output.h"
#include "rate/rate_engine.h"
#include "rate/reaclib_file.h"
#include "rate/reaclib_fit.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvena::cli {

struct ReaclibReaction {
  std::vector<std::string> reactants, products; // library names
  std::string text() const;                     // "p + c12 -> n13"
};

// The library names of the document's reaction. `products` is the text of --products (names
// separated by blanks or commas), empty for the compound nucleus. `error` says why there is none:
// a record whose nuclei have no names, a product name that is not a nuclide, or products whose
// mass numbers and charges do not add up to those of the reactants.
std::optional<ReaclibReaction> ReactionOfRecord(const std::array<std::string, 6> &record,
                                                const std::string &products, std::string &error);

// The narrow-resonance candidates of a resonant calculation: every selected resonance above
// threshold with its strength omega gamma, as the rate engine takes it from the resonance rows
// (omega gamma = -Gp when Gp < 0 is given as the strength itself).
std::vector<reaclib::FitResonance> NarrowCandidates(const RateRequest &request);

// The fit of the rates `rate` at `T9` written as a file in the newer layout, and the sentences
// that describe the fit (its deviations) for standard error. `failure` is set when no fit can
// be made or the sets cannot be written. `inverseBoltzmann` is the 1/k_B (T9 per MeV) the rates
// were computed with: a narrow set's exp(-E_r/kT) takes the same.
struct ReaclibEntry {
  std::string text;
  std::vector<std::string> notices;
  std::optional<std::string> failure;
  double maxDeviation = 0;
};
ReaclibEntry FitReaclibEntry(const std::vector<double> &T9, const std::vector<double> &rate,
                             const std::array<std::string, 6> &record,
                             const std::vector<reaclib::FitResonance> &resonances,
                             const ReaclibReaction &reaction, const std::string &label, double Q,
                             double inverseBoltzmann = PhysicalConstants{}.invBoltzmann);

// The sets of `library` for the reaction, summed, as a column "REACLIB" inserted at `column`
// (0-based) of `table`, with the header line "REACLIB: <label+flag>, ..." naming the sets used.
// When the library holds no set of the reaction, nothing is added and the notice naming the
// reaction looked for is returned.
std::optional<std::string> AddReaclibColumn(ResultTable &table, std::size_t column,
                                            const std::vector<reaclib::ReaclibSet> &library,
                                            const std::string &libraryFile,
                                            const ReaclibReaction &reaction);

} // namespace tarvena::cli
