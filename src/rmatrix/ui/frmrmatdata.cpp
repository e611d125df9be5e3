// The experimental-data window of the R-matrix and potential calculations.
#include "rmatrix/ui/frmrmatdata.h"

#include "charts/experimentaldata.h"
#include "charts/sheet.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace tarvena {

// Row 1 of the grid holds the titles that writeHeaders puts there; every row scan below starts at
// row 2 so the titles are never read as data.
FrmRmatdata::FrmRmatdata(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmRmatdata");
  setWindowTitle("Experimental data");
  auto *layout = new QVBoxLayout(this);
  auto *hint = new QLabel("Hint: use copy (crtl C) and paste (ctrl V)");
  hint->setObjectName("Label1");
  auto *selection = new QLabel("A star (*) in column E REMOVES the point from the fit");
  selection->setObjectName("Label2");
  Spreadsheet1 = new Sheet(this, 1000, 8);
  Spreadsheet1->setObjectName("Spreadsheet1");
  layout->addWidget(hint);
  layout->addWidget(selection);
  layout->addWidget(Spreadsheet1, 1);
  writeHeaders();
  resize(640, 600);
}

void FrmRmatdata::writeHeaders() {
  static const char *const titles[] = {"Ecm(MeV)", "S (MeV-b)", "dS (MeV-b)", "Ref.", "Selection"};
  for (int c = 0; c < 5; ++c) Spreadsheet1->setText(1, c + 1, titles[c]);
}

// Rows are cleared from the last used row upward and stop at row 2, so the titles stay.
void FrmRmatdata::clearData() {
  for (int row = Spreadsheet1->usedRows(); row >= 2; --row) Spreadsheet1->clearRow(row);
}

// Only a selection cell whose trimmed text is exactly "*" removes the point: " * " does, "**" does
// not.
bool FrmRmatdata::removed(int row) const {
  return Spreadsheet1->text(row, kSelectionColumn).trimmed() == "*";
}

// Only the energy column counts here; with no energy anywhere it returns 1, so a loop from row 2
// up to it runs zero times.
int FrmRmatdata::lastDataRow() const {
  for (int row = Spreadsheet1->usedRows(); row >= 2; --row)
    if (!Spreadsheet1->text(row, kEnergyColumn).trimmed().isEmpty()) return row;
  return 1;
}

bool FrmRmatdata::holdsPoint(int row) const {
  for (int c : {kEnergyColumn, kSColumn, kDsColumn})
    if (!Spreadsheet1->text(row, c).trimmed().isEmpty()) return true;
  return false;
}

// Unlike lastDataRow, a row with only S or dS counts, so a point lacking its energy is still
// reached and can be refused.
int FrmRmatdata::lastPointRow() const {
  for (int row = Spreadsheet1->usedRows(); row >= 2; --row)
    if (holdsPoint(row)) return row;
  return 1;
}

// Dropping the earlier connection first means only one window receives edits; a null window or
// empty function leaves none connected.
void FrmRmatdata::serve(QObject *window, std::function<void()> edited) {
  disconnect(servedEdits_);
  served_ = window;
  // With the served window as the connection's context, its edits stop when it goes.
  if (window && edited)
    servedEdits_ = connect(Spreadsheet1, &Sheet::contentsEdited, window, std::move(edited));
}

std::vector<TaggedControl> FrmRmatdata::taggedControls() const {
  return {{Tag::Sheet, Spreadsheet1}};
}

// A document written before the "Selection" title existed, or an emptied grid, gets its titles.
void FrmRmatdata::documentRestored(DocAction) {
  if (Spreadsheet1->text(1, 1).isEmpty()) writeHeaders();
}

FrmRmatdata *rmatDataWindow() {
  return qobject_cast<FrmRmatdata *>(WindowRegistry::load("frmRmatdata"));
}

void installExperimentalDataService() {
  ExperimentalDataService service;
  service.window = []() -> QWidget * { return rmatDataWindow(); };
  service.grid = []() -> Sheet * {
    const FrmRmatdata *data = rmatDataWindow();
    return data ? data->grid() : nullptr;
  };
  // Claiming replaces any earlier served window, and hands back null when the registry yields no
  // FrmRmatdata.
  service.claim = [](QObject *client, DataEdited edited) -> QWidget * {
    FrmRmatdata *data = rmatDataWindow();
    if (data) data->serve(client, std::move(edited));
    return data;
  };
  setExperimentalDataService(std::move(service));
}

} // namespace tarvena
