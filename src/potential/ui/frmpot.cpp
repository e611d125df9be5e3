// Construction of the potential window: controls, layouts, menus and the wiring of their signals.
#include "potential/ui/frmpot.h"

#include "charts/chart.h"
#include "charts/export.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/format.h"
#include "documents/documentstate.h"
#include "potential/ui/frmplot.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvena {

namespace {

QLineEdit *textBox(const QString &name, const QString &toolTip, int width = 80) {
  auto *box = named(new QLineEdit, name);
  box->setMaximumWidth(width);
  if (!toolTip.isEmpty()) box->setToolTip(toolTip);
  return box;
}

QLabel *label(const QString &caption, const QString &toolTip = {}) {
  auto *l = new QLabel(caption);
  if (!toolTip.isEmpty()) l->setToolTip(toolTip);
  return l;
}

} // namespace

FrmPot::FrmPot(QWidget *parent) : QMainWindow(parent) {
  setObjectName("frmpot");

  auto *left = new QWidget;
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(buildReactionGroup());
  leftLayout->addWidget(buildConditionsGroup());
  leftLayout->addWidget(buildFinalGroup());
  leftLayout->addWidget(buildInitialGroup(), 1);

  auto *splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(left);
  splitter->addWidget(buildResults());
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({470, 690});
  setCentralWidget(splitter);

  // Hidden: the unrounded curves behind the chart.
  curves_ = new Sheet(this, 10, 30);
  curves_->setObjectName("curveData");
  curves_->hide();

  buildMenus();
  statusBar()->setObjectName("sbStatusBar");
  restoreDefaults();
  connectControls();
  Combo1_Click(0);
  Combo1_Click(1);
  // The window's own document: every tagged control marks it changed; an import into the data
  // window, which the document carries as its companion, does as well.
  document_ = new DocumentState(this, "Potential calculation - ", "document1.tpm");
  document_->track(taggedControls());
  document_->reset();
  resize(1180, 820);
}

QWidget *FrmPot::buildReactionGroup() {
  auto *frame = named(new QGroupBox("Masses and charges, and spins"), "Frame1");
  auto *h = new QHBoxLayout(frame);
  static const std::array<const char *, 6> labels = {"A1:", "Z1:", "A2:", "Z2:", "I1:", "I2:"};
  static const std::array<const char *, 6> tips = {"Mass of nucleus 1",
                                                   "Charge of nucleus 1",
                                                   "Mass of nucleus 2",
                                                   "Charge of nucleus 2",
                                                   "Spin of nucleus 1 (*2 if half-integer)",
                                                   "Spin of nucleus 2 (*2 if half-integer)"};
  for (int i = 0; i < 6; ++i) {
    auto *l = named(label(labels[i], tips[i]), QString("Label2(%1)").arg(i));
    Text2[i] = textBox(QString("Text2(%1)").arg(i), tips[i], 55);
    l->setBuddy(Text2[i]);
    h->addWidget(l);
    h->addWidget(Text2[i]);
  }
  h->addStretch(1);
  return frame;
}

QWidget *FrmPot::buildConditionsGroup() {
  auto *frame = named(new QGroupBox("Conditions of calculation"), "Frame2");
  auto *grid = new QGridLayout(frame);
  static const std::array<const char *, 7> labels = {"Digits", "Npoint", "Step",     "Emin",
                                                     "Emax",   "Estep",  "Multipole"};
  static const std::array<const char *, 7> tips = {
      "Number of digits of the results",
      "Number of points for integration (typically 200)",
      "Mesh size (typically 0.1 fm)",
      "Minimum energy (MeV)",
      "Maximum energy (MeV)",
      "Energy step (MeV)",
      "Order of the electric multipole"};
  for (int i = 0; i < 7; ++i) {
    Text1[i] = textBox(QString("Text1(%1)").arg(i), tips[i], 75);
    auto *l = label(labels[i], tips[i]);
    l->setBuddy(Text1[i]);
    const int row = i < 3 ? 0 : 1, col = i < 3 ? i : i - 3;
    grid->addWidget(l, row * 2, col);
    grid->addWidget(Text1[i], row * 2 + 1, col);
  }
  Check1 = named(new QCheckBox("Exp"), "Check1");
  Check1->setToolTip("If checked, the results are presented in Exponential format");
  grid->addWidget(Check1, 1, 3);
  return frame;
}

QWidget *FrmPot::buildFinalGroup() {
  auto *frame = named(new QGroupBox("Final Potential"), "Frame3");
  auto *grid = new QGridLayout(frame);
  Combo1[0] = named(new QComboBox, "Combo1(0)");
  Combo1[0]->setToolTip("Choose the final-state potential");
  Label4[0] = named(new QLabel, "Label4(0)");
  grid->addWidget(Combo1[0], 0, 0, 1, 2);
  grid->addWidget(Label4[0], 0, 2, 1, 4);
  for (int i = 0; i < 3; ++i) {
    Label3[i] = named(new QLabel(kPotentialParameterNames[i]), QString("Label3(%1)").arg(i));
    Text3[i] = textBox(QString("Text3(%1)").arg(i), QString(), 75);
    grid->addWidget(Label3[i], 1, 2 * i);
    grid->addWidget(Text3[i], 1, 2 * i + 1);
  }
  Text3[0]->setToolTip("Depth of the potential (MeV, negative for attraction)");
  Text3[1]->setToolTip("Radius of the potential (fm)");
  Text3[2]->setToolTip("Diffuseness of the potential (fm)");
  static const std::array<const char *, 5> labels = {
      "Relative angular momentum", "Channel spin", "Total spin", "Spect. factor",
      "Radius of the point-sphere Coulomb potential"};
  static const std::array<const char *, 5> tips = {
      "Relative angular momentum of the bound state", "Channel spin (*2 if half-integer)",
      "Total spin of the bound state (*2 if half-integer)", "Spectroscopic factor",
      "Radius of the point-sphere Coulomb potential (fm)"};
  // The bound state's quantum numbers two to a row, so that the window fits an 800-pixel
  // screen: l and the channel spin, J and the node count, the spectroscopic factor; the Coulomb
  // radius, whose caption is long, on a row of its own.
  auto *pairs = new QGridLayout;
  // Created in the order of the boxes' focus chain: l, S, J, nr, the factor, the radius.
  for (int i = 0; i < 5; ++i) {
    Text4[i] = textBox(QString("Text4(%1)").arg(i), tips[i], 75);
    if (i == 2) Text7 = textBox("Text7", "Number of radial nodes", 75);
  }
  const auto place = [pairs](QLabel *caption, QLineEdit *box, int row, int column) {
    caption->setBuddy(box);
    pairs->addWidget(caption, row, column);
    pairs->addWidget(box, row, column + 1);
  };
  place(label(labels[0], tips[0]), Text4[0], 0, 0);
  place(label(labels[1], tips[1]), Text4[1], 0, 2);
  place(label(labels[2], tips[2]), Text4[2], 1, 0);
  place(label("nr=", "Number of radial nodes"), Text7, 1, 2);
  place(label(labels[3], tips[3]), Text4[3], 2, 0);
  auto *coulomb = label(labels[4], tips[4]);
  coulomb->setBuddy(Text4[4]);
  pairs->addWidget(coulomb, 3, 0, 1, 3);
  pairs->addWidget(Text4[4], 3, 3);
  pairs->setColumnStretch(4, 1);
  grid->addLayout(pairs, 2, 0, 1, 6);
  Command[1] = named(new QPushButton("Compute Energy"), "Command1");
  Command[1]->setToolTip("Computes the energy of the bound state");
  Text6 = textBox("Text6", "Energy of the bound state (MeV)", 140);
  Text6->setReadOnly(true);
  grid->addWidget(Command[1], 3, 0, 1, 2);
  grid->addWidget(label("E (MeV)"), 3, 2);
  grid->addWidget(Text6, 3, 3, 1, 3);
  return frame;
}

QWidget *FrmPot::buildInitialGroup() {
  auto *frame = named(new QGroupBox("Initial Potentials"), "Frame4");
  auto *grid = new QGridLayout(frame);
  Combo1[1] = named(new QComboBox, "Combo1(1)");
  Combo1[1]->setToolTip("Choose the initial-state potentials");
  Label4[1] = named(new QLabel, "Label4(1)");
  Text8 = textBox("Text8", "Number of initial states", 60);
  Spreadsheet2 = named(new Sheet(nullptr, 6, kMaxInitialStates + 1), "Spreadsheet2");
  Spreadsheet2->setMinimumHeight(170);
  grid->addWidget(Combo1[1], 0, 0);
  grid->addWidget(Label4[1], 0, 1);
  grid->addWidget(label("Number of initial states", "Number of initial states"), 1, 0);
  grid->addWidget(Text8, 1, 1);
  grid->addWidget(Spreadsheet2, 2, 0, 1, 2);
  return frame;
}

QWidget *FrmPot::buildResults() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  auto *commands = new QHBoxLayout;
  struct CommandButton {
    int number;
    const char *caption;
    const char *tip;
  };
  static const std::array<CommandButton, 6> buttons = {{
      {2, "S-factor", "Computes the S factor"},
      {4, "Compute rate", "Computes the rate with the potential calculation"},
      {3, "Plot", "Plots the wave functions, integrants and integrals"},
      {6, "Options", "Selects options for the figure"},
      {7, "View data", "Shows the experimental data"},
      {8, "Select data", "Shows the experimental data"},
  }};
  for (const CommandButton &s : buttons) {
    Command[s.number] = named(new QPushButton(s.caption), QString("Command%1").arg(s.number));
    Command[s.number]->setToolTip(s.tip);
    commands->addWidget(Command[s.number]);
  }
  commands->addStretch(1);
  v->addLayout(commands);
  auto *split = new QSplitter(Qt::Vertical);
  Spreadsheet1 = named(new Sheet, "Spreadsheet1");
  ChartSpace1 = named(new Chart, "ChartSpace1");
  split->addWidget(Spreadsheet1);
  split->addWidget(ChartSpace1);
  split->setSizes({300, 460});
  v->addWidget(split, 1);
  tailNote_ = named(new QLabel, "lblTailNote");
  tailNote_->setWordWrap(true);
  tailNote_->setStyleSheet("color: #a00000");
  tailNote_->hide();
  v->addWidget(tailNote_);
  return page;
}

void FrmPot::buildMenus() {
  QMenu *file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  connect(namedAction(file, "mnuNewcalc", "New application..."), &QAction::triggered, this, [this] {
    hide();
    WindowRegistry::showLauncher();
  });
  fileActions_ << namedAction(file, "mnuFileNew", "New potential...");
  fileActions_.back()->setShortcut(QKeySequence::New);
  connect(fileActions_.back(), &QAction::triggered, this, &FrmPot::mnuFileNew_Click);
  fileActions_ << namedAction(file, "menuFileOpen", "Open...");
  fileActions_.back()->setShortcut(QKeySequence::Open);
  connect(fileActions_.back(), &QAction::triggered, this, &FrmPot::menuFileOpen_Click);
  fileActions_ << namedAction(file, "mnuFileSave", "Save");
  fileActions_.back()->setShortcut(QKeySequence::Save);
  connect(fileActions_.back(), &QAction::triggered, this, &FrmPot::mnuFileSave_Click);
  connect(namedAction(file, "mnuFileSaveAs", "Save as..."), &QAction::triggered, this,
          &FrmPot::mnuFileSaveAs_Click);
  file->addSeparator();
  fileActions_ << namedAction(file, "mnuFileImport", "Import...");
  connect(fileActions_.back(), &QAction::triggered, this, &FrmPot::mnuFileImport_Click);
  connect(namedAction(file, "mnuFileExport", "Export figure as..."), &QAction::triggered, this,
          [this] { ExportFigure(this, ChartSpace1); });
  connect(namedAction(file, "mnuFilePrint", "Print..."), &QAction::triggered, this,
          [this] { PrintChart(this, ChartSpace1); });
  file->addSeparator();
  // Quit ends the program as the rate window's does, after "Save changes?" in every window.
  connect(namedAction(file, "mnuFileExit", "Quit"), &QAction::triggered, this,
          [] { WindowRegistry::closeAllWindows(); });

  QMenu *data = menuBar()->addMenu("&Data");
  data->setObjectName("mnuData");
  mnuload[0] = namedAction(data, "mnuload(0)", "Kesto server...");
  connect(mnuload[0], &QAction::triggered, this, &FrmPot::mnuKesto_Click);
  mnuload[1] = namedAction(data, "mnuload(1)", "Options...");
  connect(mnuload[1], &QAction::triggered, this, [this] { showWindow("frmconstants"); });

  QMenu *plot = menuBar()->addMenu("&Plot");
  plot->setObjectName("mnuPlot");
  static const std::array<const char *, 5> plotCaptions = {"Bound state", "Scattering state",
                                                           "Integrant", "Integral", "Options..."};
  for (int i = 0; i < 5; ++i) {
    menuplot[i] = namedAction(plot, QString("menuplot(%1)").arg(i), plotCaptions[i]);
    connect(menuplot[i], &QAction::triggered, this, [this, i] { menuplot_Click(i); });
  }

  QMenu *help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  QAction *helpContents = namedAction(help, "mnuHelpContents", "Help");
  helpContents->setShortcut(QKeySequence::HelpContents);
  connect(helpContents, &QAction::triggered, this, [this] { showWindow("frmHelp"); });
  connect(namedAction(help, "mnuViewWebBrowser", "Web site"), &QAction::triggered, this,
          [this] { showWindow("frmBrowser", true); });
  connect(namedAction(help, "mnuHelpAbout", "About..."), &QAction::triggered, this,
          [this] { showWindow("frmAbout"); });
}

// The values the window opens with: the mesh chosen from the final state ("auto" in Npoint,
// 0.1 fm steps), results in exponential format with four decimals (cross sections span many
// decades), E1, one initial state. The capture integrand into a loosely bound state reaches far
// beyond the state's own norm (16O(p,g)17F to the 1/2+ state at 0.105 MeV: 40 % of the S-factor at
// 0.1 MeV within 60 fm, converged only near 400 fm), so no fixed length serves every case; the run
// takes the length the binding energy asks for, at least 60 fm.
void FrmPot::restoreDefaults() {
  const QSignalBlocker block(Text8);
  Check1->setChecked(true);
  Text1[0]->setText("4");
  Text1[1]->setText(kAutoMeshText);
  Text1[2]->setText("0.1");
  Text1[6]->setText("1");
  Text8->setText("1");
  writeInitialLabels();
}

// Row labels of the initial-state grid and one column title per state.
void FrmPot::writeInitialLabels() {
  static const std::array<const char *, 5> rows = {"V0", "r0", "a", "l", "J"};
  for (int r = 0; r < 5; ++r) Spreadsheet2->setText(r + 2, 1, rows[r]);
  const int M = ClampedCount(Text8->text().toStdString(), 0, kMaxInitialStates);
  for (int s = 1; s <= M; ++s) Spreadsheet2->setText(1, s + 1, QString("state %1").arg(s));
  for (int column = M + 2; column <= Spreadsheet2->columnCount(); ++column)
    if (!Spreadsheet2->text(1, column).isEmpty()) Spreadsheet2->setText(1, column, QString());
}

void FrmPot::connectControls() {
  for (int i = 0; i < 2; ++i) {
    const QSignalBlocker block(Combo1[i]);
    for (const PotentialForm &form : PotentialTypes()) Combo1[i]->addItem(form.name);
    Combo1[i]->setCurrentIndex(0);
    connect(Combo1[i], &QComboBox::currentIndexChanged, this, [this, i] { Combo1_Click(i); });
  }
  connect(Text8, &QLineEdit::textChanged, this, &FrmPot::Text8_Change);
  // A neutron reaction (Z1 Z2 = 0) typed while the energy grid is empty gets a grid from 1 keV
  // to 1 MeV in steps of 1 keV: its S-factor, handed to the rate, then covers the
  // Maxwell-Boltzmann window down to T9 = 0.01 (kT = 0.86 keV) instead of starting at 10 keV.
  for (const int charge : {1, 3})
    connect(Text2[charge], &QLineEdit::editingFinished, this, [this] {
      const QString z1 = Text2[1]->text().trimmed(), z2 = Text2[3]->text().trimmed();
      if (z1.isEmpty() || z2.isEmpty() || Val(z1.toStdString()) * Val(z2.toStdString()) != 0) return;
      for (int box = 3; box <= 5; ++box)
        if (!Text1[box]->text().trimmed().isEmpty()) return;
      Text1[3]->setText("0.001");
      Text1[4]->setText("1");
      Text1[5]->setText("0.001");
    });
  connect(Command[1], &QPushButton::clicked, this, &FrmPot::Command1_Click);
  connect(Command[2], &QPushButton::clicked, this, &FrmPot::Command2_Click);
  connect(Command[3], &QPushButton::clicked, this, &FrmPot::Command3_Click);
  connect(Command[4], &QPushButton::clicked, this, &FrmPot::Command4_Click);
  connect(Command[6], &QPushButton::clicked, this, [this] { ApplyFigureOptions(ChartSpace1); });
  for (int i : {7, 8})
    connect(Command[i], &QPushButton::clicked, this, [this] {
      if (QWidget *data = claimDataWindow()) {
        data->show();
        data->raise();
      }
    });
}

// The final state shows as many parameter boxes as its form has parameters; both states show
// the formula of their form.
void FrmPot::Combo1_Click(int index) {
  const int form = std::max(0, Combo1[index]->currentIndex());
  if (form >= static_cast<int>(PotentialTypes().size())) return;
  Label4[index]->setText(PotentialTypes()[form].formula);
  if (index != 0) return;
  for (int i = 0; i < 3; ++i) {
    const bool shown = i < PotentialTypes()[form].parameterCount;
    Label3[i]->setText(kPotentialParameterNames[i]);
    Label3[i]->setVisible(shown);
    Text3[i]->setVisible(shown);
  }
}

// A new number of initial states: one titled column per state. Values are never erased here:
// the box changes at every keystroke (clearing "1" to type "3" passes through an empty box), and
// a run reads only the first M columns, so columns beyond M just lose their titles and come back
// with their values when M grows again.
void FrmPot::Text8_Change() {
  writeInitialLabels();
}

void FrmPot::showWindow(const QString &name, bool newInstance) {
  QWidget *window = showRegisteredWindow(name, newInstance);
  // The help opens at the page of this window.
  if (window && name == "frmHelp")
    if (auto *help = window->findChild<QTextBrowser *>("brwHelp"))
      help->setSource(QUrl("potential.html"));
}

void FrmPot::closeEvent(QCloseEvent *event) {
  if (!WindowRegistry::closingAll() && !confirmDiscard()) {
    event->ignore();
    return;
  }
  WindowRegistry::showLauncher(); // does nothing while every window is being unloaded
  event->accept();
}

bool FrmPot::confirmDiscard() {
  return document_->confirmDiscard([this] { return mnuFileSave_Click(); });
}

std::vector<TaggedControl> FrmPot::taggedControls() const {
  std::vector<TaggedControl> list;
  auto add = [&list](Tag tag, QWidget *w) { list.push_back({tag, w}); };
  add(Tag::Sheet, Spreadsheet1);
  add(Tag::Sheet, Spreadsheet2);
  for (auto *box : Text1) add(Tag::Texte, box);
  for (auto *box : Text2) add(Tag::Texte, box);
  for (auto *box : Text3) add(Tag::Texte, box);
  for (auto *box : Text4) add(Tag::Texte, box);
  add(Tag::Texte, Text6);
  add(Tag::Texte, Text7);
  add(Tag::Texte, Text8);
  add(Tag::Option, Check1);
  for (auto *combo : Combo1) add(Tag::Combo, combo);
  for (auto *l : Label3) add(Tag::Label, l);
  for (auto *l : Label4) add(Tag::Label, l);
  add(Tag::Chart, ChartSpace1);
  return list;
}

void registerPotentialWindows() {
  WindowRegistry::registerWindow("frmpot", [] { return new FrmPot; });
  WindowRegistry::registerWindow("frmPlot1", [] { return new FrmPlot1; });
  WindowRegistry::registerWindow("frmPlot2", [] { return new FrmPlot2; });
}

} // namespace tarvena
