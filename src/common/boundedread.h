// Reading a whole input file (a document, a data file, a file: server's list) without letting
// its size or its kind decide how much memory or time the program spends on it. A regular file
// larger than the limit is refused from its size before a byte is read; a FIFO, a terminal or a
// device is read without blocking, only up to the limit and only for a bounded time.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace tarvena {

// Largest document or data file the program reads: a full grid of a document (20 000 rows of
// 26 cells) or a data file of a million points stays well below it.
inline constexpr std::size_t kMaxInputFileBytes = 32u * 1024u * 1024u;

enum class ReadStatus { Ok, TooLarge, NotAFile, Unreadable, TimedOut, Cancelled };

struct BoundedRead {
  ReadStatus status = ReadStatus::Unreadable;
  std::string bytes;  // the whole file when status is Ok
  std::string reason; // for the user, when status is not Ok: "it is larger than 32 MB", ...
  bool ok() const { return status == ReadStatus::Ok; }
};

// "32 MB": the limit as the messages state it.
std::string byteLimitText(std::size_t maxBytes);

// Reads the file at `path` whole when it holds at most `maxBytes` bytes. A source that is not
// a regular file (FIFO, character device) may take at most `timeoutSeconds` to deliver its
// bytes; `cancel`, when given, is polled while waiting.
BoundedRead readFileBounded(const std::string &path, std::size_t maxBytes = kMaxInputFileBytes,
                            double timeoutSeconds = 10, const std::atomic<bool> *cancel = nullptr);

} // namespace tarvena
