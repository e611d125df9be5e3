#include "server/ftptransfer.h"

#include "common/boundedread.h"
#include "server/reactionlist.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvena {

namespace {

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWith(const std::string &text, const char *prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Every byte outside the unreserved set is sent percent-encoded, so that the name reaches the
// server as the list wrote it ("%" included) and nothing in it is read as URL syntax.
std::string encodePathSegment(const std::string &name) {
  static const char *const hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

struct Download {
  std::FILE *file = nullptr; // or, when none, into `memory`
  std::string *memory = nullptr;
  std::uint64_t bytes = 0;
  std::uint64_t maxBytes = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  const RunContext *context = nullptr;
};

std::size_t writeChunk(char *data, std::size_t size, std::size_t count, void *user) {
  auto *d = static_cast<Download *>(user);
  const std::size_t n = size * count;
  if (d->bytes + n > d->maxBytes) {
    d->tooLarge = true;
    return 0; // ends the transfer
  }
  if (!d->file) {
    d->memory->append(data, n);
  } else if (std::fwrite(data, 1, n, d->file) != n) {
    d->writeFailed = true;
    return 0;
  }
  d->bytes += n;
  return n;
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto *d = static_cast<const Download *>(user);
  return d->context->cancelled() ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL *c) const { curl_easy_cleanup(c); } // sends QUIT and closes
};
struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

TransferResult failure(TransferStatus status, std::string message) {
  TransferResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

// The local path of "file:///folder" or "file://localhost/folder", percent-escapes decoded;
// empty for any other host.
std::string localFolder(const std::string &url) {
  std::string rest = url.substr(5); // after "file:"
  if (rest.rfind("//", 0) == 0) {
    rest.erase(0, 2);
    const std::size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    if (slash == std::string::npos || (!host.empty() && host != "localhost")) return {};
    rest.erase(0, slash);
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

// Reads a file of a file: server. The read runs on a thread of its own: opening a file on a
// hung network mount blocks inside the system, where no flag can reach it. After the overall
// time limit, or on Stop, the transfer gives up on that thread and leaves it to end by itself.
BoundedRead readServedFile(const std::string &path, const TransferRequest &request,
                           const RunContext &context) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> abandon{false};
    BoundedRead result;
  };
  const auto shared = std::make_shared<Shared>();
  const double limit = static_cast<double>(request.overallTimeoutSeconds);
  const std::size_t maxBytes = static_cast<std::size_t>(request.maxBytes);
  std::thread([shared, path, limit, maxBytes] {
    BoundedRead read = readFileBounded(path, maxBytes, limit, &shared->abandon);
    const std::lock_guard lock(shared->mutex);
    shared->result = std::move(read);
    shared->done = true;
    shared->finished.notify_all();
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(limit * 1000));
  std::unique_lock lock(shared->mutex);
  while (!shared->done) {
    const bool timedOut = std::chrono::steady_clock::now() >= deadline;
    if (timedOut || context.cancelled()) {
      shared->abandon = true;
      BoundedRead gaveUp;
      gaveUp.status = timedOut ? ReadStatus::TimedOut : ReadStatus::Cancelled;
      return gaveUp;
    }
    shared->finished.wait_for(lock, std::chrono::milliseconds(50));
  }
  return std::move(shared->result);
}

TransferResult fetchServedFile(const TransferRequest &request, const RunContext &context,
                               const std::string &server, const std::string &file) {
  const std::string folder = localFolder(request.serverUrl);
  if (folder.empty())
    return failure(TransferStatus::BadAddress,
                   "The server address " + server + " is not a folder of this computer.");
  context.say("Loading " + request.remoteName + " from " + server);
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += request.remoteName;
  BoundedRead read = readServedFile(path, request, context);
  switch (read.status) {
    case ReadStatus::Ok: break;
    case ReadStatus::TooLarge:
      return failure(TransferStatus::TooLarge,
                     "The file " + file + " on " + server + " is larger than " +
                         byteLimitText(static_cast<std::size_t>(request.maxBytes)) +
                         "; it was not loaded.");
    case ReadStatus::TimedOut:
      return failure(TransferStatus::TimedOut,
                     "The server " + server + " did not deliver " + file + " in time.");
    case ReadStatus::Cancelled:
      return failure(TransferStatus::Cancelled, "The loading of " + file + " was cancelled.");
    case ReadStatus::NotAFile:
    case ReadStatus::Unreadable:
      return failure(TransferStatus::Missing,
                     "The file " + file + " is not on the server " + server + ".");
  }
  TransferResult result;
  result.bytes = read.bytes.size();
  if (request.localPath.empty()) {
    result.data = std::move(read.bytes);
  } else {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(request.localPath.c_str(), "wb"));
    const bool written =
        out && std::fwrite(read.bytes.data(), 1, read.bytes.size(), out.get()) == read.bytes.size();
    if (!written || std::fclose(out.release()) != 0)
      return failure(TransferStatus::LocalWrite,
                     "The temporary file for " + file + " could not be written.");
  }
  result.status = TransferStatus::Ok;
  return result;
}

} // namespace

std::string displayAddress(const std::string &serverUrl) {
  // The user-info part ("user:password@") is never shown. A password may hold an unencoded "/",
  // "?", "#" or "@", so where the authority ends cannot be told from the text: everything from
  // the "//" up to the last "@" of the whole address is taken for user-info, even when that "@"
  // may belong to a path. Showing less of a path is better than showing a password.
  const std::size_t at = serverUrl.rfind('@');
  if (at == std::string::npos) return serverUrl;
  const std::size_t slashes = serverUrl.find("//");
  if (slashes != std::string::npos && slashes < at) {
    const std::size_t authority = slashes + 2;
    // "file:///folder": an empty authority holds no user-info.
    if (authority < serverUrl.size() && serverUrl[authority] == '/') return serverUrl;
    return serverUrl.substr(0, authority) + serverUrl.substr(at + 1);
  }
  // No "//" before the "@" ("ftp:user:password@host", "user:password@host"): only a scheme
  // the program knows is kept; any other text before the "@" may be the account.
  for (const char *scheme : {"ftp:", "ftps:", "file:"})
    if (startsWith(serverUrl, scheme)) return scheme + serverUrl.substr(at + 1);
  return serverUrl.substr(at + 1);
}

TransferResult fetchFile(const TransferRequest &request, const RunContext &context) {
  const std::string server = displayAddress(request.serverUrl);
  const std::string file = "\"" + request.remoteName + "\"";
  if (!isSafeRemoteName(request.remoteName))
    return failure(TransferStatus::BadName,
                   "The name " + file + " is not a valid file name on the server.");
  const bool ftp =
      startsWith(request.serverUrl, "ftp://") || startsWith(request.serverUrl, "ftps://");
  const bool local = startsWith(request.serverUrl, "file:");
  if (!ftp && !local)
    return failure(TransferStatus::BadAddress,
                   "The server address " + server + " is not an ftp://, ftps:// or file: address.");

  if (local) return fetchServedFile(request, context, server, file);

  initialiseCurl();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return failure(TransferStatus::Failed, "The transfer could not be prepared.");
  std::unique_ptr<std::FILE, FileCloser> out;
  if (!request.localPath.empty()) {
    out.reset(std::fopen(request.localPath.c_str(), "wb"));
    if (!out)
      return failure(TransferStatus::LocalWrite,
                     "The temporary file for " + file + " could not be written.");
  }
  TransferResult result;

  std::string url = request.serverUrl;
  if (url.empty() || url.back() != '/') url += '/';
  url += encodePathSegment(request.remoteName);

  Download download;
  download.file = out.get();
  download.memory = &result.data;
  download.maxBytes = request.maxBytes;
  download.context = &context;
  char errorText[CURL_ERROR_SIZE] = {};

  CURL *c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  if (ftp) {
    // The account is given apart from the address, so it never appears in a URL; an account
    // set to nothing is an anonymous login.
    if (!request.user.empty()) {
      curl_easy_setopt(c, CURLOPT_USERNAME, request.user.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    // Server replies (greeting, login, RETR) and the data itself must keep coming.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, request.idleTimeoutSeconds);
    // A server that keeps trickling bytes is ended by the minimum speed and, at the latest, by
    // the overall limit: the idle timeouts alone never end it.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, request.minimumBytesPerSecond));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.idleTimeoutSeconds);
    if (request.overallTimeoutSeconds > 0)
      curl_easy_setopt(c, CURLOPT_TIMEOUT, request.overallTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  }
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeChunk);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &download);

  context.say("Loading " + request.remoteName + " from " + server);
  const CURLcode code = curl_easy_perform(c);
  curl.reset(); // QUIT, before the result is reported
  const bool closed = !out || std::fclose(out.release()) == 0;

  result.bytes = download.bytes;
  const std::string limit = std::to_string(request.maxBytes / (1024 * 1024)) + " MB";
  if (code == CURLE_OK && closed) {
    result.status = TransferStatus::Ok;
    return result;
  }
  result.data.clear();
  if (download.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    return failure(
        TransferStatus::TooLarge,
        "The file " + file + " on " + server + " is larger than " + limit + "; it was not loaded.");
  if (download.writeFailed || code == CURLE_WRITE_ERROR || !closed)
    return failure(TransferStatus::LocalWrite,
                   "The temporary file for " + file + " could not be written.");
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
      return failure(TransferStatus::Cancelled, "The loading of " + file + " was cancelled.");
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
      return failure(TransferStatus::Refused, "The server " + server + " cannot be reached.");
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return failure(TransferStatus::TimedOut,
                     "The server " + server + " did not answer or send " + file + " in time.");
    case CURLE_LOGIN_DENIED:
      return failure(
          TransferStatus::LoginRefused,
          "The server " + server + " refused the login of the account \"" + request.user + "\".");
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
      return failure(TransferStatus::Missing,
                     "The file " + file + " is not on the server " + server + ".");
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_COULDNT_RETR_FILE:
      return failure(TransferStatus::Interrupted,
                     "The server " + server + " stopped while sending " + file + ".");
    default:
      return failure(TransferStatus::Failed, "The file " + file + " could not be loaded from " +
                                                 server + " (" + curl_easy_strerror(code) + ").");
  }
}

} // namespace tarvena
