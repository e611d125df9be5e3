// The R-matrix calculation of the window (Command1), run in the background; the red cells of the
// parameter grid; the hand-over of the S-factor to the rate window; documents and import.
#include "charts/chart.h"
#include "charts/dataimport.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/failure.h"
#include "common/format.h"
#include "common/handover.h"
#include "common/messages.h"
#include "documents/control_records.h"
#include "documents/documentstate.h"
#include "reaction/reaction.h"
#include "rmatrix/ui/frmrmat.h"
#include "rmatrix/ui/frmrmatdata.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include <cmath>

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
  document_->setModified(true);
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
  q.scaleErrors = CheckScaleErrors && CheckScaleErrors->isChecked();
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
  // Every row of the data window that holds an energy, an S or a dS is a data point (the
  // document saves them all): a point without an energy is refused by name, not skipped.
  if (FrmRmatdata *data = dataWindow()) {
    const Sheet *d = data->grid();
    for (int row = 2; row <= data->lastPointRow(); ++row) {
      if (!data->holdsPoint(row)) continue;
      q.data.push_back({str(d->text(row, FrmRmatdata::kEnergyColumn)),
                        str(d->text(row, FrmRmatdata::kSColumn)),
                        str(d->text(row, FrmRmatdata::kDsColumn)),
                        str(d->text(row, FrmRmatdata::kSelectionColumn)), row});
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
      [self, fit = request.mode == rmatrix::Mode::Minimization](rmatrix::RMatrixResult &&result) {
        if (self) self->writeResult(result, fit);
      });
}

void FrmRmat::writeResult(const rmatrix::RMatrixResult &result, bool fit) {
  for (const std::string &notice : result.notices)
    Messages::show(qstr(notice), MessageKind::Info, this);
  if (result.fault) {
    // The general message, and the input it concerns with what is wrong on a second line.
    const std::string message =
        result.failure ? withReason(kGeneralFault, *result.failure) : std::string(kGeneralFault);
    Messages::show(qstr(message), MessageKind::Critical, this);
  }
  if (result.fault || result.stopped) {
    // A refused input leaves the grid as it was; a failed fit leaves no "parameter n" rows of an
    // earlier fit beside the inputs, as if they were its results.
    statusPanel_->clear();
    if (fit) clearStaleResults();
    return;
  }
  if (result.clearFrom > 0) clearResults(Spreadsheet2, result.clearFrom);
  for (const auto &cell : result.cells)
    Spreadsheet2->setText(cell.row, cell.column, qstr(cell.text));
  resultsHeaderRow_ = result.resultsHeaderRow;
  resultCount_ = result.resultCount;
  curveE_ = result.energies;
  curveS_ = result.sfactor;
  // New parameters, results and marks belong to the document.
  document_->setModified(true);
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
  if (FrmRmatdata *data = dataWindow()) PlotData(data->grid(), ChartSpace1, seriesCount_, false);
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

// The results below the pole rows (parameter rows, chi-square, results table), the computed
// curve and its chart series.
void FrmRmat::clearStaleResults() {
  int first = 0;
  for (int row = rmatrix::kFirstPoleRow; row <= Spreadsheet2->usedRows() && first == 0; ++row) {
    const QString head = Spreadsheet2->text(row, 1);
    if (head.startsWith("parameter ") || head == "chi2=" || head == "E(MeV)") first = row;
  }
  if (first > 0) {
    // The empty row that separates the results from the poles goes too, as a run writes it.
    clearResults(Spreadsheet2, first);
  }
  resultsHeaderRow_ = 0;
  resultCount_ = 0;
  curveE_.clear();
  curveS_.clear();
  drawChart();
}

// The S-factor of the last calculation, at full precision, with this window's reaction record,
// is handed to the rate calculation. Without a computed curve nothing is handed over.
void FrmRmat::Command4_Click() {
  if (curveE_.empty() || curveE_.size() != curveS_.size()) {
    Messages::show(
        "There is no computed S-factor to hand over: run the R-matrix calculation "
        "first (\"R-matrix\").",
        MessageKind::Info, this);
    return;
  }
  HandedCurve curve;
  curve.energy = curveE_;
  curve.sfactor = curveS_;
  for (int i = 0; i < 6; ++i) curve.reaction[i] = Text2[i]->text();
  curve.source = "R-matrix";
  handCurveToRate(curve);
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
  if (!confirmDiscard()) return;
  DocumentIO(DocAction::New, document_->defaultName(), this);
  document_->reset();
}

void FrmRmat::mnuFileOpen_Click() {
  if (!confirmDiscard()) return;
  const QString fileName = FileDialogs::openFile(this, kDocumentFilter);
  if (fileName.isEmpty()) return;
  const bool wasModified = document_->isModified();
  repairedOnOpen_ = false;
  if (!DocumentIO(DocAction::Open, fileName, this, claimDataWindow())) {
    document_->setModified(wasModified); // a refused file leaves the window as it was
    return;
  }
  document_->setFile(fileName);
  if (repairedOnOpen_) document_->setModified(true);
}

// Saves under the document's name, or asks one for an untitled document (or with askName).
bool FrmRmat::saveDocument(bool askName) {
  QString fileName = document_->name();
  if (askName || document_->isUntitled()) {
    fileName = FileDialogs::saveFile(this, kDocumentFilter);
    if (fileName.isEmpty()) return false;
  }
  if (!DocumentIO(DocAction::Save, fileName, this, claimDataWindow())) return false;
  document_->setFile(fileName);
  return true;
}

void FrmRmat::mnuFileSave_Click() {
  saveDocument(false);
}

void FrmRmat::mnuFileSaveAs_Click() {
  saveDocument(true);
}

bool FrmRmat::confirmDiscard() {
  return document_->confirmDiscard([this] { return saveDocument(false); });
}

// ---------------------------------------------------------------------------------------------
// Document sections: the varied parameters (red cells of the parameter grid) and the data rows
// that follow an empty energy cell.

namespace {

const char *const kVariedSection = "varied parameters";
const char *const kDataSection = "data rows";

const DocumentSection *findSection(const std::vector<DocumentSection> &sections, const char *name) {
  for (const DocumentSection &s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

bool integerIn(const RecordField &f, int low, int high) {
  return f.isInteger() && f.toInt() >= low && f.toInt() <= high;
}

// The cells a double click can make red: C and the observed columns of the pole rows.
bool parameterCell(int row, int column) {
  return (row == 1 && column == 4) ||
         (row >= rmatrix::kFirstPoleRow && row < rmatrix::kFirstPoleRow + rmatrix::kMaxPoles &&
          column >= 1 && column <= 3);
}

// The first data row whose energy cell is empty: the document's companion records end above it.
int firstGapRow(const Sheet *grid) {
  int row = 1;
  while (!grid->text(row, 1).isEmpty()) ++row;
  return row;
}

} // namespace

std::vector<DocumentSection> FrmRmat::documentSections() const {
  DocumentSection varied{kVariedSection, {}};
  for (int row = 1; row < rmatrix::kFirstPoleRow + rmatrix::kMaxPoles; ++row)
    for (int column = 1; column <= 4; ++column)
      if (parameterCell(row, column) && Spreadsheet2->fontColor(row, column) != 0)
        varied.records.push_back({RecordField::fromInteger(row), RecordField::fromInteger(column)});
  DocumentSection rows{kDataSection, {}};
  if (const FrmRmatdata *data = dataWindow()) {
    const Sheet *grid = data->grid();
    const int columns = grid->usedColumns();
    for (int row = firstGapRow(grid); row <= grid->usedRows(); ++row)
      for (int column = 1; column <= columns; ++column)
        if (const QString text = grid->text(row, column); !text.isEmpty())
          rows.records.push_back({RecordField::fromInteger(row), RecordField::fromInteger(column),
                                  RecordField::fromString(text.toStdString())});
  }
  return {std::move(varied), std::move(rows)};
}

QString FrmRmat::checkDocumentSections(const std::vector<DocumentSection> &sections) const {
  if (const DocumentSection *varied = findSection(sections, kVariedSection))
    for (std::size_t i = 0; i < varied->records.size(); ++i) {
      const Record &r = varied->records[i];
      if (r.size() != 2 || !integerIn(r[0], 1, kMaxDocumentRow) ||
          !integerIn(r[1], 1, kMaxDocumentColumn) || !parameterCell(r[0].toInt(), r[1].toInt()))
        return QString("record %1 of the varied parameters is not a parameter cell").arg(i + 1);
    }
  if (const DocumentSection *rows = findSection(sections, kDataSection))
    for (std::size_t i = 0; i < rows->records.size(); ++i) {
      const Record &r = rows->records[i];
      if (r.size() != 3 || !integerIn(r[0], 2, kMaxDocumentRow) ||
          !integerIn(r[1], 1, kMaxDocumentColumn) || !r[2].isString() ||
          r[2].text.size() > static_cast<std::size_t>(kMaxDocumentCellText))
        return QString("record %1 of the data rows is not a cell of the data grid").arg(i + 1);
    }
  return {};
}

// A document without the varied section (written before it existed) varies nothing: no mark of
// the previous document stays.
void FrmRmat::applyDocumentSections(const std::vector<DocumentSection> &sections) {
  {
    const QSignalBlocker block(Spreadsheet2);
    for (int row = 1; row < rmatrix::kFirstPoleRow + rmatrix::kMaxPoles; ++row)
      for (int column = 1; column <= 4; ++column)
        if (parameterCell(row, column) && Spreadsheet2->fontColor(row, column) != 0)
          Spreadsheet2->setFontColor(row, column, 0);
    if (const DocumentSection *varied = findSection(sections, kVariedSection))
      for (const Record &r : varied->records)
        Spreadsheet2->setFontColor(r[0].toInt(), r[1].toInt(), kRed);
  }
  if (const DocumentSection *rows = findSection(sections, kDataSection))
    if (FrmRmatdata *data = dataWindow()) {
      const QSignalBlocker block(data->grid());
      for (const Record &r : rows->records)
        data->grid()->setText(r[0].toInt(), r[1].toInt(), QString::fromStdString(r[2].text));
    }
}

// After New the grid gets its layout back; after Open the results table is found again and the
// chart redrawn from the data window and the results.
void FrmRmat::documentRestored(DocAction action) {
  writeGridLayout();
  resultsHeaderRow_ = 0;
  resultCount_ = 0;
  curveE_.clear();
  curveS_.clear();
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
  repairImpossibleState();
  for (int row = rmatrix::kFirstPoleRow; row <= Spreadsheet2->usedRows(); ++row)
    if (Spreadsheet2->text(row, 1) == "E(MeV)") {
      resultsHeaderRow_ = row;
      while (!Spreadsheet2->text(row + resultCount_ + 1, 1).trimmed().isEmpty()) ++resultCount_;
      break;
    }
  drawChart();
}

// A document can put the window into a state no user could reach: several calculation modes
// chosen at once (or none), boxes hidden. The calculation would then run on values the user
// cannot see or on a mode not shown. Such a document is repaired to a state the window can show,
// with a notice, and counts as changed so that Save writes the repaired form.
void FrmRmat::repairImpossibleState() {
  QStringList repairs;
  int checked = 0, first = -1;
  for (int i = 0; i < 5; ++i)
    if (Option1[i]->isChecked()) {
      ++checked;
      if (first < 0) first = i;
    }
  if (checked != 1) {
    const int keep = first < 0 ? 0 : first;
    for (int i = 0; i < 5; ++i) {
      const QSignalBlocker block(Option1[i]);
      Option1[i]->setChecked(i == keep);
    }
    repairs << QString("%1 calculation modes were chosen; \"%2\" is kept")
                   .arg(checked)
                   .arg(Option1[keep]->text());
  }
  int hidden = 0;
  std::vector<QWidget *> boxes;
  for (QLineEdit *b : Text1) boxes.push_back(b);
  for (QLineEdit *b : Text2) boxes.push_back(b);
  for (QLineEdit *b : Text3) boxes.push_back(b);
  for (QRadioButton *b : Option1) boxes.push_back(b);
  for (QWidget *b : boxes)
    if (b->isHidden()) {
      b->setVisible(true);
      ++hidden;
    }
  if (hidden > 0) repairs << QString("%1 hidden boxes are shown again").arg(hidden);
  repairedOnOpen_ = !repairs.isEmpty();
  if (repairedOnOpen_)
    Messages::show("The document put the window into a state it cannot show, and was repaired: " +
                       repairs.join("; ") + ". Save it to keep the repaired form.",
                   MessageKind::Info, this);
}

void FrmRmat::mnuFileImport_Click() {
  if (!confirmDiscard()) return;
  FrmRmatdata *data = claimDataWindow();
  if (!data) return;
  const QPointer<FrmRmat> self(this);
  ImportDataFile("Non-resonant(*.*)|*.*", data->grid(), this, [self](const ImportResult &result) {
    if (self && !result.cancelled) self->dataImported(result);
  });
}

// "K&esto server...": a reaction of the compilation server becomes the experimental data, drawn
// as an imported file is. While a list or a file is still loading nothing new is started.
void FrmRmat::mnuKesto_Click() {
  FrmRmatdata *data = claimDataWindow();
  if (!data) return;
  const QPointer<FrmRmat> self(this);
  ImportFromServer(this, data->grid(), ChartSpace1, [self](const ImportResult &result) {
    if (self && !result.cancelled) self->dataImported(result);
  });
}

// New points in the data window: no star of the previous data set carries over. A local file
// brings the reaction record on its first line; a server file has a title there, and its entry
// in the server's reaction list brings the record instead (a value the list leaves open keeps
// its box).
void FrmRmat::dataImported(const ImportResult &result) {
  FrmRmatdata *data = dataWindow();
  if (!data) return;
  for (int row = 2; row <= data->grid()->usedRows(); ++row)
    if (!data->grid()->text(row, FrmRmatdata::kSelectionColumn).isEmpty())
      data->grid()->setText(row, FrmRmatdata::kSelectionColumn, QString());
  data->writeHeaders();
  // The reaction reaches the rate window only with a curve handed over by "Compute rate".
  if (!result.titles.isEmpty()) {
    for (int i = 0; i < 6 && i < result.titles.size(); ++i)
      Text2[i]->setText(result.titles[i].trimmed());
  } else if (result.reaction) {
    for (int i = 0; i < 6; ++i) {
      const double v = (*result.reaction)[static_cast<std::size_t>(i)];
      if (std::isfinite(v)) Text2[i]->setText(QString::fromStdString(fmtGeneral(v)));
    }
  }
  document_->setModified(true);
  drawChart();
}

} // namespace tarvena
