/*
 * Builds the workbench's shell windows (splash, launcher, about dialog, help browser and a hidden
 * web-site window) and registers a factory for each under a name with WindowRegistry. Main shows
 * the splash for three seconds, then swaps it for the launcher and fills the physical constants
 * from the constants window. Each of the launcher's six choices first rereads the compilation
 * lists, then opens a work window, the web site, or closes every window. The launcher and the help
 * window share CentredPosition and place themselves only on their first show, which a placed_ flag
 * records.
 */
#include "app/ui/shellwindows.h"

#include "common/messages.h"
#include "common/settings.h"
#include "common/windows.h"
#include "reaction/compilations.h"
#include "reaction/reaction.h"
#include "reaction/ui/frmconstants.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace tarvena {

namespace {

constexpr const char *kVersion = TARVENA_VERSION; // the project's version, from CMake

// A launcher pictogram: a rounded tile in the choice's colour with a short glyph.
QPixmap pictogram(const QColor &colour, const QString &glyph) {
  // The transparent fill leaves the corners outside the rounded tile see-through; the tile is
  // inset 2 px on each side with a 12 px corner radius.
  QPixmap pixmap(72, 72);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 68, 68), 12, 12);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setBold(true);
  // Glyphs longer than four characters get the smaller size so they fit the tile: "N<σv>" has five
  // characters and is drawn at 14 px, while "Quit" has four and is drawn at 20 px.
  font.setPixelSize(glyph.size() > 4 ? 14 : 20);
  p.setFont(font);
  p.drawText(QRectF(0, 0, 72, 72), Qt::AlignCenter, glyph);
  return pixmap;
}

// An empty tip string means no tooltip; the launcher tests the first character before setting one.
struct LauncherChoice {
  const char *label;
  const char *pictureTip;
  const char *labelTip;
  QColor colour;
  const char *glyph;
};

// The position of each entry is its meaning: choose() switches on the index, so reordering entries
// changes what each picture does. The launcher also lays entry i out at row i/3 and column i%3,
// giving two rows of three.
const LauncherChoice kChoices[6] = {
    // The bundled copy of the server answers without a network; only a server named in the
    // settings needs one.
    {"Connection to the KESTO server (its bundled copy works offline)",
     "Coonects to the KESTO server to download data", "", QColor(0x2e, 0x7d, 0x32), "FTP"},
    {"Rate calculation (Resonant and non resonant)", "Performs rate calculation", "",
     QColor(0xc6, 0x28, 0x28), "N<σv>"},
    {"R-matrix calculation ", "Performs R-matrix calculations", "", QColor(0x15, 0x65, 0xc0), "R"},
    {"Potential calculation ", "Performs potential calculations", "", QColor(0x6a, 0x1b, 0x9a),
     "V(r)"},
    {"Tarvena Web site", "Conects to the Tarvena web site", "", QColor(0x00, 0x83, 0x8f), "www"},
    {"Quit", "", "Exits Tarvena", QColor(0x54, 0x6e, 0x7a), "Quit"},
};

} // namespace

// ---------------------------------------------------------------------------------------------

FrmSplash::FrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmSplash");
  auto *layout = new QVBoxLayout(this);
  auto *title = new QLabel(
      "<h1 style='color:#c62828'>Tarvena</h1>"
      "<p>Thermonuclear reaction rates, R-matrix and potential-model "
      "calculations</p><p>Version " +
      QString(kVersion) + "</p>");
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  setStyleSheet("background:white;");
  resize(460, 220);
}

// ---------------------------------------------------------------------------------------------

bool ReloadCompilationLists(QWidget *parent) {
  // LoadCompilationLists reports failure as a message text, and an empty text means success. On
  // failure the message is shown as critical over parent, which may be null.
  const std::string error = LoadCompilationLists(dataFolder().toStdString(), compilationLists());
  if (error.empty()) return true;
  Messages::show(QString::fromStdString(error), MessageKind::Critical, parent);
  return false;
}

// Qt::Window keeps the launcher a top-level window even when it is given a parent.
Demarrage::Demarrage(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("Demarrage");
  setWindowTitle("Choose an application");
  auto *grid = new QGridLayout(this);
  grid->setSpacing(18);
  for (int i = 0; i < 6; ++i) {
    const LauncherChoice &c = kChoices[i];
    auto *picture = new QToolButton;
    // The suffix 0 to 5 gives each of the six pictures and labels a distinct object name.
    picture->setObjectName(QString("Picture1_%1").arg(i));
    picture->setIcon(QIcon(pictogram(c.colour, QString::fromUtf8(c.glyph))));
    picture->setIconSize(QSize(72, 72));
    picture->setAutoRaise(true);
    picture->setCursor(Qt::PointingHandCursor);
    if (*c.pictureTip) picture->setToolTip(c.pictureTip);
    auto *label = new QLabel(c.label);
    label->setObjectName(QString("Label1_%1").arg(i));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFixedWidth(170);
    if (*c.labelTip) label->setToolTip(c.labelTip);
    // The index is captured by value, so each picture calls choose with its own entry.
    connect(picture, &QToolButton::clicked, this, [this, i] { choose(i); });
    auto *cell = new QVBoxLayout;
    cell->addWidget(picture, 0, Qt::AlignHCenter);
    cell->addWidget(label, 0, Qt::AlignHCenter);
    // For example, entry 4 lands at row 1, column 1.
    grid->addLayout(cell, i / 3, i % 3);
  }
  // F1 opens the help here too, as in every work window.
  auto *help = new QShortcut(QKeySequence::HelpContents, this);
  help->setObjectName("HelpShortcut");
  connect(help, &QShortcut::activated, this, [] {
    if (QWidget *w = WindowRegistry::load("frmHelp")) {
      w->show();
      w->raise();
    }
  });
}

void Demarrage::choose(int index) {
  // The lists are reread on every choice. If reading fails, nothing happens, including for Quit.
  if (!ReloadCompilationLists(this)) return;
  // A window name that the registry cannot load does nothing, and the launcher stays as it is.
  // Only the work windows hide the launcher; the server connection leaves it visible.
  auto openWorkWindow = [this](const char *name, bool hideLauncher) {
    QWidget *w = WindowRegistry::load(name);
    if (!w) return;
    if (hideLauncher) hide();
    w->show();
    w->raise();
    w->activateWindow();
  };
  switch (index) {
    case 0: openWorkWindow("frmMain", false); break;
    case 1: openWorkWindow("frmRate", true); break;
    case 2: openWorkWindow("frmRmat", true); break;
    case 3: openWorkWindow("frmpot", true); break;
    case 4: OpenWebSite(); break;
    // Quit closes every registered window rather than only the launcher.
    case 5: WindowRegistry::closeAllWindows(); break;
    default: break;
  }
}

// The rectangle is first centred on the anchor, then clamped into the screen; right()+1 is used
// because QRect's right edge is inclusive. Example: size 400x300 on anchor (100,100,200x200) gives
// x = 100+(200-400)/2 = 0 and y = 100+(200-300)/2 = 50, and a 1920x1080 screen keeps (0,50). A
// size larger than the screen is pinned to the left or top edge, because max is applied last.
QPoint CentredPosition(const QSize &size, const QRect &anchor, const QRect &screen) {
  int x = anchor.x() + (anchor.width() - size.width()) / 2;
  int y = anchor.y() + (anchor.height() - size.height()) / 2;
  x = std::max(screen.left(), std::min(x, screen.right() + 1 - size.width()));
  y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
  return {x, y};
}

namespace {
// Falls back to the primary screen when no widget is given or the widget has no screen. With no
// screen at all it returns an empty QRect, which callers reject through isValid.
QRect availableScreenArea(const QWidget *near) {
  const QScreen *screen = near ? near->screen() : QGuiApplication::primaryScreen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}
} // namespace

// The launcher opens in the middle of the screen the first time it is shown; later it keeps
// wherever the user moved it.
void Demarrage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  const QRect area = availableScreenArea(this);
  // frameGeometry includes the window frame, so the whole decorated window is centred and clamped,
  // not only its contents.
  if (area.isValid()) move(CentredPosition(frameGeometry().size(), area, area));
}

void Demarrage::closeEvent(QCloseEvent *event) {
  // The close is accepted, and closing the rest is deferred to the next turn of the event loop
  // rather than run inside this event. When the close happens while all windows are already being
  // closed, nothing more is scheduled.
  event->accept();
  if (!WindowRegistry::closingAll())
    QTimer::singleShot(0, [] { WindowRegistry::closeAllWindows(); });
}

// ---------------------------------------------------------------------------------------------

FrmAbout::FrmAbout(QWidget *parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle(QString::fromUtf8("À propos de Projet1"));
  auto *icon = new QLabel;
  icon->setObjectName("picIcon");
  icon->setPixmap(pictogram(QColor(0xc6, 0x28, 0x28), "T"));
  auto *title = new QLabel("Tarvena for Windows");
  title->setObjectName("lblTitle");
  QFont f = title->font();
  f.setPointSizeF(f.pointSizeF() * 1.5);
  f.setBold(true);
  title->setFont(f);
  // The label is built from the first three dot-separated parts; QStringList::value gives an empty
  // string for a part that is absent, and any fourth part is left out.
  const QStringList parts = QString(kVersion).split('.');
  auto *version =
      new QLabel("Version " + parts.value(0) + "." + parts.value(1) + "." + parts.value(2));
  version->setObjectName("lblVersion");
  auto *description = new QLabel(
      "A workbench for thermonuclear reaction rates: S-factor fits, non-resonant and resonant "
      "rates with analytic fits, compared with the CA88 and KESTO compilations.");
  description->setObjectName("lblDescription");
  description->setWordWrap(true);
  auto *disclaimer = new QLabel(
      "Problems and comments: please write to the Tarvena team "
      "through its web site.");
  disclaimer->setObjectName("lblDisclaimer");
  disclaimer->setWordWrap(true);
  auto *ok = new QPushButton("OK");
  ok->setObjectName("cmdOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  auto *sysInfo = new QPushButton(QString::fromUtf8("Infos &système..."));
  sysInfo->setObjectName("cmdSysInfo");
  connect(sysInfo, &QPushButton::clicked, this, &FrmAbout::showSystemInformation);

  auto *text = new QVBoxLayout;
  text->addWidget(title);
  text->addWidget(version);
  text->addWidget(description);
  text->addWidget(disclaimer);
  auto *top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(sysInfo);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  resize(460, 220);
}

void FrmAbout::showSystemInformation() {
  // The desktop's own system-information tools, where one is installed.
  for (const char *tool : {"hardinfo", "gnome-system-monitor", "ksysguard", "xfce4-taskmanager"}) {
    const QString path = QStandardPaths::findExecutable(tool);
    if (!path.isEmpty() && QFileInfo(path).isExecutable() && QProcess::startDetached(path, {}))
      return;
  }
  Messages::show(
      QString::fromUtf8("Les informations système ne sont pas disponibles pour l'instant"),
      MessageKind::Info, this);
}

// ---------------------------------------------------------------------------------------------

FrmHelp::FrmHelp(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmHelp");
  setWindowTitle("Tarvena help");
  browser_ = new QTextBrowser;
  browser_->setObjectName("brwHelp");
  // Links to outside pages open in the system's browser, while relative links resolve against the
  // help folder through the search paths.
  browser_->setOpenExternalLinks(true);
  const QString helpFolder = dataFolder() + "/help";
  browser_->setSearchPaths({helpFolder});
  auto *bar = new QToolBar;
  auto *back = bar->addAction("Back", browser_, &QTextBrowser::backward);
  back->setObjectName("Back");
  auto *forward = bar->addAction("Forward", browser_, &QTextBrowser::forward);
  forward->setObjectName("Forward");
  auto *home = bar->addAction("Home", browser_, &QTextBrowser::home);
  home->setObjectName("Home");
  // Both actions stay disabled until the browser reports that history exists in that direction.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, &FrmHelp::updateTitle);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  layout->addWidget(browser_);
  const QString index = helpFolder + "/index.html";
  // When index.html is missing, a short page names the folder, escaped so that characters in the
  // path are not read as HTML.
  if (QFileInfo::exists(index))
    browser_->setSource(QUrl::fromLocalFile(index));
  else
    browser_->setHtml("<p>The help pages were not found in " + helpFolder.toHtmlEscaped() +
                      ".</p>");
  resize(760, 620);
  // Called once here because a page set with setHtml has no source to change, so the title would
  // otherwise keep its initial text.
  updateTitle();
}

// "Tarvena help" once, followed by the page's own title when it is another page than the
// contents (whose title is "Tarvena help" itself).
void FrmHelp::updateTitle() {
  const QString base = "Tarvena help";
  const QString page = browser_->documentTitle().trimmed();
  // Example: a page titled "Rates" gives "Tarvena help - Rates", while an untitled page or the
  // contents page gives just "Tarvena help".
  setWindowTitle(page.isEmpty() || page == base ? base : base + " - " + page);
}

// The first time it is shown the help window is centred on the launcher (where the user looks
// when the program starts), or on the screen when the launcher is not there, and kept on screen.
void FrmHelp::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  const QRect area = availableScreenArea(this);
  if (!area.isValid()) return;
  const QWidget *launcher = WindowRegistry::loaded("Demarrage");
  // The window is centred on the launcher when it is loaded, and otherwise on the available screen
  // area.
  const QRect anchor = launcher ? launcher->frameGeometry() : area;
  QSize size = frameGeometry().size();
  // Only a window larger than the area is shrunk, to at most nine tenths of it. With a 1280x600
  // area, the 620 px height exceeds 600 and becomes min(620, 540) = 540, while the width stays
  // 760.
  if (size.width() > area.width() || size.height() > area.height()) {
    resize(std::min(width(), area.width() * 9 / 10), std::min(height(), area.height() * 9 / 10));
    size = frameGeometry().size();
  }
  move(CentredPosition(size, anchor, area));
}

// ---------------------------------------------------------------------------------------------

FrmBrowser::FrmBrowser(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmBrowser");
  setWindowTitle("Tarvena Web site");
  // Every window that opens one wants the maker's web site unless it says otherwise.
  startingAddress_ = websiteAddress();
  // The window never appears on screen; showing it serves only to trigger showEvent.
  setAttribute(Qt::WA_DontShowOnScreen, true);
}

void FrmBrowser::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // fromUserInput also accepts an address written without a scheme. An empty or invalid address
  // opens nothing, but the window still closes.
  const QUrl url = QUrl::fromUserInput(startingAddress_);
  if (!startingAddress_.isEmpty() && url.isValid()) {
    // Headless runs write a note on standard error instead of handing the address to the desktop.
    if (Messages::headless())
      std::fprintf(stderr, "note: web site %s\n", url.toString().toUtf8().constData());
    else
      QDesktopServices::openUrl(url);
  }
  // The system's browser shows the page; this window has nothing more to do.
  QTimer::singleShot(0, this, &QWidget::close);
}

// Each name maps to a factory, so the registry builds a window only when that name is first asked
// for.
void registerShellWindows() {
  WindowRegistry::registerWindow("frmSplash", [] { return new FrmSplash; });
  WindowRegistry::registerWindow("Demarrage", [] { return new Demarrage; });
  WindowRegistry::registerWindow("frmAbout", [] { return new FrmAbout; });
  WindowRegistry::registerWindow("frmHelp", [] { return new FrmHelp; });
  WindowRegistry::registerWindow(
      "frmBrowser", [] { return new FrmBrowser; }, true);
}

void OpenWebSite() {
  // If the registry yields nothing, or an object that is not an FrmBrowser, the cast gives null
  // and nothing opens.
  auto *browser = qobject_cast<FrmBrowser *>(WindowRegistry::create("frmBrowser"));
  if (!browser) return;
  browser->setStartingAddress(websiteAddress());
  browser->show();
}

// ---------------------------------------------------------------------------------------------

void Main(bool showSplash) {
  // The temperature grid is built once (its first use builds it).
  (void)T9Grid();
  // The launcher is loaded and shown before the splash is unloaded, and the constants are read
  // after that, loading the constants window without showing it.
  auto finish = [] {
    QWidget *launcher = WindowRegistry::load("Demarrage");
    if (QWidget *splash = WindowRegistry::loaded("frmSplash")) WindowRegistry::unload(splash);
    launcher->show();
    // Reading the constants' boxes loads the constants window without showing it.
    if (auto *constants = qobject_cast<FrmConstants *>(WindowRegistry::load("frmconstants")))
      physicalConstants() = constants->readBoxes();
  };
  // Without a splash, the launcher appears at once, with no delay.
  if (!showSplash) {
    finish();
    return;
  }
  // The repaint draws the splash immediately instead of waiting for the event loop to start.
  QWidget *splash = WindowRegistry::load("frmSplash");
  splash->show();
  splash->repaint();
  // Three seconds on the monotonic clock behind QTimer, the event loop running meanwhile.
  QTimer::singleShot(3000, finish);
}

} // namespace tarvena
