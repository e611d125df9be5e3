// The R-matrix calculation of the window (Command1), run in the background; the red cells of the
// parameter grid; the hand-over of the S-factor to the rate window; documents and import.
#include "charts/chart.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "rate/ui/ratehandover.h"
#include "reaction/reaction.h"
#include "rmatrix/ui/frmrmat.h"
#include "rmatrix/ui/frmrmatdata.h"
#include "server/ui/frmftp.h"
#include "server/ui/importdata.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace tarvena {

namespace {

std::string str(const QString &text) {
  return text.toStdString();
}
QString qstr(const std::string &text) {
  return QString::fromStdString(text);
}

constexpr int kRed = 255;

// The result rows and the cells below the poles: everything at or beyond the first results row,
// columns 1 ... 7 (the bound columns stay).
void clearResults(Sheet *grid, int fromRow) {
  for (int row = grid->usedRows(); row >= fromRow; --row)
    for (int c = 1; c <= 7; ++c) {
      if (!grid->text(row, c).isEmpty()) grid->setText(row, c, QString());
      if (grid->fontColor(row, c) != 0) grid->setFontColor(row, c, 0);
    }
}

} // namespace

// Red parameters are varied by the minimisation: the observed cells of the pole rows and C.
void FrmRmat::Spreadsheet2_DblClick(int row, int column) {
  const bool cCell = row == 1 && column == 4;
  const bool poleCell = row >= rmatrix::kFirstPoleRow && column >= 1 && column <= 3 &&
                        row < rmatrix::kFirstPoleRow + rmatrix::kMaxPoles;
  if (!cCell && !poleCell) return;
  Spreadsheet2->setFontColor(row, column, Spreadsheet2->fontColor(row, column) == 0 ? kRed : 0);
}

rmatrix::RMatrixRequest FrmRmat::readRequest() const {
  rmatrix::RMatrixRequest q;
  for (int i = 0; i < 6; ++i) q.reaction[i] = str(Text2[i]->text());
  for (int i = 0; i < 7; ++i) q.transition[i] = str(Text1[i]->text());
  for (int i = 0; i < 5; ++i)
    if (Option1[i]->isChecked()) q.mode = static_cast<rmatrix::Mode>(i);
  for (int i = 0; i < 3; ++i) q.energyGrid[i] = str(Text3[i]->text());
  const Sheet *g = Spreadsheet2;
  q.npole = str(g->text(1, 2));
  q.C = str(g->text(1, 4));
  q.CRed = g->fontColor(1, 4) != 0;
  // Pole rows as far as they hold anything, at most one more than the largest pole count, so
  // that an Npole beyond the rows filled is seen.
  for (int p = 0; p <= rmatrix::kMaxPoles; ++p) {
    const int row = rmatrix::kFirstPoleRow + p;
    std::array<std::string, 6> cells;
    bool any = false;
    for (int c = 0; c < 6; ++c) {
      cells[c] = str(g->text(row, c + 1).trimmed());
      any = any || !cells[c].empty();
    }
    if (!any) break;
    q.poleRows.push_back(cells);
    q.poleRed.push_back(
        {g->fontColor(row, 1) != 0, g->fontColor(row, 2) != 0, g->fontColor(row, 3) != 0});
  }
  // Bounds by rank: rows 4, 5, ... of columns 8 and 9, read as far as parameters can be varied.
  for (int k = 0; k < 3 * rmatrix::kMaxPoles + 1; ++k) {
    const int row = rmatrix::kFirstPoleRow + k;
    q.bounds.push_back(
        {str(g->text(row, rmatrix::kBoundMinColumn)), str(g->text(row, rmatrix::kBoundMaxColumn))});
  }
  if (FrmRmatdata *data = rmatDataWindow()) {
    const Sheet *d = data->grid();
    for (int row = 2; row <= data->lastDataRow(); ++row) {
      if (d->text(row, FrmRmatdata::kEnergyColumn).trimmed().isEmpty()) continue;
      q.data.push_back({str(d->text(row, FrmRmatdata::kEnergyColumn)),
                        str(d->text(row, FrmRmatdata::kSColumn)),
                        str(d->text(row, FrmRmatdata::kDsColumn)),
                        str(d->text(row, FrmRmatdata::kSelectionColumn))});
    }
  }
  return q;
}

void FrmRmat::Command1_Click() {
  const rmatrix::RMatrixRequest request = readRequest();
  const PhysicalConstants constants = physicalConstants();
  BackgroundOptions options;
  options.commands = {Command1, Command4};
  // Nothing that rewrites the grids while the run lasts: its results go into them at the end.
  options.actions = {mnuFileImport, mnuload[0]};
  for (const char *name : {"mnuFileNew", "mnuFileOpen"})
    if (auto *action = findChild<QAction *>(name)) options.actions.append(action);
  options.startText = "Calculation in progress...";
  const QPointer<FrmRmat> self(this);
  BackgroundRun::start<rmatrix::RMatrixResult>(
      this, options,
      [request, constants](const RunContext &context) {
        return rmatrix::RunRMatrix(request, constants, &context);
      },
      [self](rmatrix::RMatrixResult &&result) {
        if (self) self->writeResult(result);
      });
}

void FrmRmat::writeResult(const rmatrix::RMatrixResult &result) {
  for (const std::string &notice : result.notices)
    Messages::show(qstr(notice), MessageKind::Info, this);
  if (result.fault) Messages::show(kGeneralFault, MessageKind::Critical, this);
  if (result.fault || result.stopped) {
    statusPanel_->clear();
    return;
  }
  if (result.clearFrom > 0) clearResults(Spreadsheet2, result.clearFrom);
  for (const auto &cell : result.cells)
    Spreadsheet2->setText(cell.row, cell.column, qstr(cell.text));
  resultsHeaderRow_ = result.resultsHeaderRow;
  resultCount_ = result.resultCount;
  QString status = qstr(result.pointsText);
  if (result.cancelled) status += (status.isEmpty() ? "" : " - ") + QString("Stopped");
  statusPanel_->setText(status);
  if (result.log) {
    if (auto *log = qobject_cast<FrmRmatmini *>(WindowRegistry::load("frmrmatmini")))
      log->setLog(qstr(*result.log).replace("\r\n", "\n"));
  }
  drawChart();
}

// The data points of the data window, and the computed S-factor as the series "Fit R-matrix".
void FrmRmat::drawChart() {
  if (FrmRmatdata *data = rmatDataWindow())
    PlotData(data->grid(), ChartSpace1, seriesCount_, false);
  if (resultsHeaderRow_ > 0 && resultCount_ > 0) {
    const int first = resultsHeaderRow_ + 1;
    const int last = resultsHeaderRow_ + resultCount_;
    const int k = ChartSpace1->addSeries();
    ChartSpace1->bindSeries(k, Spreadsheet2, Sheet::rangeAddress(first, 1, last, 1),
                            Sheet::rangeAddress(first, 3, last, 3));
    ChartSpace1->setSeriesName(k, "Fit R-matrix");
    ChartSpace1->setSeriesLineStyle(k, true);
    ChartSpace1->rescaleToData();
  }
  ChartSpace1->setAxisTitle(Chart::Axis::X, "Ecm (MeV)");
  ChartSpace1->setAxisTitle(Chart::Axis::Y, "S (MeV-b)");
}

// The computed S-factor (columns "E(MeV)" and "S th (MeV-b)" of the results table) becomes the
// data of the rate window, with this window's reaction record.
void FrmRmat::Command4_Click() {
  int header = 0;
  for (int row = rmatrix::kFirstPoleRow; row <= Spreadsheet2->usedRows(); ++row)
    if (Spreadsheet2->text(row, 1) == "E(MeV)") {
      header = row;
      break;
    }
  if (header == 0 || Spreadsheet2->text(header + 1, 1).trimmed().isEmpty()) {
    Messages::show(kGeneralFault, MessageKind::Critical, this);
    return;
  }
  QStringList record;
  for (const QLineEdit *box : Text2) record << box->text();
  CopyReactionToRateWindow(record);
  HandCurveToRateWindow(header, 3, Spreadsheet2);
}

// ---------------------------------------------------------------------------------------------
// Documents, import, return to the launcher.

namespace {
const char *const kDocumentFilter = "Tarvena 1.0 R-matrix (*.trm)|*.trm";
}

void FrmRmat::mnuNewcalc_Click() {
  hide();
  WindowRegistry::showLauncher();
}

void FrmRmat::mnuFileNew_Click() {
  currentDocumentName() = "document1.trm";
  DocumentIO(DocAction::New, currentDocumentName(), this);
  updateCaption();
}

void FrmRmat::mnuFileOpen_Click() {
  const QString fileName = FileDialogs::openFile(this, kDocumentFilter);
  if (fileName.isEmpty()) return;
  if (!DocumentIO(DocAction::Open, fileName, this, rmatDataWindow())) return;
  currentDocumentName() = fileName;
  updateCaption();
}

void FrmRmat::mnuFileSaveAs_Click() {
  const QString fileName = FileDialogs::saveFile(this, kDocumentFilter);
  if (fileName.isEmpty()) return;
  if (DocumentIO(DocAction::Save, fileName, this, rmatDataWindow()))
    currentDocumentName() = fileName;
  updateCaption();
}

// After New the grid gets its layout back; after Open the results table is found again and the
// chart redrawn from the data window and the results.
void FrmRmat::documentRestored(DocAction action) {
  writeGridLayout();
  resultsHeaderRow_ = 0;
  resultCount_ = 0;
  if (action == DocAction::New) {
    // A new calculation starts as the window first opens: first mode, the default energy grid.
    Option1[0]->setChecked(true);
    Text3[0]->setText("0.1");
    Text3[1]->setText("1");
    Text3[2]->setText("0.01");
    statusPanel_->clear();
    ChartSpace1->deleteAllSeries();
    return;
  }
  for (int row = rmatrix::kFirstPoleRow; row <= Spreadsheet2->usedRows(); ++row)
    if (Spreadsheet2->text(row, 1) == "E(MeV)") {
      resultsHeaderRow_ = row;
      while (!Spreadsheet2->text(row + resultCount_ + 1, 1).trimmed().isEmpty()) ++resultCount_;
      break;
    }
  drawChart();
}

void FrmRmat::mnuFileImport_Click() {
  FrmRmatdata *data = rmatDataWindow();
  if (!data) return;
  ImportRequest request;
  request.source = "Non-resonant(*.*)|*.*";
  request.grid = data->grid();
  request.parent = this;
  const QPointer<FrmRmat> self(this);
  ImportData(request, [self](const ImportResult &result) {
    if (self && !result.cancelled) self->dataImported(result);
  });
}

// "K&esto server...": a reaction of the compilation server becomes the experimental data, drawn
// as an imported file is. While a list or a file is still loading nothing new is started.
void FrmRmat::mnuKesto_Click() {
  FrmRmatdata *data = rmatDataWindow();
  if (!data) return;
  const QPointer<FrmRmat> self(this);
  FrmFtp::showtot(this, data->grid(), ChartSpace1, [self](const ImportResult &result) {
    if (self && !result.cancelled) self->dataImported(result);
  });
}

// New points in the data window: no star of the previous data set carries over. A local file
// brings the reaction record on its first line; a server file has a title there and leaves
// the record as it is.
void FrmRmat::dataImported(const ImportResult &result) {
  FrmRmatdata *data = rmatDataWindow();
  if (!data) return;
  for (int row = 2; row <= data->grid()->usedRows(); ++row)
    if (!data->grid()->text(row, FrmRmatdata::kSelectionColumn).isEmpty())
      data->grid()->setText(row, FrmRmatdata::kSelectionColumn, QString());
  data->writeHeaders();
  if (!result.titles.isEmpty()) {
    QStringList record;
    for (int i = 0; i < 6 && i < result.titles.size(); ++i) {
      record << result.titles[i].trimmed();
      Text2[i]->setText(record.back());
    }
    CopyReactionToRateWindow(record);
  }
  drawChart();
}

} // namespace tarvena
