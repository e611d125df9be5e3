#include "server/ui/importdata.h"

#include "charts/sheet.h"
#include "common/messages.h"
#include "common/windows.h"
#include "server/ui/importdialog.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QStringDecoder>

namespace tarvena {

namespace {

ServerFetcher &serverFetcher() {
  static ServerFetcher fetcher;
  return fetcher;
}

ImportResult cancelledResult(const QString &fileName = {}) {
  ImportCancelled() = true;
  ImportResult result;
  result.fileName = fileName;
  return result;
}

struct FileText {
  QString text;
  QString refusal; // why the file cannot be imported; empty when it can
};

// Data files are plain text; a file that is not valid UTF-8 is read as Latin-1. Empty files and
// files that are not text are refused before anything is shown.
FileText readText(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {{}, QString("The file %1 cannot be read.").arg(path)};
  QByteArray bytes = file.readAll();
  if (const std::string reason = notTextReason(std::string_view(bytes.constData(), bytes.size()));
      !reason.empty())
    return {{},
            QString("The file %1 cannot be imported: %2. Nothing was changed.")
                .arg(path, QString::fromStdString(reason))};
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3); // UTF-8 byte order mark
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  return {utf8.hasError() ? QString::fromLatin1(bytes) : text, {}};
}

ImportDialog *importDialog() {
  if (!WindowRegistry::isRegistered("frmImport")) registerImportWindows();
  return qobject_cast<ImportDialog *>(WindowRegistry::load("frmImport"));
}

void clearCells(Sheet &grid, int row, int columns) {
  if (columns == 0) {
    grid.clearRow(row);
    return;
  }
  for (int c = 1; c <= columns; ++c) {
    grid.setText(row, c, QString());
    grid.setFontColor(row, c, 0);
  }
}

void fillGrid(Sheet &grid, const ImportPlan &plan) {
  for (const int row : plan.clearedRows) clearCells(grid, row, plan.clearColumns);
  for (const ImportCell &cell : plan.cells) {
    if (cell.numeric)
      grid.setNumber(cell.row, cell.column, cell.value);
    else
      grid.setText(cell.row, cell.column, QString::fromStdString(cell.text));
  }
  for (int r = plan.firstStaleRow;; ++r) {
    clearCells(grid, r, plan.clearColumns);
    if (grid.text(r + 1, 1).isEmpty()) break;
  }
  grid.scrollToCell(1, 1);
}

// Imports the text confirmed in the dialog; on an error nothing is written.
ImportResult importText(const QString &text, const QString &localPath, ImportLayout layout,
                        const ImportRequest &request) {
  const ImportParse parse = parseImport(text.toStdString(), layout, request.energyFactor,
                                        request.sFactorFactor, request.checks);
  if (!parse.ok()) {
    Messages::show(QString::fromStdString(parse.error), MessageKind::Critical, request.parent);
    return cancelledResult(localPath);
  }
  if (request.beforeFill) request.beforeFill();
  if (request.grid) fillGrid(*request.grid, parse.plan);
  if (!parse.plan.skippedLines.empty())
    Messages::show(QString::fromStdString(skippedLinesMessage(parse.plan.skippedLines)),
                   MessageKind::Info, request.parent);
  ImportResult result;
  result.cancelled = false;
  result.fileName = localPath;
  for (const std::string &title : parse.plan.titles) result.titles << QString::fromStdString(title);
  result.count = parse.plan.count;
  result.references = QString::fromStdString(parse.plan.references);
  result.skipped = int(parse.plan.skippedLines.size());
  return result;
}

} // namespace

bool &ImportCancelled() {
  static bool cancelled = false;
  return cancelled;
}

void setServerFetcher(ServerFetcher fetcher) {
  serverFetcher() = std::move(fetcher);
}

void ImportFile(const QString &localPath, ImportLayout layout, const ImportRequest &request,
                std::function<void(const ImportResult &)> done) {
  ImportCancelled() = false;
  const FileText file = readText(localPath);
  if (!file.refusal.isEmpty()) {
    Messages::show(file.refusal, MessageKind::Critical, request.parent);
    done(cancelledResult(localPath));
    return;
  }
  ImportDialog *dialog = importDialog();
  // Lines the import will skip are marked in the dialog before the user decides.
  std::vector<int> marked;
  if (request.checks.positiveSFactors && layout == ImportLayout::Local)
    marked = parseImport(file.text.toStdString(), layout, 1, 1, request.checks).plan.skippedLines;
  dialog->markLines(marked, QString("%1 data line%2 marked in red will be skipped: the S-factor or "
                                    "its uncertainty is not a positive number.")
                                .arg(marked.size())
                                .arg(marked.size() == 1 ? "" : "s"));
  dialog->begin("Import " + localPath, file.text,
                [dialog, localPath, layout, request, done = std::move(done)](bool cancelled) {
                  ImportCancelled() = cancelled;
                  if (cancelled) {
                    done(cancelledResult(localPath)); // a downloaded file is kept
                    return;
                  }
                  const ImportResult result =
                      importText(dialog->textBox()->toPlainText(), localPath, layout, request);
                  if (!result.cancelled && layout == ImportLayout::Server) QFile::remove(localPath);
                  done(result);
                });
}

void ImportData(const ImportRequest &request, std::function<void(const ImportResult &)> done) {
  ImportCancelled() = false;
  if (!request.fromServer) {
    const QString fileName = FileDialogs::openFile(request.parent, request.source);
    if (fileName.isEmpty()) {
      done(cancelledResult());
      return;
    }
    ImportFile(fileName, ImportLayout::Local, request, std::move(done));
    return;
  }
  if (!serverFetcher()) {
    Messages::show(QString("The file %1 cannot be downloaded: no connection to the server is "
                           "available.")
                       .arg(request.source),
                   MessageKind::Critical, request.parent);
    done(cancelledResult());
    return;
  }
  serverFetcher()(request.source, [request, done = std::move(done)](const QString &localPath,
                                                                    const QString &error) {
    if (localPath.isEmpty()) {
      Messages::show(QString("The file %1 could not be downloaded: %2").arg(request.source, error),
                     MessageKind::Critical, request.parent);
      done(cancelledResult());
      return;
    }
    // The downloaded file is kept while the dialog shows it and removed once the import has
    // ended, confirmed or cancelled.
    ImportFile(localPath, ImportLayout::Server, request,
               [localPath, done](const ImportResult &result) {
                 QFile::remove(localPath);
                 done(result);
               });
  });
}

void registerImportWindows() {
  WindowRegistry::registerWindow("frmImport", [] { return new ImportDialog; });
}

} // namespace tarvena
