// Writing a whole file so that a failed write never costs the user the previous file: the bytes
// go to a temporary file beside the target, every write and the final flush are checked, and
// only a file written completely replaces the old one. On any failure (a full disk, a file-size
// limit, a read-only folder) the temporary file is dropped and the old file stays as it was.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvena {

// Writes `bytes` to `fileName`. Returns an empty string on success, otherwise the system's reason
// for the failure ("No space left on device", "File too large", "Permission denied", ...).
QString writeFileChecked(const QString &fileName, const QByteArray &bytes);

// The message every failed save shows: the file, the reason, and that the old file is kept.
QString failedWriteMessage(const QString &fileName, const QString &reason);

// Test seam: while set, every write of writeFileChecked fails after `bytesBeforeFault` bytes of
// the file with the system error `errorNumber` (ENOSPC for a full disk), as a failing device
// would. std::nullopt restores normal writing.
struct InjectedWriteFault {
  qint64 bytesBeforeFault = 0;
  int errorNumber = 0;
};
void setInjectedWriteFault(std::optional<InjectedWriteFault> fault);

} // namespace tarvena
