#include "windows.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

namespace tarvena {

namespace {
struct Entry {
  WindowRegistry::Factory factory;
  bool multi = false;
};
QMap<QString, Entry> &factories() {
  static QMap<QString, Entry> f;
  return f;
}
QList<QPointer<QWidget>> &loadOrder() {
  static QList<QPointer<QWidget>> l;
  return l;
}
bool g_closingAll = false;

void track(QWidget *w, const QString &name) {
  w->setProperty("tarvenaWindowType", name);
  loadOrder().append(w);
}
void prune() {
  auto &l = loadOrder();
  l.erase(std::remove_if(l.begin(), l.end(), [](const QPointer<QWidget> &p) { return p.isNull(); }),
          l.end());
}
} // namespace

QAction *namedAction(QMenu *menu, const QString &name, const QString &caption) {
  QAction *action = menu->addAction(caption);
  action->setObjectName(controlObjectName(name));
  return action;
}

QWidget *showRegisteredWindow(const QString &name, bool newInstance) {
  QWidget *window = newInstance ? WindowRegistry::create(name) : WindowRegistry::load(name);
  if (!window) return nullptr;
  window->show();
  window->raise();
  return window;
}

QString controlObjectName(const QString &name) {
  static const QRegularExpression re(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(\s*(\d+)\s*\)\s*$)");
  const auto m = re.match(name);
  if (m.hasMatch()) return m.captured(1) + "_" + m.captured(2);
  return name.trimmed();
}

void WindowRegistry::registerWindow(const QString &name, Factory factory, bool multiInstance) {
  factories()[name] = Entry{std::move(factory), multiInstance};
}

bool WindowRegistry::isRegistered(const QString &name) {
  return factories().contains(name);
}

QStringList WindowRegistry::registeredNames() {
  return factories().keys();
}

QWidget *WindowRegistry::loaded(const QString &name) {
  prune();
  for (const auto &w : loadOrder())
    if (w && w->property("tarvenaWindowType").toString() == name) return w;
  return nullptr;
}

QWidget *WindowRegistry::load(const QString &name) {
  if (QWidget *w = loaded(name)) return w;
  return create(name);
}

QWidget *WindowRegistry::create(const QString &name) {
  auto it = factories().find(name);
  if (it == factories().end()) return nullptr;
  QWidget *w = it->factory();
  if (!w) return nullptr;
  w->setAttribute(Qt::WA_DeleteOnClose, true);
  if (w->objectName().isEmpty()) w->setObjectName(name);
  track(w, name);
  return w;
}

QList<QWidget *> WindowRegistry::loadedWindows() {
  prune();
  QList<QWidget *> out;
  for (const auto &w : loadOrder()) out << w.data();
  return out;
}

void WindowRegistry::unload(QWidget *window) {
  if (!window) return;
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  window->close();
  // A window whose close was refused still goes: unloading is not negotiable.
  QPointer<QWidget> guard(window);
  if (guard) delete guard.data();
  prune();
}

void WindowRegistry::showLauncher() {
  if (g_closingAll) return;
  if (QWidget *launcher = load("Demarrage")) {
    launcher->show();
    launcher->raise();
  }
}

void WindowRegistry::closeAllWindows() {
  if (g_closingAll) return;
  const QList<QWidget *> windows = loadedWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (auto *work = dynamic_cast<UnsavedWork *>(*it); work && !work->confirmDiscard()) return;
  g_closingAll = true;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    QPointer<QWidget> w(*it);
    if (w) unload(w);
  }
  prune();
  g_closingAll = false;
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

bool WindowRegistry::closingAll() {
  return g_closingAll;
}

void WindowRegistry::reset() {
  prune();
  const QList<QWidget *> windows = loadedWindows();
  g_closingAll = true;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    QPointer<QWidget> w(*it);
    if (w) delete w.data();
  }
  g_closingAll = false;
  loadOrder().clear();
}

} // namespace tarvena
