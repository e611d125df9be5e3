// The potential window frmpot: the reaction, the mesh and energy grid, the final bound state and
// the initial scattering states of a radiative capture in the potential model; the bound-state
// energy, the capture S-factors with their chart, and the hand-over of the total S-factor to the
// rate window. The window only moves values between its controls and the potential engine.
#pragma once

#include "charts/experimentaldata.h"
#include "common/handover.h"
#include "common/windows.h"
#include "documents/documentio.h"
#include "potential/potential_adapter.h"
#include "potential/potential_engine.h"
#include "potential/potential_inputs.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvena {

class Chart;
class Sheet;

// What the wave-function plots need of the last S-factor run: its inputs (to recompute a
// scattering state on demand), the final state and the energies of the result rows.
struct PotentialPlotStorage {
  PotentialInput input; // with the constants of the run
  int N = 0;
  double h = 0.0;
  int lambda = 1;
  std::vector<double> finalWave; // u_f(1 ... N)
  std::vector<double> energies;  // row k + 2 of the results holds energies[k - 1]
  int stateCount = 0;
};

class DocumentState;

class FrmPot : public QMainWindow,
               public TaggedWindow,
               public DocumentListener,
               public UnsavedWork {
  Q_OBJECT
 public:
  explicit FrmPot(QWidget *parent = nullptr);

  std::vector<TaggedControl> taggedControls() const override;
  void documentRestored(DocAction action) override;
  // Asks "Save changes?" when the document has unsaved changes; saves on Yes.
  bool confirmDiscard() override;

  // The document the window holds (its name, unsaved changes).
  const DocumentState &document() const { return *document_; }
  // The curve "Compute rate" hands over: the energies and total S of the last finished S-factor
  // run at full precision, with the reaction record of that run (empty before a finished run).
  const HandedCurve &computedCurve() const { return curve_; }

  // The plot storage of the last S-factor run (empty before the first run).
  std::shared_ptr<const PotentialPlotStorage> plotStorage() const { return storage_; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  // Makes the experimental-data window serve this window (shown, opened, saved or imported into
  // from here): its edits then mark this window's document changed, and no other.
  QWidget *claimDataWindow();
  bool dataWindowAvailable();
  // Layout.
  QWidget *buildReactionGroup();
  QWidget *buildConditionsGroup();
  QWidget *buildFinalGroup();
  QWidget *buildInitialGroup();
  QWidget *buildResults();
  void buildMenus();
  void connectControls();
  void restoreDefaults();
  void writeInitialLabels();
  void refreshStatus();

  // Commands.
  PotentialTexts readInput() const;
  std::optional<std::string> refuseInput(PotentialCommand command);
  void repairRestoredControls();
  void Command1_Click(); // Compute Energy
  void Command2_Click(); // S-factor
  void writeSFactor(const SFactorView &view);
  // The curves of a run or of restored results: the energies, S of each state, the totals.
  struct ChartCurves {
    std::vector<double> energies;
    std::vector<std::vector<double>> sfactors;
    std::vector<double> totals;
  };
  void drawSFactorChart(const ChartCurves &curves);
  int experimentalPointCount() const;
  void Command3_Click(); // Plot
  void Command4_Click(); // Compute rate
  void Combo1_Click(int index);
  void Text8_Change();
  void menuplot_Click(int index);
  void showWindow(const QString &name, bool newInstance = false);

  // Menus.
  void mnuFileNew_Click();
  void menuFileOpen_Click();
  bool mnuFileSave_Click();
  bool mnuFileSaveAs_Click();
  void mnuFileImport_Click();
  void mnuKesto_Click();
  void redrawDataChart();

  static void showNotices(const std::vector<std::string> &notices, QWidget *parent);
  static void showFault(const std::optional<Failure> &failure, QWidget *parent);

  // Controls, owned through Qt parenthood.
  std::array<QLineEdit *, 6> Text2{};
  std::array<QLineEdit *, 7> Text1{};
  QCheckBox *Check1 = nullptr;
  std::array<QComboBox *, 2> Combo1{};
  std::array<QLineEdit *, 3> Text3{};
  std::array<QLabel *, 3> Label3{};
  std::array<QLabel *, 2> Label4{};
  std::array<QLineEdit *, 5> Text4{};
  QLineEdit *Text6 = nullptr;
  QLineEdit *Text7 = nullptr;
  QLineEdit *Text8 = nullptr;
  Sheet *Spreadsheet1 = nullptr;
  Sheet *Spreadsheet2 = nullptr;
  Chart *ChartSpace1 = nullptr;
  std::array<QPushButton *, 9> Command{}; // Command1 ... Command8 at their numbers
  std::array<QAction *, 2> mnuload{};
  std::array<QAction *, 5> menuplot{};
  QList<QAction *> fileActions_;

  // Full-precision copies of the computed curves for the chart (the results grid shows them in
  // the chosen number format): energy in column 1, state s in column s + 1, total in M + 2.
  Sheet *curves_ = nullptr;
  std::shared_ptr<const PotentialPlotStorage> storage_;
  HandedCurve curve_;
  DocumentState *document_ = nullptr;
  // Under the results: the warning of the last run that the radial integral was cut short by
  // the end of the mesh (hidden when there is none).
  QLabel *tailNote_ = nullptr;
  QString tailStatus_;
  bool repairedOnOpen_ = false;
  int seriesCount_ = -1;
};

// Registers frmpot, frmPlot1 and frmPlot2 with the window registry.
void registerPotentialWindows();

} // namespace tarvena
