/*
 * Reads the server's location, account and transfer limits, each from an environment variable
 * first and then from the application settings, and downloads one remote file at a time through
 * BackgroundRun. frmconnect owns the run and shows its progress. DownloadFromServer hands the
 * bytes or an error text to its callback once the run ends. GetReactionList builds on it: it
 * fetches and parses the reaction list, stores it in the shared serverReactionList() and refills
 * whichever window the mode names. registerServerWindows wires these windows and the download into
 * the import and server-import hooks.
 */
#include "server/ui/serverconnection.h"

#include "common/backgroundrun.h"
#include "common/messages.h"
#include "common/settings.h"
#include "common/windows.h"
#include "server/ui/frmftp.h"
#include "server/ui/frmmain.h"
#include "server/ui/importdata.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tarvena {

namespace {

// An environment variable that is set, even to an empty value, wins over the stored setting; the
// fallback applies only when neither is present.
QString setting(const char *env, const QString &key, const QString &fallback) {
  if (qEnvironmentVariableIsSet(env)) return qEnvironmentVariable(env);
  QSettings settings("Tarvena", "Tarvena");
  return settings.value(key, fallback).toString();
}

// Registers frmconnect on first use if no registration has happened yet, so this never loads an
// unregistered name, and returns the loaded instance.
FrmConnect *connectWindow() {
  if (!WindowRegistry::isRegistered("frmconnect"))
    WindowRegistry::registerWindow("frmconnect", [] { return new FrmConnect; });
  return qobject_cast<FrmConnect *>(WindowRegistry::load("frmconnect"));
}

} // namespace

// The bundled mirror is the data folder's "server" subfolder, turned into a file: URL.
QString bundledMirrorAddress() {
  return QUrl::fromLocalFile(QDir(dataFolder()).filePath("server")).toString();
}
QString serverAddress() {
  return setting("TARVENA_SERVER_URL", "server/url", bundledMirrorAddress());
}
QString serverUser() {
  return setting("TARVENA_SERVER_USER", "server/user", QString());
}
QString serverPassword() {
  return setting("TARVENA_SERVER_PASSWORD", "server/password", QString());
}

FrmConnect::FrmConnect(QWidget *parent) : QDialog(parent) {
  setObjectName("frmconnect");
  setWindowTitle("Internet connection");
  setModal(false);
  auto *layout = new QVBoxLayout(this);
  auto *wait = new QLabel("Please wait.", this);
  wait->setObjectName("Label1");
  serverLabel_ = new QLabel(this);
  serverLabel_->setObjectName("Label2");
  auto *bar = new QStatusBar(this);
  bar->setObjectName("sbStatusBar");
  bar->setSizeGripEnabled(false);
  layout->addWidget(wait);
  layout->addWidget(serverLabel_);
  layout->addWidget(bar);
  resize(420, 120);
}

void FrmConnect::setServer(const QString &server) {
  serverLabel_->setText("Loading from the server " + server);
}

void FrmConnect::closeEvent(QCloseEvent *event) {
  BackgroundRun::stop(this);
  QDialog::closeEvent(event);
}

bool TransferRunning() {
  const QWidget *window = WindowRegistry::loaded("frmconnect");
  return window && BackgroundRun::busy(window);
}

bool DownloadFromServer(const QString &remoteName, DownloadDone done) {
  FrmConnect *window = connectWindow();
  // A busy frmconnect refuses the new download and done is not called, which allows one transfer
  // at a time.
  if (BackgroundRun::busy(window)) return false;

  TransferRequest request;
  request.serverUrl = serverAddress().toStdString();
  request.user = serverUser().toStdString();
  request.password = serverPassword().toStdString();
  request.remoteName = remoteName.toStdString();
  // Each limit is read as text; a value that is not a number, or is zero or negative, leaves the
  // request's own default in place. With nothing set, the connect and idle timeouts are 20
  // seconds.
  const long timeout = setting("TARVENA_SERVER_TIMEOUT", "server/timeout", "20").toLong();
  if (timeout > 0) request.connectTimeoutSeconds = request.idleTimeoutSeconds = timeout;
  const long overall =
      setting("TARVENA_SERVER_OVERALL_TIMEOUT", "server/overall_timeout", "300").toLong();
  if (overall > 0) request.overallTimeoutSeconds = overall;
  const long speed = setting("TARVENA_SERVER_MIN_SPEED", "server/min_speed", "100").toLong();
  if (speed > 0) request.minimumBytesPerSecond = speed;
  // The file comes into memory (at most 10 MB): no temporary file exists during the transfer,
  // so a program ended in the middle of one leaves nothing behind.

  window->setServer(QString::fromStdString(displayAddress(request.serverUrl)));
  // Shown only when the transfer takes a moment: the bundled mirror answers at once and a
  // window flashing by would only distract.
  QTimer::singleShot(250, window, [window] {
    // This is checked when the timer fires, so a transfer that has already ended leaves the window
    // hidden.
    if (BackgroundRun::busy(window)) {
      window->show();
      window->raise();
    }
  });
  BackgroundOptions options;
  options.startText = "Connecting...";
  const bool started = BackgroundRun::start<TransferResult>(
      window, options, [request](const RunContext &context) { return fetchFile(request, context); },
      [window = QPointer<FrmConnect>(window), done = std::move(done)](TransferResult &&result) {
        // The window is held through a QPointer because it may be destroyed before the run
        // delivers; hiding is then skipped, but done still gets the result.
        if (window) window->hide();
        if (!result.ok()) {
          done({}, QString::fromStdString(result.message));
          return;
        }
        // The transfer's byte buffer is handed over as a QByteArray of the same size, with an
        // empty error marking success.
        done(QByteArray(result.data.data(), qsizetype(result.data.size())), {});
      });
  // A run that did not start leaves done uncalled; the false return tells the caller.
  if (!started) window->hide();
  return started;
}

ServerReactionList &serverReactionList() {
  static ServerReactionList list;
  return list;
}

namespace {
// Mode "main" fills the menus of frmMain and any other mode fills the list of frmFtp, each only
// when that window is already loaded; nothing is loaded here.
void fillWindows(const QString &mode) {
  if (mode == "main") {
    if (auto *main = qobject_cast<FrmMain *>(WindowRegistry::loaded("frmMain")))
      main->fillReactionMenus(serverReactionList());
  } else if (auto *ftp = qobject_cast<FrmFtp *>(WindowRegistry::loaded("frmFtp"))) {
    ftp->fillReactionList(serverReactionList());
  }
}
} // namespace

void GetReactionList(const QString &mode, std::function<void(bool ok)> done) {
  // Every end of a started download passes through finish: a failure empties the shared list
  // before the windows are refilled, so they never keep a stale list, and done is called last.
  auto finish = [mode, done](bool ok) {
    if (!ok) serverReactionList() = {};
    fillWindows(mode);
    if (done) done(ok);
  };
  const bool started = DownloadFromServer("liste_ftp", [finish](const QByteArray &bytes,
                                                                const QString &error) {
    if (!error.isEmpty()) {
      Messages::show("The list of reactions could not be loaded. " + error, MessageKind::Critical);
      finish(false);
      return;
    }
    const ReactionListParse parse = parseReactionList(bytes.toStdString());
    if (!parse.ok()) {
      Messages::show("The list of reactions cannot be used. " + QString::fromStdString(parse.error),
                     MessageKind::Critical);
      finish(false);
      return;
    }
    // Entries left out are named together in one message.
    QStringList notices;
    for (const std::string &notice : parse.notices) notices << QString::fromStdString(notice);
    // For moreNotices 1 this gives "1 more entry of the reaction list was left out."; for 3 it
    // gives "3 more entries of the reaction list were left out."
    if (parse.moreNotices > 0)
      notices << QString("%1 more entr%2 of the reaction list %3 left out.")
                     .arg(parse.moreNotices)
                     .arg(parse.moreNotices == 1 ? "y" : "ies")
                     .arg(parse.moreNotices == 1 ? "was" : "were");
    if (!notices.isEmpty()) Messages::show(notices.join('\n'), MessageKind::Info);
    // The list is replaced only after the parse succeeded and the notices were shown.
    serverReactionList() = parse.list;
    finish(true);
  });
  // When the download could not start, finish is not run, so the stored list and the windows stay
  // as they were.
  if (!started) {
    Messages::show(kTransferBusy);
    if (done) done(false);
  }
}

void registerServerWindows() {
  registerImportWindows();
  // frmconnect is registered here and, failing that, on demand in connectWindow().
  WindowRegistry::registerWindow("frmconnect", [] { return new FrmConnect; });
  WindowRegistry::registerWindow("frmMain", [] { return new FrmMain; });
  WindowRegistry::registerWindow("frmFtp", [] { return new FrmFtp; });
  // Server imports from the chart side are delegated to FrmFtp::showtot with the caller's grid,
  // chart and continuation.
  setServerImporter([](QWidget *caller, Sheet *grid, Chart *chart, ImportDone done) {
    return FrmFtp::showtot(caller, grid, chart, std::move(done));
  });
  setServerFetcher([](const QString &remoteName, FetchDone fetched) {
    // A refused start is reported through the fetcher's own callback with kTransferBusy, so the
    // importer's continuation still runs once.
    if (!DownloadFromServer(remoteName, fetched)) fetched({}, kTransferBusy);
  });
}

} // namespace tarvena
