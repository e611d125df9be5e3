// Checks of the rate window's inputs before a rate is computed: every box the calculation reads
// must hold what it can use, so that no table is filled from a number the user did not mean
// (a grid of 0 temperatures, a step of 0, one integration point, "x" read as 0).
#pragma once

#include "rate/rate_adapter.h"

#include <optional>
#include <string>

namespace tarvena {

// Most integration points of the non-resonant sum at one temperature: 100 000 points keep a
// 60-temperature run within a second and are far past the point where the sum converges.
inline constexpr int kMaxIntegrationPoints = 100000;

// The message naming the first box that cannot be used, what it accepts and what it holds; nothing
// when every input of `method` is usable. The reaction record's own check (masses, charges, spins
// as numbers) comes first and is not repeated here, except that a record box holding text that is
// no number at all is refused with that check's message.
std::optional<std::string> CheckRateInputs(RateMethod method, const RateRequest &request);

} // namespace tarvena
