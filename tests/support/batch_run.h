// Runs the headless driver tarvena-batch as a separate process, the way scripts and users run it:
// the offscreen platform, the C locale, the shipped data of the source tree.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tarvena::testing {

struct BatchRun {
  int status = -1;
  QString out, err;
};

// TARVENA_BATCH (the driver's path) and TARVENA_SOURCE_DIR are defined by the test's build.
inline BatchRun runBatch(const QStringList &args, const QProcessEnvironment &extra = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TARVENA_DATA_DIR", TARVENA_SOURCE_DIR "/data");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LC_ALL", "C");
  env.insert(extra);
  p.setProcessEnvironment(env);
  p.start(TARVENA_BATCH, args);
  if (!p.waitForFinished(120000)) p.kill();
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

} // namespace tarvena::testing
