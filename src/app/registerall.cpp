#include "app/ui/shellwindows.h"

#include "common/windows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <utility>

namespace tarvena {

// Generated at configure time: calls the registration function of every window library.
void RegisterWindowLibraries();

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
  RegisterWindowLibraries();
  // Work windows of subsystems that have no window library yet: their captions and a way back to
  // the launcher. A library that registers one of these names replaces its placeholder.
  const std::pair<const char *, const char *> placeholders[] = {
      {"frmMain", "Web access to the Kesto server"},
      {"frmRmat", "R-matrix calculation"},
      {"frmpot", "Potential calculation"},
  };
  for (const auto &[name, caption] : placeholders) {
    if (WindowRegistry::isRegistered(name)) continue;
    WindowRegistry::registerWindow(name, [name = QString(name), caption = QString(caption)] {
      return placeholder(name, caption);
    });
  }
}

} // namespace tarvena
