// The commands of the potential window: the bound-state energy (Command1), the S-factor run in
// the background (Command2), the plots (Command3, the plot menu), the hand-over to the rate
// window (Command4), documents and the import of experimental data.
#include "charts/chart.h"
#include "charts/dataimport.h"
#include "charts/experimentaldata.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/format.h"
#include "common/messages.h"
#include "documents/documentstate.h"
#include "potential/ui/frmplot.h"
#include "potential/ui/frmpot.h"
#include "reaction/ui/reactionui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include <chrono>
#include <memory>

namespace tarvena {

namespace {

std::string str(const QLineEdit *box) {
  return box->text().toStdString();
}
QString qstr(const std::string &text) {
  return QString::fromStdString(text);
}

const char *const kDocumentFilter = "Tarvena 1.0 potential (*.tpm)|*.tpm";
const char *const kDefaultDocument = "document1.tpm";
// Columns of the experimental-data grid that receive the totals of the last run, apart from the
// measured points (a gap in column 6 keeps them out of the saved data).
constexpr int kTotalEnergyColumn = 7, kTotalColumn = 8;

} // namespace

// This window takes the shared experimental-data window over: its edits now change this
// window's document only. Without a data window the user is told so and nothing is returned.
QWidget *FrmPot::claimDataWindow() {
  QWidget *window = claimExperimentalData(this, [document = QPointer<DocumentState>(document_)] {
    if (document) document->setModified(true);
  });
  if (!window) Messages::show(kNoExperimentalDataMessage, MessageKind::Info, this);
  return window;
}

// A document holds the experimental data with the window's controls: without the data window
// there is nothing to open it into or save it from, and no file is asked for.
bool FrmPot::dataWindowAvailable() {
  if (experimentalDataWindow()) return true;
  Messages::show(kNoExperimentalDataMessage, MessageKind::Info, this);
  return false;
}

void FrmPot::showNotices(const std::vector<std::string> &notices, QWidget *parent) {
  for (const auto &notice : notices) Messages::show(qstr(notice), MessageKind::Info, parent);
}

PotentialTexts FrmPot::readInput() const {
  PotentialTexts in;
  for (int i = 0; i < 6; ++i) in.reaction[i] = str(Text2[i]);
  in.digits = str(Text1[0]);
  in.npoint = str(Text1[1]);
  in.step = str(Text1[2]);
  in.emin = str(Text1[3]);
  in.emax = str(Text1[4]);
  in.estep = str(Text1[5]);
  in.multipole = str(Text1[6]);
  in.expFormat = Check1->isChecked();
  in.finalForm = Combo1[0]->currentIndex();
  in.initialForm = Combo1[1]->currentIndex();
  for (int i = 0; i < 3; ++i) in.finalParameters[i] = str(Text3[i]);
  in.finalL = str(Text4[0]);
  in.channelSpin = str(Text4[1]);
  in.finalJ = str(Text4[2]);
  in.spectroscopicFactor = str(Text4[3]);
  in.coulombRadius = str(Text4[4]);
  in.nodes = str(Text7);
  in.stateCount = str(Text8);
  const int M = ClampedCount(in.stateCount, 0, kMaxInitialStates);
  for (int s = 1; s <= M; ++s) {
    std::array<std::string, 5> column;
    for (int r = 0; r < 5; ++r) column[r] = Spreadsheet2->text(r + 2, s + 1).toStdString();
    in.initialStates.push_back(column);
  }
  return in;
}

// The checks of the reaction record and of every box and cell `command` reads, before anything
// is computed or cleared; the refusal is shown and returned.
std::optional<std::string> FrmPot::refuseInput(PotentialCommand command) {
  const PotentialTexts input = readInput();
  std::vector<std::string> refusals = CheckNuclei(input.reaction).messages;
  if (refusals.empty())
    if (auto message = CheckPotentialInputs(input, command)) refusals.push_back(*message);
  if (refusals.empty()) return std::nullopt;
  showNotices(refusals, this);
  statusBar()->showMessage(qstr(refusals.front()));
  return refusals.front();
}

void FrmPot::Command1_Click() {
  if (refuseInput(PotentialCommand::BoundState)) return;
  const PotentialTexts input = readInput();
  const FinalStateView result = ShowFinalState(input, physicalConstants());
  showNotices(result.notices, this);
  if (result.fault) {
    showFault(result.failure, this);
    return;
  }
  if (!result.stopped) Text6->setText(qstr(result.energyText));
}

void FrmPot::Command2_Click() {
  if (refuseInput(PotentialCommand::SFactor)) return;
  const PotentialTexts input = readInput();
  const PhysicalConstants constants = physicalConstants();
  Spreadsheet1->clearAll();
  ChartSpace1->deleteAllSeries();
  curves_->clearAll();
  curve_ = HandedCurve{};
  tailNote_->hide();
  tailStatus_.clear();

  BackgroundOptions options;
  for (int i : {1, 2, 3, 4}) options.commands << Command[i];
  for (QAction *a : fileActions_) options.actions << a;
  options.actions << mnuload[0]; // the run's totals go into the data window's grid
  options.startText = "Calculation in progress...";
  const QPointer<FrmPot> self(this);
  BackgroundRun::start<SFactorView>(
      this, options,
      [input, constants](const RunContext &context) {
        // One status text per energy would flood the window's event queue on long runs: pass
        // on at most one every 50 ms.
        RunContext throttled = context;
        auto last = std::make_shared<std::chrono::steady_clock::time_point>();
        throttled.status = [&context, last](const std::string &text) {
          const auto now = std::chrono::steady_clock::now();
          if (now - *last < std::chrono::milliseconds(50)) return;
          *last = now;
          context.say(text);
        };
        return ShowSFactor(input, constants, &throttled);
      },
      [self, input](SFactorView &&view) {
        if (!self) return;
        const SFactorResult &result = view.result;
        // The curve to hand over: the computed numbers of a run that finished every state.
        if (!result.totals.empty() && !view.fault && !result.failure && !result.cancelled) {
          self->curve_.energy = result.energies;
          self->curve_.sfactor = result.totals;
          for (int i = 0; i < 6; ++i) self->curve_.reaction[i] = qstr(input.reaction[i]);
          self->curve_.source = "potential model";
        }
        self->writeSFactor(view);
        auto storage = std::make_shared<PotentialPlotStorage>();
        storage->input = view.input;
        if (result.finalState) {
          storage->N = result.finalState->mesh.N;
          storage->h = result.finalState->mesh.h;
          storage->finalWave = result.finalState->wave;
        }
        storage->lambda = result.lambda;
        storage->energies = result.energies;
        storage->stateCount = static_cast<int>(result.states.size());
        self->storage_ = storage;
        if (auto *plots = qobject_cast<FrmPlot2 *>(WindowRegistry::loaded("frmPlot2")))
          plots->setStorage(storage);
      });
}

void FrmPot::writeSFactor(const SFactorView &view) {
  const SFactorResult &result = view.result;
  if (!view.energyText.empty()) Text6->setText(qstr(view.energyText));
  Spreadsheet1->setUpdatesEnabled(false);
  for (const PotentialCell &cell : view.cells)
    Spreadsheet1->setText(cell.row, cell.column, qstr(cell.text));
  Spreadsheet1->setUpdatesEnabled(true);
  // Columns as wide as their numbers: a cell never shows a number cut short of its exponent.
  Spreadsheet1->resizeColumnsToContents();
  Spreadsheet1->scrollToCell(1, 1);
  ChartCurves curves;
  curves.energies = result.energies;
  for (const CaptureCurve &state : result.states) curves.sfactors.push_back(state.S);
  curves.totals = result.totals;
  drawSFactorChart(curves);
  // The warning that the mesh ends too early stays in the window, under the results and in the
  // status line, after its message box is gone.
  if (!view.tailNotice.empty()) {
    tailNote_->setText(qstr(view.tailNotice));
    tailNote_->show();
    tailStatus_ = qstr("Radial integral cut at the end of the mesh: increase Npoint");
  }
  if (view.cancelled)
    statusBar()->showMessage("Stopped: the rows computed so far are kept");
  else if (!view.status.empty())
    statusBar()->showMessage(qstr(view.status));
  else
    refreshStatus();
  showNotices(view.notices, this);
  if (view.fault) showFault(view.failure, this);
}

// The general message, and the reason the calculation gives on a second line.
void FrmPot::showFault(const std::optional<Failure> &failure, QWidget *parent) {
  const std::string text = failure ? withReason(kGeneralFault, *failure) : kGeneralFault;
  Messages::show(qstr(text), MessageKind::Critical, parent);
}

int FrmPot::experimentalPointCount() const {
  const Sheet *grid = experimentalDataGrid();
  int count = 0;
  while (grid && IsNumber(grid->text(count + 2, 1).toStdString())) ++count;
  return count;
}

// The measured points of the experimental-data window, one series per data set as any data
// chart draws them, then one curve per initial state and the total, from the unrounded numbers.
void FrmPot::drawSFactorChart(const ChartCurves &result) {
  const int rows = static_cast<int>(result.energies.size());
  if (rows == 0 || result.sfactors.empty()) return;
  ChartSpace1->deleteAllSeries();
  PlotExtent bounds;
  QStringList labels;
  if (experimentalPointCount() > 0) {
    PlotData(experimentalDataGrid(), ChartSpace1, seriesCount_, false);
    bounds = PlotBounds;
    for (int k = 0; k < ChartSpace1->seriesCount(); ++k) labels << ChartSpace1->seriesName(k);
  }
  if (ChartSpace1->chartCount() == 0) ChartSpace1->addChart();
  auto widen = [&bounds](double E, double S) {
    bounds.XMin = std::min(bounds.XMin, E);
    bounds.XMax = std::max(bounds.XMax, E);
    bounds.YMin = std::min(bounds.YMin, S);
    bounds.YMax = std::max(bounds.YMax, S);
  };
  for (int k = 0; k < rows; ++k) curves_->setNumber(k + 2, 1, result.energies[k]);
  auto addCurve = [&](int column, const std::vector<double> &values, const QString &name) {
    if (values.empty()) return;
    for (std::size_t k = 0; k < values.size(); ++k) {
      curves_->setNumber(static_cast<int>(k) + 2, column, values[k]);
      widen(result.energies[k], values[k]);
    }
    const int last = static_cast<int>(values.size()) + 1;
    const int series = ChartSpace1->addSeries();
    ChartSpace1->bindSeries(series, curves_, Sheet::rangeAddress(2, 1, last, 1),
                            Sheet::rangeAddress(2, column, last, column));
    ChartSpace1->setSeriesName(series, name);
    ChartSpace1->setSeriesLineStyle(series, true);
    labels << name;
  };
  for (std::size_t s = 0; s < result.sfactors.size(); ++s)
    addCurve(static_cast<int>(s) + 2, result.sfactors[s], QString("State %1").arg(s + 1));
  if (!result.totals.empty()) {
    addCurve(static_cast<int>(result.sfactors.size()) + 2, result.totals, "Total");
    // The totals also go to the experimental-data window.
    if (Sheet *data = experimentalDataGrid()) {
      for (int row = data->usedRows(); row >= 1; --row) {
        data->setText(row, kTotalEnergyColumn, QString());
        data->setText(row, kTotalColumn, QString());
      }
      data->setText(1, kTotalEnergyColumn, "Ecm (MeV)");
      data->setText(1, kTotalColumn, "Total");
      for (int k = 0; k < rows; ++k) {
        data->setNumber(k + 2, kTotalEnergyColumn, result.energies[k]);
        data->setNumber(k + 2, kTotalColumn, result.totals[k]);
      }
    }
  }
  ChartSpace1->setAxisTitle(Chart::Axis::X, "Ecm (MeV)");
  ChartSpace1->setAxisTitle(Chart::Axis::Y, "S (MeV-b)");
  ChartSpace1->setLegendVisible(true);
  ChartSpace1->refresh();
  ChartSpace1->rescaleToData();
  // The figure options describe this plot.
  PlotBounds = bounds;
  if (auto *options = FrmOptionRate::instance()) {
    options->setBounds(bounds.XMin, bounds.YMin, bounds.XMax, bounds.YMax);
    options->setSeriesLabels(labels);
  }
}

// ---------------------------------------------------------------------------------------------
// Plots.

void FrmPot::Command3_Click() {
  menuplot_Click(0);
}

void FrmPot::menuplot_Click(int index) {
  auto *plots = qobject_cast<FrmPlot2 *>(WindowRegistry::load("frmPlot2"));
  if (!plots) return;
  if (index == 4) {
    ApplyFigureOptions(plots->chart());
    return;
  }
  plots->setStorage(storage_);
  plots->show();
  plots->raise();
  if (!storage_) return; // nothing computed yet: nothing to draw
  // The energy of the selected row of the results (row k + 2 holds the k-th energy) and the
  // state whose columns the selection is in.
  const Sheet::Selection selection = Spreadsheet1->currentSelection();
  const int k = std::max(1, selection.firstRow - 2);
  const int column = std::max(2, selection.firstColumn);
  const int s = std::clamp((column - 2) / 3 + 1, 1, std::max(1, storage_->stateCount));
  const std::vector<double> curve = storedCurve(*storage_, index, k, s, false);
  if (curve.empty()) return;
  static const std::array<const char *, 4> names = {"Bound state", "Scattering state", "Integrant",
                                                    "Integral"};
  QString name = names[index];
  if (index > 0 && k <= static_cast<int>(storage_->energies.size()))
    name +=
        qstr(" E=" + fmtGeneral(storage_->energies[k - 1]) + " MeV - State " + std::to_string(s));
  plots->addCurve(name, curve, storage_->h, index, storage_->lambda, false);
}

// The rate calculation gets the computed energies and total S-factors themselves, every point,
// never the rounded text of the grid, with the reaction they were computed for. Nothing else of
// this window reaches the rate window: it takes the curve and the reaction only here, and only
// after the user has agreed to replace its work.
void FrmPot::Command4_Click() {
  if (curve_.energy.empty()) {
    Messages::show(
        "There is no computed S-factor curve to hand over: press \"S-factor\" and let "
        "the calculation finish first.",
        MessageKind::Info, this);
    return;
  }
  if (!handCurveToRate(curve_))
    statusBar()->showMessage("The rate calculation did not take the S-factor curve");
}

void FrmPot::refreshStatus() {
  if (!tailStatus_.isEmpty())
    statusBar()->showMessage(tailStatus_);
  else
    statusBar()->clearMessage();
}

// ---------------------------------------------------------------------------------------------
// Documents and import.

void FrmPot::mnuFileNew_Click() {
  if (!confirmDiscard()) return;
  if (DocumentIO(DocAction::New, kDefaultDocument, this)) document_->reset();
}

void FrmPot::menuFileOpen_Click() {
  if (!confirmDiscard() || !dataWindowAvailable()) return;
  const QString fileName = FileDialogs::openFile(this, kDocumentFilter);
  if (fileName.isEmpty()) return;
  repairedOnOpen_ = false;
  QWidget *data = claimDataWindow();
  if (!data || !DocumentIO(DocAction::Open, fileName, this, data)) return;
  document_->setFile(fileName);
  // A repaired document no longer matches its file.
  if (repairedOnOpen_) document_->setModified(true);
}

// A document never saved has no folder yet: "Save" asks for a name, as "Save as..." does.
bool FrmPot::mnuFileSave_Click() {
  const QString name = document_->name();
  if (document_->isUntitled() || !name.endsWith(".tpm")) return mnuFileSaveAs_Click();
  QWidget *data = claimDataWindow();
  if (!data || !DocumentIO(DocAction::Save, name, this, data)) return false;
  document_->setFile(name);
  return true;
}

bool FrmPot::mnuFileSaveAs_Click() {
  if (!dataWindowAvailable()) return false;
  const QString fileName = FileDialogs::saveFile(this, kDocumentFilter);
  if (fileName.isEmpty()) return false;
  QWidget *data = claimDataWindow();
  if (!data || !DocumentIO(DocAction::Save, fileName, this, data)) return false;
  document_->setFile(fileName);
  return true;
}

// After New the window shows its defaults again and the row labels of the initial-state grid;
// after Open the controls that follow a choice (parameter boxes, formulas) and the chart follow
// the restored values.
void FrmPot::documentRestored(DocAction action) {
  storage_.reset();
  // The curve of a run belongs to that run, not to a document (which holds rounded text).
  curve_ = HandedCurve{};
  tailNote_->hide();
  tailStatus_.clear();
  refreshStatus();
  if (action == DocAction::New) {
    restoreDefaults();
    Combo1_Click(0);
    Combo1_Click(1);
    ChartSpace1->deleteAllSeries();
    curves_->clearAll();
    return;
  }
  if (action != DocAction::Open) return;
  repairRestoredControls();
  writeInitialLabels();
  // The chart from the restored results: the energies of column 1, the state and total columns.
  ChartCurves shown;
  for (int row = 3; IsNumber(Spreadsheet1->text(row, 1).toStdString()); ++row)
    shown.energies.push_back(Spreadsheet1->value(row, 1));
  const int M = ClampedCount(str(Text8), 0, kMaxInitialStates);
  for (int s = 1; s <= M && !shown.energies.empty(); ++s) {
    if (!IsNumber(Spreadsheet1->text(3, 3 * s + 1).toStdString())) break;
    shown.sfactors.emplace_back();
    for (std::size_t k = 0; k < shown.energies.size(); ++k)
      shown.sfactors.back().push_back(Spreadsheet1->value(static_cast<int>(k) + 3, 3 * s + 1));
  }
  if (static_cast<int>(shown.sfactors.size()) == M &&
      IsNumber(Spreadsheet1->text(3, 3 * M + 2).toStdString()))
    for (std::size_t k = 0; k < shown.energies.size(); ++k)
      shown.totals.push_back(Spreadsheet1->value(static_cast<int>(k) + 3, 3 * M + 2));
  ChartSpace1->deleteAllSeries();
  curves_->clearAll();
  Spreadsheet1->resizeColumnsToContents();
  if (!shown.sfactors.empty())
    drawSFactorChart(shown);
  else
    redrawDataChart();
}

// A document can hold states the window never shows: a box or a label hidden, no potential form
// chosen (a combo index of -1), a label caption that names another parameter, the "Exp" box
// half checked. The calculation would then run on values the user cannot see or on a form
// nobody chose. Such a document is repaired to what the window shows for its values (every box
// visible, the first form where none is chosen, the parameter boxes and captions of the chosen
// form) and a notice says what was changed.
void FrmPot::repairRestoredControls() {
  QStringList repairs;
  static const std::array<const char *, 2> states = {"final", "initial"};
  for (int i = 0; i < 2; ++i) {
    if (Combo1[i]->currentIndex() >= 0) continue;
    const QSignalBlocker block(Combo1[i]);
    Combo1[i]->setCurrentIndex(0);
    repairs << QString("no %1-state potential form was chosen: \"%2\" is taken")
                   .arg(states[i], Combo1[i]->currentText());
  }
  QStringList captions;
  for (QLabel *l : Label3) captions << l->text() + (l->isHidden() ? "-" : "+");
  for (QLabel *l : Label4) captions << l->text() + (l->isHidden() ? "-" : "+");
  QStringList hiddenParameters;
  for (QLineEdit *box : Text3) hiddenParameters << (box->isHidden() ? "-" : "+");
  Combo1_Click(0);
  Combo1_Click(1);
  QStringList shownCaptions;
  for (QLabel *l : Label3) shownCaptions << l->text() + (l->isHidden() ? "-" : "+");
  for (QLabel *l : Label4) shownCaptions << l->text() + (l->isHidden() ? "-" : "+");
  QStringList shownParameters;
  for (QLineEdit *box : Text3) shownParameters << (box->isHidden() ? "-" : "+");
  if (captions != shownCaptions || hiddenParameters != shownParameters)
    repairs << "the final-state parameter boxes and the formula captions are those of the chosen "
               "forms";
  Label4[0]->setVisible(true);
  Label4[1]->setVisible(true);

  // Every other box is always shown; it is named by its label.
  std::vector<std::pair<QLineEdit *, QString>> boxes;
  static const std::array<const char *, 7> conditions = {"Digits", "Npoint", "Step",     "Emin",
                                                         "Emax",   "Estep",  "Multipole"};
  static const std::array<const char *, 6> reaction = {"A1:", "Z1:", "A2:", "Z2:", "I1:", "I2:"};
  static const std::array<const char *, 5> finals = {
      "Relative angular momentum", "Channel spin", "Total spin", "Spect. factor",
      "Radius of the point-sphere Coulomb potential"};
  for (int i = 0; i < 7; ++i) boxes.emplace_back(Text1[i], conditions[i]);
  for (int i = 0; i < 6; ++i) boxes.emplace_back(Text2[i], reaction[i]);
  for (int i = 0; i < 5; ++i) boxes.emplace_back(Text4[i], finals[i]);
  boxes.emplace_back(Text6, "E (MeV)");
  boxes.emplace_back(Text7, "nr=");
  boxes.emplace_back(Text8, "Number of initial states");
  QStringList shown;
  for (auto &[box, name] : boxes)
    if (box->isHidden()) {
      box->setVisible(true);
      shown << "\"" + name + "\"";
    }
  if (!shown.isEmpty()) repairs << "hidden boxes are shown again: " + shown.join(", ");
  if (Check1->checkState() == Qt::PartiallyChecked) {
    const QSignalBlocker block(Check1);
    Check1->setTristate(false);
    Check1->setCheckState(Qt::Checked);
    repairs << "\"Exp\" was neither checked nor unchecked: it is checked";
  }
  if (repairs.isEmpty()) return;
  repairedOnOpen_ = true;
  Messages::show("The document put the window into a state it cannot show, and was repaired: " +
                     repairs.join("; ") + ".",
                 MessageKind::Info, this);
}

void FrmPot::redrawDataChart() {
  if (Sheet *data = experimentalDataGrid()) PlotData(data, ChartSpace1, seriesCount_, false);
}

void FrmPot::mnuFileImport_Click() {
  if (!confirmDiscard() || !claimDataWindow()) return;
  Sheet *grid = experimentalDataGrid();
  if (!grid) return;
  const QPointer<FrmPot> self(this);
  ImportDataFile("Non-resonant(*.*)|*.*", grid, this, [self](const ImportResult &result) {
    if (!self || result.cancelled) return;
    for (int i = 0; i < 6 && i < result.titles.size(); ++i)
      self->Text2[i]->setText(result.titles[i].trimmed());
    self->document_->setModified(true);
    self->redrawDataChart();
  });
}

// "Kesto server...": a reaction of the compilation server becomes the experimental data and is
// drawn as an imported file is. A server file carries a title, not the reaction record, on its
// first line: the reaction boxes take the entry's reaction from the server's list instead. While
// a list or a file is still loading nothing new is started.
void FrmPot::mnuKesto_Click() {
  if (!claimDataWindow()) return;
  Sheet *grid = experimentalDataGrid();
  if (!grid) return;
  const QPointer<FrmPot> self(this);
  ImportFromServer(this, grid, ChartSpace1, [self](const ImportResult &result) {
    if (!self || result.cancelled) return;
    // The data file holds no reaction record; the server's list gives the entry's reaction.
    if (result.reaction) {
      for (int i = 0; i < 6; ++i) {
        const double v = (*result.reaction)[static_cast<std::size_t>(i)];
        if (std::isfinite(v)) self->Text2[i]->setText(QString::fromStdString(fmtGeneral(v)));
      }
    }
    self->document_->setModified(true);
    self->redrawDataChart();
  });
}

} // namespace tarvena
