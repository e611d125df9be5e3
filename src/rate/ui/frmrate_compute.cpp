// The calculation commands of the rate window: the three rate computations (Command4), the
// polynomial S-factor fits (Command2), the external theoretical curve and the normalisation of
// the data to it (Command3), and the display of the chosen fit (Combo1). Each handler reads the
// controls into the engine's inputs, calls the engine and writes back what it returns.
#include "charts/chart.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/backgroundrun.h"
#include "common/boundedread.h"
#include "common/format.h"
#include "common/messages.h"
#include "rate/ui/frmrate.h"
#include "rate/ui/ratereaclib.h"
#include "reaction/compilations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

std::string str(const QString &text) {
  return text.toStdString();
}
QString qstr(const std::string &text) {
  return QString::fromStdString(text);
}

// Formula texts carry CR LF line ends; the boxes show plain line breaks.
QString boxText(const std::string &text) {
  return qstr(text).replace("\r\n", "\n");
}

// The data grid's columns 1 to 3 (E, S, dS) from row 2 down to the first empty energy cell.
std::vector<std::array<std::string, 3>> interpolationRows(const Sheet *grid) {
  std::vector<std::array<std::string, 3>> rows;
  for (int row = 2; !grid->text(row, 1).trimmed().isEmpty(); ++row)
    rows.push_back({str(grid->text(row, 1)), str(grid->text(row, 2)), str(grid->text(row, 3))});
  return rows;
}

} // namespace

void FrmRate::showNotices(const std::vector<std::string> &notices) {
  for (const auto &notice : notices) Messages::show(qstr(notice), MessageKind::Info);
}

void FrmRate::Command4_Click(int index) {
  switch (index) {
    case 0: computeRate(RateMethod::NonResonant); break;
    case 1: computeRate(RateMethod::Resonant); break;
    case 4: computeRate(RateMethod::Simple); break;
    case 5: computeRate(RateMethod::Total); break;
    case 2:
    case 3:
      for (int k = 0; k < List1->count(); ++k) List1->item(k)->setSelected(index == 2);
      break;
    default: break;
  }
}

RateRequest FrmRate::readRateRequest(RateMethod method) const {
  RateRequest request;
  for (int i = 0; i < 6; ++i) request.reaction[i] = str(Text2[i]->text());
  request.standardGrid = Option1[1]->isChecked();
  request.holdBelowFirstPoint = holdBelowFirstPoint_->isChecked();
  request.gridCount = str(Text3[0]->text());
  request.gridStart = str(Text3[1]->text());
  request.gridStep = str(Text3[2]->text());
  request.ca88 = Check2[0]->isChecked();
  request.kesto = Check2[1]->isChecked();
  request.S0 = str(txts0[0]->text());
  request.S1 = str(txts0[1]->text());
  request.S2 = str(txts0[2]->text());
  request.widths = str(Text4[0]->text());
  request.points = str(Text4[1]->text());
  request.degree = str(Text4[2]->text());
  request.fitIndex = Combo1->currentIndex();
  request.logS = Check1->isChecked();
  request.fitEachResonance = optfit[0]->isChecked();
  const bool total = method == RateMethod::Total;
  if ((method == RateMethod::NonResonant || total) && request.fitIndex == 0)
    request.dataRows = interpolationRows(Spreadsheet1[0]);
  if (method == RateMethod::Resonant || total) {
    const Sheet *grid = Spreadsheet1[1];
    for (int k = 1; k <= nres_; ++k) {
      std::array<std::string, 9> row;
      for (int c = 0; c < 9; ++c) row[c] = str(grid->text(k + 1, c + 1));
      request.resonanceRows.push_back(row);
      const QListWidgetItem *item = k - 1 < List1->count() ? List1->item(k - 1) : nullptr;
      request.resonanceSelected.push_back(item && item->isSelected());
      request.resonanceShapes.push_back(str(grid->text(k + 1, kShapeColumn)));
    }
  }
  return request;
}

// One rate computation, off the user-interface thread. The engine works on copies of everything
// it reads (the request, the fits, the compilation lists and the constants), so the window stays
// free to repaint and to take the Stop; the commands that would start a second run or change
// the data meanwhile are disabled, and the status bar follows the temperature loop. A stopped
// run still delivers the rows it wrote.
void FrmRate::computeRate(RateMethod method) {
  if (refuseDecimalCommas(method)) return;
  BackgroundOptions options;
  for (QPushButton *b : Command4) options.commands.append(b);
  options.commands.append(Command2);
  for (QPushButton *b : Command3) options.commands.append(b);
  options.commands.append(Command1);
  for (QAction *a : mnuFileImport) options.actions.append(a);
  for (QAction *a : mnuload) options.actions.append(a);
  for (const char *name : {"mnuFileNew", "mnuFileOpen"})
    options.actions.append(findChild<QAction *>(name));
  options.startText = "Computing the rate...";
  options.progressText = "Computing the rate: %1 of %2 temperatures";

  BackgroundRun::start<RateResult>(
      this, options,
      [method, request = readRateRequest(method), fits = fits_, lists = compilationLists(),
       constants = physicalConstants()](const RunContext &context) {
        return ComputeRate(method, request, fits, lists, constants, &context);
      },
      [this, method, record = readRateRequest(method).reaction](RateResult &&result) {
        if (!result.stopped) lastRateMethod_ = method;
        // A REACLIB library of the user's, when one is named, becomes a comparison column
        // beside the compilations.
        const QString tip = AddReaclibComparison(result, record);
        writeRateResult(result);
        if (!tip.isEmpty()) Spreadsheet3->setCellToolTip(1, result.rateColumn - 1, tip);
      });
}

// A formula box shows the fit of the rates beside it or nothing: after a run that failed, was
// refused or stopped, and after any run that replaced the grid without a formula of its own, the
// formula of an earlier grid is taken away.
void FrmRate::writeRateResult(const RateResult &result) {
  const bool failed = result.stopped || result.fault || result.cancelled;
  if (!result.stopped) {
    Spreadsheet3->setUpdatesEnabled(false);
    Spreadsheet3->clearAll();
    RichTextBox4->clear();
    for (const CellText &cell : result.cells) {
      if (cell.numeric) // the full value is kept beside the shown digits for exports
        Spreadsheet3->setNumberText(cell.row, cell.column, qstr(cell.text), cell.value);
      else
        Spreadsheet3->setText(cell.row, cell.column, qstr(cell.text));
    }
    if (result.formulaNonResonant && !failed)
      RichTextBox2->setPlainText(boxText(*result.formulaNonResonant));
    else
      RichTextBox2->setPlainText(kNoRateFitText);
    if (!result.formulaResonant.empty() && !failed)
      RichTextBox4->setPlainText(boxText(result.formulaResonant));
    // Rows whose rate leans on the end values held beyond the interpolated data are marked red.
    for (const int row : result.outsideRows)
      for (const int column : {1, result.rateColumn}) {
        Spreadsheet3->setFontColor(row, column, 255);
        Spreadsheet3->setCellToolTip(
            row, column,
            "More than 1 % of this rate comes from energies outside the data, where the "
            "interpolation holds the S-factor at its end value.");
      }
    // Rows without a rate, without the analytic fit, or where the fit misses the rate: red, the
    // reason beside the cells, after the reason already there (a row can have both).
    for (const RateResult::MarkedRow &marked : result.markedRows)
      for (const int column : marked.columns) {
        Spreadsheet3->setFontColor(marked.row, column, 255);
        const QString before = Spreadsheet3->cellToolTip(marked.row, column);
        Spreadsheet3->setCellToolTip(
            marked.row, column,
            before.isEmpty() ? qstr(marked.reason) : before + " " + qstr(marked.reason) + ".");
      }
    Spreadsheet3->setUpdatesEnabled(true);
    Spreadsheet3->scrollToCell(1, 1);
  } else {
    RichTextBox2->setPlainText(kNoRateFitText);
    RichTextBox4->clear();
  }
  if (result.uncheckCA88) Check2[0]->setChecked(false);
  if (result.uncheckKesto) Check2[1]->setChecked(false);
  showNotices(result.notices);
  // The general message keeps its words; the failure's reason follows on a second line.
  if (result.fault)
    Messages::show(qstr(withReason(kGeneralFault, result.failure.value_or(Failure{}))),
                   MessageKind::Critical, this);
}

// After a plot of the data every set takes part in fits and a fit's curve spans the plotted
// energies, as the figure options show them; the options then edit this choice.
void FrmRate::resetFitSelection() {
  seriesInFits_.assign(static_cast<std::size_t>(std::max(seriesCount_ + 1, 0)), true);
  // The bounds as the options' boxes show them (and read them back).
  const auto shown = [](double x) { return std::isfinite(x) ? Val(fmtGeneral(x)) : 0.0; };
  fitCurveMin_ = shown(PlotBounds.XMin);
  fitCurveMax_ = shown(PlotBounds.XMax);
  if (FrmOptionRate *options = FrmOptionRate::instance())
    options->bindFitSelection(
        this,
        [this](int k, bool included) {
          if (k < 0) return;
          if (static_cast<std::size_t>(k) >= seriesInFits_.size())
            seriesInFits_.resize(static_cast<std::size_t>(k) + 1, true);
          seriesInFits_[static_cast<std::size_t>(k)] = included;
        },
        [this](double xMin, double xMax) {
          fitCurveMin_ = xMin;
          fitCurveMax_ = xMax;
        });
}

// The points of the data grid that take part in a fit or a normalisation: every series of the
// last plot (only those this window lets take part in fits when `onlyFitSeries`), every point
// whose energy cell is black.
std::vector<DataPoint> FrmRate::selectedFitPoints(bool onlyFitSeries) const {
  std::vector<DataPoint> points;
  const Sheet *grid = Spreadsheet1[0];
  for (int k = 0; k <= seriesCount_ && k < kMaxSeries; ++k) {
    const auto index = static_cast<std::size_t>(k);
    if (onlyFitSeries && index < seriesInFits_.size() && !seriesInFits_[index]) continue;
    const SeriesRecord &s = SeriesTable[k];
    for (int row = s.firstRow; row <= s.lastRow && row > 0; ++row) {
      if (grid->fontColor(row, s.energyColumn) != 0) continue;
      DataPoint p;
      p.energy = grid->value(row, s.energyColumn);
      p.sfactor = grid->value(row, s.sColumn);
      p.hasUncertainty = s.dsColumn > 0;
      p.uncertainty = p.hasUncertainty ? grid->value(row, s.dsColumn) : 0;
      p.row = row;
      points.push_back(p);
    }
  }
  return points;
}

void FrmRate::Command2_Click() {
  std::vector<NamedText> inputs = dataPointTexts();
  inputs.insert(inputs.begin(), NamedText{"Order", Text1->text().toStdString()});
  if (refuseDecimalCommas(inputs)) return;
  ensureDataPlotted();
  const PolynomialFitResult fit =
      NewPolynomialFit(fits_, selectedFitPoints(true), str(Text1->text()), Check1->isChecked(),
                       fitCurveMin_, fitCurveMax_, unweighted_->isChecked());
  if (fit.ok) {
    RichTextBox1->setPlainText(boxText(fit.formula));
    fitQuality_->setText(boxText(fit.quality));
    addFitCurve(fit);
    const QSignalBlocker block(Combo1);
    Combo1->addItem(qstr(fit.label));
    // The list of fits on the "Rates" tab shows each fit's quality when pointed at.
    Combo1->setItemData(Combo1->count() - 1, boxText(fit.quality), Qt::ToolTipRole);
  }
  showNotices(fit.notices);
}

// The curve of a new fit goes into columns 15 (E) and 16 (S) of the data grid on the next free
// rows of those columns, its label into column 17 of its first row, and onto the chart.
void FrmRate::addFitCurve(const PolynomialFitResult &fit) {
  Sheet *grid = Spreadsheet1[0];
  int first = 2;
  while (!grid->text(first, 15).isEmpty() || !grid->text(first, 16).isEmpty()) ++first;
  int row = first;
  for (const CurvePoint &p : fit.curve) {
    grid->setNumber(row, 15, p.energy);
    grid->setNumber(row, 16, p.sfactor);
    ++row;
  }
  grid->setText(first, 17, qstr(fit.label));
  if (fit.curve.empty()) return;
  const int k = ChartSpace1->addSeries();
  ChartSpace1->bindSeries(k, grid, Sheet::rangeAddress(first, 15, row - 1, 15),
                          Sheet::rangeAddress(first, 16, row - 1, 16));
  ChartSpace1->setSeriesName(k, qstr(fit.label));
  ChartSpace1->setSeriesLineStyle(k, true);
}

void FrmRate::Command3_Click(int index) {
  if (index == 0) {
    const QString fileName = FileDialogs::openFile(this, "Text files(*.txt)|*.txt");
    if (fileName.isEmpty()) return;
    // Bounded before it is read whole: a file of gigabytes or a device never fills memory.
    const BoundedRead file = readFileBounded(QFile::encodeName(fileName).toStdString());
    if (!file.ok()) {
      Messages::show(QString("Cannot read %1 (%2).")
                         .arg(fileName, QString::fromLocal8Bit(file.reason.c_str())),
                     MessageKind::Info, this);
      return;
    }
    Label3[0]->setText(QFileInfo(fileName).fileName().trimmed());
    // One entry per line, CR LF or LF; a last line without its end counts, no empty line follows
    // a final line end.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.bytes.size();) {
      std::size_t end = file.bytes.find('\n', at);
      if (end == std::string::npos) end = file.bytes.size();
      std::string line = file.bytes.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      at = end + 1;
    }
    const ExternalCurve curve = LoadExternalCurve(lines);
    for (std::size_t n = 0; n < curve.cells.size(); ++n) {
      Spreadsheet1[0]->setText(static_cast<int>(n) + 2, 15, qstr(curve.cells[n][0]));
      Spreadsheet1[0]->setText(static_cast<int>(n) + 2, 16, qstr(curve.cells[n][1]));
    }
    drawExternalCurve(static_cast<int>(curve.cells.size()));
    if (curve.ok) {
      externalCubic_ = curve.ext;
      Command3[1]->setEnabled(true);
    }
    showNotices(curve.notices);
    return;
  }
  if (refuseDecimalCommas(dataPointTexts())) return;
  ensureDataPlotted();
  const Outcome<Normalisation> n = NormaliseToCubic(externalCubic_, selectedFitPoints(false));
  if (n)
    Label3[1]->setText(qstr(NormalisationText(*n)));
  else
    Messages::show(qstr(withReason(kGeneralFault, n.failure())), MessageKind::Critical, this);
}

void FrmRate::Combo1_Click(int index) {
  if (index == 0) {
    RichTextBox3->setPlainText("Linear Interpolation");
  } else if (fits_.fit(index)) {
    RichTextBox3->setPlainText(fitBoxText(index));
  }
}

// The formula of fit f, with the note of a fit made before points were switched on or off.
QString FrmRate::fitBoxText(int f) const {
  const SFactorFit *fit = fits_.fit(f);
  if (!fit) return {};
  QString text = boxText(SFactorFitText(fit->coef, fit->logS));
  if (f <= staleFits_)
    text += "\n(Fit " + QString::number(f) + " was made from the points switched on before the "
            "last Toggle On/Off; press OK for a fit of the points switched on now.)";
  return text;
}

// The fits kept after points were switched on or off name the selection they were made from:
// in the formula boxes and in the tooltip of their item of the fit list.
void FrmRate::showFitMarks() {
  for (int f = 1; f <= fits_.count() && f < Combo1->count(); ++f) {
    QString tip = Combo1->itemData(f, Qt::ToolTipRole).toString();
    const QString mark = "Made from the earlier selection of points";
    if (f <= staleFits_ && !tip.startsWith(mark)) tip = mark + "\n" + tip;
    Combo1->setItemData(f, tip, Qt::ToolTipRole);
  }
  if (fits_.count() > 0 && !RichTextBox1->toPlainText().isEmpty())
    RichTextBox1->setPlainText(fitBoxText(fits_.count()));
  if (Combo1->currentIndex() >= 1) Combo1_Click(Combo1->currentIndex());
}

} // namespace tarvena
