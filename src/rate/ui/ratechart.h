// The rate chart of the rate window: the computed rate N_A<sigma v> against T9 on log-log axes
// beside the CA88, KESTO and REACLIB columns of the results grid, and below it a panel of the ratio
// of the computed rate to each compilation. It follows the results grid as it is written.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;

namespace tarvena {

class Chart;
class Sheet;

// The columns of a results grid, found by their headers in row 1 (0 when absent).
struct RateColumns {
  int t9 = 0, rate = 0, ca88 = 0, kestoMin = 0, kesto = 0, kestoMax = 0, reaclib = 0;
};
RateColumns FindRateColumns(const Sheet &results);

// Names the matched compilation entry in the tooltips of the "CA88" and "KESTO" headers of
// `results`, for the reaction of the record boxes (A1, Z1, A2, Z2 in boxes 0 to 3).
void AnnotateCompilationHeaders(Sheet &results, const std::array<QLineEdit *, 6> &record);

class RateChart : public QWidget {
  Q_OBJECT
 public:
  RateChart(Sheet *results, const std::array<QLineEdit *, 6> &record, QWidget *parent = nullptr);

  // Redraws both panels from the results grid now (normally done after each change of it).
  void redraw();

  Chart *rateChart() const { return rates_; }
  Chart *ratioChart() const { return ratios_; }

  // Asks for a file name and writes both panels as one picture (formats of every chart export).
  void exportFigure();

 private:
  void scheduleRedraw();

  Sheet *results_;
  std::array<QLineEdit *, 6> record_;
  Chart *rates_ = nullptr; // owned through Qt parenthood
  Chart *ratios_ = nullptr;
  QLabel *note_ = nullptr;
  bool redrawPending_ = false;
};

} // namespace tarvena
