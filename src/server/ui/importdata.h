// Import of S-factor and resonance data files into a data grid, through the editable import
// dialog frmImport. Continuation style: nothing here runs a nested event loop. ImportData opens
// the dialog and returns at once; when the user presses "Import" or "Cancel" (or closes the
// dialog by its frame) the grid is filled, or left alone, and `done` is called with the result.
#pragma once

#include "charts/dataimport.h"
#include "server/import_parser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace tarvena {

class Sheet;

struct ImportRequest {
  QString source; // filter of the open dialog ("Non-resonant(*.*)|*.*"), or the remote name
  bool fromServer = false;
  Sheet *grid = nullptr;                      // the data grid to fill, cells (row, column) from 1
  double energyFactor = 1, sFactorFactor = 1; // server files: divisors of the columns
  QWidget *parent = nullptr;
  ImportChecks checks; // what the text must hold beyond its layout
  // Called once the text has been accepted, just before the grid is filled: the caller clears
  // what the import replaces. A cancelled or refused import never calls it.
  std::function<void()> beforeFill;
};

// True when the last import was cancelled by the user or failed.
bool &ImportCancelled();

// Lets the user choose a local file (fromServer false) or fetches `source` from the server
// (fromServer true), shows it in frmImport for editing and imports the edited text. A
// downloaded file is held in memory only.
// `done` is always called exactly once, also when the import is cancelled or fails.
void ImportData(const ImportRequest &request, std::function<void(const ImportResult &)> done);

// The import of a file on disk chosen by the user: shows it in frmImport with the caption
// "Import " + localPath and imports the edited text with the given layout (Server uses the
// request's two divisors).
void ImportFile(const QString &localPath, ImportLayout layout, const ImportRequest &request,
                std::function<void(const ImportResult &)> done);

// The same for a file held in memory (a download), named `name` in the caption and in every
// message: the reaction, not a temporary path.
void ImportBytes(const QByteArray &bytes, const QString &name, ImportLayout layout,
                 const ImportRequest &request, std::function<void(const ImportResult &)> done);

// The download seam: fetches `remoteName` and reports its bytes, or an error text (never empty
// on failure). Installed by the FTP client; until one is installed a server import fails with a
// message.
using FetchDone = std::function<void(const QByteArray &bytes, const QString &error)>;
using ServerFetcher = std::function<void(const QString &remoteName, FetchDone fetched)>;
void setServerFetcher(ServerFetcher fetcher);

// Registers the import dialog "frmImport" with the WindowRegistry and installs the file import
// of the data-import service (charts/dataimport.h).
void registerImportWindows();

} // namespace tarvena
