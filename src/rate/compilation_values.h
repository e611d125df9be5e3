// Compilation rates at any temperature. Both compilations are tabulated on the standard grid of
// 60 temperatures; a rate table computed on another grid needs their values at its own
// temperatures, never the value of another temperature taken by row position.
#pragma once

#include "reaction/compilations.h"

#include <array>
#include <optional>
#include <vector>

namespace tarvena {

// The rate of a tabulation (temperatures increasing) at T9: the tabulated value when T9 is one of
// the tabulated temperatures (to 1E-9 relative), otherwise the cubic through the four nearest
// points in ln(rate) against ln(T9), which follows the Gamow exp(-B/T9^(1/3)) and resonant
// exp(-E/kT) shapes of a rate to better than 1 % between the points of the standard grid; where
// one of those points is not positive, the straight line between the two neighbours. Nothing
// outside the tabulated range: a compilation is never extrapolated.
std::optional<double> TabulatedRate(const std::vector<double> &temperatures,
                                    const std::vector<double> &rates, double T9);

// The CA88 rate of an entry at T9.
std::optional<double> CA88RateAt(const CA88Entry &entry, double T9);

// The KESTO lower limit, adopted rate and upper limit of an entry at T9 (its tabulation runs over
// consecutive temperatures of the standard grid from Tmin on).
std::optional<std::array<double, 3>> KestoRatesAt(const KestoEntry &entry, double T9);

} // namespace tarvena
