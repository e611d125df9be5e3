#include "charts/chart.h"

#include "charts/sheet.h"
#include "common/checkedwrite.h"
#include "common/format.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineF>
#include <QMenu>
#include <QPdfWriter>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <gif_lib.h>
#include <numeric>

#ifdef TARVENA_HAVE_SVG
#include <QSvgGenerator>
#endif

namespace tarvena {

class DataGraph;

struct Chart::Series {
  DataGraph *graph = nullptr;        // points switched on; owned by the plot, in the legend
  DataGraph *offGraph = nullptr;     // points switched off, hollow and grey; owned by the plot
  QCPErrorBars *errorBars = nullptr; // owned by the plot; null when the series has no errors
  QCPErrorBars *offErrorBars = nullptr;
  QPointer<Sheet> sheet;
  QMetaObject::Connection sheetLink, colourLink;
  QString xRange, yRange, errorRange;
  bool visible = true;
  bool line = false;
  QVector<double> x, y, errors;
  QVector<bool> off;
  int skipped = 0;
};

namespace {

const QList<QColor> &seriesColors() {
  static const QList<QColor> colors = {
      QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 140, 0),  QColor(200, 120, 0),
      QColor(140, 0, 160), QColor(0, 150, 150), QColor(90, 90, 90), QColor(160, 80, 40)};
  return colors;
}

const QList<QCPScatterStyle::ScatterShape> &seriesShapes() {
  static const QList<QCPScatterStyle::ScatterShape> shapes = {
      QCPScatterStyle::ssCircle,           QCPScatterStyle::ssSquare, QCPScatterStyle::ssTriangle,
      QCPScatterStyle::ssDiamond,          QCPScatterStyle::ssCross,  QCPScatterStyle::ssPlus,
      QCPScatterStyle::ssTriangleInverted, QCPScatterStyle::ssStar};
  return shapes;
}

// The cells of a range in reading order, as (row, column); empty for a malformed range.
std::vector<std::pair<int, int>> rangeCells(const QString &range) {
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  std::vector<std::pair<int, int>> cells;
  if (!Sheet::parseRange(range, r1, c1, r2, c2)) return cells;
  for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
    for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) cells.emplace_back(r, c);
  return cells;
}

bool cellIsNumber(const Sheet &sheet, const std::pair<int, int> &cell) {
  return IsNumber(sheet.text(cell.first, cell.second).toStdString());
}

QCPAxis::ScaleType scaleFor(bool logarithmic) {
  return logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear;
}

const QColor kSwitchedOffColor(150, 150, 150);

// Half the size of a data marker and its pen, in pixels.
constexpr int kMarkerMargin = 5;

} // namespace

// A graph whose drawing may reach `margin` pixels beyond the plotting area, so that the marker
// of a point lying on the frame is drawn whole instead of cut in half.
class DataGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;
  void setMarkerMargin(int margin) { margin_ = margin; }

 protected:
  QRect clipRect() const override {
    return QCPGraph::clipRect().adjusted(-margin_, -margin_, margin_, margin_);
  }

 private:
  int margin_ = 0;
};

namespace {

// Ticks of a logarithmic axis: over a few decades at 1, 2 and 5 times each power of ten, so that
// a range inside one decade still carries labels; over more decades at the powers of ten only,
// and over very many at every n-th power. Minor ticks at the other integers times a power of ten.
class DecadeTicker : public QCPAxisTicker {
 protected:
  int getSubTickCount(double) override { return 8; }

  QVector<double> createTickVector(double, const QCPRange &range) override {
    QVector<double> ticks;
    if (range.lower <= 0 || range.upper <= range.lower) return ticks;
    const double decades = std::log10(range.upper / range.lower);
    const int first = static_cast<int>(std::floor(std::log10(range.lower)));
    const int last = static_cast<int>(std::ceil(std::log10(range.upper)));
    const int every = decades > 12 ? static_cast<int>(std::ceil(decades / 8)) : 1;
    static const double kOneTwoFive[] = {1, 2, 5};
    const int mantissas = decades <= 3 ? 3 : 1;
    for (int n = first; n <= last; ++n) {
      if ((n - first) % every != 0) continue;
      for (int m = 0; m < mantissas; ++m) ticks << kOneTwoFive[m] * std::pow(10.0, n);
    }
    mantissas_ = mantissas;
    decades_ = decades;
    return ticks;
  }

  QVector<double> createSubTickVector(int, const QVector<double> &ticks) override {
    QVector<double> sub;
    if (ticks.isEmpty() || decades_ > 10) return sub;
    const int first = static_cast<int>(std::floor(std::log10(ticks.first()))) - 1;
    const int last = static_cast<int>(std::ceil(std::log10(ticks.last())));
    for (int n = first; n <= last; ++n)
      for (int m = 2; m <= 9; ++m)
        if (mantissas_ == 1 || (m != 2 && m != 5)) sub << m * std::pow(10.0, n);
    return sub;
  }

 private:
  int mantissas_ = 1;
  double decades_ = 0;
};

// The number of drawn points of `s` whose markers fall inside `area` (pixel coordinates).
// How much of a graph a rectangle (in pixels) would hide: its points inside, the pieces of its
// line that cross it when it is drawn as a line, and its error bars that cross it.
int dataInside(const QCPGraph &graph, const QCPErrorBars *errors, bool line, const QRectF &area) {
  auto crosses = [&area](const QPointF &a, const QPointF &b) {
    if (area.contains(a) || area.contains(b)) return true;
    const QLineF segment(a, b);
    const QLineF edges[4] = {{area.topLeft(), area.topRight()},
                             {area.topRight(), area.bottomRight()},
                             {area.bottomRight(), area.bottomLeft()},
                             {area.bottomLeft(), area.topLeft()}};
    for (const QLineF &edge : edges)
      if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection) return true;
    return false;
  };
  int count = 0;
  QPointF previous;
  int index = 0;
  for (auto it = graph.data()->constBegin(); it != graph.data()->constEnd(); ++it, ++index) {
    const QPointF p = graph.coordsToPixels(it->key, it->value);
    if (area.contains(p)) ++count;
    if (line && index > 0 && crosses(previous, p)) ++count;
    if (errors && index < errors->dataCount()) {
      const QCPErrorBarsData &e = errors->data()->at(index);
      const QPointF low = graph.coordsToPixels(it->key, it->value - e.errorMinus);
      const QPointF high = graph.coordsToPixels(it->key, it->value + e.errorPlus);
      if (std::isfinite(low.y()) && std::isfinite(high.y()) && crosses(low, high)) ++count;
    }
    previous = p;
  }
  return count;
}

// Widens [lower, upper] by 5 % of the span on each side (a factor of the span on a logarithmic
// axis), so that markers at the extremes are not cut by the frame.
QCPRange paddedRange(double lower, double upper, bool logarithmic) {
  if (logarithmic) {
    if (upper <= lower) return QCPRange(lower / 2, lower * 2);
    const double factor = std::pow(upper / lower, 0.05);
    return QCPRange(lower / factor, upper * factor);
  }
  if (upper <= lower) {
    const double half = std::max(std::abs(lower) * 0.1, 1e-3);
    return QCPRange(lower - half, lower + half);
  }
  const double margin = (upper - lower) * 0.05;
  return QCPRange(lower - margin, upper + margin);
}

// Output of giflib into a Qt device.
int writeToDevice(GifFileType *gif, const GifByteType *bytes, int count) {
  auto *device = static_cast<QIODevice *>(gif->UserData);
  return static_cast<int>(device->write(reinterpret_cast<const char *>(bytes), count));
}

} // namespace

Chart::Chart(QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  plot_ = new QCustomPlot(this);
  plot_->setObjectName("plot");
  layout->addWidget(plot_);
  plot_->legend->setVisible(false);
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, legendCorner_);
  // The mouse wheel zooms and dragging pans; a double click or the context menu resets.
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] { resetView(); });
  plot_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    QMenu menu(this);
    menu.addAction("Reset view", this, &Chart::resetView);
    menu.exec(plot_->mapToGlobal(at));
  });
  notice_ = new QCPItemText(plot_);
  notice_->position->setType(QCPItemPosition::ptAxisRectRatio);
  notice_->position->setCoords(0.01, 0.99);
  notice_->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
  notice_->setColor(QColor(170, 0, 0));
  notice_->setVisible(false);
  connect(plot_, &QCustomPlot::beforeReplot, this, [this] {
    updateNotice();
    placeLegend();
  });
  setAxesShown(false);
}

// Points left out because a value is not finite are said in the chart itself, so that an edit
// that makes a point vanish never goes unnoticed.
void Chart::updateNotice() {
  int skipped = 0;
  for (const auto &s : series_) skipped += s->skipped;
  notice_->setText(
      skipped == 0   ? QString()
      : skipped == 1 ? QString("1 point not drawn: a value too large for a number")
                     : QString("%1 points not drawn: values too large for a number").arg(skipped));
  notice_->setVisible(skipped > 0 && chartCount_ > 0);
}

QString Chart::notice() const {
  return notice_->visible() ? notice_->text() : QString();
}

Chart::~Chart() {
  for (auto &s : series_) {
    QObject::disconnect(s->sheetLink);
    QObject::disconnect(s->colourLink);
  }
}

QCustomPlot *Chart::plot() const {
  return plot_;
}

int Chart::chartCount() const {
  return chartCount_;
}

void Chart::addChart() {
  if (chartCount_ == 1) return; // the control holds at most the one chart the program uses
  chartCount_ = 1;
  chartType_ = kXYScatter;
  setAxesShown(true);
  plot_->replot();
}

void Chart::deleteChart() {
  if (chartCount_ == 0) return;
  deleteAllSeries();
  chartCount_ = 0;
  setAxisTitle(Axis::X, {});
  setAxisTitle(Axis::Y, {});
  setAxisLog(Axis::X, false);
  setAxisLog(Axis::Y, false);
  setAxesShown(false);
  plot_->replot();
}

void Chart::setChartType(int type) {
  chartType_ = type;
}
int Chart::chartType() const {
  return chartType_;
}

void Chart::setAxesShown(bool shown) {
  plot_->xAxis->setVisible(shown);
  plot_->yAxis->setVisible(shown);
  plot_->axisRect()->setVisible(shown);
}

Chart::Series *Chart::series(int k) const {
  if (k < 0 || k >= static_cast<int>(series_.size())) return nullptr;
  return series_[static_cast<std::size_t>(k)].get();
}

int Chart::seriesCount() const {
  return static_cast<int>(series_.size());
}

int Chart::addSeries() {
  if (chartCount_ == 0) addChart();
  auto s = std::make_unique<Series>();
  // Graphs register themselves with the plot of their axes, which owns them.
  s->graph = new DataGraph(plot_->xAxis, plot_->yAxis);
  s->offGraph = new DataGraph(plot_->xAxis, plot_->yAxis);
  s->offGraph->removeFromLegend();
  series_.push_back(std::move(s));
  const int k = seriesCount() - 1;
  applyStyle(*series_.back(), k);
  plot_->replot();
  return k;
}

void Chart::deleteSeries(int k) {
  Series *s = series(k);
  if (!s) return;
  QObject::disconnect(s->sheetLink);
  QObject::disconnect(s->colourLink);
  if (s->errorBars) plot_->removePlottable(s->errorBars);
  if (s->offErrorBars) plot_->removePlottable(s->offErrorBars);
  plot_->removePlottable(s->offGraph);
  plot_->removePlottable(s->graph);
  series_.erase(series_.begin() + k);
  plot_->replot();
}

void Chart::deleteAllSeries() {
  while (!series_.empty()) deleteSeries(seriesCount() - 1);
}

void Chart::setSeriesName(int k, const QString &name) {
  if (Series *s = series(k)) {
    s->graph->setName(name);
    plot_->replot();
  }
}

QString Chart::seriesName(int k) const {
  const Series *s = series(k);
  return s ? s->graph->name() : QString();
}

void Chart::applyStyle(Series &s, int index) {
  const QColor color = seriesColors()[index % seriesColors().size()];
  const auto shape = seriesShapes()[index % seriesShapes().size()];
  if (s.line) {
    s.graph->setLineStyle(QCPGraph::lsLine);
    s.graph->setPen(QPen(color, 1.5));
    s.graph->setScatterStyle(QCPScatterStyle(shape, color, 3));
  } else {
    s.graph->setLineStyle(QCPGraph::lsNone);
    s.graph->setPen(QPen(color));
    // Switched-on points are filled, so that they stand apart from the hollow switched-off ones.
    s.graph->setScatterStyle(QCPScatterStyle(shape, QPen(color, 1.2), QBrush(color), 7));
  }
  // Markers of points on the edge of the view are drawn whole, over the frame; lines and error
  // bars stay inside it.
  s.graph->setMarkerMargin(s.line ? 0 : kMarkerMargin);
  s.offGraph->setMarkerMargin(kMarkerMargin);
  // Switched-off points keep the marker shape of their series, hollow and grey, and no line.
  s.offGraph->setLineStyle(QCPGraph::lsNone);
  s.offGraph->setPen(QPen(kSwitchedOffColor));
  s.offGraph->setScatterStyle(
      QCPScatterStyle(shape, QPen(kSwitchedOffColor, 1.2), QBrush(Qt::white), 7));
  if (s.errorBars) s.errorBars->setPen(QPen(color));
  if (s.offErrorBars) s.offErrorBars->setPen(QPen(kSwitchedOffColor));
}

void Chart::createErrorBars(Series &s, bool wanted) {
  if (!wanted) {
    if (s.errorBars) plot_->removePlottable(s.errorBars);
    if (s.offErrorBars) plot_->removePlottable(s.offErrorBars);
    s.errorBars = s.offErrorBars = nullptr;
    return;
  }
  if (s.errorBars) return;
  auto make = [this, &s](QCPGraph *graph) {
    auto *bars = new QCPErrorBars(plot_->xAxis, plot_->yAxis);
    bars->removeFromLegend();
    bars->setErrorType(QCPErrorBars::etValueError);
    bars->setDataPlottable(graph);
    bars->setVisible(s.visible);
    return bars;
  };
  s.errorBars = make(s.graph);
  s.offErrorBars = make(s.offGraph);
}

void Chart::bindSeries(int k, Sheet *sheet, const QString &xRange, const QString &yRange,
                       const QString &errorRange) {
  Series *s = series(k);
  if (!s) return;
  QObject::disconnect(s->sheetLink);
  QObject::disconnect(s->colourLink);
  s->sheet = sheet;
  s->xRange = xRange;
  s->yRange = yRange;
  s->errorRange = errorRange;
  createErrorBars(*s, !errorRange.isEmpty());
  applyStyle(*s, k);
  if (sheet) {
    s->sheetLink = connect(sheet, &Sheet::contentsEdited, this, &Chart::scheduleRefresh);
    s->colourLink = connect(sheet, &Sheet::fontColorsChanged, this, &Chart::scheduleRefresh);
  }
  loadSeries(*s);
  plot_->replot();
}

QString Chart::seriesXRange(int k) const {
  return series(k) ? series(k)->xRange : QString();
}
QString Chart::seriesYRange(int k) const {
  return series(k) ? series(k)->yRange : QString();
}
QString Chart::seriesErrorRange(int k) const {
  return series(k) ? series(k)->errorRange : QString();
}

QVector<double> Chart::seriesX(int k) const {
  return series(k) ? series(k)->x : QVector<double>();
}
QVector<double> Chart::seriesY(int k) const {
  return series(k) ? series(k)->y : QVector<double>();
}
QVector<double> Chart::seriesErrors(int k) const {
  return series(k) ? series(k)->errors : QVector<double>();
}
bool Chart::seriesHasErrorBars(int k) const {
  return series(k) && series(k)->errorBars;
}
QVector<bool> Chart::seriesSwitchedOff(int k) const {
  return series(k) ? series(k)->off : QVector<bool>();
}
int Chart::skippedPoints(int k) const {
  return series(k) ? series(k)->skipped : 0;
}

namespace {

struct Point {
  double x, y, error;
  bool off;
};

bool finitePoint(const Point &p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.error);
}

} // namespace

int Chart::addSeries(const QVector<double> &x, const QVector<double> &y, const QString &name,
                     bool line, const QVector<double> &errors) {
  const int k = addSeries();
  Series &s = *series(k);
  s.line = line;
  s.graph->setName(name);
  setSeriesData(k, x, y, errors);
  return k;
}

void Chart::fillBetween(int lower, int upper) {
  Series *low = series(lower);
  Series *high = series(upper);
  if (!low || !high || low == high) return;
  QColor shade = low->graph->pen().color();
  shade.setAlpha(50);
  low->graph->setBrush(shade);
  low->graph->setChannelFillGraph(high->graph);
  scheduleRefresh();
}

int Chart::setSeriesData(int k, const QVector<double> &x, const QVector<double> &y,
                         const QVector<double> &errors) {
  Series *s = series(k);
  if (!s) return 0;
  QObject::disconnect(s->sheetLink);
  QObject::disconnect(s->colourLink);
  s->sheet = nullptr;
  s->xRange.clear();
  s->yRange.clear();
  s->errorRange.clear();
  createErrorBars(*s, !errors.isEmpty());
  applyStyle(*s, k);
  std::vector<Point> points;
  s->skipped = 0;
  for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
    const Point p{x[i], y[i], i < errors.size() ? errors[i] : 0.0, false};
    if (finitePoint(p))
      points.push_back(p);
    else
      ++s->skipped;
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const Point &a, const Point &b) { return a.x < b.x; });
  s->x.clear();
  s->y.clear();
  s->errors.clear();
  s->off.clear();
  for (const Point &p : points) {
    s->x << p.x;
    s->y << p.y;
    s->errors << p.error;
    s->off << false;
  }
  showPoints(*s);
  plot_->replot();
  return s->skipped;
}

// Reads the bound cells: the n-th cell of each range makes the n-th point; a point whose x or
// y cell is not a number is left out, and so is one holding a number beyond the range of a
// double (counted in `skipped`). Points are drawn in order of x, so that the error bars, which
// the plot pairs with the graph's sorted points, stay with their own point.
void Chart::loadSeries(Series &s) {
  if (!s.sheet) {
    if (!s.xRange.isEmpty()) { // bound to a sheet that is gone
      s.x.clear();
      s.y.clear();
      s.errors.clear();
      s.off.clear();
    }
    showPoints(s);
    return;
  }
  s.x.clear();
  s.y.clear();
  s.errors.clear();
  s.off.clear();
  s.skipped = 0;
  const auto xs = rangeCells(s.xRange);
  const auto ys = rangeCells(s.yRange);
  const auto es = rangeCells(s.errorRange);
  std::vector<Point> points;
  for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
    if (!cellIsNumber(*s.sheet, xs[i]) || !cellIsNumber(*s.sheet, ys[i])) continue;
    const double error = (i < es.size() && cellIsNumber(*s.sheet, es[i]))
                             ? s.sheet->value(es[i].first, es[i].second)
                             : 0.0;
    const Point p{s.sheet->value(xs[i].first, xs[i].second),
                  s.sheet->value(ys[i].first, ys[i].second), error,
                  s.sheet->fontColor(xs[i].first, xs[i].second) != 0};
    if (finitePoint(p))
      points.push_back(p);
    else
      ++s.skipped;
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const Point &a, const Point &b) { return a.x < b.x; });
  for (const Point &p : points) {
    s.x << p.x;
    s.y << p.y;
    s.errors << p.error;
    s.off << p.off;
  }
  showPoints(s);
}

// Hands the points to the two graphs of the series: switched on and switched off.
void Chart::showPoints(Series &s) {
  QVector<double> onX, onY, onErrors, offX, offY, offErrors;
  for (qsizetype i = 0; i < s.x.size(); ++i) {
    const bool off = i < s.off.size() && s.off[i];
    (off ? offX : onX) << s.x[i];
    (off ? offY : onY) << s.y[i];
    (off ? offErrors : onErrors) << s.errors[i];
  }
  s.graph->setData(onX, onY, true);
  s.offGraph->setData(offX, offY, true);
  if (s.errorBars) s.errorBars->setData(onErrors);
  if (s.offErrorBars) s.offErrorBars->setData(offErrors);
}

void Chart::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (refreshPending_) refresh();
  });
}

void Chart::refresh() {
  refreshPending_ = false;
  for (auto &s : series_) loadSeries(*s);
  plot_->replot();
}

void Chart::setSeriesVisible(int k, bool visible) {
  Series *s = series(k);
  if (!s) return;
  s->visible = visible;
  s->graph->setVisible(visible);
  s->offGraph->setVisible(visible);
  if (s->errorBars) s->errorBars->setVisible(visible);
  if (s->offErrorBars) s->offErrorBars->setVisible(visible);
  plot_->replot();
}

bool Chart::seriesVisible(int k) const {
  return series(k) && series(k)->visible;
}

void Chart::setSeriesLineStyle(int k, bool line) {
  Series *s = series(k);
  if (!s) return;
  s->line = line;
  applyStyle(*s, k);
  plot_->replot();
}

bool Chart::seriesLineStyle(int k) const {
  return series(k) && series(k)->line;
}

void Chart::setAxisTitle(Axis axis, const QString &title) {
  (axis == Axis::X ? titleTextX_ : titleTextY_) = title;
  const bool shown = axis == Axis::X ? titleVisibleX_ : titleVisibleY_;
  (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->setLabel(shown ? title : QString());
  plot_->replot();
}

QString Chart::axisTitle(Axis axis) const {
  return axis == Axis::X ? titleTextX_ : titleTextY_;
}

void Chart::setAxisTitleVisible(Axis axis, bool visible) {
  (axis == Axis::X ? titleVisibleX_ : titleVisibleY_) = visible;
  setAxisTitle(axis, axisTitle(axis));
}

bool Chart::axisTitleVisible(Axis axis) const {
  return axis == Axis::X ? titleVisibleX_ : titleVisibleY_;
}

void Chart::setAxisLog(Axis axis, bool logarithmic) {
  QCPAxis *a = axis == Axis::X ? plot_->xAxis : plot_->yAxis;
  a->setScaleType(scaleFor(logarithmic));
  if (logarithmic) {
    a->setTicker(QSharedPointer<DecadeTicker>::create());
    a->setNumberFormat("gb");
    a->setNumberPrecision(6);
  } else {
    a->setTicker(QSharedPointer<QCPAxisTicker>::create());
    a->setNumberFormat("gbd");
    a->setNumberPrecision(6);
  }
  plot_->replot();
}

bool Chart::axisLog(Axis axis) const {
  return (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->scaleType() == QCPAxis::stLogarithmic;
}

void Chart::setAxisRange(Axis axis, double min, double max) {
  (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->setRange(min, max);
  plot_->replot();
}

double Chart::axisMin(Axis axis) const {
  return (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->range().lower;
}

double Chart::axisMax(Axis axis) const {
  return (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->range().upper;
}

void Chart::rescaleToData() {
  if (refreshPending_) refresh();
  const bool logX = axisLog(Axis::X), logY = axisLog(Axis::Y);
  double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
  for (const auto &s : series_) {
    if (!s->visible) continue;
    for (qsizetype i = 0; i < s->x.size(); ++i) {
      const double x = s->x[i];
      if (!logX || x > 0) {
        xLow = std::min(xLow, x);
        xHigh = std::max(xHigh, x);
      }
      const double error = s->errorBars ? std::abs(s->errors[i]) : 0.0;
      for (const double y : {s->y[i] - error, s->y[i] + error}) {
        if (logY && y <= 0) continue;
        yLow = std::min(yLow, y);
        yHigh = std::max(yHigh, y);
      }
    }
  }
  if (xLow <= xHigh) plot_->xAxis->setRange(paddedRange(xLow, xHigh, logX));
  if (yLow <= yHigh) plot_->yAxis->setRange(paddedRange(yLow, yHigh, logY));
  plot_->replot();
}

void Chart::resetView() {
  rescaleToData();
}

void Chart::setTitle(const QString &title) {
  if (title.isEmpty()) {
    if (titleElement_) {
      plot_->plotLayout()->remove(titleElement_);
      plot_->plotLayout()->simplify();
      titleElement_ = nullptr;
    }
  } else if (titleElement_) {
    titleElement_->setText(title);
  } else {
    plot_->plotLayout()->insertRow(0);
    titleElement_ = new QCPTextElement(plot_, title, QFont(font().family(), 11, QFont::Bold));
    plot_->plotLayout()->addElement(0, 0, titleElement_);
  }
  plot_->replot();
}

QString Chart::title() const {
  return titleElement_ ? titleElement_->text() : QString();
}

void Chart::setLegendVisible(bool visible) {
  plot_->legend->setVisible(visible);
  plot_->replot();
}

bool Chart::legendVisible() const {
  return plot_->legend->visible();
}

Qt::Alignment Chart::legendCorner() const {
  return legendCorner_;
}

// Puts the legend in a corner of the plotting area where it hides no data: no point, no piece of
// a drawn line, no error bar (the current corner first, then the others). When every corner
// would hide some, the legend stands beside the plotting area instead. Chosen before each redraw.
void Chart::placeLegend() {
  if (!plot_->legend->visible() || series_.empty()) return;
  const QRect area = plot_->axisRect()->rect();
  const QSize size = plot_->legend->minimumOuterSizeHint();
  if (area.isEmpty() || size.isEmpty()) return;
  const Qt::Alignment corners[4] = {Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
                                    Qt::AlignBottom | Qt::AlignRight,
                                    Qt::AlignBottom | Qt::AlignLeft};
  auto cover = [&](Qt::Alignment corner) {
    const int left = (corner & Qt::AlignLeft) ? area.left() : area.right() - size.width();
    const int top = (corner & Qt::AlignTop) ? area.top() : area.bottom() - size.height();
    const QRectF legendArea(left, top, size.width(), size.height());
    int count = 0;
    for (const auto &s : series_) {
      if (!s->visible) continue;
      count += dataInside(*s->graph, s->errorBars, s->line, legendArea) +
               dataInside(*s->offGraph, s->offErrorBars, false, legendArea);
    }
    return count;
  };
  Qt::Alignment best = legendCorner_;
  int fewest = cover(best);
  for (const Qt::Alignment corner : corners) {
    if (fewest == 0) break;
    const int count = cover(corner);
    if (count < fewest) {
      fewest = count;
      best = corner;
    }
  }
  legendCorner_ = best;
  // Beside the plot the legend takes width from it: it goes back into a free corner as soon as
  // one is found.
  setLegendOutside(fewest > 0);
  if (!legendOutside_) plot_->axisRect()->insetLayout()->setInsetAlignment(0, best);
}

bool Chart::legendOutside() const {
  return legendOutside_;
}

// Moves the legend between the plotting area's inset (a corner) and a column of its own to the
// right of the plotting area, at its top.
void Chart::setLegendOutside(bool outside) {
  if (outside == legendOutside_) return;
  QCPLayoutGrid *layout = plot_->plotLayout();
  QCPAxisRect *rect = plot_->axisRect();
  if (outside) {
    int row = 0;
    while (row < layout->rowCount() && layout->element(row, 0) != rect) ++row;
    if (row == layout->rowCount()) return;
    if (!rect->insetLayout()->take(plot_->legend)) return;
    auto *side = new QCPLayoutGrid;
    side->setMargins(QMargins(6, 0, 6, 0)); // the legend's frame clear of the plot's edges
    layout->addElement(row, 1, side);
    side->addElement(0, 0, plot_->legend);
    side->addElement(1, 0, new QCPLayoutElement(plot_)); // the free space under the legend
    side->setRowStretchFactor(0, 0.001);
    layout->setColumnStretchFactor(1, 0.001);
    legendSide_ = side;
  } else {
    if (!legendSide_ || !legendSide_->take(plot_->legend)) return;
    layout->remove(legendSide_); // deletes the column and its filler
    legendSide_ = nullptr;
    layout->simplify();
    rect->insetLayout()->addElement(plot_->legend, legendCorner_);
  }
  legendOutside_ = outside;
}

bool Chart::exportFormatKnown(const QString &path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == "gif" || suffix == "png" || suffix == "pdf" ||
         (suffix == "svg" && svgSupported());
}

bool Chart::exportPicture(const QString &path, int width, int height, QString *error) {
  return exportStacked({{this, 1.0}}, path, width, height, error);
}

namespace {

using PaintStack = std::function<void(QCPPainter &painter)>;

QImage rasterPicture(const PaintStack &paint, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QCPPainter painter;
  if (!painter.begin(&image)) return QImage();
  paint(painter);
  painter.end();
  return image;
}

bool writePng(QIODevice &device, const PaintStack &paint, int width, int height) {
  const QImage image = rasterPicture(paint, width, height);
  return !image.isNull() && image.save(&device, "PNG");
}

bool writePdf(QIODevice &device, const PaintStack &paint, int width, int height) {
  QPdfWriter writer(&device);
  writer.setResolution(72); // one pixel of the chart is one point of the page
  writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QCPPainter painter;
  if (!painter.begin(&writer)) return false;
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  paint(painter);
  return painter.end();
}

bool writeSvg(QIODevice &device, const PaintStack &paint, int width, int height) {
#ifdef TARVENA_HAVE_SVG
  QSvgGenerator generator;
  generator.setOutputDevice(&device);
  generator.setSize(QSize(width, height));
  generator.setViewBox(QRect(0, 0, width, height));
  QCPPainter painter;
  if (!painter.begin(&generator)) return false;
  painter.setMode(QCPPainter::pmVectorized);
  paint(painter);
  return painter.end();
#else
  Q_UNUSED(device);
  Q_UNUSED(paint);
  Q_UNUSED(width);
  Q_UNUSED(height);
  return false;
#endif
}

// A GIF holds at most 256 colours: the picture is quantised to an 8-bit palette and written
// as one image with a global colour table of 256 entries.
bool writeGif(QIODevice &device, const PaintStack &paint, int width, int height) {
  const QImage picture = rasterPicture(paint, width, height)
                             .convertToFormat(QImage::Format_RGB32)
                             .convertToFormat(QImage::Format_Indexed8);
  if (picture.isNull()) return false;
  std::array<GifColorType, 256> palette{};
  const QList<QRgb> table = picture.colorTable();
  for (int i = 0; i < std::min<int>(table.size(), 256); ++i)
    palette[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(qRed(table[i])),
                                            static_cast<GifByteType>(qGreen(table[i])),
                                            static_cast<GifByteType>(qBlue(table[i]))};
  int error = 0;
  GifFileType *gif = EGifOpen(&device, writeToDevice, &error);
  if (!gif) return false;
  ColorMapObject *colorMap = GifMakeMapObject(256, palette.data());
  bool ok = colorMap && EGifPutScreenDesc(gif, width, height, 8, 0, colorMap) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y) {
    auto *line = const_cast<GifPixelType *>(picture.constScanLine(y));
    ok = EGifPutLine(gif, line, width) == GIF_OK;
  }
  GifFreeMapObject(colorMap);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  return ok;
}

} // namespace

bool Chart::exportStacked(const std::vector<Panel> &panels, const QString &path, int width,
                          int height, QString *error) {
  auto failed = [error](const QString &reason) {
    if (error) *error = reason;
    return false;
  };
  double shares = 0;
  for (const Panel &panel : panels)
    if (panel.chart && panel.share > 0) shares += panel.share;
  if (width <= 0 || height <= 0 || shares <= 0) return failed("no picture size");
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (!exportFormatKnown(path))
    return failed(
        QString("pictures cannot be written as .%1; choose .gif, .png, .svg or .pdf").arg(suffix));
  // The panels one below the other, each over its share of the height.
  const PaintStack paint = [&panels, shares, width, height](QCPPainter &painter) {
    int top = 0;
    for (const Panel &panel : panels) {
      if (!panel.chart || panel.share <= 0) continue;
      if (panel.chart->refreshPending_) panel.chart->refresh();
      const int panelHeight = static_cast<int>(std::lround(height * panel.share / shares));
      painter.save();
      painter.translate(0, top);
      panel.chart->plot_->toPainter(&painter, width, panelHeight);
      painter.restore();
      top += panelHeight;
    }
  };
  // The picture is made in memory, then written beside the final name and renamed over it only
  // when every byte reached the disk.
  QBuffer picture;
  picture.open(QIODevice::WriteOnly);
  bool made = false;
  if (suffix == "png")
    made = writePng(picture, paint, width, height);
  else if (suffix == "pdf")
    made = writePdf(picture, paint, width, height);
  else if (suffix == "svg")
    made = writeSvg(picture, paint, width, height);
  else
    made = writeGif(picture, paint, width, height);
  if (!made || picture.data().isEmpty()) return failed("the picture could not be made");
  const QString reason = writeFileChecked(path, picture.data());
  return reason.isEmpty() || failed(reason);
}

bool Chart::svgSupported() {
#ifdef TARVENA_HAVE_SVG
  return true;
#else
  return false;
#endif
}

} // namespace tarvena
