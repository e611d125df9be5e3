// Keeping the user's work in the rate window: the unsaved-changes mark and the "Save changes?"
// question, the document sections that carry the S-factor fits and the switched-off points, and
// the refusal of a typed number too large for a double.
#include "charts/sheet.h"
#include "common/format.h"
#include "common/messages.h"
#include "documents/control_records.h"
#include "rate/ui/frmrate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextEdit>

#include <cmath>

namespace tarvena {

namespace {

// Section names of the document.
const char *const kSwitchedOffSection = "switched off";
const char *const kFitsSection = "fits";

const DocumentSection *findSection(const std::vector<DocumentSection> &sections, const char *name) {
  for (const DocumentSection &s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

bool isIntegerIn(const RecordField &f, int low, int high) {
  return f.isInteger() && f.toInt() >= low && f.toInt() <= high;
}

// A font colour as a colour number: red in the lowest byte, blue in the highest.
constexpr int kMaxColour = 0xFFFFFF;

QString checkSwitchedOff(const DocumentSection &section) {
  for (std::size_t i = 0; i < section.records.size(); ++i) {
    const Record &r = section.records[i];
    if (r.size() != 3 || !isIntegerIn(r[0], 1, kMaxDocumentRow) ||
        !isIntegerIn(r[1], 1, kMaxDocumentColumn) || !isIntegerIn(r[2], 0, kMaxColour))
      return QString(
                 "record %1 of the switched-off points is not a cell of the data grid with "
                 "its colour")
          .arg(i + 1);
  }
  return {};
}

// The fits section: the chosen item of "S-factor fit" first, then one record per fit: the number
// of coefficients m, the log flag, and the m coefficients c(1) ... c(m).
QString checkFits(const DocumentSection &section) {
  if (section.records.empty()) return "the fits section has no chosen fit";
  const int fits = int(section.records.size()) - 1;
  if (fits > kMaxFits) return QString("the document holds more than %1 fits").arg(kMaxFits);
  const Record &chosen = section.records[0];
  if (chosen.size() != 1 || !isIntegerIn(chosen[0], -1, fits))
    return "the chosen fit of the document is not one of its fits";
  for (int f = 1; f <= fits; ++f) {
    const Record &r = section.records[f];
    const bool shaped = r.size() >= 3 && isIntegerIn(r[0], 1, kMaxFitCoefficients) &&
                        r.size() == std::size_t(r[0].toInt()) + 2 && r[1].isBoolean();
    bool finite = shaped;
    for (std::size_t j = 2; finite && j < r.size(); ++j)
      finite = r[j].isNumber() && std::isfinite(r[j].number);
    if (!finite)
      return QString("fit %1 of the document is not an order, a log flag and its coefficients")
          .arg(f);
  }
  return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Unsaved changes.

void FrmRate::trackModifications() {
  document_->track(taggedControls());
  for (const TaggedControl &c : taggedControls())
    if (auto *sheet = qobject_cast<Sheet *>(c.widget))
      // Cells arrive here 0-based.
      connect(sheet, &QTableWidget::cellChanged, this, [this, sheet](int row, int column) {
        refuseOverflowingCell(sheet, row + 1, column + 1);
      });
}

void FrmRate::setModified(bool modified) {
  document_->setModified(modified);
}

bool FrmRate::confirmDiscard() {
  return document_->confirmDiscard([this] { return saveDocument(false); });
}

// A number typed or pasted into a grid that does not fit a double (1e400, thousands of digits)
// is refused at once, before a fit, a chart or a rate reads it.
void FrmRate::refuseOverflowingCell(Sheet *grid, int row, int column) {
  const QString text = grid->text(row, column);
  if (std::isfinite(Val(text.toStdString()))) return;
  {
    const QSignalBlocker block(grid);
    grid->setText(row, column, QString());
  }
  const QString shown = text.size() > 24 ? text.left(24) + "..." : text;
  Messages::show(QString("The value \"%1\" in cell %2 of the grid %3 is a number too large for "
                         "a double; the cell was emptied.")
                     .arg(shown, Sheet::cellAddress(row, column), grid->objectName()),
                 MessageKind::Critical, this);
}

// ---------------------------------------------------------------------------------------------
// Document sections.

std::vector<DocumentSection> FrmRate::documentSections() const {
  DocumentSection off{kSwitchedOffSection, {}};
  const Sheet *data = Spreadsheet1[0];
  const int rows = data->usedRows(), columns = data->usedColumns();
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c)
      if (const int colour = data->fontColor(r, c); colour != 0)
        off.records.push_back({RecordField::fromInteger(r), RecordField::fromInteger(c),
                               RecordField::fromInteger(colour)});

  DocumentSection fits{kFitsSection, {}};
  fits.records.push_back({RecordField::fromInteger(Combo1->currentIndex())});
  for (int f = 1; f <= fits_.count(); ++f) {
    const SFactorFit &fit = *fits_.fit(f); // f within 1 ... count()
    Record record{RecordField::fromInteger(fit.order), RecordField::fromBool(fit.logS)};
    // A fit is kept only with finite coefficients, so every one has a number field.
    for (const double c : fit.coef)
      record.push_back(RecordField::fromNumber(c).value_or(RecordField::fromInteger(0)));
    fits.records.push_back(std::move(record));
  }
  std::vector<DocumentSection> sections = {std::move(off), std::move(fits)};
  // The treatments other than automatic, in a section of their own (older documents have none).
  DocumentSection shapes{kTreatmentSection, {}};
  for (int row = 2; row <= Spreadsheet1[1]->usedRows(); ++row) {
    const std::string word = Spreadsheet1[1]->text(row, kShapeColumn).trimmed().toStdString();
    const auto shape = ResonanceShapeOf(word);
    if (!shape || *shape != ResonanceShape::Automatic)
      shapes.records.push_back({RecordField::fromInteger(row - 1), RecordField::fromString(word)});
  }
  if (!shapes.records.empty()) sections.push_back(std::move(shapes));
  // The uncertainties only when there are any: a document without them stays as it was.
  std::vector<Record> uncertainties = cli::UncertaintyRecords(uncertaintyInputs());
  if (!uncertainties.empty())
    sections.push_back({cli::kUncertaintySection, std::move(uncertainties)});
  return sections;
}

QString FrmRate::checkDocumentSections(const std::vector<DocumentSection> &sections) const {
  if (const DocumentSection *off = findSection(sections, kSwitchedOffSection))
    if (QString problem = checkSwitchedOff(*off); !problem.isEmpty()) return problem;
  if (const DocumentSection *fits = findSection(sections, kFitsSection))
    if (QString problem = checkFits(*fits); !problem.isEmpty()) return problem;
  if (const DocumentSection *u = findSection(sections, cli::kUncertaintySection)) {
    std::string error;
    if (!cli::UncertaintiesOfRecords(u->records, 0, error))
      return QString::fromStdString(error).replace(QRegularExpression(" \\(line \\d+\\)"), "");
  }
  return {};
}

// A document without sections (written before they existed) keeps the colours of the grid as
// they are and leaves no fit: the fits of another document must not be applied to this one.
void FrmRate::applyDocumentSections(const std::vector<DocumentSection> &sections) {
  if (const DocumentSection *off = findSection(sections, kSwitchedOffSection)) {
    Sheet *data = Spreadsheet1[0];
    const QSignalBlocker block(data);
    const int rows = data->usedRows(), columns = data->usedColumns();
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c)
        if (data->fontColor(r, c) != 0) data->setFontColor(r, c, 0);
    for (const Record &record : off->records)
      data->setFontColor(record[0].toInt(), record[1].toInt(), record[2].toInt());
  }

  // The uncertainty columns of the resonance table, the fits' covariances and normalisations.
  cli::DocumentUncertainties uncertainties;
  if (const DocumentSection *u = findSection(sections, cli::kUncertaintySection)) {
    std::string error; // checked before
    uncertainties = cli::UncertaintiesOfRecords(u->records, 0, error).value_or(uncertainties);
  }
  {
    Sheet *grid = Spreadsheet1[1];
    const QSignalBlocker block(grid);
    const int rows = grid->usedRows();
    for (int r = 2; r <= rows; ++r)
      for (int c = kFirstUncertaintyColumn; c <= kShapeColumn; ++c)
        grid->setText(r, c, QString());
    if (const DocumentSection *shapes = findSection(sections, kTreatmentSection))
      for (const Record &record : shapes->records)
        if (record.size() == 2 && record[0].isInteger() && record[0].toInt() >= 1 &&
            record[0].toInt() <= kMaxResonances)
          grid->setText(record[0].toInt() + 1, kShapeColumn, QString::fromStdString(record[1].text));
    for (const auto &[k, u] : uncertainties.resonances) {
      grid->setText(k + 1, kFirstUncertaintyColumn, QString::fromStdString(u.dE));
      grid->setText(k + 1, kFirstUncertaintyColumn + 1, QString::fromStdString(u.dGp));
      grid->setText(k + 1, kFirstUncertaintyColumn + 2, QString::fromStdString(u.dGg));
      grid->setText(k + 1, kFirstUncertaintyColumn + 3, u.upperLimit ? "UL" : QString());
    }
    writeUncertaintyHeaders();
  }
  fitNormalisation_.clear();
  for (const auto &[f, u] : uncertainties.fits)
    if (u.normalisation > 0) fitNormalisation_[f] = u.normalisation;

  // The saved index of "S-factor fit" is applied again once its items exist.
  const DocumentSection *fits = findSection(sections, kFitsSection);
  const int chosen = fits ? fits->records[0][0].toInt() : Combo1->currentIndex();
  fits_.clear();
  const QSignalBlocker block(Combo1);
  for (int i = Combo1->count() - 1; i >= 1; --i) Combo1->removeItem(i);
  if (fits)
    for (std::size_t f = 1; f < fits->records.size(); ++f) {
      const Record &r = fits->records[f];
      SFactorFit fit;
      fit.order = r[0].toInt();
      fit.logS = r[1].boolean;
      for (std::size_t j = 2; j < r.size(); ++j) fit.coef.push_back(r[j].number);
      if (const auto it = uncertainties.fits.find(int(f)); it != uncertainties.fits.end())
        if (it->second.covariance.size() == fit.coef.size() * fit.coef.size())
          fit.covariance = it->second.covariance;
      Combo1->addItem(QString("Fit %1").arg(fits_.add(std::move(fit))));
    }
  Combo1->setCurrentIndex(chosen < Combo1->count() ? chosen : -1);
}

} // namespace tarvena
