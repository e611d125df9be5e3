/*
 * Resolves settings from environment variables first and the program's QSettings second, falling
 * back to built-in defaults; the data folder is instead found by probing beside the executable
 * before the source tree's folder.
 */
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tarvena {

namespace {
// An environment variable that is set but empty counts as unset, so the stored setting or the
// fallback is used.
QString setting(const char *env, const QString &key, const QString &fallback) {
  const QByteArray fromEnv = qgetenv(env);
  if (!fromEnv.isEmpty()) return QString::fromLocal8Bit(fromEnv);
  QSettings settings("Tarvena", "Tarvena");
  return settings.value(key, fallback).toString();
}
} // namespace

QString dataFolder() {
  const QByteArray fromEnv = qgetenv("TARVENA_DATA_DIR");
  if (!fromEnv.isEmpty()) return QString::fromLocal8Bit(fromEnv);
  if (QCoreApplication::instance()) {
    const QDir appDir(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {QStringLiteral("data"), QStringLiteral("../data")}) {
      // list_ca88 serves as the marker file: "data" is tried before "../data", and the folder
      // found is returned in canonical form.
      const QFileInfo info(appDir.filePath(candidate + "/list_ca88"));
      if (info.exists()) return QFileInfo(appDir.filePath(candidate)).canonicalFilePath();
    }
  }
  return QStringLiteral(TARVENA_SOURCE_DATA_DIR);
}

QString websiteAddress() {
  return setting("TARVENA_WEBSITE", "web/site", QStringLiteral("https://tarvena.org"));
}

QString reaclibLibraryFile() {
  return setting("TARVENA_REACLIB_LIBRARY", "rate/reaclibLibrary", QString()).trimmed();
}

QString reaclibLabel() {
  const QString label = setting("TARVENA_REACLIB_LABEL", "rate/reaclibLabel", "trva").trimmed();
  // A label that is blank after trimming falls back to "trva" too.
  return label.isEmpty() ? QStringLiteral("trva") : label;
}

void setReaclibLabel(const QString &label) {
  if (!qgetenv("TARVENA_REACLIB_LABEL").isEmpty()) return; // the environment governs
  QSettings("Tarvena", "Tarvena").setValue("rate/reaclibLabel", label);
}

} // namespace tarvena
