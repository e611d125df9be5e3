// The experimental-data window frmRmatdata ("Experimental data"): the S-factor points that the
// R-matrix window, and through the shared experimental-data service the potential window,
// compare with, one point per row of the grid Spreadsheet1 from row 2: energy, S, dS, reference,
// and the "Selection" column, where a star removes the point from the fit. Block copy and paste
// go through the clipboard (Ctrl C, Ctrl V).
#pragma once

#include "common/windows.h"
#include "documents/documentio.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarvena {

class Sheet;

class FrmRmatdata : public QWidget, public TaggedWindow, public DocumentListener {
  Q_OBJECT
 public:
  // Columns of the grid.
  static constexpr int kEnergyColumn = 1, kSColumn = 2, kDsColumn = 3, kReferenceColumn = 4,
                       kSelectionColumn = 5;

  explicit FrmRmatdata(QWidget *parent = nullptr);

  Sheet *grid() const { return Spreadsheet1; }

  // The column titles "Ecm(MeV)", "S (MeV-b)", "dS (MeV-b)", "Ref.", "Selection" in row 1.
  void writeHeaders();
  // Empties the data rows (2 and below), keeping the titles.
  void clearData();

  // True when the point of `row` carries a star (blanks around it ignored) in "Selection".
  bool removed(int row) const;
  // The last row from 2 down that holds an energy (1 when there is none).
  int lastDataRow() const;
  // A row holds a data point when its energy, S or dS cell holds anything.
  bool holdsPoint(int row) const;
  // The last row from 2 down that holds a point (1 when there is none).
  int lastPointRow() const;

  // The calculation window whose document holds these points now (the R-matrix or the potential
  // window): the last that showed this window, opened or saved a document with it, or imported
  // into it. Edits of the grid call that window's `edited` only, so that they change its
  // document and no other. A served window that goes away leaves no window served.
  void serve(QObject *window, std::function<void()> edited);
  QObject *servedWindow() const { return served_; }

  // A document saves the grid of this window after the controls of the calculation window.
  std::vector<TaggedControl> taggedControls() const override;
  void documentRestored(DocAction action) override;

 private:
  Sheet *Spreadsheet1 = nullptr;
  QPointer<QObject> served_;
  QMetaObject::Connection servedEdits_; // the grid's edits to the served window
};

// The window instance, loaded through the WindowRegistry on first use.
FrmRmatdata *rmatDataWindow();

// Offers the window to the other calculation windows as their shared experimental-data window.
void installExperimentalDataService();

} // namespace tarvena
