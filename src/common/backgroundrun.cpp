#include "backgroundrun.h"

#include "common/messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

#include <atomic>
#include <map>

namespace tarvena {

namespace {
// One run in flight. It lives until its result has been delivered on the user-interface thread.
struct Run {
  QPointer<QWidget> window;
  BackgroundOptions options;
  std::atomic<bool> cancel{false};
  QPointer<QPushButton> stopButton;
  QThread *thread = nullptr;
  // Set on the worker when the work ended by an exception: nothing is delivered and the window
  // shows the general message instead, rather than the program ending.
  std::atomic<bool> faulted{false};
};

std::function<void(int, int)> &progressHook() {
  static std::function<void(int, int)> hook;
  return hook;
}

std::map<const QWidget *, std::shared_ptr<Run>> &runs() {
  static std::map<const QWidget *, std::shared_ptr<Run>> r;
  return r;
}

QStatusBar *statusBarOf(QWidget *window) {
  if (auto *main = qobject_cast<QMainWindow *>(window)) return main->statusBar();
  return window ? window->findChild<QStatusBar *>() : nullptr;
}

void setCommandsEnabled(Run &run, bool enabled) {
  for (const auto &w : run.options.commands)
    if (w) w->setEnabled(enabled);
  for (const auto &a : run.options.actions)
    if (a) a->setEnabled(enabled);
}

void showStatus(const QPointer<QWidget> &window, const QString &text) {
  if (QStatusBar *bar = statusBarOf(window)) bar->showMessage(text);
}
} // namespace

bool BackgroundRun::startErased(QWidget *window, BackgroundOptions options,
                                std::function<void(const RunContext &)> work,
                                std::function<void()> deliver) {
  if (runs().count(window) != 0) return false;
  auto run = std::make_shared<Run>();
  run->window = window;
  run->options = std::move(options);
  runs()[window] = run;

  setCommandsEnabled(*run, false);
  if (!run->options.startText.isEmpty()) showStatus(run->window, run->options.startText);
  if (run->options.stoppable) {
    if (QStatusBar *bar = statusBarOf(window)) {
      auto *stop = new QPushButton(QStringLiteral("Stop"), bar);
      stop->setObjectName(QStringLiteral("cmdStop"));
      QObject::connect(stop, &QPushButton::clicked, [raw = run.get()] { raw->cancel = true; });
      bar->addPermanentWidget(stop);
      stop->show();
      run->stopButton = stop;
    }
  }

  // Progress texts travel to the user-interface thread as events of the application object; the
  // window is looked at only there, so a window destroyed meanwhile simply drops them.
  auto context = std::make_shared<RunContext>();
  context->cancel = &run->cancel;
  const QPointer<QWidget> target = window;
  auto post = [target](const QString &text) {
    QMetaObject::invokeMethod(
        qApp,
        [target, text] {
          if (target) showStatus(target, text);
        },
        Qt::QueuedConnection);
  };
  context->status = [post](const std::string &text) { post(QString::fromStdString(text)); };
  context->progress = [post, format = run->options.progressText, hook = progressHook()](int done,
                                                                                        int total) {
    if (hook) hook(done, total);
    post(format.arg(done).arg(total));
  };

  run->thread = QThread::create([work = std::move(work), context, raw = run.get()] {
    // An exception leaving a worker thread would end the program; engines report their faults
    // in their results, so one arriving here (memory exhausted) is a fault of the run alone.
    try {
      work(*context);
    } catch (...) {
      raw->faulted = true;
    }
  });
  QObject::connect(
      run->thread, &QThread::finished, qApp,
      [run, deliver = std::move(deliver), window] {
        runs().erase(window);
        run->thread->deleteLater();
        if (run->stopButton) run->stopButton->deleteLater();
        if (!run->window) return;
        setCommandsEnabled(*run, true);
        if (QStatusBar *bar = statusBarOf(run->window)) bar->clearMessage();
        if (run->faulted) {
          Messages::show(QString::fromUtf8(kGeneralFault), MessageKind::Critical, run->window);
          return;
        }
        deliver();
      },
      Qt::QueuedConnection);
  run->thread->start();
  return true;
}

bool BackgroundRun::busy(const QWidget *window) {
  if (window == nullptr) return !runs().empty();
  return runs().count(window) != 0;
}

void BackgroundRun::stop(const QWidget *window) {
  auto it = runs().find(window);
  if (it != runs().end()) it->second->cancel = true;
}

void BackgroundRun::setProgressHook(std::function<void(int done, int total)> hook) {
  progressHook() = std::move(hook);
}

void BackgroundRun::waitAll() {
  // With nothing running there is nothing to wait for, and no event is processed: a caller's
  // pending events (a window closed a moment ago) stay as they were.
  if (runs().empty()) return;
  while (!runs().empty()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  QCoreApplication::processEvents();
}

} // namespace tarvena
