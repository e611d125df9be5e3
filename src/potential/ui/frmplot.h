// The wave-function plots of the potential window: frmPlot2 draws the bound and scattering wave
// functions, the integrand r^lambda u_i u_f of the radial integral and its running integral over
// the mesh; frmPlot1 holds the numbers of the curves drawn, two columns (r, value) per curve.
#pragma once

#include "potential/ui/frmpot.h"

#include <QMainWindow>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace tarvena {

class Chart;
class Sheet;

class FrmPlot1 : public QWidget {
  Q_OBJECT
 public:
  explicit FrmPlot1(QWidget *parent = nullptr);
  Sheet *grid() const { return Spreadsheet1; }

 private:
  Sheet *Spreadsheet1 = nullptr;
};

class FrmPlot2 : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrmPlot2(QWidget *parent = nullptr);

  // The last S-factor run: its energies become the choices of Combo1 ("E=... MeV - State s").
  void setStorage(std::shared_ptr<const PotentialPlotStorage> storage);

  // Adds `values` (index 1 ... N over the mesh r_i = i h) as a curve named `name`: `quantity`
  // is 0 bound state, 1 scattering state, 2 integrand, 3 integral (its unit, with the multipole
  // order `lambda`, titles the y axis); `normalised` when it is already divided by its largest
  // value. Curves of one unit share the axis as they are; once curves of different units (or a
  // normalised one) are on the chart, every curve is drawn divided by its largest |value| and
  // the axis says so. frmPlot1's grid holds the numbers drawn, two columns (r, value) a curve.
  void addCurve(const QString &name, const std::vector<double> &values, double h, int quantity,
                int lambda, bool normalised);

  // The curve of the options and the choice in Combo1, as "Plot" draws it. Index -1 of the
  // combo counts as the first energy.
  void Command1_Click();
  void Command2_Click(); // Clear
  Chart *chart() const { return ChartSpace1; }

 private:
  std::array<QRadioButton *, 3> Option1{};
  QComboBox *Combo1 = nullptr;
  QCheckBox *Check1 = nullptr;
  std::array<QPushButton *, 3> Command{};
  Chart *ChartSpace1 = nullptr;
  std::shared_ptr<const PotentialPlotStorage> storage_;

  struct DrawnCurve {
    QString name;
    QString axisTitle; // the quantity and its unit
    std::vector<double> values;
    double h = 0.0;
    bool normalised = false;
  };
  std::vector<DrawnCurve> drawn_;
  void redraw();
};

// The y-axis title of plot quantity `quantity` (as addCurve) for multipole order `lambda`.
QString plotAxisTitle(int quantity, int lambda);
inline const char *const kNormalisedAxisTitle = "Each curve divided by its largest |value|";

// The curve of menu entry `quantity` of the potential window for energy row k (from 1) and
// initial state s of the last run: 0 bound state, 1 scattering state, 2 integrand, 3 integral.
// Empty when the run does not have it (no run yet, a row beyond the energies).
std::vector<double> storedCurve(const PotentialPlotStorage &storage, int quantity, int k, int s,
                                bool normalize);

} // namespace tarvena
