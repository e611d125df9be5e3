// Drawing an S-factor data grid as a chart: one scatter series per block of rows sharing a
// reference, energy against S-factor with the uncertainty as error bars. The series table and
// the data extent are shared with the calculation windows and the figure-options dialog.
#pragma once

#include <array>

namespace tarvena {

class Sheet;
class Chart;

// Rows and columns of one plotted data set (a block of grid rows from one reference).
struct SeriesRecord {
  int firstRow = 0;
  int lastRow = 0;
  int energyColumn = 0;
  int sColumn = 0;
  int dsColumn = 0;
  int referenceColumn = 0;
};

inline constexpr int kMaxSeries = 21;

// The data sets of the last plot of any window, index 0 to SeriesCount.
extern std::array<SeriesRecord, kMaxSeries> SeriesTable;

// Smallest and largest energy (MeV) and S-factor (MeV b) of the last plot.
struct PlotExtent {
  double XMin = 1000;
  double XMax = 0;
  double YMin = 1000;
  double YMax = 0;
};
extern PlotExtent PlotBounds;

// Grid columns of imported data: energy, S-factor, uncertainty and reference label.
inline constexpr int kEnergyColumn = 1, kSColumn = 2, kDsColumn = 3, kReferenceColumn = 4;

// Rebuilds the series of `chart` from `grid`, records them in SeriesTable, sets SeriesCount to
// the index of the last series (-1 when the grid holds no data row), updates PlotBounds and
// prepares the figure-options dialog (bound boxes, one ticked check box per series). `style`
// true draws lines with small markers (computed curves), false points with error bars.
void PlotData(Sheet *grid, Chart *chart, int &SeriesCount, bool style);

} // namespace tarvena
