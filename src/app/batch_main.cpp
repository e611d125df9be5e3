// tarvena-batch: the workbench's windows without a display, driven by steps on the command line.
#include "app/ui/shellwindows.h"
#include "batch.h"
#include "common/messages.h"
#include "common/windows.h"
#include "reaction/reaction.h"
#include "reaction/ui/frmconstants.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform answers requests a desktop would honour (raising a window, focus,
// size hints) with warnings of its own. They say nothing about the calculation, so they are
// dropped; every other warning keeps going to standard error.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  const bool platformNoise =
      message.startsWith("This plugin does not support") ||
      (context.category && QByteArray(context.category).startsWith("qt.qpa.") &&
       type != QtFatalMsg);
  if (platformNoise) return;
  if (g_defaultHandler) g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[]) {
  g_defaultHandler = qInstallMessageHandler(dropPlatformNoise);
  // Without a display the windows live on the offscreen platform. A run that takes pictures on a
  // display (an X server such as Xvfb) draws on it instead: the offscreen screen is 800 x 800 and
  // would squeeze the windows and cut their texts.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    bool pictures = false;
    for (int i = 1; i < argc; ++i) pictures = pictures || std::strcmp(argv[i], "--screenshot") == 0;
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", pictures && display ? "xcb" : "offscreen");
  }
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // A private runtime folder, so that Qt has one without a desktop session.
    const QByteArray runtime =
        QDir::tempPath().toLocal8Bit() + "/tarvena-runtime-" + QByteArray::number(getuid());
    QDir().mkpath(QString::fromLocal8Bit(runtime));
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
  }
  QApplication app(argc, argv);
  // Numbers are written and read with a decimal point whatever the desktop's language.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (arguments.isEmpty() || arguments.first() == "--help") {
    std::fputs(tarvena::BatchDriver::usage().toUtf8().constData(),
               arguments.isEmpty() ? stderr : stdout);
    return arguments.isEmpty() ? 2 : 0;
  }
  tarvena::Messages::setHeadless(true);
  tarvena::RegisterAllWindows();
  // As at start-up: the constants from the hidden constants window, the compilation lists as the
  // launcher reads them before opening a work window.
  if (auto *constants =
          qobject_cast<tarvena::FrmConstants *>(tarvena::WindowRegistry::load("frmconstants")))
    tarvena::physicalConstants() = constants->readBoxes();
  tarvena::ReloadCompilationLists(nullptr);
  QTextStream out(stdout);
  tarvena::BatchDriver driver(out);
  const int status = driver.run(arguments);
  out.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  // Windows are torn down without running their close handlers' side effects.
  std::_Exit(status);
}
