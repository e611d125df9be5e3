#include "charts/safewrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarvena {

namespace {

QString systemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `bytes` to `fd`; 0 on success, otherwise the errno of the failed write.
int writeAll(int fd, const QByteArray &bytes) {
  const char *data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    data += written;
    left -= written;
  }
  return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

} // namespace

QString WriteFileSafely(const QString &path, const QByteArray &bytes) {
  // Qt's own write path reports a failed write as "Unknown error"; the bytes are written to the
  // temporary file's descriptor directly so that the system's reason reaches the user.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
  const int fd = file.handle();
  const int error = fd >= 0 ? writeAll(fd, bytes) : EBADF;
  if (error != 0) {
    file.cancelWriting();
    file.commit(); // removes the temporary file; the target is untouched
    return systemReason(error);
  }
  if (!file.commit()) return file.errorString();
  return QString();
}

} // namespace tarvena
