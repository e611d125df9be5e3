// Writing a whole file so that a failure never costs the previous file: the bytes go to a
// temporary file beside the target, every write is checked, and the temporary file replaces the
// target only when complete and flushed.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarvena {

// Writes `bytes` as the file `path`. Returns an empty string on success, otherwise the system's
// reason (as strerror gives it: "No space left on device", "File too large", ...), in which case
// any previous file of that name is unchanged and no temporary file is left. A new file gets the
// permissions the user's umask gives any new file.
QString WriteFileSafely(const QString &path, const QByteArray &bytes);

} // namespace tarvena
