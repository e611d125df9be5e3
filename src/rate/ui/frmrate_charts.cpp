// The rate window's charts beyond the data chart: the tab "Rate chart" (the computed rate beside
// the compilations, with their ratio), its export and the export of the rates table, and the
// drawing of the external theoretical S-factor curve on the data chart.
#include "charts/chart.h"
#include "charts/sheet.h"
#include "common/format.h"
#include "rate/reaclib_entry.h"
#include "rate/ui/frmrate.h"
#include "rate/ui/ratechart.h"
#include "rate/ui/rateexport.h"
#include "reaction/compilations.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

#include <optional>

namespace tarvena {

namespace {
const char *const kExternalSeriesPrefix = "Theory: ";
constexpr int kExternalEnergyColumn = 15, kExternalSColumn = 16;

// The binding energy of the captured particle in the compound nucleus, -Ef of the most bound
// final state named in the resonance grid (column 8, Ef in MeV, negative below threshold, from
// row 2 down to the first row without a resonance energy); empty when no row names one.
QString bindingEnergy(const Sheet &resonances) {
  std::optional<double> lowest;
  for (int row = 2; !resonances.text(row, 3).trimmed().isEmpty(); ++row) {
    const QString Ef = resonances.text(row, 8).trimmed();
    if (Ef.isEmpty() || !IsNumber(Ef.toStdString())) continue;
    const double value = Val(Ef.toStdString());
    if (value < 0 && (!lowest || value < *lowest)) lowest = value;
  }
  return lowest ? QString::fromStdString(fmtGeneral(-*lowest)) : QString();
}
} // namespace

void FrmRate::buildChartTabAndExports(QMenu *file, QAction *after) {
  rateChart_ = new RateChart(Spreadsheet3, Text2);
  rateChart_->setObjectName("RateChart");
  SSTab1->addTab(rateChart_, "Rate chart");

  // Inserted after "Export data plot as", in this order.
  const QList<QAction *> actions = file->actions();
  const qsizetype at = actions.indexOf(after);
  QAction *before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
  auto *exportChart = new QAction("Export rate chart as...", file);
  exportChart->setObjectName("mnuFileExportRateChart");
  auto *exportRates = new QAction("Export rates...", file);
  exportRates->setObjectName("mnuFileExportRates");
  file->insertAction(before, exportChart);
  file->insertAction(before, exportRates);
  connect(exportChart, &QAction::triggered, this, [this] { rateChart_->exportFigure(); });
  connect(exportRates, &QAction::triggered, this, [this] {
    // The rate beyond the grid from the inputs of the last run, for the bound of a REACLIB entry.
    const RatesAtTemperatures beyond = [this](const std::vector<double> &T9) {
      std::vector<reaclib::RatePoint> rates;
      std::vector<std::string> refusals;
      if (!lastRateMethod_) return rates;
      if (const auto input = RateInputOf(*lastRateMethod_, readRateRequest(*lastRateMethod_),
                                         fits_, physicalConstants(), refusals))
        rates = reaclib::RatesBeyond(*input, T9, compilationLists());
      return rates;
    };
    ExportRates(
        this, *Spreadsheet3, Text2, bindingEnergy(*Spreadsheet1[1]),
        reaclib::NarrowCandidates(readRateRequest(RateMethod::Resonant), physicalConstants()),
        beyond);
  });
}

// The theoretical curve loaded into columns 15 and 16 of the data grid (rows 2 on) is drawn as
// a line on the data chart, in place of any curve loaded before.
void FrmRate::drawExternalCurve(int pointCount) {
  for (int k = ChartSpace1->seriesCount() - 1; k >= 0; --k)
    if (ChartSpace1->seriesName(k).startsWith(kExternalSeriesPrefix)) ChartSpace1->deleteSeries(k);
  if (pointCount <= 0) return;
  const int k = ChartSpace1->addSeries();
  const int last = pointCount + 1;
  const int e = kExternalEnergyColumn, s = kExternalSColumn;
  ChartSpace1->bindSeries(k, Spreadsheet1[0], Sheet::rangeAddress(2, e, last, e),
                          Sheet::rangeAddress(2, s, last, s));
  ChartSpace1->setSeriesName(k, kExternalSeriesPrefix + Label3[0]->text());
  ChartSpace1->setSeriesLineStyle(k, true);
  ChartSpace1->setLegendVisible(true);
}

} // namespace tarvena
