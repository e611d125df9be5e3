// The R-matrix window frmRmat ("R-matrix calculation"): a capture transition, the R-matrix poles
// and the bound-state amplitude C in the grid Spreadsheet2, the calculation mode, and the
// results (converted poles, fitted parameters, chi-square, S-factor table, chart). The data live
// in frmRmatdata, the minimisation log in frmrmatmini. The window only moves values between its
// controls and the R-matrix engine, and draws.
#pragma once

#include "common/windows.h"
#include "documents/documentio.h"
#include "rmatrix/rmatrix_adapter.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

class QCheckBox;

namespace tarvena {

class Chart;
class DocumentState;
class FrmRmatdata;
class Sheet;
struct ImportResult;

// The log window frmrmatmini: the iteration lines of the last successful minimisation.
class FrmRmatmini : public QWidget {
  Q_OBJECT
 public:
  explicit FrmRmatmini(QWidget *parent = nullptr);
  void setLog(const QString &text);
  QString log() const;

 private:
  QTextEdit *Text1 = nullptr;
};

class FrmRmat : public QMainWindow,
                public TaggedWindow,
                public DocumentListener,
                public DocumentSections,
                public UnsavedWork {
  Q_OBJECT
 public:
  explicit FrmRmat(QWidget *parent = nullptr);

  // The document format: Spreadsheet2, Text2(0..5), Option1(0..4), Text3(0..2), Text1(0..6),
  // ChartSpace1, in this order; the data window's grid follows as the companion. Sections after
  // them: the varied (red) parameter cells, and the data rows below an empty energy cell, which
  // the companion records end before.
  std::vector<TaggedControl> taggedControls() const override;
  void documentRestored(DocAction action) override;
  std::vector<DocumentSection> documentSections() const override;
  QString checkDocumentSections(const std::vector<DocumentSection> &sections) const override;
  void applyDocumentSections(const std::vector<DocumentSection> &sections) override;

  // "Save changes?" before the work goes (Quit asks every window through this).
  bool confirmDiscard() override;

  // The header row of the last results table (0 before any calculation).
  int resultsHeaderRow() const { return resultsHeaderRow_; }
  // The S-factor curve of the last calculation, as computed (empty before one, after a failed
  // one, and after New or Open).
  const std::vector<double> &curveEnergies() const { return curveE_; }
  const std::vector<double> &curveSFactors() const { return curveS_; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  QWidget *buildTransition();
  QWidget *buildModes();
  QWidget *buildCommands();
  void buildMenus();
  void writeGridLayout();
  void connectControls();
  void sizeParameterColumns();
  void clearStaleResults();
  FrmRmatdata *dataWindow() const;
  FrmRmatdata *claimDataWindow();
  // What an edit of the data grid does while the data window serves this window.
  std::function<void()> dataEdited() const;
  void repairImpossibleState();
  bool saveDocument(bool askName);

  void Command1_Click();
  rmatrix::RMatrixRequest readRequest() const;
  void writeResult(const rmatrix::RMatrixResult &result, bool fit);
  void drawChart();
  void Spreadsheet2_DblClick(int row, int column);
  void Command4_Click();

  void mnuNewcalc_Click();
  void mnuFileNew_Click();
  void mnuFileOpen_Click();
  void mnuFileSave_Click();
  void mnuFileSaveAs_Click();
  void mnuFileImport_Click();
  void mnuKesto_Click();
  void dataImported(const ImportResult &result);

  std::array<QLineEdit *, 6> Text2{};
  std::array<QLineEdit *, 7> Text1{};
  std::array<QLineEdit *, 3> Text3{};
  std::array<QRadioButton *, 5> Option1{};
  // A minimisation's errors scaled by sqrt(chi2/nu) instead of unscaled (chi2 rising by 1).
  QCheckBox *CheckScaleErrors = nullptr;
  QPushButton *Command1 = nullptr;
  QPushButton *Command2 = nullptr;
  QPushButton *Command3 = nullptr;
  QPushButton *Command4 = nullptr;
  QPushButton *Command5 = nullptr;
  QPushButton *Command6 = nullptr;
  Sheet *Spreadsheet2 = nullptr;
  Chart *ChartSpace1 = nullptr;
  QLabel *statusPanel_ = nullptr;
  std::array<QAction *, 2> mnuload{};
  QAction *mnuFileImport = nullptr;

  DocumentState *document_ = nullptr;
  mutable QPointer<FrmRmatdata> trackedData_;
  bool repairedOnOpen_ = false;
  std::vector<double> curveE_, curveS_;
  int resultsHeaderRow_ = 0;
  int resultCount_ = 0;
  int seriesCount_ = -1;
};

// Registers frmRmat, frmRmatdata and frmrmatmini with the window registry, and installs
// frmRmatdata as the experimental-data window the other calculation windows share.
void registerRmatrixWindows();

} // namespace tarvena
