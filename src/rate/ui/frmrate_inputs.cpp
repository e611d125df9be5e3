// The rate window's check for decimal commas: before a calculation reads its boxes and cells, a
// number typed as "1,45E-03" is pointed out instead of being read as 1.
#include "charts/sheet.h"
#include "common/decimalcomma.h"
#include "common/messages.h"
#include "rate/ui/frmrate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace tarvena {

namespace {

void addBox(std::vector<NamedText> &texts, const QString &name, const QLineEdit *box) {
  texts.push_back({name.toStdString(), box->text().toStdString()});
}

// Columns first..last of one grid row, named "cell (row, column) of the "Tab" grid".
void addCells(std::vector<NamedText> &texts, const Sheet *grid, const QString &tab, int row,
              int firstColumn, int lastColumn) {
  for (int c = firstColumn; c <= lastColumn; ++c)
    texts.push_back(
        {QString("Cell (%1, %2) of the \"%3\" grid").arg(row).arg(c).arg(tab).toStdString(),
         grid->text(row, c).toStdString()});
}

} // namespace

// The data points as fits, the normalisation and the interpolation read them: energy, S and dS
// from row 2 down to the first empty energy cell.
std::vector<NamedText> FrmRate::dataPointTexts() const {
  std::vector<NamedText> texts;
  const Sheet *grid = Spreadsheet1[0];
  for (int row = 2; !grid->text(row, 1).trimmed().isEmpty(); ++row)
    addCells(texts, grid, "Non-resonant data", row, 1, 3);
  return texts;
}

bool FrmRate::refuseDecimalCommas(const std::vector<NamedText> &texts) {
  const auto notice = DecimalCommaNotice(texts);
  if (!notice) return false;
  Messages::show(QString::fromStdString(*notice), MessageKind::Info, this);
  return true;
}

// Every box and cell the rate computation of `method` reads.
bool FrmRate::refuseDecimalCommas(RateMethod method) {
  static const char *const reactionLabels[6] = {"A1=", "Z1=", "A2=", "Z2=", "I1=", "I2="};
  std::vector<NamedText> texts;
  for (int i = 0; i < 6; ++i) addBox(texts, reactionLabels[i], Text2[i]);
  if (Option1[0]->isChecked()) {
    addBox(texts, "Number of T9", Text3[0]);
    addBox(texts, "Initial T9", Text3[1]);
    addBox(texts, "Step in T9", Text3[2]);
  }
  switch (method) {
    case RateMethod::Simple:
      addBox(texts, "S0(MeV.b)=", txts0[0]);
      addBox(texts, "S'0(b)=", txts0[1]);
      addBox(texts, "S\"0(MeV-1.b)=", txts0[2]);
      break;
    case RateMethod::NonResonant:
    case RateMethod::Total:
      addBox(texts, "Number of widths", Text4[0]);
      addBox(texts, "Number of points", Text4[1]);
      addBox(texts, "Degree of fit", Text4[2]);
      if (Combo1->currentIndex() == 0)
        for (const NamedText &t : dataPointTexts()) texts.push_back(t);
      break;
    case RateMethod::Resonant:
      for (int k = 1; k <= nres_; ++k) {
        const QListWidgetItem *item = k - 1 < List1->count() ? List1->item(k - 1) : nullptr;
        if (item && item->isSelected())
          addCells(texts, Spreadsheet1[1], "Resonant data", k + 1, 1, 9);
      }
      break;
  }
  if (method == RateMethod::Total)
    for (int k = 1; k <= nres_; ++k) {
      const QListWidgetItem *item = k - 1 < List1->count() ? List1->item(k - 1) : nullptr;
      if (item && item->isSelected())
        addCells(texts, Spreadsheet1[1], "Resonant data", k + 1, 1, 9);
    }
  return refuseDecimalCommas(texts);
}

} // namespace tarvena
