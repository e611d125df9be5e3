// Export and printing of a work window's chart.
#pragma once

class QWidget;

namespace tarvena {

class Chart;

// Asks for a file name ("Gif file (*.gif)|*.gif") and writes the chart as a picture 600 pixels
// wide and 800 high, in the format of the chosen suffix (GIF unless .png, .pdf or .svg).
// Nothing happens when cancelled; a failed write is reported with a message naming the file.
void ExportFigure(QWidget *parent, Chart *chart);

// Opens the print dialog (without blocking) and prints the chart on one page when accepted.
// In headless mode nothing is printed.
void PrintChart(QWidget *parent, Chart *chart);

} // namespace tarvena
