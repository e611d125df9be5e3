/*
 * Main window for browsing the server's reactions. The constructor builds the menus and the
 * central area (six reaction boxes, data grid, chart and references box), then fetches the
 * reaction list with the Load menus disabled until the fetch ends. fillReactionMenus turns the
 * first seven list categories into menu actions that categoryElement creates on demand. A click
 * maps category and index back to a list entry and calls menu, which imports that entry's file.
 * Unless the import is cancelled, menu plots the grid, titles the chart, shows the references and
 * writes the six numbers into the boxes.
 */
#include "server/ui/frmmain.h"

#include "charts/chart.h"
#include "charts/export.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "charts/ui/figureoptions.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/settings.h"
#include "documents/documentio.h"
#include "server/ui/importdata.h"
#include "server/ui/serverconnection.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvena {

namespace {
// Captions of the &Load submenus, indexed like categoryMenuNames and list categories 0 to 6; a
// list category past the seventh gets no menu.
const std::array<const char *, kShownCategories> kCategoryCaptions = {"(p,g) reactions",
                                                                      "(p,n) reactions",
                                                                      "(p,d) reactions",
                                                                      "(p,a) reactions",
                                                                      "(a,g) reactions",
                                                                      "(a,n) reactions",
                                                                      "misc."};

} // namespace

// A function-local static, so the returned pointers stay valid for every caller; categoryElement
// builds action names such as "menupg(3)" from it.
const std::array<const char *, kShownCategories> &FrmMain::categoryMenuNames() {
  static const std::array<const char *, kShownCategories> names = {
      "menupg", "menupn", "menupd", "menupa", "menuag", "menuan", "menumisc"};
  return names;
}

FrmMain::FrmMain(QWidget *parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle("Web access to the Kesto server");
  buildMenus();
  setCentralWidget(buildCentre());
  statusBar()->setObjectName("sbStatusBar");
  resize(900, 640);
  // The list is fetched once per load of the window.
  setLoadEnabled(false);
  // The guarded callback does nothing once the window is destroyed; its bool is ignored, so the
  // menus come back on after a failed fetch too.
  const QPointer<FrmMain> self(this);
  GetReactionList("main", [self](bool) {
    if (self) self->setLoadEnabled(true);
  });
}

void FrmMain::buildMenus() {
  QMenu *file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  // Hiding sends no close event, so closeEvent does not run and the window stays loaded with its
  // data.
  connect(namedAction(file, "mnuNewapp", "New application"), &QAction::triggered, this, [this] {
    hide();
    WindowRegistry::showLauncher();
  });
  connect(namedAction(file, "mnuFileNew", "&New"), &QAction::triggered, this, [this] {
    WindowRegistry::showLauncher();
    QTimer::singleShot(0, this, [this] { WindowRegistry::unload(this); });
  });
  connect(namedAction(file, "mnuExport", "Export..."), &QAction::triggered, this,
          [this] { mnuExport_Click(); });
  file->addSeparator();
  connect(namedAction(file, "mnuFilePrint", "&Print..."), &QAction::triggered, this,
          [this] { PrintChart(this, ChartSpace1); });
  connect(namedAction(file, "mnuFileExit", "Quit"), &QAction::triggered, this,
          [] { WindowRegistry::closeAllWindows(); });

  loadMenu_ = menuBar()->addMenu("&Load");
  loadMenu_->setObjectName("mnuLoad");
  for (int c = 0; c < kShownCategories; ++c) {
    mnuload[c] = loadMenu_->addMenu(kCategoryCaptions[c]);
    mnuload[c]->setObjectName(controlObjectName(QString("mnuload(%1)").arg(c)));
    // Creating element 0 here gives each submenu an action from the start; it stays hidden until
    // fillReactionMenus gives it a caption.
    categoryElement(c, 0)->setVisible(false); // the design-time element, captioned by the list
  }

  QMenu *help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  connect(namedAction(help, "mnuHelpContents", "Help"), &QAction::triggered, this,
          [this] { mnuHelpContents_Click(); });
  connect(namedAction(help, "mnuViewWebBrowser", "Web site"), &QAction::triggered, this, [] {
    if (QWidget *browser = WindowRegistry::create("frmBrowser")) {
      browser->setProperty("StartingAddress", websiteAddress());
      browser->show();
    }
  });
  help->addSeparator();
  connect(namedAction(help, "mnuHelpAbout", "About"), &QAction::triggered, this, [] {
    if (QWidget *about = WindowRegistry::load("frmAbout")) {
      about->show();
      about->raise();
    }
  });
}

QWidget *FrmMain::buildCentre() {
  auto *centre = new QWidget(this);
  auto *outer = new QVBoxLayout(centre);

  // The reaction record in pairs: A1 A2 / Z1 Z2 / I1 I2.
  static const std::array<const char *, 6> labels = {"A1=", "Z1=", "A2=", "Z2=", "I1=", "I2="};
  auto *record = new QGridLayout;
  for (int k = 0; k < 6; ++k) {
    auto *label = new QLabel(labels[k], centre);
    label->setObjectName(QString("Label2_%1").arg(k));
    if (k == 4) label->setToolTip("spin of nucleus 1");
    if (k == 5) label->setToolTip("spin of nucleus 2");
    Text2[k] = new QLineEdit(centre);
    Text2[k]->setObjectName(QString("Text2_%1").arg(k));
    Text2[k]->setMaximumWidth(80);
    // Two boxes per row: k = 0..5 gives rows 0,0,1,1,2,2 and label columns 0 and 2, each box right
    // of its label; Z2 (k = 3) takes row 1, columns 2 and 3.
    const int row = k / 2, column = (k % 2) * 2;
    record->addWidget(label, row, column);
    record->addWidget(Text2[k], row, column + 1);
  }
  record->setColumnStretch(4, 1);
  outer->addLayout(record);

  auto *split = new QSplitter(Qt::Horizontal, centre);
  Spreadsheet1 = new Sheet(split, 500, 8);
  Spreadsheet1->setObjectName("Spreadsheet1");
  static const std::array<const char *, 4> titles = {"Ecm(MeV)", "S (MeV-b)", "dS (MeV-b)", "Ref."};
  // Row 1 holds the column titles, so imported data start below it.
  for (int c = 0; c < 4; ++c) Spreadsheet1->setText(1, c + 1, titles[c]);
  auto *right = new QWidget(split);
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  ChartSpace1 = new Chart(right);
  ChartSpace1->setObjectName("ChartSpace1");
  ChartSpace1->setMinimumSize(360, 260);
  Command1 = new QPushButton("Options", right);
  Command1->setObjectName("Command1");
  connect(Command1, &QPushButton::clicked, this, [this] { ApplyFigureOptions(ChartSpace1); });
  auto *references = new QLabel("References", right);
  references->setObjectName("Label1");
  RichTextBox1 = new QTextEdit(right);
  RichTextBox1->setObjectName("RichTextBox1");
  RichTextBox1->setAcceptRichText(false);
  rightLayout->addWidget(ChartSpace1, 3);
  rightLayout->addWidget(Command1, 0, Qt::AlignLeft);
  rightLayout->addWidget(references);
  rightLayout->addWidget(RichTextBox1, 1);
  split->addWidget(Spreadsheet1);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  split->setSizes({400, 500}); // the four data columns in view
  outer->addWidget(split, 1);
  return centre;
}

std::string FrmMain::exportHeader() const {
  // The reaction line that an import into the rate window expects first: A1 Z1 A2 Z2 I1 I2.
  // Without a loaded reaction there is none to write.
  std::string line;
  // Every box must hold a number, or the header is empty; boxes "12", "6", "4", "2", "0.5", "0"
  // give "12 6 4 2 0.5 0" with a CR LF ending.
  for (const QLineEdit *box : Text2) {
    const std::string text = Trim(box->text().toStdString());
    if (!IsNumber(text)) return {};
    line += (line.empty() ? "" : " ") + text;
  }
  return line + "\r\n";
}

std::vector<TaggedControl> FrmMain::taggedControls() const {
  std::vector<TaggedControl> controls;
  for (QLineEdit *box : Text2) controls.push_back({Tag::Texte, box});
  controls.push_back({Tag::Sheet, Spreadsheet1});
  controls.push_back({Tag::Chart, ChartSpace1});
  return controls;
}

// Creates actions up to `index` as needed, naming each like "menupg(2)"; each lambda captures its
// own category and position, so a click reaches categoryClick with the slot it was created for.
QAction *FrmMain::categoryElement(int category, int index) {
  auto &elements = elements_[category];
  while (static_cast<int>(elements.size()) <= index) {
    const int k = static_cast<int>(elements.size());
    QAction *a = namedAction(mnuload[category],
                             QString("%1(%2)").arg(categoryMenuNames()[category]).arg(k), {});
    connect(a, &QAction::triggered, this, [this, category, k] { categoryClick(category, k); });
    elements.push_back(a);
  }
  return elements[index];
}

void FrmMain::fillReactionMenus(const ServerReactionList &list) {
  for (int c = 0; c < kShownCategories; ++c) {
    // Elements loaded for an earlier list go; element 0 stays.
    auto &elements = elements_[c];
    // Deleting a QAction also removes it from its menu, so only element 0 survives a reload of the
    // list.
    while (elements.size() > 1) {
      delete elements.back();
      elements.pop_back();
    }
    // Menus past the list's category count stay empty: a list of 5 categories hides menus 5 and 6.
    const int size = c < list.categoryCount() ? list.CategorySize[c] : 0;
    categoryElement(c, 0)->setVisible(size > 0);
    categoryElement(c, 0)->setText({});
    for (int k = 0; k < size; ++k) {
      QAction *a = categoryElement(c, k);
      a->setText(QString::fromStdString(list.Names[list.CategoryStart[c] + k]));
      a->setVisible(true);
    }
  }
}

void FrmMain::categoryClick(int category, int index) {
  const ServerReactionList &list = serverReactionList();
  // The click is checked against the current list, which may differ from the one the menus were
  // filled from; an index past the category's size does nothing.
  if (category >= list.categoryCount() || index >= list.CategorySize[category]) return;
  // The caption comes from the action itself, so the chart title names what the user clicked.
  menu(list.CategoryStart[category] + index, elements_[category][index]->text());
}

void FrmMain::setLoadEnabled(bool enabled) {
  for (QMenu *m : mnuload) m->setEnabled(enabled);
}

void FrmMain::menu(int item, const QString &caption) {
  const ServerReactionList &list = serverReactionList();
  // The entry's numbers are copied, so the callback uses the chosen entry even if the list changes
  // before the import ends.
  if (item < 0 || item >= static_cast<int>(list.Names.size())) return;
  const auto numbers = list.Numbers[item];

  ImportRequest request;
  request.source = QString::fromStdString(list.Names[item]);
  request.fromServer = true;
  request.grid = Spreadsheet1;
  request.energyFactor = numbers[6];
  request.sFactorFactor = numbers[7];
  request.parent = this;
  // The Load menus stay disabled until ImportData's callback runs, so no second load from them
  // starts meanwhile.
  setLoadEnabled(false);
  const QPointer<FrmMain> self(this);
  ImportData(request, [self, numbers, caption](const ImportResult &result) {
    if (!self) return;
    self->setLoadEnabled(true);
    // A failed or cancelled import leaves the chart as it was, its title included.
    if (result.cancelled) return;
    self->ChartSpace1->setTitle("data for " + caption);
    PlotData(self->Spreadsheet1, self->ChartSpace1, self->seriesCount_, false);
    self->RichTextBox1->setPlainText(result.references);
    // The boxes are written only after a successful import, so exportHeader writes the reaction of
    // the data in the grid.
    for (int k = 0; k < 6; ++k)
      self->Text2[k]->setText(QString::fromStdString(fmtGeneral(numbers[k])));
  });
}

void FrmMain::mnuExport_Click() {
  const QString fileName = FileDialogs::saveFile(this, "Non-resonant (*.nr)|*.nr");
  if (fileName.isEmpty()) return;
  DocumentIO(DocAction::Export, fileName, this);
}

void FrmMain::mnuHelpContents_Click() {
  QWidget *help = WindowRegistry::load("frmHelp");
  if (!help) return;
  // If frmHelp holds no text browser, it is shown without changing its page.
  if (auto *browser = help->findChild<QTextBrowser *>())
    browser->setSource(QUrl::fromLocalFile(QDir(dataFolder()).filePath("help/server.html")));
  help->show();
  help->raise();
}

void FrmMain::closeEvent(QCloseEvent *event) {
  // Closing always brings back the launcher; the close is accepted, never refused.
  WindowRegistry::showLauncher();
  event->accept();
}

} // namespace tarvena
