// One download from the compilation server: connect, log in, fetch one file, QUIT. The server
// is an "ftp://host[:port]/folder" (or "ftps://") address, or a "file:" address of a folder on this
// computer (the bundled mirror), read by the same code. No Qt: the window side gives the local file
// to write and shows the result's message.
#pragma once

#include "common/runcontext.h"

#include <cstdint>
#include <string>

namespace tarvena {

// Largest file accepted from the server: the list and the data files are a few kilobytes.
inline constexpr std::uint64_t kMaxDownloadBytes = 10u * 1024u * 1024u;

struct TransferRequest {
  std::string serverUrl;  // "ftp://host:port/folder", "ftps://…" or "file:///folder"
  std::string user;       // empty for an anonymous login
  std::string password;   // never written into a message
  std::string remoteName; // a file of the server folder, checked by isSafeRemoteName
  // Written from the start and left for the caller to remove; when empty the file is kept in
  // memory (TransferResult::data), so that no partial file is left behind if the program is
  // ended in the middle of a transfer.
  std::string localPath;
  std::uint64_t maxBytes = kMaxDownloadBytes;
  long connectTimeoutSeconds = 15;
  long idleTimeoutSeconds = 20; // no byte for this long ends the transfer
  // The whole transfer, from connecting to the last byte, ends after this long, however
  // steadily a slow server keeps sending.
  long overallTimeoutSeconds = 300;
  // A transfer slower than this, on average over idleTimeoutSeconds, is ended.
  long minimumBytesPerSecond = 100;
};

enum class TransferStatus {
  Ok,
  BadName,    // the remote name could change the command or a local path
  BadAddress, // not an ftp: or file: address
  Refused,    // the connection was refused or the host is unknown
  TimedOut,   // no answer in time
  LoginRefused,
  Missing, // no such file on the server
  TooLarge,
  Interrupted, // the server stopped in the middle of the file
  Cancelled,
  LocalWrite, // the local file could not be written
  Failed,     // any other failure, described in the message
};

struct TransferResult {
  TransferStatus status = TransferStatus::Failed;
  std::string message; // for the user; names the server and the file, never the password
  std::uint64_t bytes = 0;
  std::string data; // the file, when the request named no local path
  bool ok() const { return status == TransferStatus::Ok; }
};

// The address as it may be shown: any "user:password@" part removed.
std::string displayAddress(const std::string &serverUrl);

// Runs the whole conversation; checks `context.cancel` while it waits for the server. A file:
// address is read by the program itself, never blocking on a FIFO or a device and within the
// same time limits; anything there but a regular file is refused.
TransferResult fetchFile(const TransferRequest &request, const RunContext &context);

} // namespace tarvena
