// The shared figure-options dialog and the application of its choices to a chart.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace tarvena {

class Chart;

// Registers the chart windows (the figure-options dialog) with the WindowRegistry.
void registerChartWindows();

class FrmOptionRate : public QDialog {
  Q_OBJECT
 public:
  explicit FrmOptionRate(QWidget *parent = nullptr);

  // The one instance, loaded through the WindowRegistry on first use.
  static FrmOptionRate *instance();

  // State the boxes show.
  bool seriesIncludedInFits(int k) const; // Check2(k) ticked; true when that box does not exist
  double plotXMin() const;                // the number in Text1(0)
  double plotXMax() const;                // the number in Text1(2)

  // The window whose fits the series boxes and the x bounds choose keeps that choice itself, so
  // that its fits do not depend on this dialog existing or having been opened; the dialog only
  // edits it. After plotting, the window binds itself here: every change the user makes to a
  // series box, to xmin or xmax, or by Defaults, is passed on. A new plot (setSeriesLabels) or
  // the window's end ends the binding.
  void bindFitSelection(QObject *owner, std::function<void(int series, bool included)> series,
                        std::function<void(double xMin, double xMax)> range);

  // Called by PlotData: the four bound boxes and one ticked box per series, captioned with
  // the series' reference labels (none shown for an empty list).
  void setBounds(double xMin, double yMin, double xMax, double yMax);
  void setSeriesLabels(const QStringList &labels);
  // Ticks "logX scale" (axis 0) or "logY scale" (axis 1) as PlotData chose for the data.
  void setLogScale(int axis, bool logarithmic);
  int seriesBoxCount() const; // number of Check2 boxes that exist

  // Runs once when the dialog is next hidden (OK, or closed by its frame), then is forgotten.
  void setContinuation(std::function<void()> continuation);

  // Text1(i) holds a number; otherwise shows a message naming the box and returns false.
  bool boundsAreNumbers() const;

  void done(int result) override;

 private:
  void restoreDefaults();
  void confirm();

  void seriesToggled(int k, bool included);
  void rangeEdited();
  void connectSeriesBox(QCheckBox *box, int k);

  QVBoxLayout *seriesLayout_ = nullptr;
  std::function<void()> continuation_;
  QPointer<QObject> fitOwner_;
  std::function<void(int, bool)> fitSeries_;
  std::function<void(double, double)> fitRange_;
  bool programmatic_ = false; // the boxes are being set by a plot, not by the user
};

// Opens the figure-options dialog window-modal (without blocking) and, once it is hidden,
// applies its choices to `chart`: log scales, bounds, legend, series shown; then calls `done`.
void ApplyFigureOptions(Chart *chart, std::function<void()> done = {});

} // namespace tarvena
