// Export and printing of a work window's chart.
#pragma once

#include "charts/chart.h"

#include <QString>

#include <vector>

class QWidget;

namespace tarvena {

// The picture formats offered by the export dialog, GIF first.
extern const char *const kFigureFilter;

// Asks for a file name and writes the chart as a picture 600 pixels wide and 800 high, in the
// format of the chosen suffix (.gif, .png, .svg, .pdf; a name without a suffix gets .gif).
// Nothing happens when cancelled; a suffix of another format is refused with a message, and a
// failed write gives the message of every failed save, with the system's reason, and keeps any
// previous file of that name.
void ExportFigure(QWidget *parent, Chart *chart);

// The same for a chart of another size, and for charts stacked in one picture (the rate chart
// above its ratio panel).
void ExportFigure(QWidget *parent, Chart *chart, int width, int height);
void ExportFigure(QWidget *parent, const std::vector<Chart::Panel> &panels, int width, int height);

// The message of a failed save of `path` for the system's `reason`.
QString failedSaveMessage(const QString &path, const QString &reason);

// Opens the print dialog (without blocking) and prints the chart on one page when accepted.
// In headless mode nothing is printed.
void PrintChart(QWidget *parent, Chart *chart);

} // namespace tarvena
