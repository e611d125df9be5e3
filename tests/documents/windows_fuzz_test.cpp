// Damaged input against the R-matrix, potential and server windows, with fixed seeds: the shipped
// .trm and .tpm examples mutated and opened through DocumentIO (with the experimental-data
// window as companion), and reaction lists and data files mutated and served by a throw-away
// FTP server on 127.0.0.1. Whatever comes in, the program must not abort, every control must
// hold only numbers a double can carry, and a refused document must leave the windows as they
// were. The ctest timeout bounds the work any input may cause.
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/documentio.h"
#include "potential/ui/frmpot.h"
#include "rmatrix/ui/frmrmat.h"
#include "server/ui/serverconnection.h"
#include "support/headless_windows.h"
#include "tests/server/ftpserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tarvena;

namespace {

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Numbers beyond a double, at the edges of an int or of the grids, and a few ordinary ones.
QByteArray extremeNumber(std::mt19937 &rng) {
  static const std::vector<QByteArray> numbers = {
      "1e400",      "-1E999",      "\"1e400\"", QByteArray(2000, '9'),
      "2147483647", "-2147483648", "20001",     "1e-400",
      "0",          "-1",          "1E308",     "27",
      "\"abc\"",    "nan",         "inf",       "-0"};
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
    case 1: return text.left(int(rng() % (text.size() + 1))); // cut short
    case 2: {                                                 // a line doubled
      const int i = int(rng() % lines.size());
      lines.insert(i, lines[i]);
      return lines.join('\n');
    }
    case 3: lines.removeAt(int(rng() % lines.size())); return lines.join('\n');
    case 4: { // a line repeated many times
      const int i = int(rng() % lines.size());
      const int times = 20 + int(rng() % 200);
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

// Every text the windows' controls hold, grids cell by cell.
QStringList texts(const QList<QWidget *> &windows) {
  QStringList all;
  for (const QWidget *window : windows) {
    for (const QLineEdit *box : window->findChildren<QLineEdit *>())
      all << box->text() << QString::number(box->isVisible());
    for (const QTextEdit *box : window->findChildren<QTextEdit *>()) all << box->toPlainText();
    for (const QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
      all << box->toPlainText();
    for (const QLabel *label : window->findChildren<QLabel *>()) all << label->text();
    for (const QListWidget *list : window->findChildren<QListWidget *>())
      for (int i = 0; i < list->count(); ++i) all << list->item(i)->text();
    for (const QComboBox *combo : window->findChildren<QComboBox *>())
      all << combo->currentText() << QString::number(combo->currentIndex());
    for (const Sheet *sheet : window->findChildren<Sheet *>())
      for (int r = 1; r <= sheet->usedRows(); ++r)
        for (int c = 1; c <= sheet->usedColumns(); ++c) all << sheet->text(r, c);
  }
  return all;
}

// The first text whose numeric reading is not finite, or nothing.
QString firstOverflow(const QStringList &all) {
  for (const QString &t : all)
    if (!std::isfinite(Val(t.toStdString()))) return t.left(40);
  return {};
}

void settle() {
  BackgroundRun::waitAll();
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

class WindowsFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRmatrixWindows();
    registerPotentialWindows();
    registerServerWindows();
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    settle();
    WindowRegistry::reset();
  }
  QTemporaryDir dir;
};

TEST_F(WindowsFuzz, DamagedDocumentsOpenWholeOrChangeNothing) {
  QWidget *companion = WindowRegistry::load("frmRmatdata");
  const struct {
    const char *example, *window;
    unsigned seed;
  } documents[] = {{"c12pg_rmatrix.trm", "frmRmat", 1701},
                   {"p12c_capture.tpm", "frmpot", 1702},
                   {"n12c_capture.tpm", "frmpot", 1703}};
  for (const auto &d : documents) {
    SCOPED_TRACE(d.example);
    const QByteArray example = readFile(QString(TARVENA_SOURCE_DIR "/data/examples/") + d.example);
    ASSERT_FALSE(example.isEmpty());
    QWidget *window = WindowRegistry::load(d.window);
    ASSERT_NE(window, nullptr);
    const QString path = dir.filePath(d.example);
    std::mt19937 rng(d.seed);
    int opened = 0, refused = 0;
    for (int iteration = 0; iteration < 200; ++iteration) {
      SCOPED_TRACE(iteration);
      writeFile(path, mutate(example, ',', rng));
      // From the example itself each time, so that a refusal is seen against a known state.
      writeFile(dir.filePath("good"), example);
      ASSERT_TRUE(DocumentIO(DocAction::Open, dir.filePath("good"), window, companion));
      const QStringList before = texts({window, companion});
      Messages::clearLog();
      if (DocumentIO(DocAction::Open, path, window, companion)) {
        ++opened;
      } else {
        ++refused;
        ASSERT_EQ(Messages::log().size(), 1);
        ASSERT_EQ(texts({window, companion}), before) << Messages::log().front().toStdString();
      }
      ASSERT_EQ(firstOverflow(texts({window, companion})), "");
    }
    // Both outcomes occur, or the mutations tested nothing.
    EXPECT_GT(opened, 20);
    EXPECT_GT(refused, 20);
  }
}

// Lists and data files mutated on a real FTP server: the server window loads each list and
// imports its first reaction. Whatever the server sends, no control holds a number beyond a
// double and the program goes on.
TEST_F(WindowsFuzz, DamagedServerListsAndDataFilesLeaveOnlyFiniteNumbers) {
  const QString mirror = QString(TARVENA_TEST_DATA_DIR) + "/server/mirror";
  const QByteArray list = readFile(mirror + "/liste_ftp");
  const QByteArray data = readFile(mirror + "/pg_two_blocks");
  ASSERT_FALSE(list.isEmpty());
  ASSERT_FALSE(data.isEmpty());
  QTemporaryDir root;
  for (const QString &name : QDir(mirror).entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(mirror + "/" + name, root.filePath(name)));
  test::FtpServer server(root.path());
  ASSERT_TRUE(server.running());
  qputenv("TARVENA_SERVER_URL", server.url().toUtf8());
  qputenv("TARVENA_SERVER_USER", server.user().toUtf8());
  qputenv("TARVENA_SERVER_PASSWORD", server.password().toUtf8());
  qputenv("TARVENA_SERVER_TIMEOUT", "5");
  std::mt19937 rng(1704);
  int imported = 0;
  for (int iteration = 0; iteration < 60; ++iteration) {
    SCOPED_TRACE(iteration);
    // Every other round damages the list, the others the data file of its first entry.
    writeFile(root.filePath("liste_ftp"), iteration % 2 ? mutate(list, ' ', rng) : list);
    writeFile(root.filePath("pg_two_blocks"), iteration % 2 ? data : mutate(data, ' ', rng));
    QWidget *main = WindowRegistry::load("frmMain"); // fetches the list
    settle();
    ASSERT_EQ(firstOverflow(texts({main})), "");
    if (auto *first = control<QAction>(main, "menupg(0)"); first && first->isVisible()) {
      Messages::queueAnswer("import");
      first->trigger();
      settle();
      Messages::drainAnswers();
      if (!Messages::log().isEmpty() || !control<QLineEdit>(main, "Text2(0)")->text().isEmpty())
        ++imported;
    }
    ASSERT_EQ(firstOverflow(texts({main})), "");
    WindowRegistry::unload(main);
    Messages::clearLog();
  }
  EXPECT_GT(imported, 10);
  for (const char *v : {"TARVENA_SERVER_URL", "TARVENA_SERVER_USER", "TARVENA_SERVER_PASSWORD",
                        "TARVENA_SERVER_TIMEOUT"})
    qunsetenv(v);
}

} // namespace
