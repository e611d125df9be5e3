// The chart control of the work windows: a chart space with at most one XY-scatter chart whose
// series take their points and error bars from ranges of a Sheet, redrawn when those cells change,
// or from arrays of numbers given by the program (computed curves, wave functions).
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
class QCPLayoutGrid;
class QCPItemText;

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
  // A series drawn from arrays: the n-th x and y make the n-th point (the shorter array sets the
  // count); `errors`, when not empty, gives plus-and-minus bars. `line` true joins the points
  // (a computed curve), false draws markers only. Returns the index of the new series.
  int addSeries(const QVector<double> &x, const QVector<double> &y, const QString &name, bool line,
                const QVector<double> &errors = {});
  // Shades the area between series `lower` and `upper` (an uncertainty band between its low and
  // high curves) in the colour of `lower`, faintly; nothing when either series does not exist.
  void fillBetween(int lower, int upper);
  // Replaces the points of series k by arrays (it no longer follows any sheet). Returns the
  // number of points left out because x, y or the error is not a finite number.
  int setSeriesData(int k, const QVector<double> &x, const QVector<double> &y,
                    const QVector<double> &errors = {});
  // Points of series k left out at the last reading because a value is not finite (a cell
  // holding 1e400 reads as an infinity).
  int skippedPoints(int k) const;
  // The notice written in the corner of the plotting area while points are left out that way
  // ("2 points not drawn: a value too large for a number"), empty otherwise.
  QString notice() const;

  // The points currently drawn for series k (after skipping rows that are not numbers).
  QVector<double> seriesX(int k) const;
  QVector<double> seriesY(int k) const;
  QVector<double> seriesErrors(int k) const;
  bool seriesHasErrorBars(int k) const;
  // For each drawn point of series k (in the order of seriesX), whether it is switched off:
  // the font colour of its energy cell is not black. Such points are drawn hollow and grey.
  QVector<bool> seriesSwitchedOff(int k) const;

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
  // Both axes fitted to the points drawn (error bars included), with a margin so that the
  // markers at the extremes are drawn whole. On a logarithmic axis only positive values count.
  void rescaleToData();
  // Back to the view fitted to the data after the user zoomed or panned with the mouse
  // (wheel zooms, dragging pans, a double click resets).
  void resetView();

  void setTitle(const QString &title); // chart-space title, none when empty
  QString title() const;
  void setLegendVisible(bool visible);
  bool legendVisible() const;
  // The corner of the plotting area where the legend stands: one where it hides no point, line
  // or error bar, chosen again at every redraw; when every corner would hide some, the legend
  // stands beside the plotting area (legendOutside).
  Qt::Alignment legendCorner() const;
  bool legendOutside() const;

  // Writes a picture of width x height pixels; the format follows the suffix of `path`
  // (.gif, .png, .pdf, .svg, in any case). The file is written beside its final name and put in
  // place only when every write succeeded, so that a failed export keeps any previous file.
  // False with `error` set (the system's reason, or the unknown suffix) when nothing was written.
  bool exportPicture(const QString &path, int width, int height, QString *error = nullptr);
  static bool svgSupported(); // built with the Qt SVG module
  // Several charts in one picture, one below the other, each over its share of the height
  // (a rate chart above its ratio panel). Same formats and failures as exportPicture.
  struct Panel {
    Chart *chart = nullptr;
    double share = 1;
  };
  static bool exportStacked(const std::vector<Panel> &panels, const QString &path, int width,
                            int height, QString *error = nullptr);
  // Whether exportPicture can write a file of that name (its suffix is a known format).
  static bool exportFormatKnown(const QString &path);

  // Re-reads every bound series from its sheet and redraws now.
  void refresh();

  QCustomPlot *plot() const;

 private:
  struct Series;
  Series *series(int k) const;
  void scheduleRefresh();
  void loadSeries(Series &s);
  void showPoints(Series &s);
  void createErrorBars(Series &s, bool wanted);
  void applyStyle(Series &s, int index);
  void setAxesShown(bool shown);
  void placeLegend();
  void setLegendOutside(bool outside);
  void updateNotice();

  QCustomPlot *plot_ = nullptr; // owned through Qt parent
  QCPTextElement *titleElement_ = nullptr;
  QCPItemText *notice_ = nullptr; // owned by the plot
  int chartCount_ = 0;
  int chartType_ = kXYScatter;
  bool titleVisibleX_ = true, titleVisibleY_ = true;
  QString titleTextX_, titleTextY_;
  std::vector<std::unique_ptr<Series>> series_;
  bool refreshPending_ = false;
  Qt::Alignment legendCorner_ = Qt::AlignTop | Qt::AlignRight;
  bool legendOutside_ = false;
  QCPLayoutGrid *legendSide_ = nullptr; // the legend's column beside the plot; owned by the plot
};

} // namespace tarvena
