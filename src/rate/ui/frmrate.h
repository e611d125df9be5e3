// The rate window frmRate: the non-resonant and resonant data of one reaction, the S-factor fits,
// and the rates computed from them on a temperature grid beside the two compilations. The window
// only moves values between its controls and the rate engine, and draws.
#pragma once

#include "cli/uncertainty_inputs.h"
#include "common/decimalcomma.h"
#include "common/handover.h"
#include "common/windows.h"
#include "documents/documentio.h"
#include "documents/documentstate.h"
#include "rate/rate_adapter.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace tarvena {

class Chart;
class RateChart;
class Sheet;
struct ImportResult;

// What the box of the non-resonant rate fit shows while no fit of the rates grid stands beside it.
inline const char *const kNoRateFitText = "The rate of the fit will appear here";

class FrmRate : public QMainWindow,
                public TaggedWindow,
                public DocumentListener,
                public DocumentSections,
                public UnsavedWork {
  Q_OBJECT
 public:
  explicit FrmRate(QWidget *parent = nullptr);

  // The document format: one fixed order of the tagged controls.
  std::vector<TaggedControl> taggedControls() const override;
  void documentRestored(DocAction action) override;

  // Loads an S-factor curve computed by another window (R-matrix, potential model) as the rate
  // window's data, in place of the data grid's points (every point; the curve ends at its first
  // point that is not a pair of finite numbers); redraws the data chart and shows the window.
  void loadSFactorCurve(const SFactorCurve &curve);

  // Takes a curve handed over by another calculation as a new, untitled rate document: asks
  // "Save changes?" first when the window holds unsaved work, refuses an empty or non-finite
  // curve with a message, and otherwise loads every point with the source's reaction record,
  // chooses the linear interpolation over the curve and clears the results and fits of earlier
  // data. False when the curve was not taken.
  bool receiveHandedCurve(const HandedCurve &curve);

  // The fits and the switched-off points travel in sections after the positional records.
  std::vector<DocumentSection> documentSections() const override;
  QString checkDocumentSections(const std::vector<DocumentSection> &sections) const override;
  void applyDocumentSections(const std::vector<DocumentSection> &sections) override;

  // "Save changes?" before the document is replaced or the window goes.
  bool confirmDiscard() override;
  bool isModified() const { return document_->isModified(); }
  // The rate window's own document: its name (never another window's), and its unsaved changes.
  const QString &documentName() const { return document_->name(); }

  // loadSFactorCurve from a grid: energies from column 1 of `grid`, S-factors from `column`, from
  // the row after `firstRow` down to the first empty energy cell; the data show the grid's texts.
  void calrate(int firstRow, int column, Sheet *grid);

  // The number of resonances of the resonance grid the calculations use (rows 2 … Nres + 1).
  int resonanceCount() const { return nres_; }
  const FitRegistry &fits() const { return fits_; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  // Layout.
  QWidget *buildDataTab();
  QWidget *buildResonanceTab();
  QWidget *buildRatesTab();
  QGroupBox *buildPolynomialFitFrame();
  QGroupBox *buildExternalFrame();
  QGroupBox *buildApproximationFrame();
  QGroupBox *buildNonResonantFrame();
  QGroupBox *buildResonantFrame();
  QGroupBox *buildGridFrame();
  void buildMenus();
  void buildStatusBar();
  void writeDataHeaders();
  void writeResonanceHeaders(const QString &energyHeader);
  void restoreParameterDefaults();
  void connectControls();

  // Calculations (Command4, Command2, Command3, Combo1).
  void Command4_Click(int index);
  void computeRate(RateMethod method);
  RateRequest readRateRequest(RateMethod method) const;
  void writeRateResult(const RateResult &result);
  void Command2_Click();
  std::vector<DataPoint> selectedFitPoints(bool onlyFitSeries) const;
  void resetFitSelection();
  void addFitCurve(const PolynomialFitResult &fit);
  void Command3_Click(int index);
  void Combo1_Click(int index);

  // Menus.
  void mnuNewapp_Click();
  void mnuFileNew_Click();
  void mnuFileOpen_Click();
  void noticeMassNumbers();
  void mnuFileSave_Click();
  void mnuFileSaveAs_Click();
  void mnuFileImport_Click(int index);
  void mnuload_Click(int index);
  void emptyFitRegistry();
  void fillReactionFromServer(const ImportResult &result);
  void toggleSelectedPoints();
  void showFitMarks();
  QString fitBoxText(int f) const;
  void saveData();
  void redrawDataChart(bool curveStyle);
  void ensureDataPlotted();
  void rebuildResonanceList(int count);
  void SSTab1_Changed(int index);
  void scheduleStatusRefresh();
  void refreshStatus();
  // Unsaved changes: any edit of a tagged control, a switched point, a fit, a computed grid.
  void trackModifications();
  void setModified(bool modified);
  bool saveDocument(bool askName);
  void clearForImport(int index);
  void refuseOverflowingCell(Sheet *grid, int row, int column);

  static void showNotices(const std::vector<std::string> &notices);

  // Charts and exports (frmrate_charts.cpp).
  void buildChartTabAndExports(QMenu *file, QAction *after);
  void drawExternalCurve(int pointCount);

  // Uncertainties (frmrate_uncertainty.cpp): the resonance table's columns 10 to 13 (dE, dGp,
  // dGg, UL), the "Uncertainty" tab, its charts and the STARLIB export.
  static constexpr int kFirstUncertaintyColumn = 10;
  // The resonance's treatment: automatic (empty), narrow, broad or Gamow-peak tail.
  static constexpr int kShapeColumn = kFirstUncertaintyColumn + 4;
  void writeUncertaintyHeaders();
  cli::DocumentUncertainties uncertaintyInputs() const;
  QWidget *buildUncertaintyTab();
  // The Uncertainty tab's "Rate" follows the opened document's method (chooseUncertaintyMethod).
  void chooseUncertaintyMethod();
  void buildUncertaintyExports(QMenu *file, QAction *before);
  std::vector<double> uncertaintyTemperatures() const;
  std::optional<UncertaintyModel> uncertaintyModel(RateMethod method,
                                                   std::vector<std::string> &notices) const;
  void computeUncertainty();
  void writeUncertaintyResult(UncertaintyResult &&result, const std::vector<int> &numbers,
                              RateMethod method);
  void drawUncertaintyCharts();
  void exportStarlib();
  // The cell beside a data set's reference (column 5 of the set's first row in the data grid):
  // the relative standard deviation of the set's normalisation, "5%" or 0.05. A new fit takes
  // the weighted combination of the values of the sets it used (FitNormalisation).
  static constexpr int kSetNormalisationColumn = 5;
  void noteFitNormalisation();

  // Decimal commas in what a calculation is about to read: a message naming the box or cell,
  // and true, when one is found.
  bool refuseDecimalCommas(RateMethod method);
  bool refuseDecimalCommas(const std::vector<NamedText> &texts);
  std::vector<NamedText> dataPointTexts() const;

  // Controls, owned by the window through Qt parenthood.
  QTabWidget *SSTab1 = nullptr;
  std::array<QLineEdit *, 6> Text2{};
  QLineEdit *Text1 = nullptr;
  QCheckBox *Check1 = nullptr;
  QCheckBox *unweighted_ = nullptr; // "Unweighted": every point of a new fit weighted alike
  QPushButton *Command1 = nullptr;
  QPushButton *Command2 = nullptr;
  std::array<QPushButton *, 2> Command3{};
  std::array<QLabel *, 2> Label3{};
  QTextEdit *RichTextBox1 = nullptr;
  QTextEdit *RichTextBox2 = nullptr;
  QTextEdit *RichTextBox3 = nullptr;
  QTextEdit *RichTextBox4 = nullptr;
  QComboBox *Combo1 = nullptr;
  QCheckBox *holdBelowFirstPoint_ = nullptr; // "Hold S below the first point (neutrons)"
  std::array<QLineEdit *, 3> txts0{};
  std::array<QLineEdit *, 3> Text4{};
  std::array<QLineEdit *, 3> Text3{};
  std::array<QRadioButton *, 2> optfit{};
  std::array<QRadioButton *, 2> Option1{};
  std::array<QCheckBox *, 2> Check2{};
  QListWidget *List1 = nullptr;
  std::array<QPushButton *, 6> Command4{};
  std::array<Sheet *, 2> Spreadsheet1{};
  Sheet *Spreadsheet3 = nullptr;
  Chart *ChartSpace1 = nullptr;
  RateChart *rateChart_ = nullptr;
  QGroupBox *nonResonantFrame_ = nullptr;
  QGroupBox *resonantFrame_ = nullptr;
  QLabel *statusPanel_ = nullptr;
  QTimer *statusTimer_ = nullptr;
  QLabel *fitQuality_ = nullptr; // chi2/nu and the coefficients' uncertainties of the last fit
  std::array<QAction *, 2> mnuFileImport{};
  std::array<QAction *, 5> mnuload{};

  QComboBox *cboUncertaintyMethod_ = nullptr;
  QLineEdit *txtSamples_ = nullptr;
  QLineEdit *txtSeed_ = nullptr;
  QLineEdit *txtStarlibQ_ = nullptr;
  QPushButton *cmdUncertainty_ = nullptr;
  Sheet *grdUncertainty_ = nullptr;
  Chart *bandChart_ = nullptr;
  Chart *bandRatio_ = nullptr;
  Chart *shareChart_ = nullptr;

  // Window state.
  FitRegistry fits_;
  // The relative normalisation uncertainty of each fit's data, by fit number, as the document
  // keeps it.
  std::map<int, double> fitNormalisation_;
  int fitsBeforeFit_ = 0; // fits kept when the last "OK" of the polynomial fit was pressed
  // Fits 1 ... staleFits_ were made before points were last switched on or off: they are kept
  // and marked as made from the earlier selection until the user refits.
  int staleFits_ = 0;
  std::optional<UncertaintyResult> lastUncertainty_;
  RateMethod lastUncertaintyMethod_ = RateMethod::Resonant;
  std::optional<RateMethod> lastRateMethod_; // the method of the rates in the results grid
  std::vector<int> lastUncertaintyNumbers_;
  std::array<double, 4> externalCubic_{};
  int nres_ = 0;
  int seriesCount_ = -1;
  std::vector<std::array<int, 6>> plottedSeries_; // the series table of this window's last plot
  // The data sets that take part in fits and the energies over which a new fit's curve is drawn:
  // this window's own choice, reset by every plot of its data (every set, the plotted range) and
  // edited through the figure options while they show this window's plot.
  std::vector<bool> seriesInFits_;
  double fitCurveMin_ = 0, fitCurveMax_ = 0;
  int previousTab_ = 0;
  QString handoverNote_; // what the last hand-over loaded, for the status line
  QString dataFileName_; // file of "&Save data...", kept apart from the document name
  DocumentState *document_ = nullptr;
};

// Registers "frmRate" with the window registry.
void registerRateWindow();

} // namespace tarvena
