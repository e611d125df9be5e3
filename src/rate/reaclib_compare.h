// A user's REACLIB library as a comparison for a computed rate: the sets of the reaction found in
// it, named by label and flags, and the column "REACLIB" of their summed rate placed before the
// "Rate" column of a rate run's results (the compilation columns CA88 and KESTO stand there too).
#pragma once

#include "rate/rate_adapter.h"
#include "rate/reaclib_file.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvena::reaclib {

struct ReaclibMatch {
  std::vector<ReaclibSet> sets; // the reaction's sets, forward and reverse alike, in file order
  std::string names;            // each set by label and flags once, "ls09n, ls09r"
  // Sets that repeat an earlier set of the reaction number for number: counted once, and said
  // ("the set of line 9 repeats the set of line 5 and is counted once").
  std::vector<std::string> duplicates;
};

// The sets of the reaction in `library`; nothing when it holds none.
std::optional<ReaclibMatch> MatchReaclib(const std::vector<ReaclibSet> &library,
                                         const std::vector<std::string> &reactants,
                                         const std::vector<std::string> &products);

// The first set whose rate is not a finite number at one of the temperatures (an a0 of 800 gives
// e^800, beyond the largest double), said with its line and the temperature; nothing when every
// set gives a number everywhere.
std::optional<std::string> OverflowingSet(const std::vector<ReaclibSet> &sets,
                                          const std::vector<double> &T9);

// The refusal of the library `libraryFile` as a comparison when one of its sets of the reaction
// overflows at one of the temperatures (OverflowingSet), the same on the command line and in
// the rate window; nothing when every set gives a number everywhere.
std::optional<std::string> OverflowRefusal(const std::string &libraryFile,
                                           const std::vector<ReaclibSet> &sets,
                                           const std::vector<double> &T9);

// "p + c12 -> n13"
std::string ReactionText(const std::vector<std::string> &reactants,
                         const std::vector<std::string> &products);

// The notice when the library holds no set of the reaction.
std::string NotFoundInReaclib(const std::string &libraryFile, const std::string &reactionText);

// Inserts the column "REACLIB" before the "Rate" column of `result` (every cell from that column
// on moves one to the right, `rateColumn` with them): the summed rate of the sets at the
// temperature of each row (column 1), written like the compilation values. Returns the column,
// 0 when the result has no "Rate" column.
int InsertReaclibColumn(RateResult &result, const std::vector<ReaclibSet> &sets);

} // namespace tarvena::reaclib
