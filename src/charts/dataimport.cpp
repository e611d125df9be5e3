/*
 * Keeps the installed file and server importers in function-local statics and forwards the two
 * import calls to them. With nothing installed, a call shows an information message and returns
 * false without calling `done`. With an importer installed, the file import always reports true,
 * while the server import passes on its importer's answer.
 */
#include "charts/dataimport.h"

#include "common/messages.h"

#include <utility>

namespace tarvena {

namespace {
// A function-local static is built on first use, whatever order the files' statics are initialised
// in.
FileImporter &fileImporter() {
  static FileImporter importer;
  return importer;
}
ServerImporter &serverImporter() {
  static ServerImporter importer;
  return importer;
}
} // namespace

void setFileImporter(FileImporter importer) {
  fileImporter() = std::move(importer);
}
void setServerImporter(ServerImporter importer) {
  serverImporter() = std::move(importer);
}

bool ImportDataFile(const QString &filter, Sheet *grid, QWidget *parent, ImportDone done) {
  if (!fileImporter()) {
    Messages::show(kNoFileImportMessage, MessageKind::Info, parent);
    return false;
  }
  fileImporter()(filter, grid, parent, std::move(done));
  return true;
}

bool ImportFromServer(QWidget *caller, Sheet *grid, Chart *chart, ImportDone done) {
  if (!serverImporter()) {
    Messages::show(kNoServerImportMessage, MessageKind::Info, caller);
    return false;
  }
  return serverImporter()(caller, grid, chart, std::move(done));
}

} // namespace tarvena
