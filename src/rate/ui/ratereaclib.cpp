#include "rate/ui/ratereaclib.h"

#include "common/format.h"
#include "common/settings.h"
#include "rate/reaclib_compare.h"
#include "rate/reaclib_nuclides.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace tarvena {

namespace {

// The library as last read, read again only when the file name, size or time stamp changes: a
// whole library snapshot is read once per session, not once per run.
struct CachedLibrary {
  QString path;
  qint64 size = -1;
  QDateTime modified;
  reaclib::ReaclibReadResult read;
};

const reaclib::ReaclibReadResult &library(const QString &path) {
  static CachedLibrary cache;
  const QFileInfo info(path);
  if (cache.path != path || cache.size != info.size() || cache.modified != info.lastModified()) {
    cache.path = path;
    cache.size = info.size();
    cache.modified = info.lastModified();
    cache.read = reaclib::ReadReaclibFile(path.toStdString());
  }
  return cache.read;
}

} // namespace

QString AddReaclibComparison(RateResult &result, const std::array<std::string, 6> &record) {
  const QString path = reaclibLibraryFile();
  if (path.isEmpty() || result.stopped || result.rateColumn <= 1) return {};
  const std::string file = QDir::toNativeSeparators(path).toStdString();
  const auto &read = library(path);
  if (read.failure) {
    result.notices.push_back("The REACLIB library " + file +
                             " cannot be read: " + read.failure->detail);
    return {};
  }
  const auto names =
      reaclib::CaptureReactionNames(Val(record[0]), Val(record[1]), Val(record[2]), Val(record[3]));
  if (!names) {
    result.notices.push_back("not found in REACLIB " + file + ": the nuclei of the reaction " +
                             "record (A1=" + record[0] + " Z1=" + record[1] + ", A2=" + record[2] +
                             " Z2=" + record[3] + ") have no nuclide names");
    return {};
  }
  const std::string reaction = reaclib::ReactionText(names->reactants, names->products);
  const auto match = reaclib::MatchReaclib(read.sets, names->reactants, names->products);
  if (!match) {
    result.notices.push_back(reaclib::NotFoundInReaclib(file, reaction));
    return {};
  }
  for (const std::string &repeat : match->duplicates)
    result.notices.push_back("REACLIB " + file + ": " + repeat + ".");
  // A set whose rate overflows at a temperature of the run refuses the comparison, naming its
  // line, rather than standing as a column with empty cells.
  std::vector<double> T9;
  for (const CellText &cell : result.cells)
    if (cell.column == 1 && cell.row >= 2 && cell.numeric) T9.push_back(cell.value);
  if (const auto refusal = reaclib::OverflowRefusal(file, match->sets, T9)) {
    result.notices.push_back(*refusal);
    return {};
  }
  if (reaclib::InsertReaclibColumn(result, match->sets) == 0) return {};
  return QString::fromStdString("REACLIB: " + match->names + "; " + reaction + ", " +
                                std::to_string(match->sets.size()) +
                                (match->sets.size() == 1 ? " set of " : " sets of ") + file);
}

} // namespace tarvena
