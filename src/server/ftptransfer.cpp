#include "server/ftptransfer.h"

#include "server/reactionlist.h"

#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>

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
  std::FILE *file = nullptr;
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
  if (std::fwrite(data, 1, n, d->file) != n) {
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

} // namespace

std::string displayAddress(const std::string &serverUrl) {
  const std::size_t scheme = serverUrl.find("://");
  if (scheme == std::string::npos) return serverUrl;
  const std::size_t hostStart = scheme + 3;
  const std::size_t pathStart = serverUrl.find('/', hostStart);
  const std::size_t at =
      serverUrl.rfind('@', pathStart == std::string::npos ? serverUrl.size() : pathStart);
  if (at == std::string::npos || at < hostStart) return serverUrl;
  return serverUrl.substr(0, hostStart) + serverUrl.substr(at + 1);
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

  initialiseCurl();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return failure(TransferStatus::Failed, "The transfer could not be prepared.");
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(request.localPath.c_str(), "wb"));
  if (!out)
    return failure(TransferStatus::LocalWrite,
                   "The temporary file for " + file + " could not be written.");

  std::string url = request.serverUrl;
  if (url.empty() || url.back() != '/') url += '/';
  url += encodePathSegment(request.remoteName);

  Download download;
  download.file = out.get();
  download.maxBytes = request.maxBytes;
  download.context = &context;
  char errorText[CURL_ERROR_SIZE] = {};

  CURL *c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps,file");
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
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.idleTimeoutSeconds);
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
  const bool closed = std::fclose(out.release()) == 0;

  TransferResult result;
  result.bytes = download.bytes;
  const std::string limit = std::to_string(request.maxBytes / (1024 * 1024)) + " MB";
  if (code == CURLE_OK && closed) {
    result.status = TransferStatus::Ok;
    return result;
  }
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
      return failure(TransferStatus::TimedOut, "The server " + server + " did not answer in time.");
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
