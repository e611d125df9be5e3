// The menus of the rate window, the import of data, the rebuilding of the resonance list, the
// hand-over of an S-factor curve from another window, and the window's return to the launcher.
#include "charts/chart.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/checkedwrite.h"
#include "common/format.h"
#include "common/messages.h"
#include "reaction/ui/reactionui.h"
#include "rate/ui/frmrate.h"
#include "rate/ui/ratechart.h"
#include "server/ui/frmftp.h"
#include "server/ui/importdata.h"
#include "server/ui/serverconnection.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {
const char *const kDocumentFilter = "Tarvena 1.0 (*.ttp)|*.ttp";
} // namespace

// Closing by the frame unloads the window: unsaved changes are offered for saving first. While
// every window is being unloaded the question was already asked.
void FrmRate::closeEvent(QCloseEvent *event) {
  if (!WindowRegistry::closingAll() && !confirmDiscard()) {
    event->ignore();
    return;
  }
  WindowRegistry::showLauncher(); // does nothing while every window is being unloaded
  event->accept();
}

void FrmRate::mnuNewapp_Click() {
  hide();
  WindowRegistry::showLauncher();
}

// ---------------------------------------------------------------------------------------------
// Documents.

void FrmRate::mnuFileNew_Click() {
  if (!confirmDiscard()) return;
  DocumentIO(DocAction::New, document_->defaultName(), this);
  document_->reset();
}

void FrmRate::mnuFileOpen_Click() {
  if (!confirmDiscard()) return;
  const QString fileName = FileDialogs::openFile(this, kDocumentFilter);
  if (fileName.isEmpty()) return;
  // A refused file leaves the window, and its caption, as they were.
  if (!DocumentIO(DocAction::Open, fileName, this)) return;
  document_->setFile(fileName);
  noticeMassNumbers();
}

// A record read from a document, an import or a hand-over opens as it is; when it holds mass
// numbers in place of atomic masses a notice says what that does to the rate, and the button
// "Atomic masses" beside the record replaces them.
void FrmRate::noticeMassNumbers() {
  if (const auto notice = MassNumberNotice(Text2))
    Messages::show(*notice, MessageKind::Info, this);
}

// Saves under the document's name, or under a name chosen in the save dialog when `askName` or
// when the document was never saved or opened (so that it is not written into whatever folder
// the program was started from). True when the document was written.
bool FrmRate::saveDocument(bool askName) {
  QString fileName = document_->name();
  if (askName || document_->isUntitled()) {
    fileName = FileDialogs::saveFile(this, kDocumentFilter);
    if (fileName.isEmpty()) return false;
  }
  const bool saved = DocumentIO(DocAction::Save, fileName, this);
  if (saved) document_->setFile(fileName);
  return saved;
}

void FrmRate::mnuFileSave_Click() {
  saveDocument(false);
}

void FrmRate::mnuFileSaveAs_Click() {
  saveDocument(true);
}

// After New and Open the derived state follows the controls: the resonance count follows the
// list of resonances, the chart the data grid. New also writes the grid headers again and puts
// the parameter boxes back to the values the window opens with, so that a new rate can be
// computed without retyping them.
void FrmRate::documentRestored(DocAction action) {
  handoverNote_.clear();
  staleFits_ = 0; // a document keeps no mark of fits made from an earlier selection
  if (action == DocAction::New) {
    writeResonanceHeaders("E ");
    writeDataHeaders();
    restoreParameterDefaults();
    nres_ = 0;
    seriesCount_ = -1;
  } else if (action == DocAction::Open) {
    nres_ = std::min(List1->count(), kMaxResonances);
    redrawDataChart(false);
    chooseUncertaintyMethod();
  }
  // A document fills the rates grid without the edits the rate chart follows: it is drawn from
  // the grid as the document left it.
  if (rateChart_) rateChart_->redraw();
}

// ---------------------------------------------------------------------------------------------
// Data menu.

void FrmRate::emptyFitRegistry() {
  fits_.clear();
  staleFits_ = 0;
  fitNormalisation_.clear(); // the normalisation uncertainties belonged to the data of those fits
  const QSignalBlocker block(Combo1);
  const bool fitChosen = Combo1->currentIndex() >= 1;
  for (int i = Combo1->count() - 1; i >= 1; --i) Combo1->removeItem(i);
  if (fitChosen) Combo1->setCurrentIndex(-1); // the chosen fit is gone: none is chosen
  RichTextBox1->clear();
  fitQuality_->clear();
}

void FrmRate::mnuload_Click(int index) {
  // Switching points on or off keeps the fits, marked as made from the earlier selection.
  if (index != 3) emptyFitRegistry();
  switch (index) {
    case 0: {
      // The server's data replace the non-resonant data; they are drawn as this window draws.
      const QPointer<FrmRate> self(this);
      FrmFtp::showtot(this, Spreadsheet1[0], ChartSpace1, [self](const ImportResult &result) {
        if (!self) return;
        self->fillReactionFromServer(result);
        self->redrawDataChart(false);
      });
      SSTab1->setCurrentIndex(0);
      nonResonantFrame_->setEnabled(true);
      resonantFrame_->setEnabled(false);
      break;
    }
    case 1: showRegisteredWindow("frmconstants", false); break;
    case 2: ApplyFigureOptions(ChartSpace1); break;
    case 3: toggleSelectedPoints(); break;
    case 4: saveData(); break;
    default: break;
  }
}

// The server's data file holds no reaction record; its entry in the server's reaction list does
// (A1, Z1, A2, Z2, I1, I2), and the import passes it on with the data.
void FrmRate::fillReactionFromServer(const ImportResult &result) {
  if (!result.reaction) return;
  for (int i = 0; i < 6; ++i) {
    const double v = (*result.reaction)[static_cast<std::size_t>(i)];
    if (std::isfinite(v)) Text2[i]->setText(QString::fromStdString(fmtGeneral(v)));
  }
}

// Red points (font colour 255 of the energy cell) are left out of fits and normalisations.
void FrmRate::toggleSelectedPoints() {
  Sheet *grid = Spreadsheet1[0];
  const Sheet::Selection sel = grid->currentSelection();
  if (sel.firstRow < 1 || sel.firstColumn < 1) return;
  for (int row = sel.firstRow; row <= sel.lastRow; ++row)
    grid->setFontColor(row, sel.firstColumn, grid->fontColor(row, sel.firstColumn) == 0 ? 255 : 0);
  setModified(true);
  // The fits (with their covariances) stay, the rate of the chosen one too; they now describe
  // the earlier selection of points until a new fit is made.
  if (fits_.count() > 0) {
    staleFits_ = fits_.count();
    showFitMarks();
    refreshStatus();
  }
}

// The reaction record on the first line, then one line per data row: the cells from column 1 to
// the first empty one, separated by blanks, as the import reads them back.
void FrmRate::saveData() {
  const QString fileName = FileDialogs::saveFile(this, "Non-resonant (*.nr)|*.nr");
  if (fileName.isEmpty()) return;
  QStringList record;
  for (const QLineEdit *box : Text2) {
    // A number beyond the double range (Val gives an infinity) is written as typed.
    const double v = Val(box->text().toStdString());
    record << (std::isfinite(v) ? QString::fromStdString(fmtGeneral(v)) : box->text().trimmed());
  }
  QString text = record.join(' ') + "\r\n";
  const Sheet *grid = Spreadsheet1[0];
  for (int row = 2; !grid->text(row, 1).isEmpty(); ++row) {
    QStringList cells;
    for (int c = 1; !grid->text(row, c).isEmpty(); ++c) cells << grid->text(row, c).trimmed();
    text += cells.join(' ') + "\r\n";
  }
  if (const QString reason = writeFileChecked(fileName, text.toUtf8()); !reason.isEmpty()) {
    Messages::show(failedWriteMessage(fileName, reason), MessageKind::Critical, this);
    return;
  }
  dataFileName_ = fileName;
}

// What "New rate..." and the Data command do before an import, done only once the import goes
// through: a cancelled or refused import leaves the window as it was.
void FrmRate::clearForImport(int index) {
  DocumentIO(DocAction::New, document_->defaultName(), this);
  document_->reset(); // the import's own changes follow
  emptyFitRegistry();
  nonResonantFrame_->setEnabled(index == 0);
  resonantFrame_->setEnabled(index == 1);
  SSTab1->setCurrentIndex(index);
}

void FrmRate::mnuFileImport_Click(int index) {
  if (!confirmDiscard()) return;
  ImportRequest request;
  request.source = index == 0 ? "Non-resonant(*.*)|*.*" : "Resonant(*.*)|*.*";
  request.fromServer = false;
  request.grid = Spreadsheet1[index];
  request.parent = this;
  // The first line carries the reaction record; S-factor points need a positive S and dS; the
  // window takes at most kMaxResonances resonances.
  request.checks.reactionRecord = true;
  request.checks.positiveSFactors = index == 0;
  if (index == 1) {
    request.checks.maxRows = kMaxResonances;
    request.checks.rowNoun = "resonances";
  }
  const QPointer<FrmRate> self(this);
  request.beforeFill = [self, index] {
    if (self) self->clearForImport(index);
  };
  ImportData(request, [self, index](const ImportResult &result) {
    if (!self || result.cancelled) return;
    for (int i = 0; i < 6 && i < result.titles.size(); ++i)
      self->Text2[i]->setText(result.titles[i].trimmed());
    self->emptyFitRegistry();
    if (!result.titles.isEmpty()) self->noticeMassNumbers();
    if (index == 0)
      self->redrawDataChart(false);
    else
      self->rebuildResonanceList(result.count);
    self->setModified(true);
  });
}

namespace {
std::vector<std::array<int, 6>> seriesSnapshot(int seriesCount) {
  std::vector<std::array<int, 6>> table;
  for (int k = 0; k <= seriesCount && k < kMaxSeries; ++k) {
    const SeriesRecord &s = SeriesTable[k];
    table.push_back(
        {s.firstRow, s.lastRow, s.energyColumn, s.sColumn, s.dsColumn, s.referenceColumn});
  }
  return table;
}
} // namespace

void FrmRate::redrawDataChart(bool curveStyle) {
  PlotData(Spreadsheet1[0], ChartSpace1, seriesCount_, curveStyle);
  plottedSeries_ = seriesSnapshot(seriesCount_);
  resetFitSelection();
}

// The series table is shared by every window's last plot. Fits and the normalisation read this
// window's data through it, so data typed by hand, or a table left by another window's plot,
// are first plotted here.
void FrmRate::ensureDataPlotted() {
  if (seriesCount_ < 0 || seriesSnapshot(seriesCount_) != plottedSeries_) redrawDataChart(false);
}

// One item per resonance, fmtfix8(3) of its energy followed by " MeV", all selected in one
// step. The window holds at most kMaxResonances resonances; rows below them are not listed.
void FrmRate::rebuildResonanceList(int count) {
  if (count > kMaxResonances)
    Messages::show(QString("The resonance grid holds %1 rows; the window takes at most %2 "
                           "resonances: only the first %2 are listed.")
                       .arg(count)
                       .arg(kMaxResonances),
                   MessageKind::Info, this);
  nres_ = std::clamp(count, 0, kMaxResonances);
  const QSignalBlocker block(List1);
  List1->clear();
  QStringList items;
  for (int k = 1; k <= nres_; ++k) {
    // An energy too large for a number (Val reads "1E999" as infinity) is listed as typed.
    const double Er = Spreadsheet1[1]->value(k + 1, 3);
    const QString energy = std::isfinite(Er) ? QString::fromStdString(fmtfix8(3, Er))
                                             : Spreadsheet1[1]->text(k + 1, 3);
    items << energy + " MeV";
  }
  List1->addItems(items);
  List1->selectAll();
}

// Leaving "Resonant data" for "Rates" takes the resonances as the grid now holds them.
void FrmRate::SSTab1_Changed(int index) {
  if (previousTab_ == 1 && index == 2) rebuildResonanceList(Spreadsheet1[1]->usedRows() - 1);
  previousTab_ = index;
}

// ---------------------------------------------------------------------------------------------
// S-factor curve handed over by the R-matrix and potential windows.

void FrmRate::calrate(int firstRow, int column, Sheet *grid) {
  SFactorCurve curve;
  for (int source = firstRow + 1; grid && !grid->text(source, 1).trimmed().isEmpty(); ++source) {
    curve.energy.push_back(grid->value(source, 1));
    curve.sfactor.push_back(grid->value(source, column));
    curve.texts.push_back(
        {grid->text(source, 1).toStdString(), grid->text(source, column).toStdString()});
  }
  loadSFactorCurve(curve);
}

void FrmRate::loadSFactorCurve(const SFactorCurve &curve) {
  Sheet *data = Spreadsheet1[0];
  // The curve replaces the data: rows left from earlier data would be read as part of it.
  for (int row = data->usedRows(); row >= 2; --row) data->clearRow(row);
  data->setText(1, 1, "Ecm(MeV)");
  data->setText(1, 2, "S(MeV-b)");
  // Every point goes into the grid (the interpolation takes them all; a fit takes at most 500 and
  // says so); the curve ends at its first point that is not a pair of finite numbers.
  const std::size_t count = std::min(curve.energy.size(), curve.sfactor.size());
  int row = 2;
  for (std::size_t k = 0; k < count; ++k, ++row) {
    if (!std::isfinite(curve.energy[k]) || !std::isfinite(curve.sfactor[k])) break;
    if (k < curve.texts.size()) {
      data->setText(row, 1, QString::fromStdString(curve.texts[k][0]));
      data->setText(row, 2, QString::fromStdString(curve.texts[k][1]));
    } else {
      data->setNumber(row, 1, curve.energy[k]);
      data->setNumber(row, 2, curve.sfactor[k]);
    }
  }
  // The reference label names the curve's source; it is the legend name of the series.
  if (row > 2 && !curve.source.empty()) data->setText(2, 4, QString::fromStdString(curve.source));
  // A handed value keeps all its digits ("0.00110528149240"): its columns widen to show them
  // instead of a cut "0...".
  data->resizeColumnToContents(0);
  data->resizeColumnToContents(1);
  redrawDataChart(true);
  ChartSpace1->setAxisTitle(Chart::Axis::X, "Ecm (MeV)");
  ChartSpace1->setAxisTitle(Chart::Axis::Y, "S (MeV-b)");
  show();
  raise();
}

namespace {
// Why a handed curve cannot be a rate window's data, or nothing when it can.
QString refuseHandedCurve(const HandedCurve &curve) {
  const QString what =
      "The S-factor curve handed over" + (curve.source.isEmpty() ? "" : " by the " + curve.source);
  if (curve.energy.empty() || curve.energy.size() != curve.sfactor.size())
    return what + QString(" holds %1 energies and %2 S-factors: nothing was loaded.")
                      .arg(curve.energy.size())
                      .arg(curve.sfactor.size());
  for (std::size_t k = 0; k < curve.energy.size(); ++k)
    if (!std::isfinite(curve.energy[k]) || !std::isfinite(curve.sfactor[k]))
      return what + QString(
                        " has a point that is not a finite number (point %1, E = %2, S = %3): "
                        "nothing was loaded.")
                        .arg(k + 1)
                        .arg(curve.energy[k])
                        .arg(curve.sfactor[k]);
  return {};
}
} // namespace

bool FrmRate::receiveHandedCurve(const HandedCurve &curve) {
  if (const QString refusal = refuseHandedCurve(curve); !refusal.isEmpty()) {
    Messages::show(refusal, MessageKind::Critical, this);
    return false;
  }
  if (!confirmDiscard()) return false;

  // A new, untitled rate document: it never takes the source's document name, so that Save asks
  // for a name of its own instead of writing over the source's file.
  DocumentIO(DocAction::New, document_->defaultName(), this);
  emptyFitRegistry();
  for (int i = 0; i < 6; ++i) Text2[i]->setText(curve.reaction[i].trimmed());
  SFactorCurve data{curve.energy, curve.sfactor, {}, curve.source.toStdString()};
  loadSFactorCurve(data);
  // The rate integrates the handed curve itself: the linear interpolation over its points.
  Combo1->setCurrentIndex(0);
  nonResonantFrame_->setEnabled(true);
  resonantFrame_->setEnabled(false);
  SSTab1->setCurrentIndex(0);
  document_->reset();

  const auto [low, high] = std::minmax_element(curve.energy.begin(), curve.energy.end());
  handoverNote_ =
      QString("%1 points of the %2 S-factor, %3–%4 MeV, loaded; rate by linear interpolation")
          .arg(curve.energy.size())
          .arg(curve.source.isEmpty() ? QString("handed") : curve.source,
               QString::fromStdString(fmtGeneral(*low)), QString::fromStdString(fmtGeneral(*high)));
  if (Val(Text2[1]->text().toStdString()) * Val(Text2[3]->text().toStdString()) == 0)
    handoverNote_ += QString("; below %1 MeV the cross section continues as 1/v (S proportional to "
                             "sqrt(E)) unless \"Hold S below the first point\" is ticked")
                         .arg(QString::fromStdString(fmtGeneral(*low)));
  refreshStatus();
  Messages::show(curve.thinned.isEmpty() ? handoverNote_ : curve.thinned + "\n" + handoverNote_,
                 MessageKind::Info, this);
  noticeMassNumbers();
  return true;
}

} // namespace tarvena
