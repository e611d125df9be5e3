// Construction of the rate window: controls, layouts, menus, and the wiring of their signals.
#include "rate/ui/frmrate.h"

#include "charts/chart.h"
#include "charts/export.h"
#include "charts/sheet.h"
#include "common/windows.h"
#include "reaction/ui/reactionui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvena {

namespace {

// A line edit limited to the given pixel width and holding the given starting text.
QLineEdit *textBox(const QString &name, const QString &text, int width) {
  auto *box = named(new QLineEdit(text), name);
  box->setMaximumWidth(width);
  return box;
}

// A plain-text editor without line wrapping: pasted rich text arrives as plain text, and long
// formula lines scroll instead of breaking.
QTextEdit *richTextBox(const QString &name, const QString &text) {
  auto *box = named(new QTextEdit, name);
  box->setAcceptRichText(false);
  box->setPlainText(text);
  box->setLineWrapMode(QTextEdit::NoWrap);
  return box;
}

// An empty tool tip leaves the button without one.
QPushButton *button(const QString &name, const QString &caption,
                    const QString &toolTip = QString()) {
  auto *b = named(new QPushButton(caption), name);
  if (!toolTip.isEmpty()) b->setToolTip(toolTip);
  return b;
}

} // namespace

// The order of steps matters: the tabs create every control before the header writers,
// restoreParameterDefaults and connectControls touch them, and signals are connected only after
// the starting values are in, so building the window raises no click handlers.
FrmRate::FrmRate(QWidget *parent) : QMainWindow(parent) {
  setObjectName("frmRate");

  auto *central = new QWidget;
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);
  // The reaction record row sits above the tabs; its Text2 boxes come first in taggedControls.
  layout->addWidget(ReactionRecordRow(Text2));
  SSTab1 = named(new QTabWidget, "SSTab1");
  SSTab1->addTab(buildDataTab(), "Non-resonant data");
  SSTab1->addTab(buildResonanceTab(), "Resonant data");
  SSTab1->addTab(buildRatesTab(), "Rates");
  layout->addWidget(SSTab1, 1);
  setCentralWidget(central);

  // Called between the tab additions, so any tab added while the menus are built comes before the
  // Uncertainty tab added next.
  buildMenus();
  // After the "Rate chart" tab the menus added.
  SSTab1->addTab(buildUncertaintyTab(), "Uncertainty");
  buildStatusBar();
  // Row 1 of both grids is written before any data arrives, and each of these writers also writes
  // the uncertainty headers.
  writeDataHeaders();
  writeResonanceHeaders("E");
  // Comes after the headers and default texts are written, so writing them raised no status
  // refresh or click handler.
  connectControls();
  // The caption shows the document name, and a mark while it has unsaved changes.
  document_ = new DocumentState(this, "Tarvena 1.0 - Rate Calculation - ", "document1.ttp");
  // The callback only schedules a refresh, so the file name in the status panel follows a rename
  // or save without an immediate rebuild.
  document_->onCaptionChanged = [this] { scheduleStatusRefresh(); };
  trackModifications();
  resize(1150, 780);
}

QWidget *FrmRate::buildDataTab() {
  Spreadsheet1[0] = named(new Sheet, "Spreadsheet1(0)");
  ChartSpace1 = named(new Chart, "ChartSpace1");
  Command1 = button("Command1", "Options");

  auto *right = new QWidget;
  auto *v = new QVBoxLayout(right);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(ChartSpace1, 1);
  auto *optionsRow = new QHBoxLayout;
  optionsRow->addStretch(1);
  optionsRow->addWidget(Command1);
  v->addLayout(optionsRow);
  auto *frames = new QHBoxLayout;
  frames->addWidget(buildPolynomialFitFrame(), 3);
  frames->addWidget(buildExternalFrame(), 2);
  v->addLayout(frames);

  auto *splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(Spreadsheet1[0]);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  // Starting pixel widths; the stretch factors 2 : 3 decide how extra width is shared when the
  // window is resized.
  splitter->setSizes({440, 660}); // the four data columns visible beside the chart
  return splitter;
}

QGroupBox *FrmRate::buildPolynomialFitFrame() {
  auto *frame = named(new QGroupBox("Polynomial fit"), "Frame2");
  auto *grid = new QGridLayout(frame);
  auto *orderLabel = named(new QLabel("Order"), "Label1");
  // Polynomial order, starting at 2; restoreParameterDefaults writes the same value again.
  Text1 = textBox("Text1", "2", 50);
  orderLabel->setBuddy(Text1);
  Check1 = named(new QCheckBox("Fit log(S)"), "Check1");
  // Not a document control: a fit asked unweighted says so in its quality line.
  unweighted_ = named(new QCheckBox("Unweighted"), "chkUnweighted");
  unweighted_->setToolTip("Fit every point with the same weight, whether or not it has a dS "
                          "(points without dS among weighted ones are refused otherwise)");
  Command2 = button("Command2", "OK");
  RichTextBox1 = richTextBox("RichTextBox1", QString());
  RichTextBox1->setMaximumHeight(60);
  // Selectable, so the chi-square and the coefficient uncertainties can be copied out.
  fitQuality_ = named(new QLabel, "lblFitQuality");
  fitQuality_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fitQuality_->setToolTip(
      "Quality of the fit: chi-square per degree of freedom and the standard "
      "uncertainties of the coefficients c(1), c(2), ...");
  auto *note = new QLabel("This fit (or a linear interpolation) is used for the rate.");
  note->setWordWrap(true);
  grid->addWidget(orderLabel, 0, 0);
  grid->addWidget(Text1, 0, 1);
  grid->addWidget(Check1, 0, 2);
  grid->addWidget(unweighted_, 0, 3);
  grid->addWidget(Command2, 0, 4);
  grid->addWidget(RichTextBox1, 1, 0, 1, 5);
  grid->addWidget(fitQuality_, 2, 0, 1, 5);
  grid->addWidget(note, 3, 0, 1, 5);
  return frame;
}

QGroupBox *FrmRate::buildExternalFrame() {
  auto *frame = named(new QGroupBox("External calculation"), "Frame3");
  auto *grid = new QGridLayout(frame);
  Command3[0] = button("Command3(0)", "Load", "Load file for external calculation");
  Command3[1] = button("Command3(1)", "Normalize", "Determine the normalization factor");
  Command3[1]->setEnabled(false); // no theoretical curve yet
  // Label3(0) and Label3(1) sit beside Load and Normalize and are selectable, so their text can be
  // copied.
  for (int i = 0; i < 2; ++i) {
    Label3[i] = named(new QLabel, QString("Label3(%1)").arg(i));
    Label3[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  grid->addWidget(Command3[0], 0, 0);
  grid->addWidget(Label3[0], 0, 1);
  grid->addWidget(Command3[1], 1, 0);
  grid->addWidget(Label3[1], 1, 1);
  grid->setColumnStretch(1, 1);
  // The empty stretching row 2 keeps the two button rows at the top of the frame.
  grid->setRowStretch(2, 1);
  return frame;
}

QWidget *FrmRate::buildResonanceTab() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  Spreadsheet1[1] = named(new Sheet, "Spreadsheet1(1)");
  // Its nine columns are the document's record of the grid; the uncertainty columns after them
  // travel in the section "uncertainties", so that readers of the nine columns are not misled.
  Spreadsheet1[1]->setProperty("documentColumns", kFirstUncertaintyColumn - 1);
  v->addWidget(Spreadsheet1[1]);
  return page;
}

QWidget *FrmRate::buildRatesTab() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *frames = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  left->addWidget(buildApproximationFrame());
  left->addWidget(buildGridFrame());
  left->addStretch(1);
  // The left column (approximation and grid) gets stretch 2 and the two parameter frames 3 each;
  // the results sheet below takes all extra height.
  frames->addLayout(left, 2);
  frames->addWidget(buildNonResonantFrame(), 3);
  frames->addWidget(buildResonantFrame(), 3);
  v->addLayout(frames);
  Spreadsheet3 = named(new Sheet, "Spreadsheet3");
  v->addWidget(Spreadsheet3, 1);
  return page;
}

QGroupBox *FrmRate::buildApproximationFrame() {
  auto *frame = named(new QGroupBox("Approximation"), "Frame4");
  auto *form = new QFormLayout(frame);
  // Box i holds S0, S'0 and S"0 in this order.
  static const std::array<const char *, 3> labels = {"S0(MeV.b)=", "S'0(b)=", "S\"0(MeV-1.b)="};
  for (int i = 0; i < 3; ++i) {
    txts0[i] = textBox(QString("txts0(%1)").arg(i), QString(), 120);
    form->addRow(labels[i], txts0[i]);
  }
  Command4[4] = button("Command4(4)", "Compute rate in the simple approximation");
  form->addRow(Command4[4]);
  return frame;
}

QGroupBox *FrmRate::buildNonResonantFrame() {
  nonResonantFrame_ = named(new QGroupBox("Non-resonant parameters"), "Frame5");
  auto *form = new QFormLayout(nonResonantFrame_);
  static const std::array<const char *, 3> labels = {"Number of widths", "Number of points",
                                                     "Degree of fit"};
  for (int i = 0; i < 3; ++i) {
    Text4[i] = textBox(QString("Text4(%1)").arg(i), QString(), 70);
    form->addRow(labels[i], Text4[i]);
  }
  Combo1 = named(new QComboBox, "Combo1");
  Combo1->addItem("Linear interpolation");
  // addItem on an empty combo box selects the new item; index -1 undoes that, and Combo1_Click is
  // not yet connected, so nothing runs.
  Combo1->setCurrentIndex(-1); // no S-factor fit chosen yet
  form->addRow("S-factor fit", Combo1);
  // A neutron curve (no Coulomb barrier) continues below its first energy as a 1/v cross
  // section; this holds its S-factor there instead. Not part of the document.
  holdBelowFirstPoint_ =
      named(new QCheckBox("Hold S below the first point (neutrons)"), "chkHoldBelow");
  holdBelowFirstPoint_->setToolTip(
      "Unticked, the cross section of a neutron curve continues below its first energy as 1/v "
      "(S proportional to sqrt(E)); ticked, the S-factor is held at its first value.");
  form->addRow(holdBelowFirstPoint_);
  RichTextBox3 = richTextBox("RichTextBox3", QString());
  RichTextBox3->setMaximumHeight(50);
  form->addRow(RichTextBox3);
  Command4[0] = button("Command4(0)", "Compute non-resonant rate");
  form->addRow(Command4[0]);
  RichTextBox2 = richTextBox("RichTextBox2", QString());
  RichTextBox2->setMaximumHeight(70);
  form->addRow(RichTextBox2);
  // Called last, once Text4, RichTextBox2 and RichTextBox3 exist; it also writes Text1, which the
  // data tab created earlier in the constructor.
  restoreParameterDefaults();
  return nonResonantFrame_;
}

QGroupBox *FrmRate::buildResonantFrame() {
  resonantFrame_ = named(new QGroupBox("Resonant parameters"), "Frame6");
  auto *grid = new QGridLayout(resonantFrame_);
  optfit[0] = named(new QRadioButton("Fit each resonance"), "optfit(0)");
  optfit[1] = named(new QRadioButton("Fit multiresonance"), "optfit(1)");
  // Both radio buttons have this frame as parent, so Qt makes them mutually exclusive; fitting
  // each resonance is the default.
  optfit[0]->setChecked(true);
  auto *listLabel = named(new QLabel("Select resonances"), "Label5");
  List1 = named(new QListWidget, "List1");
  // A click toggles an item, so several resonances can be selected without modifier keys.
  List1->setSelectionMode(QAbstractItemView::MultiSelection);
  List1->setMaximumHeight(90);
  Command4[2] = button("Command4(2)", "All");
  Command4[3] = button("Command4(3)", "None");
  Command4[1] = button("Command4(1)", "Compute resonant rate");
  // The chosen S-factor curve's non-resonant rate plus the selected resonances.
  Command4[5] = button("Command4(5)", "Compute total rate");
  RichTextBox4 = richTextBox("RichTextBox4", QString());
  RichTextBox4->setMaximumHeight(90);
  grid->addWidget(optfit[0], 0, 0);
  grid->addWidget(optfit[1], 0, 1);
  grid->addWidget(listLabel, 1, 0, 1, 2);
  grid->addWidget(List1, 2, 0, 2, 1);
  grid->addWidget(Command4[2], 2, 1);
  grid->addWidget(Command4[3], 3, 1);
  grid->addWidget(Command4[1], 4, 0, 1, 2);
  grid->addWidget(Command4[5], 5, 0, 1, 2);
  grid->addWidget(RichTextBox4, 6, 0, 1, 2);
  return resonantFrame_;
}

QGroupBox *FrmRate::buildGridFrame() {
  auto *frame = named(new QGroupBox("Temperature grid (in 10^9 K)"), "Frame7");
  auto *v = new QVBoxLayout(frame);
  Option1[1] = named(new QRadioButton("Standard grid"), "Option1(1)");
  Option1[0] =
      named(new QRadioButton("Number of T9:                     inital:                     step:"),
            "Option1(0)");
  // The two grid choices share the frame and so exclude each other; the Text3 boxes below hold the
  // number, the initial T9 and the step of the custom grid.
  Option1[1]->setChecked(true);
  v->addWidget(Option1[1]);
  v->addWidget(Option1[0]);
  auto *boxes = new QHBoxLayout;
  static const std::array<const char *, 3> tips = {"Number of T9", "Initial T9", "Step in T9"};
  for (int i = 0; i < 3; ++i) {
    Text3[i] = textBox(QString("Text3(%1)").arg(i), QString(), 80);
    Text3[i]->setToolTip(tips[i]);
    boxes->addWidget(Text3[i]);
  }
  boxes->addStretch(1);
  v->addLayout(boxes);
  Check2[0] = named(new QCheckBox("Caltech results"), "Check2(0)");
  Check2[1] = named(new QCheckBox("KESTO results"), "Check2(1)");
  // Both compilations are shown at the temperatures of either grid (interpolated between the
  // temperatures of their tables), so the boxes stay usable whichever grid is chosen.
  Check2[0]->setToolTip("Rates of the 1988 compilation (CA88) at the temperatures of the grid");
  Check2[1]->setToolTip("Rates of the KESTO compilation with their limits: see the help file");
  v->addWidget(Check2[0]);
  v->addWidget(Check2[1]);
  return frame;
}

// The parameter boxes and formula boxes as the window first shows them.
void FrmRate::restoreParameterDefaults() {
  // Text1 gets order 2, and Text4 gets 3 widths, 100 points and degree 3, in the order of the
  // labels in buildNonResonantFrame.
  Text1->setText("2");
  Text4[0]->setText("3");
  Text4[1]->setText("100");
  Text4[2]->setText("3");
  RichTextBox3->setPlainText("Select a fit of the non-resonant data");
  RichTextBox2->setPlainText(kNoRateFitText);
}

void FrmRate::buildMenus() {
  QMenu *file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  connect(namedAction(file, "mnuNewapp", "New application..."), &QAction::triggered, this,
          &FrmRate::mnuNewapp_Click);
  QAction *fileNew = namedAction(file, "mnuFileNew", "&New rate...");
  QAction *fileOpen = namedAction(file, "mnuFileOpen", "&Open...");
  QAction *fileSave = namedAction(file, "mnuFileSave", "&Save");
  fileNew->setShortcut(QKeySequence::New);
  fileOpen->setShortcut(QKeySequence::Open);
  fileSave->setShortcut(QKeySequence::Save);
  connect(fileNew, &QAction::triggered, this, &FrmRate::mnuFileNew_Click);
  connect(fileOpen, &QAction::triggered, this, &FrmRate::mnuFileOpen_Click);
  connect(fileSave, &QAction::triggered, this, &FrmRate::mnuFileSave_Click);
  connect(namedAction(file, "mnuFileSaveAs", "Save as..."), &QAction::triggered, this,
          &FrmRate::mnuFileSaveAs_Click);
  file->addSeparator();
  QAction *exportData = namedAction(file, "mnuFileExport", "Export data plot as");
  // Export and print both act on the data chart ChartSpace1.
  connect(exportData, &QAction::triggered, this, [this] { ExportFigure(this, ChartSpace1); });
  buildChartTabAndExports(file, exportData);
  buildUncertaintyExports(file, nullptr);
  connect(namedAction(file, "mnuFilePrint", "&Print..."), &QAction::triggered, this,
          [this] { PrintChart(this, ChartSpace1); });
  file->addSeparator();
  connect(namedAction(file, "mnuFileExit", "&Quit"), &QAction::triggered, this,
          [] { WindowRegistry::closeAllWindows(); });

  QMenu *data = menuBar()->addMenu("&Data");
  data->setObjectName("mnuData");
  QMenu *import = data->addMenu("&Import");
  import->setObjectName("mnuImport");
  mnuFileImport[0] = namedAction(import, "mnuFileImport(0)", "Non-resonant data...");
  mnuFileImport[1] = namedAction(import, "mnuFileImport(1)", "Resonant data...");
  static const std::array<const char *, 5> loadCaptions = {"K&esto server...", "Options", "Redraw",
                                                           "Toggle On/Off", "&Save data..."};
  // Captions by index: 0 Kesto server, 1 Options, 2 Redraw, 3 Toggle On/Off, 4 Save data;
  // mnuload_Click receives that index.
  for (int i = 0; i < 5; ++i)
    mnuload[i] = namedAction(data, QString("mnuload(%1)").arg(i), loadCaptions[i]);
  for (int i = 0; i < 2; ++i)
    connect(mnuFileImport[i], &QAction::triggered, this, [this, i] { mnuFileImport_Click(i); });
  for (int i = 0; i < 5; ++i)
    connect(mnuload[i], &QAction::triggered, this, [this, i] { mnuload_Click(i); });

  QMenu *help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  QAction *helpContents = namedAction(help, "mnuHelpContents", "Help");
  helpContents->setShortcut(QKeySequence::HelpContents);
  connect(helpContents, &QAction::triggered, this, [] { showRegisteredWindow("frmHelp", false); });
  connect(namedAction(help, "mnuViewWebBrowser", "Web Site"), &QAction::triggered, this,
          [] { showRegisteredWindow("frmBrowser", true); });
  connect(namedAction(help, "mnuHelpAbout", "About"), &QAction::triggered, this,
          [] { showRegisteredWindow("frmAbout", false); });
}

void FrmRate::buildStatusBar() {
  statusBar()->setObjectName("sbStatusBar");
  statusPanel_ = named(new QLabel("Open file or import data"), "Panel1");
  statusBar()->addWidget(statusPanel_, 1);
  // The panel follows what the window holds; edits arrive in bursts (an import writes hundreds
  // of cells), so the summary is rebuilt once the burst is over.
  statusTimer_ = new QTimer(this);
  // A single shot with interval 0: start() on a running timer restarts it, so all edits made
  // before control returns to the event loop lead to one refreshStatus.
  statusTimer_->setSingleShot(true);
  statusTimer_->setInterval(0);
  connect(statusTimer_, &QTimer::timeout, this, &FrmRate::refreshStatus);
}

void FrmRate::scheduleStatusRefresh() {
  // The guard covers calls made before buildStatusBar has created the timer.
  if (statusTimer_) statusTimer_->start();
}

// What the window holds: the document, the data points and data sets, the resonances, the fits
// and the rates of the last calculation. An empty window asks for data.
void FrmRate::refreshStatus() {
  const Sheet *data = Spreadsheet1[0];
  int points = 0, sets = 0;
  // Row 1 holds the headers; points are counted until the first row with an empty energy, so rows
  // after a gap are not counted.
  for (int row = 2; !data->text(row, 1).trimmed().isEmpty(); ++row) {
    ++points;
    // A set starts at row 2 and at every later row with a Ref. entry: rows 2 to 6 with references
    // in rows 2 and 5 are 5 points in 2 sets.
    if (row == 2 || !data->text(row, 4).trimmed().isEmpty()) ++sets;
  }
  // The header row is subtracted, and std::max keeps an empty sheet at 0.
  const int resonances = std::max(0, Spreadsheet1[1]->usedRows() - 1);
  const int rates = std::max(0, Spreadsheet3->usedRows() - 1);
  if (points == 0 && resonances == 0 && rates == 0) {
    statusPanel_->setText("Open file or import data");
    return;
  }
  auto count = [](int n, const char *one, const char *many) {
    // Singular only for exactly 1; 0 takes the plural.
    return QString::number(n) + " " + (n == 1 ? one : many);
  };
  QStringList parts;
  if (points > 0)
    parts << count(points, "data point", "data points") + " in " + count(sets, "set", "sets");
  if (resonances > 0) parts << count(resonances, "resonance", "resonances");
  if (fits_.count() > 0)
    parts << count(fits_.count(), "S-factor fit", "S-factor fits") +
                 (staleFits_ > 0 ? QString(" (%1 made from the earlier selection of points)")
                                       .arg(staleFits_)
                                 : QString());
  if (rates > 0) parts << "rates at " + count(rates, "temperature", "temperatures");
  // Example: "document1.ttp: 12 data points in 2 sets, 3 resonances, rates at 60 temperatures".
  QString text = QFileInfo(document_->name()).fileName() + ": " + parts.join(", ");
  if (!handoverNote_.isEmpty()) text += " (" + handoverNote_ + ")";
  statusPanel_->setText(text);
}

void FrmRate::writeDataHeaders() {
  static const std::array<const char *, 5> headers = {"Ecm(MeV)", "S (MeV-b)", "dS (MeV-b)", "Ref.",
                                                      "dN"};
  // Columns 1 to 5 of row 1; data rows start at row 2, as refreshStatus expects.
  for (int c = 0; c < 5; ++c) Spreadsheet1[0]->setText(1, c + 1, headers[c]);
  writeUncertaintyHeaders();
}

// The resonance columns l, J, E, Gp, Gg, Gtot, a, Ef, lam. "New rate..." writes the energy
// header as "E " with a trailing blank, the window's first layout as "E".
void FrmRate::writeResonanceHeaders(const QString &energyHeader) {
  const QStringList headers = {"l", "J", energyHeader, "Gp", "Gg", "Gtot", "a", "Ef", "lam"};
  for (int c = 0; c < headers.size(); ++c) Spreadsheet1[1]->setText(1, c + 1, headers[c]);
  writeUncertaintyHeaders();
}

void FrmRate::connectControls() {
  // Loops over every Command4 entry, so all six buttons must already have been created by the tab
  // builders.
  for (int i = 0; i < static_cast<int>(Command4.size()); ++i)
    connect(Command4[i], &QAbstractButton::clicked, this, [this, i] { Command4_Click(i); });
  connect(Command2, &QAbstractButton::clicked, this, &FrmRate::Command2_Click);
  // Two slots on one signal run in connection order: Command2_Click makes the fit before
  // noteFitNormalisation runs.
  connect(Command2, &QAbstractButton::clicked, this, &FrmRate::noteFitNormalisation);
  for (int i = 0; i < 2; ++i)
    connect(Command3[i], &QAbstractButton::clicked, this, [this, i] { Command3_Click(i); });
  // The Options button calls mnuload_Click with index 2.
  connect(Command1, &QAbstractButton::clicked, this, [this] { mnuload_Click(2); });
  // Connected only after the combo box was set to index -1, so construction raises no
  // Combo1_Click.
  connect(Combo1, &QComboBox::currentIndexChanged, this, &FrmRate::Combo1_Click);
  connect(SSTab1, &QTabWidget::currentChanged, this, &FrmRate::SSTab1_Changed);
  for (Sheet *grid : {Spreadsheet1[0], Spreadsheet1[1], Spreadsheet3})
    connect(grid, &Sheet::contentsEdited, this, &FrmRate::scheduleStatusRefresh);
  connect(Combo1->model(), &QAbstractItemModel::rowsInserted, this,
          &FrmRate::scheduleStatusRefresh);
  connect(Combo1->model(), &QAbstractItemModel::rowsRemoved, this, &FrmRate::scheduleStatusRefresh);
}

std::vector<TaggedControl> FrmRate::taggedControls() const {
  // The document controls with their kind, in a fixed order; unweighted_ and holdBelowFirstPoint_
  // are not in the list, as their notes say they are not part of the document.
  std::vector<TaggedControl> list;
  auto add = [&list](Tag tag, QWidget *w) { list.push_back({tag, w}); };
  for (auto *box : Text2) add(Tag::Texte, box);
  add(Tag::Texte, Text1);
  add(Tag::Texte, RichTextBox1);
  add(Tag::Texte, RichTextBox2);
  add(Tag::Texte, RichTextBox3);
  add(Tag::Texte, RichTextBox4);
  for (auto *box : txts0) add(Tag::Texte, box);
  for (auto *box : Text4) add(Tag::Texte, box);
  for (auto *box : Text3) add(Tag::Texte, box);
  for (auto *label : Label3) add(Tag::Label, label);
  add(Tag::Option, Check1);
  for (auto *b : optfit) add(Tag::Option, b);
  for (auto *b : Option1) add(Tag::Option, b);
  for (auto *b : Check2) add(Tag::Option, b);
  add(Tag::Liste, List1);
  add(Tag::Combo, Combo1);
  add(Tag::Sheet, Spreadsheet1[0]);
  add(Tag::Sheet, Spreadsheet1[1]);
  add(Tag::Sheet, Spreadsheet3);
  add(Tag::Chart, ChartSpace1);
  return list;
}

// The rate window receives the S-factor curves, each with its reaction record, that the R-matrix
// and potential windows hand to the rate calculation; it is created when the first one arrives.
void registerRateWindow() {
  // Registers a factory, so the window is built when it is first loaded rather than at start-up.
  WindowRegistry::registerWindow("frmRate", [] { return new FrmRate; });
  setRateCurveReceiver([](const HandedCurve &curve) {
    // qobject_cast gives null when the registry holds no FrmRate under this name, and the receiver
    // then reports false instead of handing the curve on.
    auto *rate = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    return rate && rate->receiveHandedCurve(curve);
  });
}

} // namespace tarvena
