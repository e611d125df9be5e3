// What a document holds of each tagged control: the kind of records it writes, its value gathered
// on Save, the value of an opened document applied to it, "New" and the data export.
#pragma once

#include "common/windows.h"
#include "documents/document_format.h"

#include <QString>

#include <optional>
#include <string>

namespace tarvena {

// How a grid is written: the window's own grids write every non-empty cell of the used range;
// a companion window's grids write rows from the top, each up to its first empty cell, up to
// the first row whose first cell is empty.
enum class SheetForm { UsedRange, Companion };

// The name a document gives a control: its object name, or its class when it has none.
QString controlName(const QWidget *widget);

// The kind of records the control writes; nothing, with the reason in `problem`, when its widget
// is not of the kind its tag says (a text tag on a grid).
std::optional<SlotKind> slotKindOf(const TaggedControl &control, QString &problem);

// The control's value as a document holds it. `kind` is slotKindOf(control).
SlotValue gatherControl(const TaggedControl &control, SlotKind kind, SheetForm form);

// Writes a value read from a document into its control, with the control's signals blocked.
void applyControl(const TaggedControl &control, SlotKind kind, const SlotValue &value);

// "New": empties texts, clears grids below the title row, deletes the chart's chart.
void clearControl(const TaggedControl &control);

// The rows below the title row of a grid, printed for the data export.
std::string exportSheetRows(const TaggedControl &control);

} // namespace tarvena
