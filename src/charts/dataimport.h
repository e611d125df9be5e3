// The import of experimental data into a data grid, as a service the calculation windows call
// without knowing who provides it: a local file chosen by the user, or a reaction of the
// compilation server ("Kesto server..."). The server's window library installs both when the
// application registers its windows; until then each call shows a message and does nothing.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace tarvena {

class Chart;
class Sheet;

struct ImportResult {
  bool cancelled = true; // cancelled by the user or failed; the grid is then untouched
  QString fileName;      // local file that was read
  QStringList titles;    // local files: the fields of the first line
  int count = 0;         // data rows written, grid rows 2 … count + 1
  QString references;    // the reference text, each line ended by CR LF
  int skipped = 0;       // data lines skipped for their S-factor or uncertainty
  // Server files: A1, Z1, A2, Z2, I1, I2 of the chosen entry of the server's reaction list (the
  // data file itself holds no reaction record); a value the list leaves open is NaN.
  std::optional<std::array<double, 6>> reaction;
};

using ImportDone = std::function<void(const ImportResult &)>;

// Lets the user choose a file (`filter` is the open dialog's filter, "Non-resonant(*.*)|*.*"),
// shows it for editing and imports it into `grid`; `done` is called exactly once.
using FileImporter =
    std::function<void(const QString &filter, Sheet *grid, QWidget *parent, ImportDone done)>;
// Lets the user choose a reaction of the server and imports its data into `grid`, drawn by
// `done` (or in `chart` when `done` is empty). False when nothing was started.
using ServerImporter =
    std::function<bool(QWidget *caller, Sheet *grid, Chart *chart, ImportDone done)>;

void setFileImporter(FileImporter importer);
void setServerImporter(ServerImporter importer);

// The two imports through the installed service. Without one a message says that the import
// is not available, `done` is not called and the result is false.
bool ImportDataFile(const QString &filter, Sheet *grid, QWidget *parent, ImportDone done);
bool ImportFromServer(QWidget *caller, Sheet *grid, Chart *chart, ImportDone done);

inline const char *const kNoFileImportMessage =
    "Importing a data file is not available in this program.";
inline const char *const kNoServerImportMessage =
    "The compilation server is not available in this program.";

} // namespace tarvena
