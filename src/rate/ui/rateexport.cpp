/*
 * Turns the results grid into a text table and writes it to a file the user picks. RatesTable
 * reads the reaction from record boxes 0 to 3 and looks up its CA88 and KESTO entries. It then
 * writes comment lines that name the reaction and, through describe, the unit and source of each
 * column, followed by a header line and one line per grid row ending in a flag field. field
 * renders each cell, with numbers at shortest round-trip precision and texts quoted when needed.
 * ExportRates picks the separator by suffix, or hands .reaclib files to ExportReaclib.
 */
#include "rate/ui/rateexport.h"

#include "charts/export.h"
#include "charts/sheet.h"
#include "common/checkedwrite.h"
#include "common/format.h"
#include "common/messages.h"
#include "rate/ui/ratechart.h"
#include "rate/ui/reaclibexport.h"
#include "reaction/compilations.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>

namespace tarvena {

namespace {

const char *const kRatesFilter =
    "Comma-separated values (*.csv)|*.csv|"
    "Tab-separated values (*.tsv)|*.tsv|"
    "REACLIB (*.reaclib)|*.reaclib";
const char *const kRateUnit = "cm3 mol-1 s-1";

double recordValue(const QLineEdit *box) {
  return box ? Val(box->text().toStdString()) : 0.0;
}

// The unit of a column and where its numbers come from, by its header.
struct ColumnSource {
  QString unit, source;
};

ColumnSource describe(const QString &header, const QString &ca88Entry, const QString &kestoEntry,
                      const QString &tip) {
  const QString h = header.trimmed();
  // The nine characters removed are the length of the "REACLIB: " prefix that opens the tooltip
  // AddReaclibComparison returns.
  if (h == "REACLIB") // the header's tooltip names the sets, the reaction and the library
    return {kRateUnit, "REACLIB library, sets " + QString(tip).remove(0, 9)};
  if (h == "T9") return {"10^9 K", "temperature of the grid"};
  if (h == "Eg") return {"MeV", "Gamow peak energy"};
  if (h == "De") return {"MeV", "width of the Gamow window"};
  if (h == "CA88")
    return {kRateUnit, "CA88 compilation (Caughlan & Fowler 1988), entry " + ca88Entry};
  if (h.startsWith("KESTO")) {
    const QString which = h == "KESTO min"   ? "lower limit"
                          : h == "KESTO max" ? "upper limit"
                                             : "adopted rate";
    return {kRateUnit, "KESTO compilation, " + which + ", entry " + kestoEntry};
  }
  if (h == "Rate") return {kRateUnit, "rate computed in this window"};
  if (h == "Test fit") return {kRateUnit, "analytic fit of the computed rate"};
  if (h == "Accuracy")
    return {"", "relative deviation of the fit, |2 (rate - fit) / (rate + fit)|"};
  if (h == "Tail") return {kRateUnit, "resonance tails"};
  // For example, the header "0.214 MeV" is described as "narrow resonance at E = 0.214 MeV".
  if (h.endsWith("MeV")) return {kRateUnit, "narrow resonance at E = " + h};
  return {"", "column of the results grid"};
}

// A field of the table: numbers at full precision (the shortest text that gives the double back),
// texts quoted when they hold the separator or a quote.
QString field(const Sheet &results, int row, int column, QChar separator) {
  const QString text = results.text(row, column).trimmed();
  // Blank cells become empty fields, which keeps the number of fields per line.
  if (text.isEmpty()) return QString();
  if (IsNumber(text.toStdString())) {
    const double x = results.preciseValue(row, column);
    // A number that is not finite falls through and is written as its text.
    if (std::isfinite(x)) return QString::number(x, 'g', QLocale::FloatingPointShortest);
  }
  // Quotes are doubled inside a quoted field, so a"b becomes "a""b". In a TSV table, a text
  // holding a tab is quoted the same way.
  if (text.contains(separator) || text.contains('"'))
    return '"' + QString(text).replace("\"", "\"\"") + '"';
  return text;
}

} // namespace

QString RatesTable(const Sheet &results, const std::array<QLineEdit *, 6> &record,
                   QChar separator) {
  const double A1 = recordValue(record[0]), Z1 = recordValue(record[1]);
  const double A2 = recordValue(record[2]), Z2 = recordValue(record[3]);
  const CompilationLists &lists = compilationLists();
  const CA88Entry *ca88 = FindCA88Entry(lists, A1, Z1, A2, Z2);
  const KestoEntry *kesto = FindKestoEntry(lists, A1, Z1, A2, Z2);
  const QString ca88Entry = ca88 ? QString::fromStdString(ca88->name) : QString("none");
  const QString kestoEntry = kesto ? QString::fromStdString(kesto->name) : QString("none");

  const int columns = results.usedColumns();
  int rows = 1;
  // Rows are counted down the T9 column, or column 1 when there is none, and the count stops at
  // the first blank cell. So with T9 in rows 2 to 31, rows becomes 31, and nothing below a gap is
  // written.
  const int t9Column = std::max(1, FindRateColumns(results).t9);
  while (!results.text(rows + 1, t9Column).trimmed().isEmpty()) ++rows;

  QStringList lines;
  lines << "# Thermonuclear reaction rate N_A<sigma v>"
        << "# Reaction: " + QString::fromStdString(EntranceChannelLabel(A1, Z1, A2, Z2)) +
               ", spins (doubled when half-integer) I1=" + record[4]->text().trimmed() +
               " I2=" + record[5]->text().trimmed()
        << "# Columns:";
  QStringList headers;
  for (int c = 1; c <= columns; ++c) {
    const QString header = results.text(1, c).trimmed();
    const ColumnSource s = describe(header, ca88Entry, kestoEntry, results.cellToolTip(1, c));
    // The unit goes in parentheses, as in "Rate (cm3 mol-1 s-1)"; headers without a unit stay
    // bare.
    headers << (s.unit.isEmpty() ? header : header + " (" + s.unit + ")");
    lines << "#   " + header + ": " + s.source;
  }
  // A row the window marks (its temperature in red) says why in the last column, in the words
  // of the mark's tooltip.
  lines << "#   flag: why the row is marked in the window, empty when it is not";
  headers << "flag";
  lines << headers.join(separator);
  for (int row = 2; row <= rows; ++row) {
    QStringList fields;
    for (int c = 1; c <= columns; ++c) fields << field(results, row, c, separator);
    QString flag;
    // Any font colour other than 0 in the T9 cell counts as a mark. simplified() folds the tooltip
    // onto one line, so the flag cannot split the row.
    if (results.fontColor(row, t9Column) != 0) {
      flag = results.cellToolTip(row, t9Column).simplified();
      if (flag.isEmpty()) flag = "marked";
    }
    if (flag.contains(separator) || flag.contains('"'))
      flag = '"' + QString(flag).replace("\"", "\"\"") + '"';
    fields << flag;
    lines << fields.join(separator);
  }
  // Every line ends in a newline, the last one included.
  return lines.join('\n') + '\n';
}

void ExportRates(QWidget *parent, const Sheet &results, const std::array<QLineEdit *, 6> &record,
                 const QString &bindingEnergy,
                 const std::vector<reaclib::FitResonance> &resonances,
                 const RatesAtTemperatures &ratesBeyond) {
  // Without a T9 header there is nothing to write, and this is checked before any dialog opens.
  if (FindRateColumns(results).t9 == 0) {
    Messages::show("There are no rates to export: compute a rate first.", MessageKind::Info,
                   parent);
    return;
  }
  QString path = FileDialogs::saveFile(parent, kRatesFilter);
  if (path.isEmpty()) return;
  // A name without a suffix becomes CSV, which the check below then accepts.
  if (QFileInfo(path).suffix().isEmpty()) path += ".csv";
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "reaclib") { // the fitted sets for networks, not a table
    ExportReaclib(parent, results, record, path, bindingEnergy, resonances, ratesBeyond);
    return;
  }
  // The suffix .txt is accepted as a tab-separated table.
  if (suffix != "csv" && suffix != "tsv" && suffix != "txt") {
    Messages::show(QString("The rates cannot be written as %1: the table formats are CSV (.csv) "
                           "and TSV (.tsv or .txt), the network entry REACLIB (.reaclib).")
                       .arg(QDir::toNativeSeparators(path)),
                   MessageKind::Info, parent);
    return;
  }
  const QChar separator = suffix == "csv" ? QChar(',') : QChar('\t');
  // The table is encoded as UTF-8, and a non-empty reason means the write failed.
  const QString reason = writeFileChecked(path, RatesTable(results, record, separator).toUtf8());
  if (!reason.isEmpty())
    Messages::show(failedSaveMessage(path, reason), MessageKind::Critical, parent);
}

} // namespace tarvena
