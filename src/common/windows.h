// Window services shared by every window: control names, the registry of loaded windows (one
// instance per window type, created on first use), the return to the launcher and quitting, and
// the list of tagged controls through which documents are saved and read.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace tarvena {

// "Text2(0)" and "Text2_0" name the same control; objectNames use the underscore form.
QString controlObjectName(const QString &name);

template <class T>
T *control(const QObject *window, const QString &name) {
  return window->findChild<T *>(controlObjectName(name));
}

// A control given its name as a window builds it: named(new QLineEdit, "Text2(0)").
template <class T>
T *named(T *widget, const QString &name) {
  widget->setObjectName(controlObjectName(name));
  return widget;
}

// A menu item appended to `menu` under its name ("mnuload(0)" becomes mnuload_0).
QAction *namedAction(QMenu *menu, const QString &name, const QString &caption);

// Where a window of `geometry` (its client area; `frame` the title bar and borders around it)
// goes so that it lies within `area`, the screen's available geometry: smaller when it does not
// fit (never below `minimum`), moved back inside when it sticks out. Every registered window
// is fitted so each time it is shown; a window whose layout cannot shrink that far gets the
// screen's room as its least size.
QRect FittedGeometry(const QRect &geometry, const QMargins &frame, const QSize &minimum,
                     const QRect &area);
void FitWindowToScreen(QWidget *window);

// Shows the loaded window of that type (created on first use), or with `newInstance` a new one
// of a multi-instance type, in front. nullptr for an unknown type.
QWidget *showRegisteredWindow(const QString &name, bool newInstance = false);

// What a document saves of a control.
enum class Tag { Texte, Label, Option, Liste, Combo, Sheet, Chart };

struct TaggedControl {
  Tag tag;
  QWidget *widget;
};

// A window whose state can be saved to a document. The order of the list is the file format:
// it changes only on purpose.
class TaggedWindow {
 public:
  virtual ~TaggedWindow() = default;
  virtual std::vector<TaggedControl> taggedControls() const = 0;
};

// A window that may hold unsaved work. Before the program quits, closeAllWindows() asks each
// such window; a window that answers false (the user cancelled) stops the quit.
class UnsavedWork {
 public:
  virtual ~UnsavedWork() = default;
  // Asks "Save changes?" when there are unsaved changes and saves on Yes. True when the window
  // may go: nothing unsaved, saved, or the user chose to discard.
  virtual bool confirmDiscard() = 0;
};

class WindowRegistry {
 public:
  using Factory = std::function<QWidget *()>;

  // `multiInstance` windows (the web browser) are created anew by every create().
  static void registerWindow(const QString &name, Factory factory, bool multiInstance = false);
  static bool isRegistered(const QString &name);
  // The names of every registered window type, in alphabetical order.
  static QStringList registeredNames();

  // The loaded window of that type, created hidden on first use; nullptr for an unknown name.
  static QWidget *load(const QString &name);
  // The loaded window of that type, or nullptr when it is not loaded.
  static QWidget *loaded(const QString &name);
  // A new instance of a multi-instance window type.
  static QWidget *create(const QString &name);
  // Every loaded window, in load order.
  static QList<QWidget *> loadedWindows();
  // Closes and deletes a window.
  static void unload(QWidget *window);

  // Shows the launcher (does nothing while every window is being unloaded).
  static void showLauncher();
  // Unloads every loaded window, the most recently loaded first; the program ends when none is
  // left. Windows with unsaved work are asked first; a cancel there stops the quit.
  static void closeAllWindows();
  static bool closingAll();

  // Forgets every window (used between tests).
  static void reset();
};

} // namespace tarvena
