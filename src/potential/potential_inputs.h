// Checks of the potential calculation's inputs as typed, before a bound state or an S-factor curve
// is computed: every box and grid cell the calculation reads must hold what it can use, so that no
// result is computed from a number the user did not mean (an empty energy grid, a mesh of 0 fm, "x"
// read as 0, a diffuseness of 0 that makes the Woods-Saxon form undefined at r = r0).
#pragma once

#include "potential/potential_adapter.h"

#include <optional>
#include <string>

namespace tarvena {

// Largest orbital angular momentum and number of radial nodes the window accepts: capture at
// astrophysical energies involves a few units at most, and the bound-state search needs a well
// that holds the nodes on the mesh.
inline constexpr int kMaxPotentialL = 30;
inline constexpr int kMaxNodes = 100;

// The message naming the first box or cell that cannot be used, what it accepts and what it
// holds; nothing when every input `command` reads is usable. The reaction record's own check
// (CheckNuclei) runs first and is not repeated here, except that a record box holding text that
// is no number at all is refused with that check's message.
std::optional<std::string> CheckPotentialInputs(const PotentialTexts &input,
                                                PotentialCommand command);

} // namespace tarvena
