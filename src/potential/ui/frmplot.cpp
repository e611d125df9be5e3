/*
 * Builds the two plot windows of the potential calculation and turns the stored S-factor run into
 * curves. Command1_Click maps the combo choice to an initial state s and an energy row k, and
 * storedCurve recomputes that scattering wave and reduces it to the chosen quantity. addCurve
 * appends the result to drawn_, and redraw rebuilds both the chart and frmPlot1's number grid from
 * drawn_ alone, so Clear only has to empty that list. The numbers window is looked up through the
 * window registry at each redraw, and an absent one just leaves the chart drawn.
 */
#include "potential/ui/frmplot.h"

#include "charts/chart.h"
#include "charts/export.h"
#include "charts/sheet.h"
#include "common/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace tarvena {

namespace {
FrmPlot1 *dataForPlot() {
  return qobject_cast<FrmPlot1 *>(WindowRegistry::load("frmPlot1"));
}
} // namespace

std::vector<double> storedCurve(const PotentialPlotStorage &storage, int quantity, int k, int s,
                                bool normalize) {
  // An empty bound wave means no run is stored. Quantity 0 passes the bound state as both waves,
  // so PlotCurve plots it alone.
  if (storage.finalWave.empty()) return {};
  if (quantity == 0)
    return PlotCurve(PlotQuantity::WaveFunction, storage.finalWave, storage.finalWave,
                     storage.lambda, storage.h, normalize);
  // k and s count from 1, as in the combo text, and k - 1 indexes energies.
  if (k < 1 || k > static_cast<int>(storage.energies.size()) || s < 1 || s > storage.stateCount)
    return {};
  const std::vector<double> wave = ScatteringWave(storage.input, s, storage.energies[k - 1]);
  if (wave.empty()) return {};
  // Quantity 1 plots the scattering wave itself, 2 the integrand r^lambda u_i u_f and 3 its
  // running integral.
  const PlotQuantity what = quantity == 1   ? PlotQuantity::WaveFunction
                            : quantity == 2 ? PlotQuantity::Integrand
                                            : PlotQuantity::Integral;
  return PlotCurve(what, wave, storage.finalWave, storage.lambda, storage.h, normalize);
}

// ---------------------------------------------------------------------------------------------

FrmPlot1::FrmPlot1(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmPlot1");
  setWindowTitle("Data for plot");
  Spreadsheet1 = named(new Sheet, "Spreadsheet1");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0); // the grid fills the window
  layout->addWidget(Spreadsheet1);
  resize(420, 560);
}

// ---------------------------------------------------------------------------------------------

FrmPlot2::FrmPlot2(QWidget *parent) : QMainWindow(parent) {
  setObjectName("frmPlot2");
  setWindowTitle("Plot of wave functions, integrants and integrals");

  auto *central = new QWidget;
  auto *layout = new QVBoxLayout(central);
  auto *controls = new QHBoxLayout;
  auto *choice = new QGroupBox;
  auto *choices = new QVBoxLayout(choice);
  static const std::array<const char *, 3> captions = {"Wave function", "Integrant", "Integral"};
  for (int i = 0; i < 3; ++i) {
    Option1[i] = named(new QRadioButton(captions[i]), QString("Option1(%1)").arg(i));
    choices->addWidget(Option1[i]);
  }
  Option1[0]->setChecked(true);
  controls->addWidget(choice);
  auto *right = new QVBoxLayout;
  Combo1 = named(new QComboBox, "Combo1");
  Combo1->setToolTip("Energy and initial state of the scattering wave function");
  Combo1->setMinimumWidth(220);
  Check1 = named(new QCheckBox("Normalize"), "Check1");
  Check1->setToolTip("Normalizes the maximum to unity");
  right->addWidget(Combo1);
  right->addWidget(Check1);
  controls->addLayout(right);
  auto *buttons = new QVBoxLayout;
  static const std::array<const char *, 3> buttonCaptions = {"Plot", "Clear", "View numbers"};
  for (int i = 0; i < 3; ++i) {
    Command[i] = named(new QPushButton(buttonCaptions[i]), QString("Command%1").arg(i + 1));
    buttons->addWidget(Command[i]);
  }
  controls->addLayout(buttons);
  controls->addStretch(1);
  layout->addLayout(controls);
  ChartSpace1 = named(new Chart, "ChartSpace1");
  layout->addWidget(ChartSpace1, 1);
  setCentralWidget(central);
  statusBar();

  QMenu *file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  QAction *exportFigure = file->addAction("&Export...");
  exportFigure->setObjectName("mnuFileExport");
  connect(exportFigure, &QAction::triggered, this, [this] { ExportFigure(this, ChartSpace1); });
  QAction *quit = file->addAction("&Quit");
  quit->setObjectName("mnuFileExit");
  // Quit only hides the window, so drawn_ and the stored run survive until the next show.
  connect(quit, &QAction::triggered, this, &QWidget::hide);

  connect(Command[0], &QPushButton::clicked, this, &FrmPlot2::Command1_Click);
  connect(Command[1], &QPushButton::clicked, this, &FrmPlot2::Command2_Click);
  // View numbers only shows the numbers window. Its grid is filled by redraw, not here.
  connect(Command[2], &QPushButton::clicked, this, [] {
    if (FrmPlot1 *numbers = dataForPlot()) {
      numbers->show();
      numbers->raise();
    }
  });
  resize(760, 560);
}

void FrmPlot2::setStorage(std::shared_ptr<const PotentialPlotStorage> storage) {
  storage_ = std::move(storage);
  Combo1->clear();
  if (!storage_) return;
  // Items are added state by state, with all energies inside each state. Entry (s, k) therefore
  // sits at index (s-1)*energies + (k-1), which Command1_Click inverts.
  for (int s = 1; s <= storage_->stateCount; ++s)
    for (double E : storage_->energies)
      Combo1->addItem(
          QString::fromStdString("E=" + fmtGeneral(E) + " MeV - State " + std::to_string(s)));
}

// Units on the mesh: the bound state is normalised to h sum u_f^2 = 1 (fm^-1/2), the scattering
// state to unit asymptotic amplitude (no unit); the integrand r^lambda u_i u_f then carries
// fm^(lambda - 1/2) and its running integral fm^(lambda + 1/2).
QString plotAxisTitle(int quantity, int lambda) {
  switch (quantity) {
    case 0: return "u_f (fm^-1/2)";
    case 1: return "u_i (asymptotic amplitude 1)";
    case 2: return QString("r^%1 u_i u_f (fm^%2/2)").arg(lambda).arg(2 * lambda - 1);
    default: return QString("Integral of r^%1 u_i u_f (fm^%2/2)").arg(lambda).arg(2 * lambda + 1);
  }
}

void FrmPlot2::addCurve(const QString &name, const std::vector<double> &values, double h,
                        int quantity, int lambda, bool normalised) {
  // Index 0 is the origin, so a curve needs at least one mesh point beyond it.
  if (values.size() < 2) return;
  drawn_.push_back({name, plotAxisTitle(quantity, lambda), values, h, normalised});
  redraw();
}

void FrmPlot2::redraw() {
  ChartSpace1->deleteAllSeries();
  FrmPlot1 *numbers = dataForPlot();
  if (numbers) numbers->grid()->clearAll();
  if (drawn_.empty()) return;
  // All curves share the raw scale only while none is normalised and every axis title equals the
  // first one. A single mismatch rescales every curve.
  bool oneScale = true;
  for (const DrawnCurve &c : drawn_)
    oneScale = oneScale && !c.normalised && c.axisTitle == drawn_.front().axisTitle;
  if (ChartSpace1->chartCount() == 0) ChartSpace1->addChart();
  int column = 1;
  for (const DrawnCurve &c : drawn_) {
    double scale = 1.0;
    if (!oneScale) {
      double largest = 0.0;
      // Index 0 (u(0) = 0) is skipped, matching the mesh points that are drawn. Example: a largest
      // |value| of 0.02 gives a scale of 50.
      for (std::size_t i = 1; i < c.values.size(); ++i)
        largest = std::max(largest, std::fabs(c.values[i]));
      if (largest > 0.0) scale = 1.0 / largest;
    }
    // The mesh points r_i = i h, i = 1 ... N: the numbers go to the grid of "View numbers" and
    // the curve to the chart from the same arrays.
    const int last = static_cast<int>(c.values.size()) - 1;
    QVector<double> r, y;
    r.reserve(last);
    y.reserve(last);
    for (int i = 1; i <= last; ++i) {
      r << i * c.h;
      y << c.values[i] * scale;
    }
    if (numbers) {
      Sheet *grid = numbers->grid();
      grid->setText(1, column, "r (fm)");
      grid->setText(1, column + 1, c.name);
      for (int i = 1; i <= last; ++i) {
        // Row 1 holds the titles, so mesh point i goes to row i + 1. Each curve takes the next two
        // columns: r, then the value.
        grid->setNumber(i + 1, column, r[i - 1]);
        grid->setNumber(i + 1, column + 1, y[i - 1]);
      }
      column += 2;
    }
    ChartSpace1->addSeries(r, y, c.name, true);
  }
  if (numbers) numbers->grid()->resizeColumnsToContents();
  ChartSpace1->setAxisTitle(Chart::Axis::X, "r (fm)");
  ChartSpace1->setAxisTitle(Chart::Axis::Y,
                            oneScale ? drawn_.front().axisTitle : QString(kNormalisedAxisTitle));
  ChartSpace1->setAxisTitleVisible(Chart::Axis::Y, true);
  ChartSpace1->setLegendVisible(true);
  ChartSpace1->refresh();
  // The axes are fitted only after all series are in and the chart is refreshed.
  ChartSpace1->rescaleToData();
}

void FrmPlot2::Command1_Click() {
  if (!storage_ || storage_->energies.empty()) return; // nothing computed yet: nothing to draw
  const int perState = static_cast<int>(storage_->energies.size());
  // currentIndex is -1 on an empty combo and counts as the first entry. Example: with 3 energies,
  // index 4 gives s = 4/3 + 1 = 2 and k = 4%3 + 1 = 2.
  const int choice = std::max(0, Combo1->currentIndex());
  const int s = choice / perState + 1;
  const int k = choice % perState + 1;
  // Plot never asks for the bound state. It falls back to the scattering wave when neither other
  // option is checked.
  const int quantity = Option1[1]->isChecked() ? 2 : Option1[2]->isChecked() ? 3 : 1;
  const std::vector<double> curve = storedCurve(*storage_, quantity, k, s, Check1->isChecked());
  if (curve.empty()) return;
  static const std::array<const char *, 4> names = {"Bound state", "Wave function", "Integrant",
                                                    "Integral"};
  // The combo text is read at the same index that chose s and k, so the curve name matches the
  // data. names is indexed by quantity, as storedCurve is.
  addCurve(QString("%1 %2").arg(names[quantity], Combo1->itemText(choice)), curve, storage_->h,
           quantity, storage_->lambda, Check1->isChecked());
}

void FrmPlot2::Command2_Click() {
  // Emptying drawn_ and redrawing also clears the number grid.
  drawn_.clear();
  redraw();
}

} // namespace tarvena
