/*
 * Draws the rate window's results grid on two log-log panels, with the rates above and their
 * ratios below, and keeps them in step with the grid. FindRateColumns finds columns by their row-1
 * headers. readCurve turns a column into positive (T9, value) pairs, and ratio divides the
 * computed rate by a compilation at the temperatures they share. Edits of the grid queue a single
 * redraw for the event loop, and redraw refreshes the compilation header tooltips before it reads
 * the grid. exportFigure runs any queued redraw first, so the picture matches the grid.
 */
#include "rate/ui/ratechart.h"

#include "charts/chart.h"
#include "charts/export.h"
#include "charts/sheet.h"
#include "common/format.h"
#include "reaction/compilations.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

const char *const kUsage =
    "Computed rate beside the compilations; below, their ratio. The "
    "wheel zooms, dragging pans, a double click resets the view.";
constexpr int kPictureWidth = 700;
constexpr int kPictureHeight = 800;

// A missing box reads as 0.
double recordValue(const QLineEdit *box) {
  return box ? Val(box->text().toStdString()) : 0.0;
}

// The positive values of `column` at the grid's temperatures (a log-log chart draws no others).
struct Curve {
  // Parallel vectors: entry i of t9 goes with entry i of value.
  QVector<double> t9, value;
  int notPositive = 0; // numbers left out because a logarithmic axis cannot show them
};

// A column number of 0 means the column is absent and gives an empty curve. Reading starts under
// the header row, and rows whose T9 or value cell is not a number are skipped without being
// counted. Example: the values 1e-3, 0 and -2 at positive temperatures give one point and
// notPositive 2.
Curve readCurve(const Sheet &results, int t9Column, int column) {
  Curve curve;
  if (t9Column <= 0 || column <= 0) return curve;
  for (int row = 2; row <= results.usedRows(); ++row) {
    if (!IsNumber(results.text(row, t9Column).toStdString()) ||
        !IsNumber(results.text(row, column).toStdString()))
      continue;
    const double T9 = results.preciseValue(row, t9Column);
    const double value = results.preciseValue(row, column);
    if (T9 > 0 && value > 0 && std::isfinite(T9) && std::isfinite(value)) {
      curve.t9 << T9;
      curve.value << value;
    } else if (value <= 0) {
      ++curve.notPositive;
    }
  }
  return curve;
}

// rate / compilation at the temperatures where both are drawn.
Curve ratio(const Curve &rate, const Curve &compilation) {
  Curve r;
  // Each rate temperature is paired with the first compilation point whose T9 is exactly equal.
  // Example: a rate of 2e-5 and a CA88 value of 1e-5, both at T9 0.1, give the point (0.1, 2).
  for (qsizetype i = 0; i < rate.t9.size(); ++i)
    for (qsizetype j = 0; j < compilation.t9.size(); ++j)
      if (compilation.t9[j] == rate.t9[i]) {
        const double q = rate.value[i] / compilation.value[j];
        if (std::isfinite(q) && q > 0) {
          r.t9 << rate.t9[i];
          r.value << q;
        }
        // The search stops at the first equal temperature, even when that quotient was rejected.
        break;
      }
  return r;
}

void prepare(Chart &chart, const QString &yTitle) {
  chart.addChart();
  chart.setAxisTitle(Chart::Axis::X, "T9");
  chart.setAxisTitle(Chart::Axis::Y, yTitle);
  chart.setAxisLog(Chart::Axis::X, true);
  chart.setAxisLog(Chart::Axis::Y, true);
  chart.setLegendVisible(true);
}

} // namespace

RateColumns FindRateColumns(const Sheet &results) {
  RateColumns c;
  for (int column = 1; column <= results.usedColumns(); ++column) {
    const QString header = results.text(1, column).trimmed();
    int *slot = header == "T9"          ? &c.t9
                : header == "Rate"      ? &c.rate
                : header == "CA88"      ? &c.ca88
                : header == "KESTO min" ? &c.kestoMin
                : header == "KESTO"     ? &c.kesto
                : header == "KESTO max" ? &c.kestoMax
                : header == "REACLIB"   ? &c.reaclib
                                        : nullptr;
    // The first column with a given header wins, and a later duplicate is ignored. Headers must
    // match exactly after trimming.
    if (slot && *slot == 0) *slot = column;
  }
  return c;
}

void AnnotateCompilationHeaders(Sheet &results, const std::array<QLineEdit *, 6> &record) {
  const RateColumns c = FindRateColumns(results);
  // Without a CA88 or KESTO column, the tooltips are left as they are.
  if (c.ca88 == 0 && c.kesto == 0) return;
  const double A1 = recordValue(record[0]), Z1 = recordValue(record[1]);
  const double A2 = recordValue(record[2]), Z2 = recordValue(record[3]);
  const QString reaction = QString::fromStdString(EntranceChannelLabel(A1, Z1, A2, Z2));
  const CompilationLists &lists = compilationLists();
  if (c.ca88 > 0) {
    const CA88Entry *entry = FindCA88Entry(lists, A1, Z1, A2, Z2);
    results.setCellToolTip(1, c.ca88,
                           entry ? QString("CA88 entry %1, matched for %2")
                                       .arg(QString::fromStdString(entry->name), reaction)
                                 : QString("No CA88 entry for %1").arg(reaction));
  }
  // One KESTO lookup serves the adopted rate and both limits, so all three headers name the same
  // entry.
  const KestoEntry *entry = FindKestoEntry(lists, A1, Z1, A2, Z2);
  for (const int column : {c.kestoMin, c.kesto, c.kestoMax}) {
    if (column <= 0) continue;
    results.setCellToolTip(1, column,
                           entry ? QString("KESTO entry %1, matched for %2")
                                       .arg(QString::fromStdString(entry->name), reaction)
                                 : QString("No KESTO entry for %1").arg(reaction));
  }
}

RateChart::RateChart(Sheet *results, const std::array<QLineEdit *, 6> &record, QWidget *parent)
    : QWidget(parent), results_(results), record_(record) {
  rates_ = new Chart;
  rates_->setObjectName("RateChart1");
  ratios_ = new Chart;
  ratios_->setObjectName("RateChart2");
  prepare(*rates_, "Rate (cm3 mol-1 s-1)");
  prepare(*ratios_, "Rate / compilation");
  note_ = new QLabel(kUsage);
  note_->setObjectName("RateChartNote");
  note_->setWordWrap(true);
  auto *splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(rates_);
  splitter->addWidget(ratios_);
  // The rate panel gets three parts of the height and the ratios one, the same weights that
  // exportFigure passes.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addWidget(note_);
  if (results_) connect(results_, &Sheet::contentsEdited, this, &RateChart::scheduleRedraw);
}

void RateChart::scheduleRedraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  // A zero delay runs the lambda once control returns to the event loop, after the current edits.
  // The check skips it when redraw has already run directly in between, as it does from
  // exportFigure.
  QTimer::singleShot(0, this, [this] {
    if (redrawPending_) redraw();
  });
}

void RateChart::redraw() {
  redrawPending_ = false;
  // Clearing first means that a grid without its columns leaves empty panels and the plain usage
  // note.
  rates_->deleteAllSeries();
  ratios_->deleteAllSeries();
  note_->setText(kUsage);
  if (!results_) return;
  AnnotateCompilationHeaders(*results_, record_);
  const RateColumns c = FindRateColumns(*results_);
  const Curve rate = readCurve(*results_, c.t9, c.rate);
  if (!rate.t9.isEmpty()) rates_->addSeries(rate.t9, rate.value, "Rate", true);
  // A rate that is zero or negative (a wrong input, or an interpolation gone astray) has no
  // place on a logarithmic axis; it is said rather than silently missing.
  if (rate.notPositive > 0)
    note_->setText(QString("%1 of the computed rates are zero or negative and are not drawn. %2")
                       .arg(rate.notPositive)
                       .arg(kUsage));
  // The KESTO limits are drawn but are not divided into the rate; only CA88, adopted KESTO and
  // REACLIB get a ratio curve.
  const struct {
    int column;
    const char *name;
    bool ratio;
  } compilations[] = {{c.ca88, "CA88", true},
                      {c.kesto, "KESTO", true},
                      {c.kestoMin, "KESTO min", false},
                      {c.kestoMax, "KESTO max", false},
                      {c.reaclib, "REACLIB", true}};
  for (const auto &compilation : compilations) {
    const Curve curve = readCurve(*results_, c.t9, compilation.column);
    if (curve.t9.isEmpty()) continue;
    rates_->addSeries(curve.t9, curve.value, compilation.name, compilation.ratio);
    if (!compilation.ratio) continue;
    const Curve q = ratio(rate, curve);
    if (!q.t9.isEmpty())
      ratios_->addSeries(q.t9, q.value, QString("Rate / %1").arg(compilation.name), true);
  }
  // Views reset on every redraw, so any zoom and pan is lost when the grid changes.
  rates_->resetView();
  ratios_->resetView();
}

void RateChart::exportFigure() {
  if (redrawPending_) redraw();
  ExportFigure(this, {{rates_, 3.0}, {ratios_, 1.0}}, kPictureWidth, kPictureHeight);
}

} // namespace tarvena
