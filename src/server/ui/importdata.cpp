#include "server/ui/importdata.h"

#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/boundedread.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/control_records.h"
#include "server/ui/importdialog.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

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
// files that are not text are refused before anything is shown. `name` is how messages call
// the file: its path, or the reaction for a file from the server.
FileText decodeText(QByteArray bytes, const QString &name) {
  if (const std::string reason = notTextReason(std::string_view(bytes.constData(), bytes.size()));
      !reason.empty())
    return {{},
            QString("The file %1 cannot be imported: %2. Nothing was changed.")
                .arg(name, QString::fromStdString(reason))};
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3); // UTF-8 byte order mark
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  return {utf8.hasError() ? QString::fromLatin1(bytes) : text, {}};
}

FileText readText(const QString &path) {
  // Bounded before it is read whole: a file of gigabytes or a device never fills memory.
  const BoundedRead file = readFileBounded(QFile::encodeName(path).toStdString());
  if (!file.ok())
    return {{},
            QString("The file %1 cannot be imported: %2. Nothing was changed.")
                .arg(path, QString::fromLocal8Bit(file.reason.c_str()))};
  return decodeText(QByteArray(file.bytes.data(), qsizetype(file.bytes.size())), path);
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
  int lastRow = plan.firstStaleRow, lastColumn = std::max(plan.clearColumns, 1);
  for (const ImportCell &cell : plan.cells) {
    lastRow = std::max(lastRow, cell.row);
    lastColumn = std::max(lastColumn, cell.column);
  }
  // Writing the far corner cell as it stands makes the grid take its final size in one step.
  grid.setText(lastRow, lastColumn, grid.text(lastRow, lastColumn));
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
// A grid takes the rows a document can hold again: an import of more rows could be saved but
// never opened.
ImportChecks withRowLimit(ImportChecks checks) {
  constexpr int kMaxImportRows = kMaxDocumentRow - 1; // row 1 holds the column titles
  if (checks.maxRows <= 0 || checks.maxRows > kMaxImportRows) checks.maxRows = kMaxImportRows;
  return checks;
}

ImportResult applyParse(const ImportParse &parse, const QString &localPath,
                        const ImportRequest &request) {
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

// A text of a megabyte or more is read in the background runner of the calling window, with
// progress in its status bar and its Stop button: a data file of megabytes takes seconds to
// read. The grid is filled afterwards, on the user-interface thread. A shorter text, or one
// without a window or while the window has a run going, is read at once: it takes milliseconds.
constexpr qsizetype kBackgroundImportChars = 1 << 20;

void importText(const QString &text, const QString &localPath, ImportLayout layout,
                const ImportRequest &request, std::function<void(const ImportResult &)> done) {
  auto bytes = std::make_shared<const std::string>(text.toStdString());
  const ImportChecks checks = withRowLimit(request.checks);
  auto parse = [bytes, layout, request, checks](const RunContext &context) {
    return parseImport(*bytes, layout, request.energyFactor, request.sFactorFactor, checks,
                       &context);
  };
  if (text.size() >= kBackgroundImportChars && request.parent &&
      !BackgroundRun::busy(request.parent)) {
    BackgroundOptions options;
    options.startText = "Importing " + localPath + "...";
    options.progressText = "Line %1 of %2";
    const QPointer<QWidget> parent(request.parent);
    const bool started = BackgroundRun::start<ImportParse>(
        request.parent, options, parse, [parent, localPath, request, done](ImportParse &&result) {
          // The window may have gone meanwhile (the runner then calls nothing); its grid too.
          if (!parent) return;
          done(applyParse(result, localPath, request));
        });
    if (started) return;
  }
  done(applyParse(parse(RunContext{}), localPath, request));
}

} // namespace

bool &ImportCancelled() {
  static bool cancelled = false;
  return cancelled;
}

void setServerFetcher(ServerFetcher fetcher) {
  serverFetcher() = std::move(fetcher);
}

namespace {

// Shows the text in frmImport under the caption "Import " + name and imports what the user
// confirms.
void importShown(const FileText &file, const QString &name, ImportLayout layout,
                 const ImportRequest &request, std::function<void(const ImportResult &)> done) {
  if (!file.refusal.isEmpty()) {
    Messages::show(file.refusal, MessageKind::Critical, request.parent);
    done(cancelledResult(name));
    return;
  }
  ImportDialog *dialog = importDialog();
  // Lines the import will skip are marked in the dialog before the user decides.
  std::vector<int> marked;
  if (request.checks.positiveSFactors && layout == ImportLayout::Local)
    marked = parseImport(file.text.toStdString(), layout, 1, 1, request.checks).plan.skippedLines;
  dialog->markLines(marked, QString("%1 data line%2 marked in red will be skipped: the S-factor "
                                    "is not a positive number or its uncertainty is negative.")
                                .arg(marked.size())
                                .arg(marked.size() == 1 ? "" : "s"));
  dialog->begin("Import " + name, file.text,
                [dialog, name, layout, request, done = std::move(done)](bool cancelled) {
                  ImportCancelled() = cancelled;
                  if (cancelled) {
                    done(cancelledResult(name));
                    return;
                  }
                  importText(dialog->textBox()->toPlainText(), name, layout, request, done);
                });
}

} // namespace

void ImportFile(const QString &localPath, ImportLayout layout, const ImportRequest &request,
                std::function<void(const ImportResult &)> done) {
  ImportCancelled() = false;
  importShown(readText(localPath), localPath, layout, request, std::move(done));
}

void ImportBytes(const QByteArray &bytes, const QString &name, ImportLayout layout,
                 const ImportRequest &request, std::function<void(const ImportResult &)> done) {
  ImportCancelled() = false;
  importShown(decodeText(bytes, name), name, layout, request, std::move(done));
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
  serverFetcher()(request.source, [request, done = std::move(done)](const QByteArray &bytes,
                                                                    const QString &error) {
    if (!error.isEmpty()) {
      Messages::show(QString("The file %1 could not be downloaded: %2").arg(request.source, error),
                     MessageKind::Critical, request.parent);
      done(cancelledResult());
      return;
    }
    // The file is named by the reaction it belongs to, in the dialog and in every message.
    ImportBytes(bytes, request.source, ImportLayout::Server, request, done);
  });
}

void registerImportWindows() {
  WindowRegistry::registerWindow("frmImport", [] { return new ImportDialog; });
  setFileImporter([](const QString &filter, Sheet *grid, QWidget *parent, ImportDone done) {
    ImportRequest request;
    request.source = filter;
    request.fromServer = false;
    request.grid = grid;
    request.parent = parent;
    ImportData(request, std::move(done));
  });
}

} // namespace tarvena
