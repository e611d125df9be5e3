// A window holding one tagged control of each kind, in a fixed order (the order of
// tests/data/documents/window.ttp), and a companion window holding one grid.
#pragma once

#include "charts/chart.h"
#include "charts/sheet.h"
#include "common/windows.h"
#include "documents/documentio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvena::test {

// Test window whose taggedControls() lists its fourteen controls in the same order the constructor
// lays them out, and which records every documentRestored() notification in `restored`.
class TestWindow : public QWidget, public TaggedWindow, public DocumentListener {
 public:
  TestWindow() {
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w :
         std::initializer_list<QWidget *>{text0, text1, rich, label, option0, option1, check0,
                                          check1, check2, list, combo, sheet, emptySheet, chart})
      layout->addWidget(w);
    text0->setObjectName("Text1_0");
    text1->setObjectName("Text1_1");
    // Multi-selection lets several items be selected at once, and snapshot() records each item's
    // selected flag.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    combo->addItems({"Gaussian", "Woods-Saxon"});
  }

  // Radio buttons and check boxes all carry Tag::Option, and both grids carry Tag::Sheet, so only
  // the position in this list tells controls with the same tag apart.
  std::vector<TaggedControl> taggedControls() const override {
    return {{Tag::Texte, text0},      {Tag::Texte, text1},    {Tag::Texte, rich},
            {Tag::Label, label},      {Tag::Option, option0}, {Tag::Option, option1},
            {Tag::Option, check0},    {Tag::Option, check1},  {Tag::Option, check2},
            {Tag::Liste, list},       {Tag::Combo, combo},    {Tag::Sheet, sheet},
            {Tag::Sheet, emptySheet}, {Tag::Chart, chart}};
  }
  // Actions are appended in arrival order, so a test can check both which restorations were
  // reported and their sequence.
  void documentRestored(DocAction action) override { restored.push_back(action); }

  QLineEdit *text0 = new QLineEdit(this);
  QLineEdit *text1 = new QLineEdit(this);
  QTextEdit *rich = new QTextEdit(this);
  QLabel *label = new QLabel(this);
  QRadioButton *option0 = new QRadioButton("a", this);
  QRadioButton *option1 = new QRadioButton("b", this);
  QCheckBox *check0 = new QCheckBox(this);
  QCheckBox *check1 = new QCheckBox(this);
  QCheckBox *check2 = new QCheckBox(this);
  QListWidget *list = new QListWidget(this);
  QComboBox *combo = new QComboBox(this);
  Sheet *sheet = new Sheet(this, 50, 10);
  Sheet *emptySheet = new Sheet(this, 50, 10);
  Chart *chart = new Chart(this);
  // Starts empty and is only ever appended to.
  std::vector<DocAction> restored;
};

// Second window offering one text box and one grid, with the grid named through setObjectName.
class CompanionWindow : public QWidget, public TaggedWindow {
 public:
  CompanionWindow() { grid->setObjectName("Spreadsheet1"); }
  std::vector<TaggedControl> taggedControls() const override {
    return {{Tag::Texte, note}, {Tag::Sheet, grid}};
  }
  QLineEdit *note = new QLineEdit(this);
  Sheet *grid = new Sheet(this, 50, 10);
};

// Every saved property of the test window, read straight from the widgets.
inline QStringList snapshot(const TestWindow &w) {
  // Booleans become "0" or "1", and Qt check states become their enum numbers (0, 1 or 2).
  QStringList s;
  s << w.text0->text() << QString::number(w.text0->isHidden()) << w.text1->text()
    << QString::number(w.text1->isHidden()) << w.rich->toPlainText()
    << QString::number(w.rich->isHidden()) << w.label->text()
    << QString::number(w.label->isHidden()) << QString::number(w.option0->isChecked())
    << QString::number(w.option1->isChecked()) << QString::number(w.check0->checkState())
    << QString::number(w.check1->checkState()) << QString::number(w.check2->checkState());
  // Each item contributes its text followed by its selection flag, so three items give six
  // entries.
  for (int i = 0; i < w.list->count(); ++i)
    s << w.list->item(i)->text() << QString::number(w.list->item(i)->isSelected());
  s << w.combo->currentText() << QString::number(w.combo->currentIndex());
  for (const Sheet *sheet : {w.sheet, w.emptySheet}) {
    // The size line keeps grids apart whose cells alone would match, such as 2×3 and 3×2 grids
    // with the same six texts in reading order.
    s << QString("rows %1 columns %2").arg(sheet->usedRows()).arg(sheet->usedColumns());
    // Cells are read row by row from (1,1) up to the used extent, so an unused grid adds only its
    // size line.
    for (int r = 1; r <= sheet->usedRows(); ++r)
      for (int c = 1; c <= sheet->usedColumns(); ++c) s << sheet->text(r, c);
  }
  // Only the number of charts is compared, not their contents.
  s << QString::number(w.chart->chartCount());
  return s;
}

} // namespace tarvena::test
