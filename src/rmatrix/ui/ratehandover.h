// The hand-over of a computed S-factor curve to the rate window, kept in its own unit so that the
// R-matrix windows need not see the rate engine's declarations.
#pragma once

#include <QStringList>

namespace tarvena {

class Sheet;

// Loads the curve below `headerRow` of `grid` (energies in column 1, S in `column`) as the rate
// window's data, copies the reaction record into its boxes Text2(0..5) and shows it.
void handCurveToRate(int headerRow, int column, Sheet *grid, const QStringList &reactionRecord);

// Copies the reaction record into the rate window's boxes Text2(0..5).
void copyRecordToRate(const QStringList &reactionRecord);

} // namespace tarvena
