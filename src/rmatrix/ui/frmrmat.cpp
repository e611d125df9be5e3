// Construction of the R-matrix window and of its log window: controls, layouts, menus, wiring.
#include "rmatrix/ui/frmrmat.h"

#include "charts/chart.h"
#include "charts/export.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/windows.h"
#include "documents/documentstate.h"
#include "reaction/ui/reactionui.h"
#include "rmatrix/ui/frmrmatdata.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvena {

namespace {

// Builds a line edit under the given object name, limited to `width` pixels at most; an empty tip
// leaves the box with no tooltip at all.
QLineEdit *textBox(const QString &name, const QString &toolTip, int width) {
  auto *box = named(new QLineEdit, name);
  box->setMaximumWidth(width);
  if (!toolTip.isEmpty()) box->setToolTip(toolTip);
  return box;
}

// The caption is what the user sees, `name` is the object name; the default empty tip leaves the
// button without a tooltip.
QPushButton *button(const QString &name, const QString &caption, const QString &toolTip = {}) {
  auto *b = named(new QPushButton(caption), name);
  if (!toolTip.isEmpty()) b->setToolTip(toolTip);
  return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The log window.

FrmRmatmini::FrmRmatmini(QWidget *parent) : QWidget(parent, Qt::Window) {
  // Same string as the name under which registerRmatrixWindows registers this window and Command6
  // shows it.
  setObjectName("frmrmatmini");
  setWindowTitle("R-matrix minimization. Evolution of the chi2");
  auto *layout = new QVBoxLayout(this);
  Text1 = named(new QTextEdit, "Text1");
  // Read-only plain text with no wrapping and a fixed-width font, so that columns of numbers in
  // the minimization log stay aligned line by line.
  Text1->setReadOnly(true);
  Text1->setAcceptRichText(false);
  Text1->setLineWrapMode(QTextEdit::NoWrap);
  Text1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(Text1);
  resize(760, 420);
}

void FrmRmatmini::setLog(const QString &text) {
  // Replaces the whole content; it does not append to what is already shown.
  Text1->setPlainText(text);
}
QString FrmRmatmini::log() const {
  return Text1->toPlainText();
}

// ---------------------------------------------------------------------------------------------
// The R-matrix window.

FrmRmat::FrmRmat(QWidget *parent) : QMainWindow(parent) {
  setObjectName("frmRmat");
  auto *central = new QWidget;
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);
  // Text2 is handed to the reaction row here and is later tracked, box by box, as text in
  // taggedControls.
  layout->addWidget(ReactionRecordRow(Text2));

  // Above: the inputs and the chart beside them; below, over the whole width: the parameter
  // grid, whose pole columns hold every digit and whose bound columns H and I stay in view.
  auto *top = new QWidget;
  auto *inputs = new QHBoxLayout(top);
  inputs->setContentsMargins(0, 0, 0, 0);
  inputs->addWidget(buildTransition());
  inputs->addWidget(buildModes());
  inputs->addWidget(buildCommands());
  ChartSpace1 = named(new Chart, "ChartSpace1");
  ChartSpace1->setMinimumWidth(320);
  // Stretch 1 gives the chart all spare width, while the three input panels keep their own sizes.
  inputs->addWidget(ChartSpace1, 1);

  Spreadsheet2 = named(new Sheet(nullptr, 600, 12), "Spreadsheet2");
  // A double click toggles a parameter between fixed and varied; F2 or typing edits a cell.
  Spreadsheet2->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed |
                                QAbstractItemView::SelectedClicked);
  // Needs Spreadsheet2 to exist already, since the widths are measured in its font.
  sizeParameterColumns();
  auto *splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(top);
  splitter->addWidget(Spreadsheet2);
  // The inputs and the grid share extra height in the ratio 2:3; setSizes gives the starting split
  // of 320 and 440 pixels.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({320, 440});
  layout->addWidget(splitter, 1);
  setCentralWidget(central);

  statusBar()->setObjectName("sbStatusBar");
  statusPanel_ = named(new QLabel, "Panel1");
  statusBar()->addWidget(statusPanel_, 1);

  // Menus, grid titles and signal connections are all set up before the document is created, so
  // the titles written into the grid come before tracking starts and are part of the starting
  // state.
  buildMenus();
  writeGridLayout();
  connectControls();
  // The window's own document: typing, choosing a mode and editing either grid (this window's,
  // or the data window's from the first time this window uses it) count as changes.
  document_ = new DocumentState(this, "R-matrix calculation - ", "document1.trm");
  // Tracks every control listed by taggedControls, so any of them added later must also be added
  // to that list.
  document_->track(taggedControls());
  document_->reset();
  resize(1440, 820);
}

// The data window, loaded on first use (the launcher opens this window alone). Its grid edits
// count as changes of this window's document while it serves this window: from the first use
// when no other window has it, and after this window shows it, opens or saves a document with it
// or imports into it (claimDataWindow).
FrmRmatdata *FrmRmat::dataWindow() const {
  // trackedData_ remembers the last data window seen, so the serve check runs once per data window
  // instance rather than on every call. A data window already serving some window is not taken
  // over here; only claimDataWindow does that.
  FrmRmatdata *data = rmatDataWindow();
  if (data && data != trackedData_) {
    trackedData_ = data;
    // The method is const but must hand a non-const pointer to serve, hence the cast.
    if (!data->servedWindow()) data->serve(const_cast<FrmRmat *>(this), dataEdited());
  }
  return data;
}

FrmRmatdata *FrmRmat::claimDataWindow() {
  FrmRmatdata *data = dataWindow();
  // Serves unconditionally, taking the data window over even from another R-matrix window, so its
  // grid edits mark this document as modified from now on.
  if (data) data->serve(this, dataEdited());
  return data;
}

std::function<void()> FrmRmat::dataEdited() const {
  // The QPointer becomes null if the document is destroyed, so a data window that outlives this
  // window calls a callback that then does nothing.
  return [document = QPointer<DocumentState>(document_)] {
    if (document) document->setModified(true);
  };
}

// Pole cells carry every digit of their numbers (the general format, up to
// "-1.23456789012345E-09"): columns A-F are as wide as such a number in the grid's font, so that
// no exponent is cut; G is a narrow gap, and the bound columns H and I ("min", "max") follow
// within the window's width.
void FrmRmat::sizeParameterColumns() {
  const QFontMetrics metrics(Spreadsheet2->font());
  // Width of a 21-character sample number plus 12 pixels of margin. With A-F (indices 0-5) this
  // wide, G (index 6) a 16-pixel gap, and shorter bound columns, the grid fits in the window.
  const int number = metrics.horizontalAdvance("-8.88888888888888E-88") + 12;
  for (int c = 0; c < 6; ++c) Spreadsheet2->setColumnWidth(c, number);
  Spreadsheet2->setColumnWidth(6, 16);
  const int bound = metrics.horizontalAdvance("-8.888E-88") + 12;
  // The bound-column constants are 1-based, as in writeGridLayout's setText calls, while
  // setColumnWidth counts from 0, hence the minus one.
  Spreadsheet2->setColumnWidth(rmatrix::kBoundMinColumn - 1, bound);
  Spreadsheet2->setColumnWidth(rmatrix::kBoundMaxColumn - 1, bound);
}

QWidget *FrmRmat::buildTransition() {
  auto *frame = named(new QGroupBox("Transition"), "Frame1");
  auto *grid = new QGridLayout(frame);
  // The seven entries follow the fields of Transition in order: Li, Ji2, L, Lf, Jf2, Ef, a.
  static const std::array<const char *, 7> labels = {"Li=", "Ji=", "L=", "Lf=", "Jf=", "Ef=", "a="};
  static const std::array<const char *, 7> tips = {"Initial angular momentum",
                                                   "Initial total spin (*2 if half-integer)",
                                                   "Order of the (electric) multipole",
                                                   "Final angular momentum",
                                                   "Final total spin (*2 if half-integer)",
                                                   "Binding energy (<0, in MeV)",
                                                   "R-matrix radius (in fm)"};
  for (int i = 0; i < 7; ++i) {
    auto *label = named(new QLabel(labels[i]), QString("Label1(%1)").arg(i));
    label->setToolTip(tips[i]);
    // Each row holds the label, the box Text1(i), and the tip text repeated as a plain label in
    // the third column.
    Text1[i] = textBox(QString("Text1(%1)").arg(i), tips[i], 90);
    label->setBuddy(Text1[i]);
    grid->addWidget(label, i, 0);
    grid->addWidget(Text1[i], i, 1);
    grid->addWidget(new QLabel(tips[i]), i, 2);
  }
  return frame;
}

QWidget *FrmRmat::buildModes() {
  auto *frame = named(new QGroupBox("Calculation"), "Frame2");
  auto *v = new QVBoxLayout(frame);
  static const std::array<const char *, 5> captions = {
      "Observed -> calculated", "Calculated -> observed", "S-factor (at experimental points)",
      "S-factor at energies:",
      "Minimization (double click on parameters to vary). They appear in red."};
  for (int i = 0; i < 5; ++i) {
    // All five buttons have the same group box as parent, so Qt keeps them mutually exclusive.
    Option1[i] = named(new QRadioButton(captions[i]), QString("Option1(%1)").arg(i));
    v->addWidget(Option1[i]);
    // The min, max and step boxes go directly under the "S-factor at energies:" option they belong
    // to.
    if (i == 3) {
      auto *energies = new QHBoxLayout;
      energies->addSpacing(24);
      static const std::array<const char *, 3> labels = {"min:", "max", "step"};
      for (int k = 0; k < 3; ++k) {
        energies->addWidget(new QLabel(labels[k]));
        Text3[k] = textBox(QString("Text3(%1)").arg(k), "MeV", 80);
        energies->addWidget(Text3[k]);
      }
      energies->addStretch(1);
      v->addLayout(energies);
    }
  }
  CheckScaleErrors =
      named(new QCheckBox("Scale the errors by sqrt(chi2/nu) (default: unscaled, chi2 + 1)"),
            "CheckScaleErrors");
  auto *scaled = new QHBoxLayout;
  scaled->addSpacing(24);
  scaled->addWidget(CheckScaleErrors);
  scaled->addStretch(1);
  v->addLayout(scaled);
  // Defaults: the first mode, and an energy range from 0.1 to 1 MeV in steps of 0.01 MeV.
  Option1[0]->setChecked(true);
  Text3[0]->setText("0.1");
  Text3[1]->setText("1");
  Text3[2]->setText("0.01");
  v->addStretch(1);
  return frame;
}

QWidget *FrmRmat::buildCommands() {
  auto *box = new QWidget;
  auto *v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  Command1 = button("Command1", "R-matrix", "Launches the R-matrix calculation");
  Command2 = button("Command2", "View data");
  Command5 = button("Command5", "Select data");
  Command6 = button("Command6", "View log", "Views details about the minimization (if any)");
  Command4 =
      button("Command4", "Compute rate", "Uses the R-matrix fit to compute the reaction rate");
  Command3 = button("Command3", "Options", "Selects options for the figure");
  // The column order (1, 2, 5, 6, 4, 3) is not the numbering order; the object names identify each
  // button.
  for (QPushButton *b : {Command1, Command2, Command5, Command6, Command4, Command3})
    v->addWidget(b);
  v->addStretch(1);
  return box;
}

void FrmRmat::buildMenus() {
  QMenu *file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  connect(namedAction(file, "mnuNewcalc", "New application..."), &QAction::triggered, this,
          &FrmRmat::mnuNewcalc_Click);
  QAction *fileNew = namedAction(file, "mnuFileNew", "&New R-matrix...");
  fileNew->setShortcut(QKeySequence::New);
  connect(fileNew, &QAction::triggered, this, &FrmRmat::mnuFileNew_Click);
  QAction *fileOpen = namedAction(file, "mnuFileOpen", "&Open...");
  fileOpen->setShortcut(QKeySequence::Open);
  connect(fileOpen, &QAction::triggered, this, &FrmRmat::mnuFileOpen_Click);
  QAction *fileSave = namedAction(file, "mnuFileSave", "&Save");
  fileSave->setShortcut(QKeySequence::Save);
  connect(fileSave, &QAction::triggered, this, &FrmRmat::mnuFileSave_Click);
  connect(namedAction(file, "mnuFileSaveAs", "Save as..."), &QAction::triggered, this,
          &FrmRmat::mnuFileSaveAs_Click);
  file->addSeparator();
  mnuFileImport = namedAction(file, "mnuFileImport", "&Import...");
  connect(mnuFileImport, &QAction::triggered, this, &FrmRmat::mnuFileImport_Click);
  connect(namedAction(file, "mnuFileExport", "Export figure as..."), &QAction::triggered, this,
          [this] { ExportFigure(this, ChartSpace1); });
  file->addSeparator();
  connect(namedAction(file, "mnuFileExit", "&Quit"), &QAction::triggered, this,
          [] { WindowRegistry::closeAllWindows(); });

  QMenu *data = menuBar()->addMenu("&Data");
  data->setObjectName("mnuData");
  mnuload[0] = namedAction(data, "mnuload(0)", "K&esto server...");
  connect(mnuload[0], &QAction::triggered, this, &FrmRmat::mnuKesto_Click);
  mnuload[1] = namedAction(data, "mnuload(1)", "Options");
  // "Options" opens the window registered as frmconstants.
  connect(mnuload[1], &QAction::triggered, this, [] { showRegisteredWindow("frmconstants"); });

  QMenu *help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  QAction *helpContents = namedAction(help, "mnuHelpContents", "Help");
  helpContents->setShortcut(QKeySequence::HelpContents);
  connect(helpContents, &QAction::triggered, this, [] { showRegisteredWindow("frmHelp"); });
  connect(namedAction(help, "mnuViewWebBrowser", "Web site"), &QAction::triggered, this,
          [] { showRegisteredWindow("frmBrowser", true); });
  connect(namedAction(help, "mnuHelpAbout", "About"), &QAction::triggered, this,
          [] { showRegisteredWindow("frmAbout"); });
}

// Row 1 "Npole=" n "C=" C, row 2 the group titles, row 3 the column titles and the bound titles.
void FrmRmat::writeGridLayout() {
  Sheet *g = Spreadsheet2;
  // The first row is written only when cell (1,1) is empty, so a loaded grid keeps its own Npole
  // and C. On a blank grid the defaults are Npole 1 and C 0. Rows 2 and 3 are rewritten on every
  // call.
  if (g->text(1, 1).isEmpty()) {
    g->setText(1, 1, "Npole=");
    if (g->text(1, 2).isEmpty()) g->setText(1, 2, "1");
    g->setText(1, 3, "C=");
    if (g->text(1, 4).isEmpty()) g->setText(1, 4, "0");
  }
  g->setText(2, 1, "Observed values");
  g->setText(2, 4, "Calculated values");
  static const std::array<const char *, 6> titles = {"E", "G", "Gg", "E", "G", "Gg"};
  for (int c = 0; c < 6; ++c) g->setText(3, c + 1, titles[c]);
  g->setText(3, rmatrix::kBoundMinColumn, "min");
  g->setText(3, rmatrix::kBoundMaxColumn, "max");
}

void FrmRmat::connectControls() {
  connect(Command1, &QAbstractButton::clicked, this, &FrmRmat::Command1_Click);
  // Command2 and Command5 do the same thing: take over the data window for this document, then
  // show it.
  connect(Command2, &QAbstractButton::clicked, this, [this] {
    claimDataWindow();
    showRegisteredWindow("frmRmatdata");
  });
  connect(Command5, &QAbstractButton::clicked, this, [this] {
    claimDataWindow();
    showRegisteredWindow("frmRmatdata");
  });
  connect(Command6, &QAbstractButton::clicked, this, [] { showRegisteredWindow("frmrmatmini"); });
  connect(Command4, &QAbstractButton::clicked, this, &FrmRmat::Command4_Click);
  connect(Command3, &QAbstractButton::clicked, this, [this] { ApplyFigureOptions(ChartSpace1); });
  // Qt reports 0-based row and column; Spreadsheet2_DblClick uses the grid's 1-based cells, so
  // both are shifted by one.
  connect(Spreadsheet2, &QTableWidget::cellDoubleClicked, this,
          [this](int r, int c) { Spreadsheet2_DblClick(r + 1, c + 1); });
}

std::vector<TaggedControl> FrmRmat::taggedControls() const {
  // Lists the sheet, Text2 boxes, mode buttons, energy boxes, transition boxes and chart, in that
  // order.
  std::vector<TaggedControl> list;
  list.push_back({Tag::Sheet, Spreadsheet2});
  for (auto *box : Text2) list.push_back({Tag::Texte, box});
  for (auto *b : Option1) list.push_back({Tag::Option, b});
  for (auto *box : Text3) list.push_back({Tag::Texte, box});
  for (auto *box : Text1) list.push_back({Tag::Texte, box});
  list.push_back({Tag::Chart, ChartSpace1});
  return list;
}

// Closing by the frame: unsaved changes are offered for saving first. While every window is
// being unloaded (Quit) the question was already asked.
void FrmRmat::closeEvent(QCloseEvent *event) {
  // When the user cancels, the event is ignored and the window stays open; otherwise the launcher
  // is shown again before this window closes.
  if (!WindowRegistry::closingAll() && !confirmDiscard()) {
    event->ignore();
    return;
  }
  WindowRegistry::showLauncher();
  event->accept();
}

void registerRmatrixWindows() {
  // Each window is registered with a factory, so it is created only when first shown under its
  // registered name.
  WindowRegistry::registerWindow("frmRmatdata", [] { return new FrmRmatdata; });
  installExperimentalDataService();
  WindowRegistry::registerWindow("frmrmatmini", [] { return new FrmRmatmini; });
  WindowRegistry::registerWindow("frmRmat", [] { return new FrmRmat; });
}

} // namespace tarvena
