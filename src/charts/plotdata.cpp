#include "charts/plotdata.h"

#include "charts/chart.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/format.h"
#include "common/messages.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvena {

std::array<SeriesRecord, kMaxSeries> SeriesTable{};
PlotExtent PlotBounds;

namespace {

struct Block {
  int firstRow;
  int lastRow;
};

bool cellIsNumber(const Sheet &grid, int row, int column) {
  return IsNumber(grid.text(row, column).toStdString());
}

bool hasReference(const Sheet &grid, int row) {
  return !Trim(grid.text(row, kReferenceColumn).toStdString()).empty();
}

// The blocks of rows from row 2 to `lastRow`: a block starts at row 2 and at every row with a
// reference label, and runs on while the energy cell is a number and no new label appears.
// Rows after a break that hold neither a number nor a label belong to no block; the next row
// with a number or a label opens a new block, so that no data row is lost.
std::vector<Block> findBlocks(const Sheet &grid, int lastRow) {
  std::vector<Block> blocks;
  int row = 2;
  while (row <= lastRow) {
    Block block{row, row};
    ++row;
    while (row <= lastRow && cellIsNumber(grid, row, kEnergyColumn) && !hasReference(grid, row))
      block.lastRow = row++;
    blocks.push_back(block);
    while (row <= lastRow && !cellIsNumber(grid, row, kEnergyColumn) && !hasReference(grid, row))
      ++row;
  }
  return blocks;
}

bool holdsDataRow(const Sheet &grid, int lastRow) {
  for (int row = 2; row <= lastRow; ++row)
    if (cellIsNumber(grid, row, kEnergyColumn)) return true;
  return false;
}

void prepareChart(Chart &chart) {
  if (chart.chartCount() > 0) return;
  chart.setLegendVisible(true);
  chart.addChart();
  chart.setChartType(Chart::kXYScatter);
  chart.setAxisTitle(Chart::Axis::X, "Ecm (MeV)");
  chart.setAxisTitleVisible(Chart::Axis::X, true);
  chart.setAxisTitle(Chart::Axis::Y, "S (MeV-b)");
  chart.setAxisTitleVisible(Chart::Axis::Y, true);
}

// A cell that reads as a number beyond the range of a double (1e400 reads as an infinity).
bool cellOverflows(const Sheet &grid, int row, int column) {
  return cellIsNumber(grid, row, column) && !std::isfinite(grid.value(row, column));
}

// Widens the extent by the numbers of one block; the starting values 1000 and 0 bound it.
// Values that are not finite are not drawn and leave the extent alone.
void widenBounds(const Sheet &grid, const Block &block, PlotExtent &bounds) {
  for (int row = block.firstRow; row <= block.lastRow; ++row) {
    if (cellIsNumber(grid, row, kEnergyColumn) && !cellOverflows(grid, row, kEnergyColumn)) {
      const double e = grid.value(row, kEnergyColumn);
      bounds.XMax = std::max(bounds.XMax, e);
      bounds.XMin = std::min(bounds.XMin, e);
    }
    if (cellIsNumber(grid, row, kSColumn) && !cellOverflows(grid, row, kSColumn)) {
      const double s = grid.value(row, kSColumn);
      bounds.YMax = std::max(bounds.YMax, s);
      bounds.YMin = std::min(bounds.YMin, s);
    }
  }
}

// Rows of the blocks whose energy, S-factor or uncertainty overflows a double.
QStringList overflowingRows(const Sheet &grid, const std::vector<Block> &blocks) {
  QStringList rows;
  for (const Block &block : blocks)
    for (int row = block.firstRow; row <= block.lastRow; ++row)
      if (cellOverflows(grid, row, kEnergyColumn) || cellOverflows(grid, row, kSColumn) ||
          cellOverflows(grid, row, kDsColumn))
        rows << QString::number(row);
  return rows;
}

// S-factors spanning more than two decades are read on a logarithmic axis.
bool spansManyDecades(const PlotExtent &bounds) {
  return bounds.YMin > 0 && bounds.YMax > 100 * bounds.YMin;
}

QString columnRange(const Block &block, int column) {
  return Sheet::rangeAddress(block.firstRow, column, block.lastRow, column);
}

} // namespace

void PlotData(Sheet *grid, Chart *chart, int &SeriesCount, bool style) {
  if (!grid || !chart) return;
  const int lastRow = grid->usedRows();
  prepareChart(*chart);
  chart->deleteAllSeries();
  SeriesCount = -1;
  FrmOptionRate *options = FrmOptionRate::instance();
  if (!holdsDataRow(*grid, lastRow)) {
    options->setSeriesLabels({});
    return;
  }

  std::vector<Block> blocks = findBlocks(*grid, lastRow);
  if (blocks.size() > static_cast<std::size_t>(kMaxSeries)) {
    const auto leftOut = blocks.size() - kMaxSeries;
    blocks.resize(kMaxSeries);
    Messages::show(QString("Only the first %1 data sets are plotted; %2 more were left out.")
                       .arg(kMaxSeries)
                       .arg(leftOut));
  }

  PlotExtent bounds;
  QStringList labels;
  for (const Block &block : blocks) {
    ++SeriesCount;
    SeriesTable[static_cast<std::size_t>(SeriesCount)] = {
        block.firstRow, block.lastRow, kEnergyColumn, kSColumn, kDsColumn, kReferenceColumn};
    widenBounds(*grid, block, bounds);
    const QString label =
        QString::fromStdString(Trim(grid->text(block.firstRow, kReferenceColumn).toStdString()));
    const int k = chart->addSeries();
    chart->bindSeries(k, grid, columnRange(block, kEnergyColumn), columnRange(block, kSColumn),
                      columnRange(block, kDsColumn));
    chart->setSeriesName(k, label);
    chart->setSeriesLineStyle(k, style);
    labels << label;
  }
  PlotBounds = bounds;
  const bool logS = spansManyDecades(bounds);
  chart->setAxisLog(Chart::Axis::Y, logS);
  options->setLogScale(1, logS);
  chart->rescaleToData();

  const QStringList skipped = overflowingRows(*grid, blocks);
  if (!skipped.isEmpty())
    Messages::show(QString("Data rows %1 hold a number too large to plot and are not drawn.")
                       .arg(skipped.join(", ")));

  options->setBounds(PlotBounds.XMin, PlotBounds.YMin, PlotBounds.XMax, PlotBounds.YMax);
  options->setSeriesLabels(labels);
}

} // namespace tarvena
