// Rate tables in the STARLIB form that network codes read: one header line naming the reaction in
// the REACLIB convention, then 60 rows "T9 rate f.u." on a fixed temperature grid, the rate being
// the median of the sampled rates and f.u. the lognormal factor uncertainty. Plain C++: the text
// is built and read here; the window and the command line write it to a file.
#pragma once

#include "rate/uncertainty.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena {

// The 60 temperatures of a table (T9): 0.001 to 0.016 by 0.001, 0.018, 0.020, 0.025, 0.03, 0.04
// to 0.16 by 0.01, 0.18, 0.20, 0.25 to 0.50 by 0.05, 0.6 to 1.0 by 0.1, 1.25, 1.5, 1.75, 2.0, 2.5,
// 3.0, 3.5, 4, 5 to 10 by 1 (the standard grid of the compilations).
const std::array<double, 60> &StarlibTemperatures();

// The reaction of a table: the nuclides in reaction order (entrance channel first), each as
// (A, Z), the REACLIB chapter (4 for a + b -> c, 5 for a + b -> c + d, ...), a label of up to 4
// characters naming the source, and the Q value in MeV.
struct StarlibReaction {
  int chapter = 4;
  std::vector<std::array<int, 2>> nuclides;
  std::string label;
  double Q = 0;
};

// One row: T9, the (median) rate in cm^3 mol^-1 s^-1, and the factor uncertainty when the rate
// was sampled.
struct StarlibRow {
  double T9 = 0;
  double rate = 0;
  std::optional<double> factorUncertainty;
};

// Rows from a sampling run on StarlibTemperatures(): the median and f.u. of each temperature.
std::vector<StarlibRow> StarlibRowsFromSamples(const UncertaintyResult &result);
// Rows from rates computed without sampling, one per temperature of StarlibTemperatures().
std::vector<StarlibRow> StarlibRowsWithoutSampling(const std::vector<double> &rates);

// The table's text: the header, then the 60 rows with numbers as 1.234E-05. A row without a
// factor uncertainty says "unsampled" in its place rather than claiming f.u. = 1. A failure text
// instead when the rows are not the 60 temperatures of the grid, a number is not finite, or a
// nuclide has no name.
struct StarlibText {
  std::string text;
  std::optional<std::string> failure;
};
StarlibText WriteStarlib(const StarlibReaction &reaction, const std::vector<StarlibRow> &rows);

// A table read back: the header's fields and the rows. std::nullopt when the text is not a
// table of this form.
struct StarlibTable {
  int chapter = 0;
  std::vector<std::string> nuclides; // the names of the header's nuclide fields
  std::string label;
  double Q = 0;
  std::vector<StarlibRow> rows;
};
std::optional<StarlibTable> ReadStarlib(const std::string &text);

} // namespace tarvena
