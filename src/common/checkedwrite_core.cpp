#include "common/checkedwrite_core.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvena {

namespace {

std::optional<InjectedWriteFault> &injectedFault() {
  static std::optional<InjectedWriteFault> fault;
  return fault;
}

std::string systemReason(int errorNumber) {
  return errorNumber != 0 ? std::string(std::strerror(errorNumber))
                          : std::string("the write did not complete");
}

std::string folderOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links leads to (the path itself when it is no link). A link to a
// name that does not exist yet leads to that name: the new file is made there, as a shell's
// redirection would. Nothing when the chain is a loop or too long.
std::optional<std::string> linkTarget(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = !target.empty() && target.front() == '/' ? target : folderOf(path) + "/" + target;
  }
  return std::nullopt;
}

// Why an existing file of the target's name must not be replaced; empty when it may.
std::string notReplaceable(const struct stat &info) {
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "it is a device, not a file";
  if (S_ISFIFO(info.st_mode)) return "it is a FIFO (named pipe), not a file";
  if (S_ISSOCK(info.st_mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

// The permission bits a new file of this process gets.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

struct TemporaryFile {
  std::string name;
  int fd = -1;
  bool keep = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!keep && !name.empty()) ::unlink(name.c_str());
  }
};

// Writes all bytes, in pieces so that a failing device is noticed at the piece it refuses.
// Returns 0 or the error number.
int writeAll(int fd, std::string_view bytes) {
  constexpr std::size_t kPiece = 1 << 16;
  const auto &fault = injectedFault();
  for (std::size_t done = 0; done < bytes.size();) {
    std::size_t piece = std::min(kPiece, bytes.size() - done);
    if (fault && static_cast<std::int64_t>(done + piece) > fault->bytesBeforeFault) {
      piece = static_cast<std::size_t>(
          std::max<std::int64_t>(0, fault->bytesBeforeFault - static_cast<std::int64_t>(done)));
      if (piece > 0 && ::write(fd, bytes.data() + done, piece) < 0) return errno;
      return fault->errorNumber;
    }
    const ssize_t n = ::write(fd, bytes.data() + done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  if (fault && static_cast<std::int64_t>(bytes.size()) > fault->bytesBeforeFault)
    return fault->errorNumber;
  return 0;
}

} // namespace

void setInjectedWriteFault(std::optional<InjectedWriteFault> fault) {
  injectedFault() = fault;
}

std::string WriteFileChecked(const std::string &path, std::string_view bytes,
                             const std::vector<std::string> &keep) {
  // Beyond a file-size limit the system ends the process with SIGXFSZ unless the signal is
  // ignored; ignored, the write fails with EFBIG, the temporary file is removed and the failure
  // is reported like any other.
  static const bool sizeLimitSignalIgnored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)sizeLimitSignalIgnored;
  if (path.empty()) return "no file name was given";
  const std::optional<std::string> resolved = linkTarget(path);
  if (!resolved) return "it is a symbolic link that leads nowhere (a loop)";
  const std::string &target = *resolved;

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists) {
    if (std::string why = notReplaceable(existing); !why.empty()) return why;
    for (const std::string &input : keep) {
      struct stat kept {};
      if (::stat(input.c_str(), &kept) == 0 && kept.st_dev == existing.st_dev &&
          kept.st_ino == existing.st_ino)
        return "it is the input document " + input;
    }
  }

  // The temporary file lives in the target's folder so that the final rename never crosses a
  // file system, and is hidden there while it is written.
  const std::string folder = folderOf(target);
  const std::string base = target.substr(target.rfind('/') == std::string::npos
                                             ? 0
                                             : target.rfind('/') + 1);
  TemporaryFile temp;
  temp.name = folder + "/." + base + ".XXXXXX";
  temp.fd = ::mkostemp(temp.name.data(), O_CLOEXEC);
  if (temp.fd < 0) {
    const int error = errno;
    temp.name.clear();
    return systemReason(error);
  }
  if (const int error = writeAll(temp.fd, bytes); error != 0) return systemReason(error);
  if (::fsync(temp.fd) != 0) return systemReason(errno);
  const mode_t mode = exists ? (existing.st_mode & 07777) : newFileMode();
  if (::fchmod(temp.fd, mode) != 0) return systemReason(errno);
  // A file of another owner that this process may replace (as root, say) keeps its owner; where
  // that is not permitted the new file is the user's, as any new file.
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
    (void)!::fchown(temp.fd, existing.st_uid, existing.st_gid);
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) return systemReason(errno);
  if (::rename(temp.name.c_str(), target.c_str()) != 0) return systemReason(errno);
  temp.keep = true;
  return {};
}

} // namespace tarvena
