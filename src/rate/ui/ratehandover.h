// How the R-matrix and potential windows hand their results to the rate window: the reaction
// record into its boxes, and a computed S-factor curve as its data.
#pragma once

#include <QStringList>

namespace tarvena {

class Sheet;

// Copies the reaction record A1, Z1, A2, Z2, I1, I2 into the rate window's boxes Text2(0..5)
// (the window is created when needed).
void CopyReactionToRateWindow(const QStringList &record);

// Loads the curve below `firstRow` of `grid` (energies in column 1, S in `column`) as the rate
// window's data and shows the window.
void HandCurveToRateWindow(int firstRow, int column, Sheet *grid);

} // namespace tarvena
