// Damaged documents and data files against the rate window, as a user would bring them in: the
// shipped example document and the shipped data files, mutated thousands of times with a fixed
// seed (bytes changed, lines cut, doubled or dropped, fields replaced by numbers at the edges of
// what a double or an int holds). Whatever comes in, the program must not abort, every control
// must hold only numbers a double can carry, and a refused file must leave the window as it was.
// The time bound is the test's timeout in ctest: a quadratic or endless path shows as a timeout.
#include "charts/sheet.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "rate/ui/frmrate.h"
#include "support/headless_windows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tarvena;

namespace {

QByteArray readExample(const QString &name) {
  QFile f(QString(TARVENA_SOURCE_DIR) + "/data/examples/" + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Numbers that do not fit a double, or sit at the edges of an int or of the window's grids.
QByteArray extremeNumber(std::mt19937 &rng) {
  static const std::vector<QByteArray> numbers = {"1e400",
                                                  "-1E999",
                                                  "\"1e400\"",
                                                  QByteArray(5000, '9'),
                                                  "2147483647",
                                                  "-2147483648",
                                                  "65536",
                                                  "20001",
                                                  "200000",
                                                  "1e-400",
                                                  "0",
                                                  "-1",
                                                  "1.7976931348623157E308",
                                                  "27"};
  return numbers[rng() % numbers.size()];
}

// One mutation of a text of lines whose fields are separated by `separator`.
QByteArray mutate(const QByteArray &original, char separator, std::mt19937 &rng) {
  QByteArray text = original;
  QList<QByteArray> lines = text.split('\n');
  switch (rng() % 6) {
    case 0: { // a few bytes changed
      const int flips = 1 + int(rng() % 4);
      for (int i = 0; i < flips && !text.isEmpty(); ++i)
        text[int(rng() % text.size())] = char(rng());
      return text;
    }
    case 1: // cut short
      return text.left(int(rng() % (text.size() + 1)));
    case 2: { // a line doubled
      const int i = int(rng() % lines.size());
      lines.insert(i, lines[i]);
      return lines.join('\n');
    }
    case 3: // a line dropped
      lines.removeAt(int(rng() % lines.size()));
      return lines.join('\n');
    case 4: { // a block of lines repeated many times
      const int i = int(rng() % lines.size());
      const int times = 50 + int(rng() % 200);
      for (int k = 0; k < times; ++k) lines.insert(i, lines[i]);
      return lines.join('\n');
    }
    default: { // one field replaced by an extreme number
      const int i = int(rng() % lines.size());
      QList<QByteArray> fields = lines[i].split(separator);
      fields[int(rng() % fields.size())] = extremeNumber(rng);
      lines[i] = fields.join(separator);
      return lines.join('\n');
    }
  }
}

class DamagedInputFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRateWindow();
    window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override { WindowRegistry::reset(); }

  void trigger(const QString &name) { control<QAction>(window, name)->trigger(); }

  // Every text a control of the window holds, grids cell by cell, as the calculations read them.
  QStringList texts() const {
    QStringList all;
    for (const QLineEdit *box : window->findChildren<QLineEdit *>()) all << box->text();
    for (const QTextEdit *box : window->findChildren<QTextEdit *>()) all << box->toPlainText();
    for (const QLabel *label : window->findChildren<QLabel *>()) all << label->text();
    for (const QListWidget *list : window->findChildren<QListWidget *>())
      for (int i = 0; i < list->count(); ++i) all << list->item(i)->text();
    for (const QComboBox *combo : window->findChildren<QComboBox *>()) all << combo->currentText();
    for (const Sheet *sheet : window->findChildren<Sheet *>()) {
      all << QString("%1 x %2").arg(sheet->usedRows()).arg(sheet->usedColumns());
      for (int r = 1; r <= sheet->usedRows(); ++r)
        for (int c = 1; c <= sheet->usedColumns(); ++c) {
          all << sheet->text(r, c);
          all << QString::number(sheet->fontColor(r, c));
        }
    }
    all << QString("%1 fits").arg(window->fits().count()) << window->windowTitle();
    return all;
  }

  // The first text whose numeric reading is not finite, or nothing.
  static QString firstOverflow(const QStringList &all) {
    for (const QString &t : all)
      if (!std::isfinite(Val(t.toStdString()))) return t.left(40);
    return {};
  }

  // Leaves the window without unsaved changes, so that the next Open or import asks nothing.
  void startClean() {
    Messages::queueAnswer("no");
    trigger("mnuFileNew");
    Messages::drainAnswers();
  }

  FrmRate *window = nullptr;
  QTemporaryDir dir;
};

TEST_F(DamagedInputFuzz, DamagedDocumentsAreOpenedWholeOrRefusedWithTheWindowUnchanged) {
  const QByteArray example = readExample("n14pg_rate.ttp");
  ASSERT_FALSE(example.isEmpty());
  std::mt19937 rng(1312);
  const QString path = dir.filePath("damaged.ttp");
  int opened = 0, refused = 0;
  for (int iteration = 0; iteration < 1000; ++iteration) {
    SCOPED_TRACE(iteration);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(mutate(example, ',', rng));
    f.close();
    startClean();
    const QStringList before = texts();
    Messages::clearLog();
    Messages::queueAnswer(path);
    trigger("mnuFileOpen");
    const QStringList after = texts();
    ASSERT_EQ(firstOverflow(after), "");
    if (!Messages::log().isEmpty() && Messages::log().front().contains("Nothing was changed")) {
      ++refused;
      ASSERT_EQ(after, before);
    } else {
      ++opened;
    }
  }
  // Both outcomes occur, or the mutations tested nothing.
  EXPECT_GT(opened, 100);
  EXPECT_GT(refused, 100);
}

TEST_F(DamagedInputFuzz, DamagedDataFilesAreImportedCleanOrRefusedWithTheWindowUnchanged) {
  struct Source {
    QByteArray text;
    const char *menu;
  };
  const std::vector<Source> sources = {
      {readExample("n14pg_nacre2_compiled.dat"), "mnuFileImport(0)"},
      {readExample("c12pg_rolfs1974.dat"), "mnuFileImport(0)"},
      {readExample("c12pg_resonances.dat"), "mnuFileImport(1)"}};
  std::mt19937 rng(2026);
  const QString path = dir.filePath("damaged.dat");
  int imported = 0, refused = 0;
  for (int iteration = 0; iteration < 1000; ++iteration) {
    SCOPED_TRACE(iteration);
    const Source &source = sources[iteration % sources.size()];
    ASSERT_FALSE(source.text.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(mutate(source.text, ' ', rng));
    f.close();
    startClean();
    const QStringList before = texts();
    Messages::clearLog();
    Messages::queueAnswer(path);
    Messages::queueAnswer("import");
    trigger(source.menu);
    Messages::drainAnswers();
    const QStringList after = texts();
    ASSERT_EQ(firstOverflow(after), "");
    ASSERT_LE(window->resonanceCount(), 100);
    if (after == before) {
      ++refused;
      ASSERT_EQ(Messages::log().size(), 1) << "a refusal says why";
    } else {
      ++imported;
    }
  }
  EXPECT_GT(imported, 100);
  EXPECT_GT(refused, 100);
}

} // namespace
