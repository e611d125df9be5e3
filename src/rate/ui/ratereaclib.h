// The rate window's comparison with a REACLIB library of the user's (the setting
// reaclibLibraryFile()): its rate for the window's reaction, a capture into the compound nucleus,
// becomes the column "REACLIB" of a rate run, before the "Rate" column.
#pragma once

#include "rate/rate_adapter.h"

#include <QString>

#include <array>
#include <string>

namespace tarvena {

// Adds the column to `result` when a library is named and holds the reaction of `record` (the
// six texts of the reaction record), and returns the tooltip of its header: the sets used by
// label and flags, the reaction and the file. When no library is named, or the run wrote no
// rates, nothing changes and the tooltip is empty. A library that cannot be read, that holds
// no set of the reaction, or whose set overflows at a temperature of the run (the refusal names
// the set's line) adds a notice to `result` instead of the column.
QString AddReaclibComparison(RateResult &result, const std::array<std::string, 6> &record);

} // namespace tarvena
