// The R-matrix window frmRmat ("R-matrix calculation"): a capture transition, the R-matrix poles
// and the bound-state amplitude C in the grid Spreadsheet2, the calculation mode, and the
// results (converted poles, fitted parameters, chi-square, S-factor table, chart). The data live
// in frmRmatdata, the minimisation log in frmrmatmini. The window only moves values between its
// controls and the R-matrix engine, and draws.
#pragma once

#include "common/windows.h"
#include "documents/documentio.h"
#include "rmatrix/rmatrix_engine.h"

#include <QMainWindow>

#include <array>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace tarvena {

class Chart;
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

class FrmRmat : public QMainWindow, public TaggedWindow, public DocumentListener {
  Q_OBJECT
 public:
  explicit FrmRmat(QWidget *parent = nullptr);

  // The document format: Spreadsheet2, Text2(0..5), Option1(0..4), Text3(0..2), Text1(0..6),
  // ChartSpace1, in this order; the data window's grid follows as the companion.
  std::vector<TaggedControl> taggedControls() const override;
  void documentRestored(DocAction action) override;

  // The header row of the last results table (0 before any calculation).
  int resultsHeaderRow() const { return resultsHeaderRow_; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  QWidget *buildTransition();
  QWidget *buildModes();
  QWidget *buildCommands();
  void buildMenus();
  void writeGridLayout();
  void connectControls();
  void updateCaption();

  void Command1_Click();
  rmatrix::RMatrixRequest readRequest() const;
  void writeResult(const rmatrix::RMatrixResult &result);
  void drawChart();
  void Spreadsheet2_DblClick(int row, int column);
  void Command4_Click();

  void mnuNewcalc_Click();
  void mnuFileNew_Click();
  void mnuFileOpen_Click();
  void mnuFileSaveAs_Click();
  void mnuFileImport_Click();
  void mnuKesto_Click();
  void dataImported(const ImportResult &result);

  std::array<QLineEdit *, 6> Text2{};
  std::array<QLineEdit *, 7> Text1{};
  std::array<QLineEdit *, 3> Text3{};
  std::array<QRadioButton *, 5> Option1{};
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

  int resultsHeaderRow_ = 0;
  int resultCount_ = 0;
  int seriesCount_ = -1;
};

// Registers frmRmat, frmRmatdata and frmrmatmini with the window registry.
void registerRmatrixWindows();

} // namespace tarvena
