#include "shellwindows.h"

#include "common/windows.h"
#include "reaction/frmconstants.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace tarvena {

#ifdef TARVENA_HAVE_CHARTS
void registerChartWindows();
#endif
#ifdef TARVENA_HAVE_RATEUI
void registerRateWindow();
#endif
#ifdef TARVENA_HAVE_SERVER
void registerServerWindows();
#endif

namespace {
// A work window that later releases fill: its caption, a File menu to return or quit, and the
// launcher shown when it is closed.
class PlaceholderWindow : public QMainWindow {
public:
  PlaceholderWindow(const QString &name, const QString &caption) {
    setObjectName(name);
    setWindowTitle(caption);
    auto *file = menuBar()->addMenu("&File");
    auto *newApp = file->addAction("New application...");
    newApp->setObjectName(name == "frmMain" || name == "frmRate" ? "mnuNewapp" : "mnuNewcalc");
    connect(newApp, &QAction::triggered, this, [this] {
      hide();
      WindowRegistry::showLauncher();
    });
    auto *quit = file->addAction("&Quit");
    quit->setObjectName("mnuFileExit");
    connect(quit, &QAction::triggered, [] { WindowRegistry::closeAllWindows(); });
    auto *text = new QLabel("This calculation is not available in this release.");
    text->setAlignment(Qt::AlignCenter);
    setCentralWidget(text);
    resize(640, 420);
  }

protected:
  void closeEvent(QCloseEvent *event) override {
    WindowRegistry::showLauncher();
    event->accept();
  }
};


QWidget *placeholder(const QString &name, const QString &caption) {
  return new PlaceholderWindow(name, caption);
}
} // namespace

void RegisterAllWindows() {
  WindowRegistry::registerWindow("frmSplash", [] { return new frmSplash; });
  WindowRegistry::registerWindow("Demarrage", [] { return new Demarrage; });
  WindowRegistry::registerWindow("frmAbout", [] { return new frmAbout; });
  WindowRegistry::registerWindow("frmHelp", [] { return new frmHelp; });
  WindowRegistry::registerWindow("frmBrowser", [] { return new frmBrowser; }, true);
  registerConstantsWindow();
  // Work windows of later releases: their captions, a way back to the launcher.
  WindowRegistry::registerWindow("frmMain", [] {
    return placeholder("frmMain", "Web access to the Kesto server");
  });
  WindowRegistry::registerWindow("frmRmat", [] { return placeholder("frmRmat", "R-matrix calculation"); });
  WindowRegistry::registerWindow("frmpot", [] { return placeholder("frmpot", "Potential calculation"); });
  WindowRegistry::registerWindow("frmRate", [] {
    return placeholder("frmRate", "Tarvena 1.0 - Rate Calculation - document1.ttp");
  });
#ifdef TARVENA_HAVE_CHARTS
  registerChartWindows();
#endif
#ifdef TARVENA_HAVE_RATEUI
  registerRateWindow();
#endif
#ifdef TARVENA_HAVE_SERVER
  registerServerWindows(); // frmImport, frmconnect, frmFtp and frmMain
#endif
}

} // namespace tarvena
