#include "windows.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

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

// Keeps a top-level window within the screen's available area each time it is shown: a window
// laid out for a large desktop (1440 x 820) would otherwise open with its edges and its
// buttons out of reach on a 1280 x 800 screen.
class ScreenFit : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto *window = static_cast<QWidget *>(watched);
      if (window->isWindow()) FitWindowToScreen(window);
    }
    return false;
  }
};

ScreenFit *screenFit() {
  static ScreenFit *fit = new ScreenFit(QCoreApplication::instance());
  return fit;
}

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

QRect FittedGeometry(const QRect &geometry, const QMargins &frame, const QSize &minimum,
                     const QRect &area) {
  // The frame (title bar, borders) is outside the geometry and must be on screen too.
  const int width = std::max(
      minimum.width(), std::min(geometry.width(), area.width() - frame.left() - frame.right()));
  const int height = std::max(
      minimum.height(), std::min(geometry.height(), area.height() - frame.top() - frame.bottom()));
  const int frameWidth = width + frame.left() + frame.right();
  const int frameHeight = height + frame.top() + frame.bottom();
  // The top-left corner of the frame is pulled back inside; a window that cannot shrink below
  // the screen keeps its title bar (the top-left corner) reachable.
  int left = geometry.x() - frame.left(), top = geometry.y() - frame.top();
  left = std::max(area.left(), std::min(left, area.left() + area.width() - frameWidth));
  top = std::max(area.top(), std::min(top, area.top() + area.height() - frameHeight));
  return {left + frame.left(), top + frame.top(), width, height};
}

void FitWindowToScreen(QWidget *window) {
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect geometry = window->geometry(), frameGeometry = window->frameGeometry();
  const QMargins frame(geometry.left() - frameGeometry.left(), geometry.top() - frameGeometry.top(),
                       frameGeometry.right() - geometry.right(),
                       frameGeometry.bottom() - geometry.bottom());
  const QRect area = screen->availableGeometry();
  // A layout whose least size is larger than the screen (a tall grid, a long row of boxes) is
  // given the screen's room as an explicit least size: its controls are squeezed a little
  // rather than pushed off the screen.
  const QSize room(area.width() - frame.left() - frame.right(),
                   area.height() - frame.top() - frame.bottom());
  if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
    window->setMinimumSize(window->minimumSize().boundedTo(room));
  const QRect fitted = FittedGeometry(geometry, frame, window->minimumSize(), area);
  if (fitted.size() != geometry.size()) window->resize(fitted.size());
  if (fitted.topLeft() != geometry.topLeft())
    window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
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
  w->installEventFilter(screenFit());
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
