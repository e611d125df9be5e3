// The chart control of the work windows: a chart space with at most one XY-scatter chart whose
// series take their points and error bars from ranges of a Sheet, redrawn when those cells change.
#pragma once

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QCPErrorBars;
class QCPTextElement;

namespace tarvena {

class Sheet;

class Chart : public QWidget {
  Q_OBJECT
public:
  // The XY-scatter chart type, the only type the program uses.
  static constexpr int kXYScatter = 22;

  explicit Chart(QWidget *parent = nullptr);
  ~Chart() override;

  // A new chart control holds no chart; the program adds one and uses it.
  int chartCount() const;
  void addChart();
  void deleteChart();
  void setChartType(int type);
  int chartType() const;

  int seriesCount() const;
  int addSeries(); // index of the new series; adds the chart first when there is none
  void deleteSeries(int k);
  void deleteAllSeries();
  void setSeriesName(int k, const QString &name); // shown in the legend
  QString seriesName(int k) const;

  // Binds series k to ranges of `sheet` given as address texts ("A2:A7"). Rows whose x or y
  // cell is not a number are skipped; the error range gives plus-and-minus bars (none when
  // empty). The points follow the cells: any edit of the sheet redraws the series.
  void bindSeries(int k, Sheet *sheet, const QString &xRange, const QString &yRange,
                  const QString &errorRange = {});
  QString seriesXRange(int k) const;
  QString seriesYRange(int k) const;
  QString seriesErrorRange(int k) const;
  // The points currently drawn for series k (after skipping rows that are not numbers).
  QVector<double> seriesX(int k) const;
  QVector<double> seriesY(int k) const;
  QVector<double> seriesErrors(int k) const;
  bool seriesHasErrorBars(int k) const;

  void setSeriesVisible(int k, bool visible); // markers and error bars together
  bool seriesVisible(int k) const;
  // true: a line through the points with small markers (computed curves); false: markers only.
  void setSeriesLineStyle(int k, bool line);
  bool seriesLineStyle(int k) const;

  enum class Axis { X, Y };
  void setAxisTitle(Axis axis, const QString &title);
  QString axisTitle(Axis axis) const;
  void setAxisTitleVisible(Axis axis, bool visible);
  bool axisTitleVisible(Axis axis) const;
  void setAxisLog(Axis axis, bool logarithmic);
  bool axisLog(Axis axis) const;
  void setAxisRange(Axis axis, double min, double max);
  double axisMin(Axis axis) const;
  double axisMax(Axis axis) const;
  // Both axes fitted to the points drawn (error bars included).
  void rescaleToData();

  void setTitle(const QString &title); // chart-space title, none when empty
  QString title() const;
  void setLegendVisible(bool visible);
  bool legendVisible() const;

  // Writes a picture of width x height pixels; the format follows the suffix of `path`:
  // .png, .pdf, .svg, and GIF (256-colour palette) for .gif or any other suffix.
  // False when the file could not be written.
  bool exportPicture(const QString &path, int width, int height);
  static bool svgSupported(); // built with the Qt SVG module

  // Re-reads every bound series from its sheet and redraws now.
  void refresh();

  QCustomPlot *plot() const;

private:
  struct Series;
  Series *series(int k) const;
  void scheduleRefresh();
  void loadSeries(Series &s);
  void applyStyle(Series &s, int index);
  void setAxesShown(bool shown);
  bool exportGif(const QString &path, int width, int height);
  bool exportSvg(const QString &path, int width, int height);

  QCustomPlot *plot_ = nullptr; // owned through Qt parent
  QCPTextElement *titleElement_ = nullptr;
  int chartCount_ = 0;
  int chartType_ = kXYScatter;
  bool titleVisibleX_ = true, titleVisibleY_ = true;
  QString titleTextX_, titleTextY_;
  std::vector<std::unique_ptr<Series>> series_;
  bool refreshPending_ = false;
};

} // namespace tarvena
