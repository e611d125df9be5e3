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
// the tabulated temperatures (to 1E-9 relative), otherwise the monotone piecewise-cubic Hermite
// interpolant of ln(rate) against ln(T9) over the run of consecutive positive rates around T9.
// Its slopes at the points are the weighted harmonic means of the neighbouring secant slopes (0
// at a local extremum of the table), so it passes through every point and never overshoots
// between two of them: a rate that rises steeply where a resonance comes in does not ripple
// below or above its neighbours, as a cubic through four points does. In ln-ln it follows the
// Gamow exp(-B/T9^(1/3)) and resonant exp(-E/kT) shapes between the points of the standard grid.
// Where one of the two neighbours is not positive, the straight line between them in the rate
// itself. Nothing outside the tabulated range: a compilation is never extrapolated.
std::optional<double> TabulatedRate(const std::vector<double> &temperatures,
                                    const std::vector<double> &rates, double T9);

// The CA88 rate of an entry at T9.
std::optional<double> CA88RateAt(const CA88Entry &entry, double T9);

// The KESTO lower limit, adopted rate and upper limit of an entry at T9 (its tabulation runs over
// consecutive temperatures of the standard grid from Tmin on).
std::optional<std::array<double, 3>> KestoRatesAt(const KestoEntry &entry, double T9);

} // namespace tarvena
