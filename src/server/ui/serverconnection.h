// The window side of the compilation server: where it is (settings), the "please wait" window
// frmconnect shown while a file comes in, the download of one file into a private temporary
// file off the user-interface thread, and the reaction list shared by the windows.
#pragma once

#include "server/ftptransfer.h"
#include "server/reactionlist.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;

namespace tarvena {

// The server and its account: TARVENA_SERVER_URL / _USER / _PASSWORD when set, else the
// settings "server/url", "server/user", "server/password". With nothing set the address is the
// mirror shipped under data/server (a file: address) and the account is empty. The seconds to
// wait for an answer of the server come from TARVENA_SERVER_TIMEOUT or "server/timeout" (20);
// a whole transfer takes at most TARVENA_SERVER_OVERALL_TIMEOUT or "server/overall_timeout"
// seconds (300), and one slower than TARVENA_SERVER_MIN_SPEED or "server/min_speed" bytes a
// second (100) over the answer time is ended.
QString serverAddress();
QString serverUser();
QString serverPassword();
QString bundledMirrorAddress();

// frmconnect: "Please wait." and the server being loaded from, while a transfer runs. Its
// status bar carries the "Stop" button that cancels the transfer.
class FrmConnect : public QDialog {
  Q_OBJECT
 public:
  explicit FrmConnect(QWidget *parent = nullptr);
  void setServer(const QString &server);

 protected:
  void closeEvent(QCloseEvent *event) override; // closing it by its frame cancels the transfer

 private:
  QLabel *serverLabel_;
};

// Called on the user-interface thread when a download has ended: on success `error` is empty
// and `bytes` holds the file; otherwise `error` says why (a cancel included). Nothing of a
// download is ever written to disk.
using DownloadDone = std::function<void(const QByteArray &bytes, const QString &error)>;

// Starts downloading `remoteName` while frmconnect shows. Returns false, and calls nothing, when
// a transfer is already running: there is one transfer at a time.
bool DownloadFromServer(const QString &remoteName, DownloadDone done);
bool TransferRunning();

// The reaction list of the last successful GetReactionList.
ServerReactionList &serverReactionList();

// Fetches and parses "liste_ftp", keeps it in serverReactionList() (empty after a failure,
// which is reported with a message) and fills the server window's menus (mode "main") or the
// list of frmFtp (mode "ftp"). `done` is called on the user-interface thread in every case,
// also when the transfer could not start.
void GetReactionList(const QString &mode, std::function<void(bool ok)> done = {});

// The message of a failed server list or download, as the user sees it.
inline const char *const kTransferBusy = "A transfer from the server is already running.";

// Registers frmMain, frmFtp and frmconnect and lets server imports download through
// DownloadFromServer.
void registerServerWindows();

} // namespace tarvena
