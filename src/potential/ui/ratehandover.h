// The rate window's side of the potential window, kept in a unit of its own because the rate
// window's header brings the rate engine's own progress type with it.
#pragma once

#include <QString>

#include <array>

namespace tarvena {

class Sheet;

// "Compute rate": the rate window (created when needed) takes the energies of column 1 and the
// S-factors of `column` of `grid`, from the row after `firstRow` on, and computes from them.
void handCurveToRateWindow(int firstRow, int column, Sheet *grid);

// The reaction record A1, Z1, A2, Z2, I1, I2 copied into the rate window's boxes.
void copyReactionToRate(const std::array<QString, 6> &record);

} // namespace tarvena
