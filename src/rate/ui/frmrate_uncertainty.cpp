// The rate window's uncertainties: the uncertainty columns of the resonance table (dE, dGp, dGg
// and the upper-limit flag "UL"), the "Uncertainty" tab that samples the inputs of the resonant
// or the non-resonant rate through the background runner and shows the low, median and high
// rates, the lognormal parameters, the Anderson-Darling A2 and each input's share, its charts,
// and the STARLIB export of the sampled rate.
#include "charts/chart.h"
#include "charts/export.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "cli/uncertainty_inputs.h"
#include "common/backgroundrun.h"
#include "common/checkedwrite.h"
#include "common/format.h"
#include "common/messages.h"
#include "rate/reaclib_file.h"
#include "rate/reaclib_nuclides.h"
#include "rate/starlib.h"
#include "rate/ui/frmrate.h"
#include "rate/ui/ratechart.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace tarvena {

namespace {

// The rate the uncertainty tab samples, by the index of its method box.
RateMethod uncertaintyMethodOf(int index) {
  return index == 1 ? RateMethod::NonResonant : index == 2 ? RateMethod::Total : RateMethod::Resonant;
}

const char *const kStarlibFilter = "STARLIB (*.dat)|*.dat";

QString shortNumber(double x) {
  return std::isfinite(x) ? QString::number(x, 'E', 4) : QString();
}

// The flag cell "UL": any text but "0", "-" or "no" marks the proton width as an upper limit.
bool flagged(const QString &text) {
  const QString t = text.trimmed().toLower();
  return !t.isEmpty() && t != "0" && t != "-" && t != "no" && t != "false";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Uncertainty inputs.

void FrmRate::writeUncertaintyHeaders() {
  const QStringList headers = {"dE", "dGp", "dGg", "UL"};
  for (int c = 0; c < headers.size(); ++c)
    Spreadsheet1[1]->setText(1, kFirstUncertaintyColumn + c, headers[c]);
  Spreadsheet1[1]->setCellToolTip(1, kFirstUncertaintyColumn,
                                  "Standard deviation of the resonance energy (MeV, or % of E)");
  Spreadsheet1[1]->setCellToolTip(1, kFirstUncertaintyColumn + 1,
                                  "Standard deviation of Gp (MeV, or relative when typed with %)");
  Spreadsheet1[1]->setCellToolTip(1, kFirstUncertaintyColumn + 2,
                                  "Standard deviation of Gg (MeV, or relative when typed with %)");
  Spreadsheet1[1]->setText(1, kShapeColumn, "Shape");
  Spreadsheet1[1]->setCellToolTip(
      1, kShapeColumn,
      "How the resonance enters the rate: automatic (empty; integrated where it is broad, "
      "Gamma/E > 1E-3, or its tail matters), narrow (the narrow term only), broad (the "
      "Breit-Wigner cross section with energy-dependent widths integrated at every temperature) "
      "or Gamow-peak tail (the narrow term and the tail evaluated at the Gamow peak)");
  Spreadsheet1[1]->setCellToolTip(1, kFirstUncertaintyColumn + 3,
                                  "Gp is an upper limit (any mark but 0): the width is drawn from "
                                  "the Porter-Thomas law below it");
  Spreadsheet1[0]->setCellToolTip(
      1, kSetNormalisationColumn,
      "Normalisation uncertainty of a data set, typed beside its reference: the relative "
      "standard deviation of its absolute scale (5% or 0.05), which its dS do not contain. A new "
      "polynomial fit samples it as a lognormal factor");
}

// A fit just made by "OK" of the polynomial fit takes the normalisation uncertainty of the data
// sets it used: the mean of their values weighted as the fit weights their points (1/dS^2, of ln S
// when the fit is of ln S). The series and points are those the fit read (its slot ran first).
void FrmRate::noteFitNormalisation() {
  const int f = fits_.count();
  if (f <= fitsBeforeFit_) return; // no fit was added
  fitNormalisation_.erase(f);
  const Sheet *grid = Spreadsheet1[0];
  const bool logS = Check1->isChecked();
  std::vector<DataSetNormalisation> sets;
  QStringList refused;
  for (int k = 0; k <= seriesCount_ && k < kMaxSeries; ++k) {
    const auto index = static_cast<std::size_t>(k);
    if (index < seriesInFits_.size() && !seriesInFits_[index]) continue; // as the fit chose
    const SeriesRecord &s = SeriesTable[k];
    const QString typed = grid->text(s.firstRow, kSetNormalisationColumn).trimmed();
    const auto spread = cli::ParseSpread(typed.toStdString());
    if (!spread) {
      refused << QString("\"%1\" (row %2)").arg(typed).arg(s.firstRow);
      continue;
    }
    DataSetNormalisation set;
    set.sigma = spread->value; // relative either way: "5%" and 0.05 are the same
    for (int row = s.firstRow; row <= s.lastRow && row > 0; ++row) {
      if (grid->fontColor(row, s.energyColumn) != 0) continue; // switched off
      // An unweighted fit gives every point the weight 1.
      const bool weighted = s.dsColumn > 0 && !unweighted_->isChecked();
      double sigma = weighted ? grid->value(row, s.dsColumn) : 1.0;
      if (logS && sigma > 0) sigma /= grid->value(row, s.sColumn);
      if (!(sigma > 0) || !std::isfinite(sigma)) sigma = 1.0;
      set.weight += 1 / (sigma * sigma);
    }
    sets.push_back(set);
  }
  if (!refused.isEmpty())
    Messages::show("The normalisation uncertainty " + refused.join(", ") +
                       " is not a number or a percentage: Fit " + QString::number(f) +
                       " takes none from that data set.",
                   MessageKind::Info, this);
  if (const double n = FitNormalisation(sets); n > 0) fitNormalisation_[f] = n;
}

cli::DocumentUncertainties FrmRate::uncertaintyInputs() const {
  cli::DocumentUncertainties u;
  const Sheet *grid = Spreadsheet1[1];
  const int rows = grid->usedRows();
  for (int row = 2; row <= rows; ++row) {
    cli::ResonanceUncertainty r;
    r.dE = grid->text(row, kFirstUncertaintyColumn).trimmed().toStdString();
    r.dGp = grid->text(row, kFirstUncertaintyColumn + 1).trimmed().toStdString();
    r.dGg = grid->text(row, kFirstUncertaintyColumn + 2).trimmed().toStdString();
    r.upperLimit = flagged(grid->text(row, kFirstUncertaintyColumn + 3));
    if (!r.dE.empty() || !r.dGp.empty() || !r.dGg.empty() || r.upperLimit)
      u.resonances[row - 1] = r;
  }
  for (int f = 1; f <= fits_.count(); ++f) {
    cli::FitUncertainty fit;
    fit.covariance = fits_.fit(f)->covariance;
    if (const auto it = fitNormalisation_.find(f); it != fitNormalisation_.end())
      fit.normalisation = it->second;
    if (!fit.covariance.empty() || fit.normalisation > 0) u.fits[f] = fit;
  }
  return u;
}

// ---------------------------------------------------------------------------------------------
// The tab.

// The rate an opened document is about: the method of the rates saved in its results grid (a
// resonant run has resonance columns after "Rate", "Test fit", "Accuracy"; a non-resonant run
// fills "Test fit"), else a chosen S-factor fit without resonances is non-resonant and resonances
// without a chosen fit are resonant. With nothing to go by the choice stays as it is.
void FrmRate::chooseUncertaintyMethod() {
  const Sheet &results = *Spreadsheet3;
  int rateColumn = 0;
  for (int c = 1; c <= results.usedColumns(); ++c)
    if (results.text(1, c).trimmed() == "Rate") rateColumn = c;
  std::optional<bool> nonResonant;
  if (rateColumn > 0 && !results.text(2, rateColumn).trimmed().isEmpty()) {
    if (!results.text(1, rateColumn + 3).trimmed().isEmpty())
      nonResonant = false;
    else if (!results.text(2, rateColumn + 1).trimmed().isEmpty())
      nonResonant = true;
  }
  const bool fitChosen = Combo1->currentIndex() >= 1, resonances = nres_ > 0;
  if (!nonResonant && fitChosen != resonances) nonResonant = fitChosen;
  if (nonResonant) cboUncertaintyMethod_->setCurrentIndex(*nonResonant ? 1 : 0);
}

QWidget *FrmRate::buildUncertaintyTab() {
  auto *tab = new QWidget;
  auto *v = new QVBoxLayout(tab);
  auto *row = new QHBoxLayout;
  cboUncertaintyMethod_ = named(new QComboBox, "cboUncertaintyMethod");
  cboUncertaintyMethod_->addItems({"Resonant rate", "Non-resonant rate", "Total rate"});
  cboUncertaintyMethod_->setToolTip(
      "The rate whose inputs are sampled: the selected resonances with their uncertainty "
      "columns, the chosen S-factor fit with its covariance, or both together for the total");
  txtSamples_ = named(new QLineEdit("10000"), "txtSamples");
  txtSamples_->setMaximumWidth(90);
  txtSeed_ = named(new QLineEdit(QString::number(UncertaintySettings{}.seed)), "txtSeed");
  txtSeed_->setMaximumWidth(120);
  txtSeed_->setToolTip("The same seed gives the same numbers on any number of cores");
  txtStarlibQ_ = named(new QLineEdit, "txtStarlibQ");
  txtStarlibQ_->setMaximumWidth(90);
  txtStarlibQ_->setToolTip("Q value of the reaction (MeV) for the header of a STARLIB table");
  cmdUncertainty_ = named(new QPushButton("Compute uncertainty"), "cmdUncertainty");
  row->addWidget(new QLabel("Rate"));
  row->addWidget(cboUncertaintyMethod_);
  row->addWidget(new QLabel("Samples"));
  row->addWidget(txtSamples_);
  row->addWidget(new QLabel("Seed"));
  row->addWidget(txtSeed_);
  row->addWidget(new QLabel("Q (MeV)"));
  row->addWidget(txtStarlibQ_);
  row->addWidget(cmdUncertainty_);
  row->addStretch(1);
  v->addLayout(row);

  grdUncertainty_ = named(new Sheet, "grdUncertainty");
  bandChart_ = named(new Chart, "UncertaintyChart");
  bandRatio_ = named(new Chart, "UncertaintyRatioChart");
  shareChart_ = named(new Chart, "ContributionChart");
  for (Chart *c : {bandChart_, bandRatio_, shareChart_}) {
    c->addChart();
    c->setAxisTitle(Chart::Axis::X, "T9");
    c->setAxisLog(Chart::Axis::X, true);
  }
  bandChart_->setAxisTitle(Chart::Axis::Y, "N_A<sigma v> (cm3 mol-1 s-1)");
  bandChart_->setAxisLog(Chart::Axis::Y, true);
  bandRatio_->setAxisTitle(Chart::Axis::Y, "ratio");
  bandRatio_->setAxisLog(Chart::Axis::Y, true);
  shareChart_->setAxisTitle(Chart::Axis::Y, "share of the rate");

  auto *charts = new QSplitter(Qt::Vertical);
  charts->addWidget(bandChart_);
  charts->addWidget(bandRatio_);
  charts->addWidget(shareChart_);
  charts->setStretchFactor(0, 2);
  charts->setStretchFactor(1, 2);
  charts->setStretchFactor(2, 2);
  auto *split = new QSplitter(Qt::Horizontal);
  split->addWidget(grdUncertainty_);
  split->addWidget(charts);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  v->addWidget(split, 1);

  connect(cmdUncertainty_, &QPushButton::clicked, this, &FrmRate::computeUncertainty);
  // Before the fit's own slot: the count tells noteFitNormalisation whether a fit was added.
  connect(Command2, &QAbstractButton::clicked, this, [this] { fitsBeforeFit_ = fits_.count(); });
  return tab;
}

void FrmRate::buildUncertaintyExports(QMenu *file, QAction *before) {
  auto *chart = new QAction("Export uncertainty chart as...", file);
  chart->setObjectName("mnuFileExportUncertaintyChart");
  auto *shares = new QAction("Export contribution chart as...", file);
  shares->setObjectName("mnuFileExportContributionChart");
  auto *starlib = new QAction("Export STARLIB (*.dat)...", file);
  starlib->setObjectName("mnuFileExportStarlib");
  file->insertAction(before, chart);
  file->insertAction(before, shares);
  file->insertAction(before, starlib);
  connect(chart, &QAction::triggered, this, [this] {
    ExportFigure(this, std::vector<Chart::Panel>{{bandChart_, 0.5}, {bandRatio_, 0.5}}, 900, 800);
  });
  connect(shares, &QAction::triggered, this, [this] { ExportFigure(this, shareChart_); });
  connect(starlib, &QAction::triggered, this, &FrmRate::exportStarlib);
}

// The temperatures of the run: those of the rates grid when a rate was computed (so that the
// ratio to the compilations is taken row by row), else the 60 of the compilations' grid.
std::vector<double> FrmRate::uncertaintyTemperatures() const {
  std::vector<double> T9;
  const RateColumns columns = FindRateColumns(*Spreadsheet3);
  if (columns.t9 > 0)
    for (int row = 2; !Spreadsheet3->text(row, columns.t9).trimmed().isEmpty(); ++row)
      T9.push_back(Spreadsheet3->preciseValue(row, columns.t9));
  if (T9.empty()) T9.assign(T9Grid().begin(), T9Grid().end());
  return T9;
}

// The model of the typed input the window computes the rate with (its boxes and grids, fits and
// constants), with the uncertainty columns and the fits' covariances and normalisations laid
// over it. std::nullopt, with the reasons in `notices`, when the input or an uncertainty is
// refused or the method has nothing to sample.
std::optional<UncertaintyModel> FrmRate::uncertaintyModel(RateMethod method,
                                                          std::vector<std::string> &notices) const {
  const std::optional<RateInput> input =
      RateInputOf(method, readRateRequest(method), fits_, physicalConstants(), notices);
  if (!input) return std::nullopt;
  const Outcome<InputUncertainties> spreads = cli::InputUncertaintiesOf(uncertaintyInputs());
  if (!spreads) {
    notices.push_back(spreads.failure().reason());
    return std::nullopt;
  }
  Outcome<UncertaintyModel> model = UncertaintyModelOf(*input, *spreads);
  if (!model) {
    notices.push_back(model.failure().reason());
    return std::nullopt;
  }
  notices.insert(notices.end(), model->notices.begin(), model->notices.end());
  return std::move(model).value();
}

void FrmRate::computeUncertainty() {
  const RateMethod method = uncertaintyMethodOf(cboUncertaintyMethod_->currentIndex());
  if (refuseDecimalCommas(method)) return;
  UncertaintySettings settings;
  const double samples = Val(txtSamples_->text().toStdString());
  if (!(samples >= 2 && samples <= 1E7 && samples == std::floor(samples))) {
    Messages::show("The number of samples is a whole number from 2 to 10000000.", MessageKind::Info,
                   this);
    return;
  }
  settings.samples = static_cast<int>(samples);
  const std::string seedText = txtSeed_->text().trimmed().toStdString();
  const auto [end, ec] =
      std::from_chars(seedText.data(), seedText.data() + seedText.size(), settings.seed);
  if (seedText.empty() || ec != std::errc() || end != seedText.data() + seedText.size()) {
    Messages::show("The seed is a whole number from 0 to 18446744073709551615.", MessageKind::Info,
                   this);
    return;
  }
  std::vector<std::string> notices;
  const auto model = uncertaintyModel(method, notices);
  if (!model) {
    showNotices(notices);
    return;
  }

  BackgroundOptions options;
  options.commands.append(cmdUncertainty_);
  for (QPushButton *b : Command4) options.commands.append(b);
  options.commands.append(Command2);
  for (QAction *a : mnuFileImport) options.actions.append(a);
  for (QAction *a : mnuload) options.actions.append(a);
  for (const char *name : {"mnuFileNew", "mnuFileOpen"})
    options.actions.append(findChild<QAction *>(name));
  options.startText = "Sampling the rate...";
  options.progressText = "Sampling the rate: %1 of %2 samples";
  BackgroundRun::start<UncertaintyResult>(
      this, options,
      [model = model->model, T9 = uncertaintyTemperatures(), settings](const RunContext &context) {
        return SampleRateUncertainty(model, T9, settings, &context);
      },
      [this, numbers = model->resonanceNumbers, notices, method](UncertaintyResult &&result) {
        showNotices(notices);
        writeUncertaintyResult(std::move(result), numbers, method);
      });
}

void FrmRate::writeUncertaintyResult(UncertaintyResult &&result, const std::vector<int> &numbers,
                                     RateMethod method) {
  if (result.cancelled) return; // the grid keeps the last complete run
  if (result.failure) {
    Messages::show(QString::fromStdString("The sampling was refused: " + result.failure->detail),
                   MessageKind::Info, this);
    return;
  }
  const std::vector<cli::Column> columns = cli::UncertaintyColumns(numbers);
  Sheet *grid = grdUncertainty_;
  grid->setUpdatesEnabled(false);
  grid->clearAll();
  for (std::size_t c = 0; c < columns.size(); ++c)
    grid->setText(1, int(c) + 1, QString::fromStdString(columns[c].name));
  const int a2Column = 9;
  for (std::size_t i = 0; i < result.rows.size(); ++i) {
    const int row = int(i) + 2;
    const std::vector<double> values = UncertaintyColumnValues(result.rows[i]);
    for (std::size_t c = 0; c < values.size() && c < columns.size(); ++c)
      grid->setNumberText(row, int(c) + 1, shortNumber(values[c]), values[c]);
    if (result.rows[i].poorLognormal) {
      grid->setFontColor(row, a2Column, 255);
      grid->setCellToolTip(row, a2Column,
                           "A2 > 1: the lognormal law describes the sampled rates poorly; the "
                           "quantiles low, median, high describe them better than mu and sigma.");
    }
  }
  grid->setUpdatesEnabled(true);
  lastUncertainty_ = std::move(result);
  lastUncertaintyMethod_ = method;
  lastUncertaintyNumbers_ = numbers;
  drawUncertaintyCharts();
}

void FrmRate::drawUncertaintyCharts() {
  for (Chart *c : {bandChart_, bandRatio_, shareChart_}) c->deleteAllSeries();
  if (!lastUncertainty_) return;
  QVector<double> T9, low, median, high, central;
  for (const TemperatureUncertainty &r : lastUncertainty_->rows) {
    T9 << r.T9;
    low << r.low;
    median << r.median;
    high << r.high;
    central << r.central;
  }
  // The rate itself in its own chart; on its many decades a band of some per cent would not show.
  bandChart_->addSeries(T9, median, "median", true);
  bandChart_->setLegendVisible(true);
  bandChart_->rescaleToData();

  // The band as evaluations draw it: low/median and high/median, shaded between, about 1.
  QVector<double> lowRatio, highRatio;
  for (int i = 0; i < T9.size(); ++i) {
    const bool usable = median[i] > 0;
    lowRatio << (usable ? low[i] / median[i] : NAN);
    highRatio << (usable ? high[i] / median[i] : NAN);
  }
  const int highSeries = bandRatio_->addSeries(T9, highRatio, "high/median", true);
  const int lowSeries = bandRatio_->addSeries(T9, lowRatio, "low/median", true);
  bandRatio_->fillBetween(lowSeries, highSeries);

  // The ratio of the median to each compilation, row by row of the rates grid.
  const RateColumns c = FindRateColumns(*Spreadsheet3);
  for (const auto &[column, name] :
       {std::pair<int, const char *>{c.ca88, "CA88"}, {c.kesto, "KESTO"}}) {
    if (column == 0) continue;
    QVector<double> x, ratio;
    for (int i = 0; i < T9.size(); ++i) {
      const int row = i + 2;
      if (Spreadsheet3->text(row, column).trimmed().isEmpty()) continue;
      const double t = Spreadsheet3->preciseValue(row, c.t9);
      const double value = Spreadsheet3->preciseValue(row, column);
      if (std::abs(t - T9[i]) > 1E-9 * T9[i] || !(value > 0)) continue;
      x << T9[i];
      ratio << median[i] / value;
    }
    if (!x.isEmpty()) bandRatio_->addSeries(x, ratio, QString("median/") + name, true);
  }
  bandRatio_->setLegendVisible(true);
  bandRatio_->rescaleToData();

  QVector<double> share;
  for (const TemperatureUncertainty &r : lastUncertainty_->rows) share << r.shareNonResonant;
  if (lastUncertaintyMethod_ == RateMethod::NonResonant ||
      lastUncertaintyMethod_ == RateMethod::Total)
    shareChart_->addSeries(T9, share, "non-resonant", true);
  for (std::size_t k = 0; k < lastUncertaintyNumbers_.size(); ++k) {
    QVector<double> y;
    for (const TemperatureUncertainty &r : lastUncertainty_->rows)
      y << (k < r.shareResonance.size() ? r.shareResonance[k] : 0.0);
    shareChart_->addSeries(T9, y, QString("resonance %1").arg(lastUncertaintyNumbers_[k]), true);
  }
  shareChart_->setLegendVisible(true);
  shareChart_->rescaleToData();
}

// ---------------------------------------------------------------------------------------------
// STARLIB export: the sampled median and f.u. on the 60 temperatures of the table. A run on
// other temperatures is sampled again on the table's grid with the same settings.
void FrmRate::exportStarlib() {
  const double Q = Val(txtStarlibQ_->text().toStdString());
  if (txtStarlibQ_->text().trimmed().isEmpty() || !std::isfinite(Q)) {
    Messages::show(
        "A STARLIB table names the Q value of the reaction: type it in \"Q (MeV)\" on "
        "the \"Uncertainty\" tab.",
        MessageKind::Info, this);
    return;
  }
  const auto names = reaclib::CaptureReactionNames(
      Val(Text2[0]->text().toStdString()), Val(Text2[1]->text().toStdString()),
      Val(Text2[2]->text().toStdString()), Val(Text2[3]->text().toStdString()));
  if (!names) {
    Messages::show("The nuclei of the reaction record have no nuclide names.", MessageKind::Info,
                   this);
    return;
  }
  StarlibReaction header;
  header.label = "trva";
  header.Q = Q;
  std::vector<std::string> all = names->reactants;
  all.insert(all.end(), names->products.begin(), names->products.end());
  for (const std::string &name : all)
    if (const auto n = reaclib::ParseNuclideName(name)) header.nuclides.push_back({n->A, n->Z});
  header.chapter = reaclib::ChapterOf(int(names->reactants.size()), int(names->products.size()));

  const auto &grid = StarlibTemperatures();
  const bool onGrid = lastUncertainty_ && lastUncertainty_->rows.size() == grid.size() &&
                      std::abs(lastUncertainty_->rows.front().T9 - grid.front()) < 1E-12;
  std::vector<StarlibRow> rows;
  if (onGrid) {
    rows = StarlibRowsFromSamples(*lastUncertainty_);
  } else {
    // Without a run on the table's grid the rate of the central inputs is written, and every
    // row says that it was not sampled.
    std::vector<std::string> notices;
    const RateMethod method = uncertaintyMethodOf(cboUncertaintyMethod_->currentIndex());
    const auto model = uncertaintyModel(method, notices);
    if (!model) {
      showNotices(notices);
      return;
    }
    const RateModelRates central =
        EvaluateRateModel(model->model, std::vector<double>(grid.begin(), grid.end()));
    if (central.failure) {
      Messages::show(QString::fromStdString(central.failure->detail), MessageKind::Info, this);
      return;
    }
    std::vector<double> rate;
    for (const RateTerms &t : central.terms) rate.push_back(t.total);
    rows = StarlibRowsWithoutSampling(rate);
  }
  const StarlibText text = WriteStarlib(header, rows);
  if (text.failure) {
    Messages::show(QString::fromStdString(*text.failure), MessageKind::Info, this);
    return;
  }
  QString path = FileDialogs::saveFile(this, kStarlibFilter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".dat";
  const QString reason = writeFileChecked(path, QByteArray::fromStdString(text.text));
  if (!reason.isEmpty())
    Messages::show(failedWriteMessage(path, reason), MessageKind::Critical, this);
}

} // namespace tarvena
