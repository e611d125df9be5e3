// A throw-away FTP server for one test: tests/data/server/ftpserver.py run with Debian's
// python3 (pyftpdlib), on 127.0.0.1, a free port and a one-off account, stopped by the
// destructor. The script also ends by itself after two minutes.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace tarvena::test {

class FtpServer {
 public:
  // `bytesPerSecond` > 0 slows downloads; `silent` accepts connections and never answers.
  FtpServer(const QString &root, int bytesPerSecond = 0, bool silent = false)
      : user_("u" + QUuid::createUuid().toString(QUuid::Id128).left(8)),
        password_(QUuid::createUuid().toString(QUuid::Id128)) {
    QStringList args{QString(TARVENA_TEST_DATA_DIR) + "/server/ftpserver.py",
                     root,
                     user_,
                     password_,
                     "--lifetime",
                     "120"};
    if (bytesPerSecond > 0) args << "--rate" << QString::number(bytesPerSecond);
    if (silent) args << "--silent";
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start("/usr/bin/python3", args);
    if (!process_.waitForStarted(10000)) return;
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    port_ = process_.readLine().trimmed().toInt();
  }
  ~FtpServer() { stop(); }
  FtpServer(const FtpServer &) = delete;
  FtpServer &operator=(const FtpServer &) = delete;

  bool running() const { return port_ > 0 && process_.state() == QProcess::Running; }
  int port() const { return port_; }
  QString url() const { return QString("ftp://127.0.0.1:%1").arg(port_); }
  const QString &user() const { return user_; }
  const QString &password() const { return password_; }

  // Ends the server at once, as a crash would: open connections are cut.
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }

 private:
  QProcess process_;
  QString user_, password_;
  int port_ = 0;
};

} // namespace tarvena::test
