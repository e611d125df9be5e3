#include "charts/chart.h"

#include "charts/sheet.h"
#include "common/format.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <gif_lib.h>
#include <numeric>
#include <qcustomplot.h>

#ifdef TARVENA_HAVE_SVG
#include <QSvgGenerator>
#endif

namespace tarvena {

struct Chart::Series {
  QCPGraph *graph = nullptr;        // owned by the plot
  QCPErrorBars *errorBars = nullptr; // owned by the plot; null when the series has no error range
  QPointer<Sheet> sheet;
  QMetaObject::Connection sheetLink;
  QString xRange, yRange, errorRange;
  bool visible = true;
  bool line = false;
  QVector<double> x, y, errors;
};

namespace {

const QList<QColor> &seriesColors() {
  static const QList<QColor> colors = {
      QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 140, 0),   QColor(200, 120, 0),
      QColor(140, 0, 160), QColor(0, 150, 150), QColor(90, 90, 90),  QColor(160, 80, 40)};
  return colors;
}

const QList<QCPScatterStyle::ScatterShape> &seriesShapes() {
  static const QList<QCPScatterStyle::ScatterShape> shapes = {
      QCPScatterStyle::ssCircle,   QCPScatterStyle::ssSquare,   QCPScatterStyle::ssTriangle,
      QCPScatterStyle::ssDiamond,  QCPScatterStyle::ssCross,    QCPScatterStyle::ssPlus,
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

} // namespace

Chart::Chart(QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  plot_ = new QCustomPlot(this);
  plot_->setObjectName("plot");
  layout->addWidget(plot_);
  plot_->legend->setVisible(false);
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  setAxesShown(false);
}

Chart::~Chart() {
  for (auto &s : series_) QObject::disconnect(s->sheetLink);
}

QCustomPlot *Chart::plot() const { return plot_; }

int Chart::chartCount() const { return chartCount_; }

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

void Chart::setChartType(int type) { chartType_ = type; }
int Chart::chartType() const { return chartType_; }

void Chart::setAxesShown(bool shown) {
  plot_->xAxis->setVisible(shown);
  plot_->yAxis->setVisible(shown);
  plot_->axisRect()->setVisible(shown);
}

Chart::Series *Chart::series(int k) const {
  if (k < 0 || k >= static_cast<int>(series_.size())) return nullptr;
  return series_[static_cast<std::size_t>(k)].get();
}

int Chart::seriesCount() const { return static_cast<int>(series_.size()); }

int Chart::addSeries() {
  if (chartCount_ == 0) addChart();
  auto s = std::make_unique<Series>();
  s->graph = plot_->addGraph();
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
  if (s->errorBars) plot_->removePlottable(s->errorBars);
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
    s.graph->setScatterStyle(QCPScatterStyle(shape, color, 7));
  }
  if (s.errorBars) s.errorBars->setPen(QPen(color));
}

void Chart::bindSeries(int k, Sheet *sheet, const QString &xRange, const QString &yRange,
                       const QString &errorRange) {
  Series *s = series(k);
  if (!s) return;
  QObject::disconnect(s->sheetLink);
  s->sheet = sheet;
  s->xRange = xRange;
  s->yRange = yRange;
  s->errorRange = errorRange;
  if (errorRange.isEmpty() && s->errorBars) {
    plot_->removePlottable(s->errorBars);
    s->errorBars = nullptr;
  } else if (!errorRange.isEmpty() && !s->errorBars) {
    s->errorBars = new QCPErrorBars(plot_->xAxis, plot_->yAxis);
    s->errorBars->removeFromLegend();
    s->errorBars->setErrorType(QCPErrorBars::etValueError);
    s->errorBars->setDataPlottable(s->graph);
    s->errorBars->setVisible(s->visible);
    applyStyle(*s, k);
  }
  if (sheet) s->sheetLink = connect(sheet, &Sheet::contentsEdited, this, &Chart::scheduleRefresh);
  loadSeries(*s);
  plot_->replot();
}

QString Chart::seriesXRange(int k) const { return series(k) ? series(k)->xRange : QString(); }
QString Chart::seriesYRange(int k) const { return series(k) ? series(k)->yRange : QString(); }
QString Chart::seriesErrorRange(int k) const {
  return series(k) ? series(k)->errorRange : QString();
}

QVector<double> Chart::seriesX(int k) const { return series(k) ? series(k)->x : QVector<double>(); }
QVector<double> Chart::seriesY(int k) const { return series(k) ? series(k)->y : QVector<double>(); }
QVector<double> Chart::seriesErrors(int k) const {
  return series(k) ? series(k)->errors : QVector<double>();
}
bool Chart::seriesHasErrorBars(int k) const { return series(k) && series(k)->errorBars; }

// Reads the bound cells: the n-th cell of each range makes the n-th point; a point whose x or
// y cell is not a number is left out. Points are drawn in order of x, so that the error bars,
// which the plot pairs with the graph's sorted points, stay with their own point.
void Chart::loadSeries(Series &s) {
  s.x.clear();
  s.y.clear();
  s.errors.clear();
  if (s.sheet) {
    const auto xs = rangeCells(s.xRange);
    const auto ys = rangeCells(s.yRange);
    const auto es = rangeCells(s.errorRange);
    std::vector<std::array<double, 3>> points;
    for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
      if (!cellIsNumber(*s.sheet, xs[i]) || !cellIsNumber(*s.sheet, ys[i])) continue;
      const double error = (i < es.size() && cellIsNumber(*s.sheet, es[i]))
                               ? s.sheet->value(es[i].first, es[i].second)
                               : 0.0;
      points.push_back({s.sheet->value(xs[i].first, xs[i].second),
                        s.sheet->value(ys[i].first, ys[i].second), error});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const auto &a, const auto &b) { return a[0] < b[0]; });
    for (const auto &p : points) {
      s.x << p[0];
      s.y << p[1];
      s.errors << p[2];
    }
  }
  s.graph->setData(s.x, s.y, true);
  if (s.errorBars) s.errorBars->setData(s.errors);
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
  if (s->errorBars) s->errorBars->setVisible(visible);
  plot_->replot();
}

bool Chart::seriesVisible(int k) const { return series(k) && series(k)->visible; }

void Chart::setSeriesLineStyle(int k, bool line) {
  Series *s = series(k);
  if (!s) return;
  s->line = line;
  applyStyle(*s, k);
  plot_->replot();
}

bool Chart::seriesLineStyle(int k) const { return series(k) && series(k)->line; }

void Chart::setAxisTitle(Axis axis, const QString &title) {
  (axis == Axis::X ? titleTextX_ : titleTextY_) = title;
  const bool shown = axis == Axis::X ? titleVisibleX_ : titleVisibleY_;
  (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->setLabel(shown ? title : QString());
  plot_->replot();
}

QString Chart::axisTitle(Axis axis) const { return axis == Axis::X ? titleTextX_ : titleTextY_; }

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
  if (logarithmic)
    a->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
  else
    a->setTicker(QSharedPointer<QCPAxisTicker>::create());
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
  plot_->rescaleAxes();
  plot_->replot();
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

QString Chart::title() const { return titleElement_ ? titleElement_->text() : QString(); }

void Chart::setLegendVisible(bool visible) {
  plot_->legend->setVisible(visible);
  plot_->replot();
}

bool Chart::legendVisible() const { return plot_->legend->visible(); }

bool Chart::exportPicture(const QString &path, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (refreshPending_) refresh();
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "png") return plot_->savePng(path, width, height);
  if (suffix == "pdf") return plot_->savePdf(path, width, height);
  if (suffix == "svg") return exportSvg(path, width, height);
  return exportGif(path, width, height);
}

bool Chart::svgSupported() {
#ifdef TARVENA_HAVE_SVG
  return true;
#else
  return false;
#endif
}

bool Chart::exportSvg(const QString &path, int width, int height) {
#ifdef TARVENA_HAVE_SVG
  QSvgGenerator generator;
  generator.setFileName(path);
  generator.setSize(QSize(width, height));
  generator.setViewBox(QRect(0, 0, width, height));
  QCPPainter painter;
  if (!painter.begin(&generator)) return false;
  plot_->toPainter(&painter, width, height);
  painter.end();
  return QFileInfo(path).size() > 0;
#else
  Q_UNUSED(path);
  Q_UNUSED(width);
  Q_UNUSED(height);
  return false;
#endif
}

// A GIF holds at most 256 colours: the picture is quantised to an 8-bit palette and written
// as one image with a global colour table of 256 entries.
bool Chart::exportGif(const QString &path, int width, int height) {
  const QImage picture = plot_->toPixmap(width, height)
                             .toImage()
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
  GifFileType *gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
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
  if (!ok) QFile::remove(path);
  return ok;
}

} // namespace tarvena
