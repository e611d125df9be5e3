#include "common/checkedwrite.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>

namespace tarvena {

namespace {

std::optional<InjectedWriteFault> &injectedFault() {
  static std::optional<InjectedWriteFault> fault;
  return fault;
}

// The system's own words for an error number; Qt's text where the system gave none.
QString reasonOf(int errorNumber, const QSaveFile &file) {
  if (errorNumber != 0) return QString::fromLocal8Bit(std::strerror(errorNumber));
  const QString qtReason = file.errorString();
  return qtReason.isEmpty() ? QStringLiteral("the write did not complete") : qtReason;
}

QString abandon(QSaveFile &file, int errorNumber) {
  const QString reason = reasonOf(errorNumber, file);
  file.cancelWriting();
  file.commit(); // with writing cancelled this only removes the temporary file
  return reason;
}

} // namespace

void setInjectedWriteFault(std::optional<InjectedWriteFault> fault) {
  injectedFault() = fault;
}

QString writeFileChecked(const QString &fileName, const QByteArray &bytes) {
  // Beyond a file-size limit the system ends the process unless the signal is ignored; ignored,
  // the write fails with EFBIG and the save reports it like any other failure.
  static const bool sizeLimitSignalIgnored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)sizeLimitSignalIgnored;
  // Saving replaces the target by a new file. A device node, a FIFO or a folder of that name
  // is not a file the user meant to replace: /dev/null would become a regular file.
  struct stat target {};
  if (::stat(QFile::encodeName(fileName).constData(), &target) == 0 && !S_ISREG(target.st_mode))
    return S_ISDIR(target.st_mode) ? QStringLiteral("it is a folder")
                                   : QStringLiteral("it is a device or a pipe, not a file");
  QSaveFile file(fileName);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) return reasonOf(errno, file);

  // Written in pieces so that a failing device is noticed at the piece it refuses.
  constexpr qint64 kPiece = 1 << 16;
  const qint64 size = bytes.size();
  for (qint64 done = 0; done < size;) {
    qint64 piece = std::min(kPiece, size - done);
    const auto &fault = injectedFault();
    if (fault && done + piece > fault->bytesBeforeFault) {
      piece = std::max<qint64>(0, fault->bytesBeforeFault - done);
      if (piece > 0) file.write(bytes.constData() + done, piece);
      file.flush();
      return abandon(file, fault->errorNumber);
    }
    errno = 0;
    const qint64 written = file.write(bytes.constData() + done, piece);
    if (written <= 0) return abandon(file, errno);
    done += written;
  }
  // The bytes may still sit in the buffer: the real writes happen here, and a full disk or a
  // file-size limit shows up now.
  errno = 0;
  if (!file.flush() || file.error() != QFileDevice::NoError) return abandon(file, errno);
  errno = 0;
  if (!file.commit()) return reasonOf(errno, file);
  return {};
}

QString failedWriteMessage(const QString &fileName, const QString &reason) {
  return QString(
             "The file %1 could not be written (%2). Any previous file of that name is "
             "unchanged.")
      .arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace tarvena
