#include "common/boundedread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvena {

namespace {

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

BoundedRead refused(ReadStatus status, std::string reason) {
  BoundedRead r;
  r.status = status;
  r.reason = std::move(reason);
  return r;
}

BoundedRead tooLarge(std::size_t maxBytes) {
  return refused(ReadStatus::TooLarge, "it is larger than " + byteLimitText(maxBytes) +
                                           ", more than any document or data file holds");
}

} // namespace

std::string byteLimitText(std::size_t maxBytes) {
  constexpr std::size_t mb = 1024u * 1024u;
  if (maxBytes % mb == 0) return std::to_string(maxBytes / mb) + " MB";
  return std::to_string(maxBytes) + " bytes";
}

BoundedRead readFileBounded(const std::string &path, std::size_t maxBytes, double timeoutSeconds,
                            const std::atomic<bool> *cancel) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  Descriptor file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) return refused(ReadStatus::Unreadable, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return refused(ReadStatus::Unreadable, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return refused(ReadStatus::NotAFile, "it is a folder");
  const bool regular = S_ISREG(info.st_mode);
  if (regular && static_cast<std::uint64_t>(info.st_size) > maxBytes) return tooLarge(maxBytes);

  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
  BoundedRead result;
  std::string &bytes = result.bytes;
  // Reserved once: grown by doubling, a device that never ends would hold twice the limit.
  // Pages of the reserve that are never written cost no memory.
  bytes.reserve(regular ? static_cast<std::size_t>(info.st_size) : maxBytes + 1);
  char buffer[1 << 16];
  for (;;) {
    // One byte beyond the limit tells a file at the limit from a longer one.
    const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - bytes.size());
    const ssize_t n = ::read(file.fd, buffer, want);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > maxBytes) return tooLarge(maxBytes);
      continue;
    }
    if (n == 0) break; // end of file, or a FIFO whose writer has gone (or never came)
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return refused(ReadStatus::Unreadable, std::strerror(errno));
    // A FIFO or device with nothing to give yet: wait in short slices, so that Stop and the
    // time limit are seen.
    for (;;) {
      if (cancel && cancel->load()) return refused(ReadStatus::Cancelled, "it was cancelled");
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0)
        return refused(ReadStatus::TimedOut, "it did not deliver its contents in time");
      pollfd p{file.fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) return refused(ReadStatus::Unreadable, std::strerror(errno));
    }
  }
  result.status = ReadStatus::Ok;
  return result;
}

} // namespace tarvena
