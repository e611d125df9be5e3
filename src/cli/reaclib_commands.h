// Seven-parameter rate sets on the command line: a computed rate fitted and written for
// nucleosynthesis networks (`tarvena rate FILE --format reaclib`), and the rate of a user's
// library for the document's reaction as a comparison column (`tarvena rate FILE --reaclib LIB`).
// The reaction is a radiative capture: the two nuclei of the record are the reactants and the
// compound nucleus the product, unless other products are named.
#pragma once

#include "cli/table_output.h"
#include "rate/rate_adapter.h"
#include "rate/reaclib_entry.h"
#include "rate/reaclib_file.h"
#include "rate/reaclib_fit.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvena::cli {

using reaclib::FitReaclibEntry;
using reaclib::ReaclibEntry;
using reaclib::ReaclibReaction;
using reaclib::ReactionOfRecord;

// The narrow-resonance candidates of the command line's resonant calculation (its constants).
inline std::vector<reaclib::FitResonance> NarrowCandidates(const RateRequest &request) {
  return reaclib::NarrowCandidates(request, PhysicalConstants{});
}

struct ReaclibColumn {
  std::vector<std::string> notices;     // the reaction not found; sets repeated in the library
  std::optional<std::string> refusal;   // a set without a finite rate at a temperature of the run
};

// The sets of `library` for the reaction, summed, as a column "REACLIB" inserted at `column`
// (0-based) of `table`, with the header line "REACLIB: <label+flag>, ..." naming the sets used.
// When the library holds no set of the reaction, nothing is added and the notice naming the
// reaction looked for is returned; a set repeated number for number is counted once and said; a
// set whose rate overflows at a temperature of the table refuses the column.
ReaclibColumn AddReaclibColumn(ResultTable &table, std::size_t column,
                               const std::vector<reaclib::ReaclibSet> &library,
                               const std::string &libraryFile, const ReaclibReaction &reaction);

} // namespace tarvena::cli
