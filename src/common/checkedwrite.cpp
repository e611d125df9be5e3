/*
 * Adapts the toolkit-free checked writer to Qt strings. The name is encoded for the file system,
 * the returned reason comes back as local 8-bit text (empty on success), and failedWriteMessage
 * wraps a reason for display.
 */
#include "common/checkedwrite.h"

#include <QDir>
#include <QFile>

#include <string_view>

namespace tarvena {

QString writeFileChecked(const QString &fileName, const QByteArray &bytes) {
  const std::string reason =
      WriteFileChecked(QFile::encodeName(fileName).toStdString(),
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
}

QString failedWriteMessage(const QString &fileName, const QString &reason) {
  return QString(
             "The file %1 could not be written (%2). Any previous file of that name is "
             "unchanged.")
      .arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace tarvena
