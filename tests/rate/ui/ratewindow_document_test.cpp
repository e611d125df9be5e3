// Save, New, Open on the rate window: every tagged control comes back as it was, texts with commas
// and quotes, hidden controls, list selections, check boxes, option buttons and every grid cell.
#include "charts/sheet.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/documentio.h"
#include "rate/ui/frmrate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace tarvena;

namespace {

// What a document keeps of a control, as text, so that two states compare in one line each.
QString snapshot(const TaggedControl &t) {
  // The visibility flag is added only for the Texte and Label tags. A check box, option button,
  // list, combo or sheet compares by its content alone.
  QWidget *w = t.widget;
  const QString shown = w->isHidden() ? "hidden" : "shown";
  switch (t.tag) {
    // Line edits and text edits share the Texte tag. A widget whose class does not fit its tag
    // falls through to the "unknown control" text at the end, so the mismatch appears as a
    // differing line.
    case Tag::Texte:
      if (auto *line = qobject_cast<QLineEdit *>(w)) return line->text() + "|" + shown;
      if (auto *edit = qobject_cast<QTextEdit *>(w)) return edit->toPlainText() + "|" + shown;
      break;
    case Tag::Label:
      if (auto *label = qobject_cast<QLabel *>(w)) return label->text() + "|" + shown;
      break;
    case Tag::Option:
      // The check state is kept as a number, so a partially checked box reads differently from a
      // checked one.
      if (auto *check = qobject_cast<QCheckBox *>(w)) return QString::number(check->checkState());
      if (auto *radio = qobject_cast<QRadioButton *>(w)) return radio->isChecked() ? "on" : "off";
      break;
    case Tag::Liste:
      if (auto *list = qobject_cast<QListWidget *>(w)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
          items << (list->item(i)->isSelected() ? "*" : "") + list->item(i)->text();
        return items.join("/");
      }
      break;
    case Tag::Combo:
      if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText() + "#" + QString::number(combo->currentIndex());
      break;
    case Tag::Sheet:
      if (auto *sheet = qobject_cast<Sheet *>(w)) {
        QStringList cells;
        // Rows and columns count from 1 and include the header row. Only non-empty cells are kept,
        // as "row,column=text", for example "2,4=Rolfs, 1974", so an unused grid gives an empty
        // string.
        for (int r = 1; r <= sheet->usedRows(); ++r)
          for (int c = 1; c <= sheet->usedColumns(); ++c)
            if (!sheet->text(r, c).isEmpty())
              cells << QString("%1,%2=%3").arg(r).arg(c).arg(sheet->text(r, c));
        return cells.join(";");
      }
      break;
    // A chart's content is not compared, only that the tagged chart is still there.
    case Tag::Chart: return "chart";
  }
  return "unknown control " + w->objectName();
}

// The lines follow the order of taggedControls(), so the before and after lists pair up by index
// only if that order is the same on each call.
QStringList snapshotAll(const FrmRate *window) {
  QStringList all;
  for (const TaggedControl &t : window->taggedControls())
    all << t.widget->objectName() + ": " + snapshot(t);
  return all;
}

class RateDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless messages go to the log instead of dialogs, and the log is cleared so the later
    // empty-log check sees only this test's messages.
    Messages::setHeadless(true);
    Messages::clearLog();
    // The registry is reset before registering, so load() builds a fresh window for each test.
    WindowRegistry::reset();
    registerRateWindow();
    window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { WindowRegistry::reset(); }
  FrmRate *window = nullptr;
};

TEST_F(RateDocumentTest, SaveNewOpenRestoresEveryTaggedControl) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // n gives each control its own text: the third tagged control, if it is a line edit, gets "3.5,
  // with a comma and \"quotes\"".
  int n = 0;
  QWidget *hiddenText = nullptr;
  QLabel *hiddenLabel = nullptr;
  for (const TaggedControl &t : window->taggedControls()) {
    ++n;
    QWidget *w = t.widget;
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
      line->setText(QString("%1.5, with a comma and \"quotes\"").arg(n));
      // The first line edit becomes the one hidden later, while hiddenLabel ends as the last label
      // met.
      if (!hiddenText) hiddenText = line;
    } else if (auto *edit = qobject_cast<QTextEdit *>(w)) {
      edit->setPlainText(QString("formula %1,\nsecond line").arg(n));
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
      label->setText(QString("label %1, with a comma").arg(n));
      hiddenLabel = label;
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
      // Flipping the check box makes it differ from its default, whatever that default is.
      check->setChecked(!check->isChecked());
    } else if (auto *list = qobject_cast<QListWidget *>(w)) {
      list->clear();
      list->addItems({"   0.422 MeV", "   1.559 MeV", "   2.000 MeV"});
      list->item(0)->setSelected(true);
      // The first and third items are selected, so the saved selection is not one contiguous
      // range.
      list->item(2)->setSelected(true);
    } else if (auto *sheet = qobject_cast<Sheet *>(w)) {
      // Every sheet gets the same cells, including a comma and an exponent, plus one cell carrying
      // n.
      sheet->setText(2, 1, "0.13");
      sheet->setText(2, 4, "Rolfs, 1974");
      sheet->setText(7, 3, "1.5E-03");
      sheet->setText(3, 2, QString("text %1").arg(n));
    }
  }
  // The other grid choice, so that option buttons differ from their defaults.
  control<QRadioButton>(window, "Option1(0)")->click();
  control<QRadioButton>(window, "optfit(1)")->click();
  // The controls are hidden before the snapshot, so their hidden state is part of what must come
  // back.
  hiddenText->setVisible(false);
  hiddenLabel->setVisible(false);
  const QStringList before = snapshotAll(window);

  const QString path = dir.filePath("all controls.ttp");
  ASSERT_TRUE(DocumentIO(DocAction::Save, path, window));
  ASSERT_TRUE(DocumentIO(DocAction::New, path, window));
  // New may leave visibility, option buttons and check boxes untouched. They are changed by hand
  // here, so Open has to restore each of them.
  hiddenText->setVisible(true);
  hiddenLabel->setVisible(true);
  control<QRadioButton>(window, "Option1(1)")->click();
  control<QRadioButton>(window, "optfit(0)")->click();
  for (const TaggedControl &t : window->taggedControls())
    if (auto *check = qobject_cast<QCheckBox *>(t.widget)) check->setChecked(false);
  ASSERT_NE(snapshotAll(window), before) << "New changed nothing: the test would prove nothing";

  ASSERT_TRUE(DocumentIO(DocAction::Open, path, window));
  // Open must restore everything without posting any message.
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  const QStringList after = snapshotAll(window);
  ASSERT_EQ(after.size(), before.size());
  // Comparing line by line makes a failure name the control that did not come back.
  for (int i = 0; i < before.size(); ++i)
    EXPECT_EQ(after[i].toStdString(), before[i].toStdString());
  EXPECT_TRUE(hiddenText->isHidden());
  EXPECT_TRUE(hiddenLabel->isHidden());
}

} // namespace
