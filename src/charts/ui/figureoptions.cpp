/*
 * Builds the figure-options dialog and applies its state to a Chart. Its controls are looked up by
 * object name (Check1_i, Text1_i, Check2_k), so the names set in the constructor are what the
 * readers and applyChoices depend on. One instance is kept through the WindowRegistry and only
 * hidden on close, so its boxes carry the last plot's state between uses. User edits of the series
 * boxes and of xmin or xmax are forwarded to the callbacks of a bound owner, unless programmatic_
 * shows that code is setting them. ApplyFigureOptions opens the dialog without blocking and leaves
 * a continuation that done() runs once, which applies the choices and then calls the caller's
 * callback.
 */
#include "charts/ui/figureoptions.h"

#include "charts/chart.h"
#include "charts/plotdata.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tarvena {

namespace {

// The order matches Text1_0 to Text1_3, which the constructor lays out and applyChoices reads by
// index.
const char *const kBoxNames[4] = {"xmin", "ymin", "xmax", "ymax"};

// A bound as the user reads it; a value that is not finite leaves the box empty, to be typed.
QString numberText(double x) {
  return std::isfinite(x) ? QString::fromStdString(fmtGeneral(x)) : QString();
}

// May return null when no box of that name exists; seriesBoxCount and seriesIncludedInFits rely on
// that.
QCheckBox *check1(const QWidget &dialog, int i) {
  return control<QCheckBox>(&dialog, QString("Check1_%1").arg(i));
}

QLineEdit *text1(const QWidget &dialog, int i) {
  return control<QLineEdit>(&dialog, QString("Text1_%1").arg(i));
}

QCheckBox *check2(const QWidget &dialog, int k) {
  return control<QCheckBox>(&dialog, QString("Check2_%1").arg(k));
}

// Reads the box unchecked; callers that need a checked number run boundsAreNumbers first.
double boxNumber(const QWidget &dialog, int i) {
  return Val(text1(dialog, i)->text().toStdString());
}

} // namespace

// The check keeps repeated calls from registering the factory twice.
void registerChartWindows() {
  if (!WindowRegistry::isRegistered("frmOptionRate"))
    WindowRegistry::registerWindow("frmOptionRate", [] { return new FrmOptionRate; });
}

// Registration runs here as well, so instance() works before anything else has registered the
// dialog. The cast gives null when the registry returns nothing or another type, and callers check
// for that.
FrmOptionRate *FrmOptionRate::instance() {
  registerChartWindows();
  auto *dialog = qobject_cast<FrmOptionRate *>(WindowRegistry::load("frmOptionRate"));
  // Closing the dialog by its frame only hides it: its boxes keep the last plot's state.
  if (dialog) dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  return dialog;
}

FrmOptionRate::FrmOptionRate(QWidget *parent) : QDialog(parent) {
  setObjectName("frmOptionRate");
  setWindowTitle("Figure options");

  auto *scales = new QVBoxLayout;
  const char *const checkCaptions[3] = {"logX scale", "logY scale", "Show legend"};
  for (int i = 0; i < 3; ++i) {
    auto *box = new QCheckBox(checkCaptions[i], this);
    box->setObjectName(QString("Check1_%1").arg(i));
    scales->addWidget(box);
  }
  // The legend box starts ticked.
  check1(*this, 2)->setChecked(true); // PlotData switches the legend on

  auto *bounds = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    auto *box = new QLineEdit(this);
    box->setObjectName(QString("Text1_%1").arg(i));
    // Only xmin and xmax (Text1_0 and Text1_2) forward edits, since the bound owner takes an x
    // range only.
    if (i == 0 || i == 2) connect(box, &QLineEdit::textChanged, this, [this] { rangeEdited(); });
    // xmin and ymin on the first line, xmax and ymax on the second.
    bounds->addWidget(new QLabel(kBoxNames[i], this), i / 2, (i % 2) * 2);
    // Row i / 2 and column pair (i % 2) * 2: i = 3 puts the label "ymax" at row 1, column 2, and
    // its box at column 3.
    bounds->addWidget(box, i / 2, (i % 2) * 2 + 1);
  }

  auto *seriesArea = new QScrollArea(this);
  auto *seriesHolder = new QWidget;
  seriesLayout_ = new QVBoxLayout(seriesHolder);
  // Check2_0 exists from the start, hidden until labels arrive, so seriesBoxCount is at least 1
  // and setSeriesLabels can reuse it.
  auto *first = new QCheckBox(seriesHolder);
  first->setObjectName("Check2_0");
  first->setChecked(true);
  first->setVisible(false);
  connectSeriesBox(first, 0);
  seriesLayout_->addWidget(first);
  seriesLayout_->addStretch();
  seriesArea->setWidget(seriesHolder);
  seriesArea->setWidgetResizable(true);
  seriesArea->setMinimumHeight(120);

  auto *defaults = new QPushButton("Defaults", this);
  defaults->setObjectName("Command1_0");
  auto *ok = new QPushButton("OK", this);
  ok->setObjectName("Command1_1");
  ok->setDefault(true);
  connect(defaults, &QPushButton::clicked, this, &FrmOptionRate::restoreDefaults);
  connect(ok, &QPushButton::clicked, this, &FrmOptionRate::confirm);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(defaults);
  buttons->addStretch();
  buttons->addWidget(ok);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(scales);
  layout->addLayout(bounds);
  layout->addWidget(seriesArea);
  layout->addLayout(buttons);
  // The initial bounds come from PlotBounds; no owner is bound yet, so nothing is forwarded.
  setBounds(PlotBounds.XMin, PlotBounds.YMin, PlotBounds.XMax, PlotBounds.YMax);
}

// A series without a box counts as included.
bool FrmOptionRate::seriesIncludedInFits(int k) const {
  const QCheckBox *box = check2(*this, k);
  return !box || box->isChecked();
}

double FrmOptionRate::plotXMin() const {
  return boxNumber(*this, 0);
}
double FrmOptionRate::plotXMax() const {
  return boxNumber(*this, 2);
}

// programmatic_ is raised so that the textChanged of xmin and xmax is not passed on as a user's
// choice of range.
void FrmOptionRate::setBounds(double xMin, double yMin, double xMax, double yMax) {
  programmatic_ = true;
  text1(*this, 0)->setText(numberText(xMin));
  text1(*this, 1)->setText(numberText(yMin));
  text1(*this, 2)->setText(numberText(xMax));
  text1(*this, 3)->setText(numberText(yMax));
  programmatic_ = false;
}

// The owner is kept in a QPointer: once it is destroyed the guard reads null and forwarding stops
// by itself.
void FrmOptionRate::bindFitSelection(QObject *owner, std::function<void(int, bool)> series,
                                     std::function<void(double, double)> range) {
  fitOwner_ = owner;
  fitSeries_ = std::move(series);
  fitRange_ = std::move(range);
}

void FrmOptionRate::connectSeriesBox(QCheckBox *box, int k) {
  connect(box, &QCheckBox::toggled, this, [this, k](bool checked) { seriesToggled(k, checked); });
}

void FrmOptionRate::seriesToggled(int k, bool included) {
  if (programmatic_ || !fitOwner_ || !fitSeries_) return;
  fitSeries_(k, included);
}

void FrmOptionRate::rangeEdited() {
  if (programmatic_ || !fitOwner_ || !fitRange_) return;
  fitRange_(plotXMin(), plotXMax());
}

// Axis 0 and 1 reach the log boxes; any index without a Check1 box is ignored.
void FrmOptionRate::setLogScale(int axis, bool logarithmic) {
  if (QCheckBox *box = check1(*this, axis)) box->setChecked(logarithmic);
}

// Counts names from 0 up to the first missing one.
int FrmOptionRate::seriesBoxCount() const {
  int count = 0;
  while (check2(*this, count)) ++count;
  return count;
}

// Deleting a box also removes it from its layout; box 0 stays and is recaptioned, so layout index
// k is box k and the stretch moves down past the inserted boxes. An empty list hides box 0.
void FrmOptionRate::setSeriesLabels(const QStringList &labels) {
  // The boxes now describe a new plot: the window that plotted binds itself again.
  fitOwner_ = nullptr;
  fitSeries_ = {};
  fitRange_ = {};
  programmatic_ = true;
  for (int k = seriesBoxCount() - 1; k >= 1; --k) delete check2(*this, k);
  QCheckBox *first = check2(*this, 0);
  first->setText(labels.value(0));
  first->setChecked(true);
  first->setVisible(!labels.isEmpty());
  for (int k = 1; k < labels.size(); ++k) {
    auto *box = new QCheckBox(labels[k]);
    box->setObjectName(QString("Check2_%1").arg(k));
    box->setChecked(true);
    connectSeriesBox(box, k);
    // Directly below the previous box; the stretch stays last.
    seriesLayout_->insertWidget(k, box);
  }
  programmatic_ = false;
}

// setBounds suppresses forwarding, so the owner is told of the restored range explicitly.
void FrmOptionRate::restoreDefaults() {
  setBounds(PlotBounds.XMin, PlotBounds.YMin, PlotBounds.XMax, PlotBounds.YMax);
  rangeEdited(); // the user asked for these bounds
}

// The boxes are checked in order and only the first bad one is reported. const_cast because the
// message wants a non-const parent.
bool FrmOptionRate::boundsAreNumbers() const {
  for (int i = 0; i < 4; ++i) {
    const std::string text = text1(*this, i)->text().toStdString();
    if (!IsNumber(text)) {
      Messages::show(QString("The value of %1 is not a number.").arg(kBoxNames[i]),
                     MessageKind::Info, const_cast<FrmOptionRate *>(this));
      return false;
    }
    if (!std::isfinite(Val(text))) { // 1e400: beyond the numbers an axis can hold
      Messages::show(QString("The value of %1 is too large.").arg(kBoxNames[i]), MessageKind::Info,
                     const_cast<FrmOptionRate *>(this));
      return false;
    }
  }
  return true;
}

// With a bad bound nothing is accepted, so done() and the continuation do not run yet.
void FrmOptionRate::confirm() {
  if (!boundsAreNumbers()) return; // the dialog stays open for a correction
  accept();
}

void FrmOptionRate::setContinuation(std::function<void()> continuation) {
  continuation_ = std::move(continuation);
}

// The continuation is moved out and the member cleared before it runs, so one set for a later
// opening survives and this one runs only once, whether the dialog was accepted or closed by its
// frame.
void FrmOptionRate::done(int result) {
  QDialog::done(result);
  auto continuation = std::move(continuation_);
  continuation_ = {};
  if (continuation) continuation();
}

namespace {

// Applies the dialog's choices in order; a refused value stops here and leaves the rest of
// the chart as it was.
void applyChoices(const FrmOptionRate &dialog, Chart &chart) {
  // Index i reads the log box and the min box of the same axis: Check1_0 with xmin, Check1_1 with
  // ymin. A log X scale with xmin 0 is refused before anything is set; a refusal on Y comes after
  // X's log state was already applied.
  const Chart::Axis axes[2] = {Chart::Axis::X, Chart::Axis::Y};
  for (int i = 0; i < 2; ++i) {
    const bool logarithmic = check1(dialog, i)->isChecked();
    if (logarithmic && boxNumber(dialog, i) <= 0) {
      Messages::show("Negative or zero values are not allowed for logarithmic scale");
      return;
    }
    chart.setAxisLog(axes[i], logarithmic);
  }
  // Checked again because closing by the frame bypasses confirm.
  if (!dialog.boundsAreNumbers()) return;
  chart.setAxisRange(Chart::Axis::X, boxNumber(dialog, 0), boxNumber(dialog, 2));
  chart.setAxisRange(Chart::Axis::Y, boxNumber(dialog, 1), boxNumber(dialog, 3));
  chart.setLegendVisible(check1(dialog, 2)->isChecked());
  // The smaller count keeps both a surplus box and a surplus series from being indexed.
  const int shown = std::min(dialog.seriesBoxCount(), chart.seriesCount());
  for (int k = 0; k < shown; ++k) chart.setSeriesVisible(k, check2(dialog, k)->isChecked());
}

} // namespace

// Both pointers are guarded: if the chart or the dialog is destroyed before the dialog is hidden,
// the choices are skipped but done still runs. open() shows the dialog window-modal and returns at
// once.
void ApplyFigureOptions(Chart *chart, std::function<void()> done) {
  FrmOptionRate *dialog = FrmOptionRate::instance();
  if (!dialog) return;
  const QPointer<Chart> target(chart);
  const QPointer<FrmOptionRate> source(dialog);
  dialog->setContinuation([source, target, done = std::move(done)] {
    if (source && target) applyChoices(*source, *target);
    if (done) done();
  });
  dialog->open();
}

} // namespace tarvena
