// Runs one engine call off the user-interface thread. While it runs, the window's commands that
// would start a second run are disabled, its status bar shows the progress texts and a "Stop"
// button that sets the run's cancel flag; the result is handed back on the user-interface thread.
// The headless driver and the tests wait for every run with BackgroundRun::waitAll().
#pragma once

#include "common/runcontext.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;

namespace tarvena {

struct BackgroundOptions {
  QList<QPointer<QWidget>> commands; // disabled while the run lasts
  QList<QPointer<QAction>> actions;  // menu items disabled while the run lasts
  QString startText;                 // first status text ("Calculation in progress...")
  // Status text of the engine's counted progress, %1 steps done of %2.
  QString progressText = QStringLiteral("%1 of %2");
  bool stoppable = true; // shows the Stop button
};

class BackgroundRun {
 public:
  // Runs `work` on a worker thread and then `done(result)` on the user-interface thread, unless
  // `window` was destroyed meanwhile. Returns false (and runs nothing) when the window already
  // has a run going. Should `work` end by an exception, `done` is not called and the window
  // shows the general message "An error occured somewhere. Please check your data." instead.
  template <class Result>
  static bool start(QWidget *window, BackgroundOptions options,
                    std::function<Result(const RunContext &)> work,
                    std::function<void(Result &&)> done) {
    auto result = std::make_shared<Result>();
    return startErased(
        window, std::move(options),
        [work = std::move(work), result](const RunContext &context) { *result = work(context); },
        [done = std::move(done), result] { done(std::move(*result)); });
  }

  // True while `window` (or, with nullptr, any window) has a run going.
  static bool busy(const QWidget *window = nullptr);
  // Asks the run of `window` to stop (its cancel flag); the result still arrives.
  static void stop(const QWidget *window);
  // Processes events until no run is left, the results delivered. Used by tarvena-batch after
  // each step, by tests, and before a window is closed.
  static void waitAll();

  // For tests: called on the worker thread at every progress report of every run, before the
  // report is passed on to the window, so that a test can hold a run at a chosen step. Empty
  // (the default) for none.
  static void setProgressHook(std::function<void(int done, int total)> hook);

 private:
  static bool startErased(QWidget *window, BackgroundOptions options,
                          std::function<void(const RunContext &)> work,
                          std::function<void()> deliver);
};

} // namespace tarvena
