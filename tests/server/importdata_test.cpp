#include "server/ui/importdata.h"

#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "common/windows.h"
#include "server/ui/importdialog.h"
#include "support/headless_windows.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace tarvena {
namespace {

const QString kDataDir = QString(TARVENA_TEST_DATA_DIR) + "/server/";
const QString kLocalFilter = "Non-resonant(*.*)|*.*";

class ImportDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerImportWindows();
    setServerFetcher({});
    grid.setText(1, 1, "Ecm(MeV)");
    grid.setText(1, 4, "Ref.");
  }
  void TearDown() override {
    WindowRegistry::reset();
    setServerFetcher({});
  }

  // Runs ImportData on the test grid and keeps what the continuation reports.
  void import(const ImportRequest &request) {
    ImportData(request, [this](const ImportResult &r) {
      result = r;
      ++calls;
    });
  }
  ImportRequest localRequest() {
    ImportRequest r;
    r.source = kLocalFilter;
    r.grid = &grid;
    return r;
  }
  ImportDialog *dialog() const {
    return qobject_cast<ImportDialog *>(WindowRegistry::loaded("frmImport"));
  }
  QStringList gridRows(int rows, int columns) const {
    QStringList out;
    for (int r = 1; r <= rows; ++r) {
      QStringList cells;
      for (int c = 1; c <= columns; ++c) cells << grid.text(r, c);
      out << cells.join('|');
    }
    return out;
  }

  Sheet grid{nullptr, 40, 10};
  std::optional<ImportResult> result;
  int calls = 0;
  QTemporaryDir dir;
};

TEST_F(ImportDataTest, LocalFileOfFourColumnsFillsColumnsOneToFourFromRowTwo) {
  Messages::queueAnswer(kDataDir + "local_four_columns.dat");
  Messages::queueAnswer("import");
  import(localRequest());
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(result->cancelled);
  EXPECT_FALSE(ImportCancelled());
  EXPECT_EQ(result->fileName, kDataDir + "local_four_columns.dat");
  EXPECT_EQ(result->titles, (QStringList{"12", "6", "1", "1", "0", "1"}));
  EXPECT_EQ(result->count, 3);
  EXPECT_EQ(result->references,
            "Smith et al., Phys. Rev. C 1 (1970) 1\r\nJones, Nucl. Phys. A 2 (1980) 2\r\n");
  EXPECT_EQ(gridRows(5, 5), (QStringList{"Ecm(MeV)|||Ref.|", "0.100|1.50|0.10|Smith|",
                                         "0.200|1.40|0.12||", "0.300|1.30|0.15|Jones|", "||||"}));
  EXPECT_EQ(dialog()->windowTitle(), "Import " + kDataDir + "local_four_columns.dat");
  EXPECT_TRUE(dialog()->isHidden());
}

TEST_F(ImportDataTest, AShorterImportClearsStaleRowsDownToTheFirstEmptyFirstCell) {
  for (int r = 2; r <= 8; ++r) {
    grid.setText(r, 1, QString::number(r));
    grid.setText(r, 6, "old");
  }
  grid.setFontColor(5, 1, 255); // a point switched off in the earlier data
  grid.setText(10, 1, "below a gap");
  Messages::queueAnswer(kDataDir + "local_four_columns.dat");
  Messages::queueAnswer("import");
  import(localRequest());
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(grid.text(4, 6), "") << "a written row is cleared whole first";
  for (int r = 5; r <= 8; ++r) {
    EXPECT_EQ(grid.text(r, 1), "") << "row " << r;
    EXPECT_EQ(grid.text(r, 6), "") << "row " << r;
  }
  EXPECT_EQ(grid.fontColor(5, 1), 0);
  EXPECT_EQ(grid.text(10, 1), "below a gap");
}

TEST_F(ImportDataTest, CancelLeavesTheGridUntouched) {
  grid.setText(2, 1, "0.5");
  const QStringList before = gridRows(6, 5);
  // Cancel queued in advance, and Cancel clicked in the open dialog.
  Messages::queueAnswer(kDataDir + "local_four_columns.dat");
  Messages::queueAnswer("cancel");
  import(localRequest());
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(result->cancelled);
  EXPECT_TRUE(ImportCancelled());

  Messages::queueAnswer(kDataDir + "local_four_columns.dat");
  import(localRequest());
  EXPECT_EQ(calls, 1) << "the dialog waits for the user";
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->isVisible());
  QTest::mouseClick(dialog()->findChild<QPushButton *>("Command1_1"), Qt::LeftButton);
  ASSERT_EQ(calls, 2);
  EXPECT_TRUE(result->cancelled);
  EXPECT_TRUE(ImportCancelled());
  EXPECT_FALSE(dialog()->isVisible());
  EXPECT_EQ(gridRows(6, 5), before);
}

TEST_F(ImportDataTest, TheEditedTextIsWhatGetsImported) {
  Messages::queueAnswer(kDataDir + "local_four_columns.dat");
  import(localRequest());
  ASSERT_NE(dialog(), nullptr);
  auto *text = dialog()->findChild<QPlainTextEdit *>("RichTextBox1");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().startsWith("12 6 1 1 0 1"));
  text->setPlainText("1 1 12 6 1 0\n7.5 8.5\n");
  QTest::mouseClick(dialog()->findChild<QPushButton *>("Command1_0"), Qt::LeftButton);
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(result->cancelled);
  EXPECT_EQ(result->titles, (QStringList{"1", "1", "12", "6", "1", "0"}));
  EXPECT_EQ(result->count, 1);
  EXPECT_EQ(gridRows(3, 3), (QStringList{"Ecm(MeV)||", "7.5|8.5|", "||"}));
}

TEST_F(ImportDataTest, ClosingTheDialogByItsFrameCancels) {
  grid.setText(2, 1, "0.5");
  Messages::queueAnswer(kDataDir + "local_four_columns.dat");
  import(localRequest());
  ASSERT_NE(dialog(), nullptr);
  dialog()->close();
  QApplication::processEvents();
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(result->cancelled);
  EXPECT_TRUE(ImportCancelled());
  EXPECT_EQ(grid.text(2, 1), "0.5");
}

TEST_F(ImportDataTest, CancelledFileDialogImportsNothing) {
  Messages::queueAnswer("cancel");
  import(localRequest());
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(result->cancelled);
  EXPECT_TRUE(ImportCancelled());
  EXPECT_EQ(dialog(), nullptr) << "the import dialog is not even loaded";
}

TEST_F(ImportDataTest, AnInvalidTextIsRefusedWithAMessageAndWritesNothing) {
  grid.setText(2, 1, "0.5");
  const QStringList before = gridRows(6, 22);
  Messages::queueAnswer(kDataDir + "local_four_columns.dat");
  import(localRequest());
  QString wide = "0.3";
  for (int i = 2; i <= 21; ++i) wide += " " + QString::number(i);
  dialog()->textBox()->setPlainText("title\n0.1 2 3\n" + wide + "\n");
  QTest::mouseClick(dialog()->findChild<QPushButton *>("Command1_0"), Qt::LeftButton);
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(result->cancelled);
  EXPECT_TRUE(ImportCancelled());
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains("Line 3")) << Messages::log().front().toStdString();
  EXPECT_EQ(gridRows(6, 22), before);
}

// Files the window cannot take change nothing: the grid keeps its cells and the caller is never
// asked to clear the window. Files that are not text do not even reach the dialog.
TEST_F(ImportDataTest, RefusedFilesChangeNothing) {
  grid.setText(2, 1, "0.5");
  const QStringList before = gridRows(6, 10);
  struct Case {
    const char *name;
    QByteArray bytes;
    bool reachesDialog;
    const char *message;
  };
  const std::vector<Case> cases = {
      {"empty file", "", false, "is empty"},
      {"UTF-16 text",
       QByteArray("\xFF\xFE"
                  "1\0 \0"
                  "1\0",
                  8),
       false, "UTF-16"},
      {"random bytes", QByteArray("\x01\x9c\x00\x7f\x12zz", 7), false, "not a text file"},
      {"a document", "\"1\",#TRUE#\r\n\"1\",#TRUE#\r\n", true, "six numbers"},
      {"a number too large", "1 1 12 6 1 0\n0.1 1e400 0.1 X\n", true, "Line 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.filePath("input.dat");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    Messages::clearLog();
    calls = 0;
    int cleared = 0;
    ImportRequest request = localRequest();
    request.checks.reactionRecord = true;
    request.beforeFill = [&cleared] { ++cleared; };
    Messages::queueAnswer(file);
    Messages::queueAnswer("import");
    import(request);
    // A refusal before the dialog leaves its "import" answer unused.
    if (!c.reachesDialog) {
      EXPECT_EQ(Messages::drainAnswers(), QStringList{"import"});
    }
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(gridRows(6, 10), before);
    ASSERT_EQ(Messages::log().size(), 1);
    EXPECT_TRUE(Messages::log().front().contains(c.message))
        << Messages::log().front().toStdString();
  }
}

TEST_F(ImportDataTest, PointsWithoutAPositiveSFactorAreMarkedInTheDialogAndReported) {
  const QString file = dir.filePath("points.dat");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // S = 0 (line 3) and dS < 0 (line 5) are skipped; dS = 0 (line 6) is a point without an
  // uncertainty and is kept.
  f.write("1 1 14 7 1 1\n0.1 2 0.1 A\n0.2 0 0.1\n0.3 1 0.2\n0.4 1 -0.1\n0.5 3 0\n");
  f.close();
  ImportRequest request = localRequest();
  request.checks.positiveSFactors = true;
  int cleared = 0;
  request.beforeFill = [&] { ++cleared; };
  Messages::queueAnswer(file);
  import(request);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->markedLines(), (std::vector<int>{2, 4}));
  EXPECT_TRUE(dialog()->findChild<QLabel *>("Label2")->text().startsWith(
      "2 data lines marked in red will be skipped"));
  EXPECT_EQ(cleared, 0) << "nothing is cleared while the user decides";
  QTest::mouseClick(dialog()->findChild<QPushButton *>("Command1_0"), Qt::LeftButton);
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(result->cancelled);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(result->count, 3);
  EXPECT_EQ(result->skipped, 2);
  EXPECT_EQ(gridRows(5, 3),
            (QStringList{"Ecm(MeV)||", "0.1|2|0.1", "0.3|1|0.2", "0.5|3|0", "||"}));
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains("lines 3, 5"))
      << Messages::log().front().toStdString();
}

// A server file comes through the fetcher as bytes and is named by its reaction, in the
// dialog's caption and in a refusal, never by a temporary path.
TEST_F(ImportDataTest, ServerFilesGoThroughTheFetcherAndAreNamedByTheirReaction) {
  QFile fixture(kDataDir + "server_two_blocks.dat");
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  QByteArray served = fixture.readAll();
  setServerFetcher([&](const QString &remoteName, FetchDone fetched) {
    EXPECT_EQ(remoteName, "c12pg");
    fetched(served, {});
  });
  ImportRequest request;
  request.source = "c12pg";
  request.fromServer = true;
  request.grid = &grid;
  request.energyFactor = 1000;
  request.sFactorFactor = 1000;

  Messages::queueAnswer("cancel");
  import(request);
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(result->cancelled);
  EXPECT_EQ(dialog()->windowTitle(), "Import c12pg");

  grid.setText(3, 4, "stale label"); // the server layout clears columns 1 to 5 of written rows
  Messages::queueAnswer("import");
  import(request);
  ASSERT_EQ(calls, 2);
  EXPECT_FALSE(result->cancelled);
  EXPECT_EQ(result->count, 3);
  const double expected[3][3] = {{0.1, 3, 0.2}, {0.2, 2, 0.1}, {0.15, 2.5, 0.3}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(grid.value(r + 2, c + 1), expected[r][c]);
  EXPECT_EQ(grid.text(2, 4), "SM70");
  EXPECT_EQ(grid.text(3, 4), "");
  EXPECT_EQ(grid.text(4, 4), "JO80");

  served = QByteArray("title\n\x01\x02", 8); // not text: refused before it is shown
  import(request);
  ASSERT_EQ(calls, 3);
  EXPECT_TRUE(result->cancelled);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log().front(),
            "The file c12pg cannot be imported: it is not a text file. Nothing was changed.");
}

// A data file of a megabyte or more is read off the interface thread: the import returns at
// once and fills the grid when the reading is done; Stop ends it with nothing imported. A file
// of more rows than a document holds is refused.
TEST_F(ImportDataTest, LargeFilesAreReadInTheBackgroundAndCanBeStopped) {
  QMainWindow window;
  // 19 000 rows of 0.5 to 0.519 MeV, each padded to 64 characters: 1.2 MB.
  QByteArray text = "12 6 1 1 0 1\n";
  for (int i = 0; i < 19000; ++i)
    text += QByteArray::number(0.5 + i * 1e-6, 'f', 6) + " 1.5 0.1 " + QByteArray(43, 'x') + "\n";
  const QString path = dir.filePath("large.dat");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  ImportRequest request = localRequest();
  request.parent = &window;

  Messages::queueAnswer(path);
  Messages::queueAnswer("import");
  import(request);
  EXPECT_EQ(calls, 0) << "the import returned before the file was read";
  EXPECT_TRUE(BackgroundRun::busy(&window));
  BackgroundRun::waitAll();
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(result->cancelled);
  EXPECT_EQ(result->count, 19000);
  EXPECT_EQ(grid.text(2, 1), "0.500000");
  EXPECT_EQ(grid.text(19001, 1), "0.518999");

  grid.setText(2, 1, "kept");
  Messages::clearLog();
  Messages::queueAnswer(path);
  Messages::queueAnswer("import");
  // The reading is held at its first progress report until Stop has been pressed.
  BackgroundRun::setProgressHook(
      [](int, int) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
  import(request);
  BackgroundRun::stop(&window);
  BackgroundRun::waitAll();
  BackgroundRun::setProgressHook({});
  ASSERT_EQ(calls, 2);
  EXPECT_TRUE(result->cancelled);
  EXPECT_EQ(grid.text(2, 1), "kept");
  EXPECT_EQ(Messages::log(), QStringList{kImportStopped});

  // One row more than a document holds (19 999 below the titles) is refused whole.
  QByteArray tooMany = "12 6 1 1 0 1\n";
  for (int i = 0; i < 20000; ++i) tooMany += "0.5 1.5 0.1\n";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(tooMany);
  f.close();
  Messages::clearLog();
  Messages::queueAnswer(path);
  Messages::queueAnswer("import");
  import(request);
  BackgroundRun::waitAll();
  ASSERT_EQ(calls, 3);
  EXPECT_TRUE(result->cancelled);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains("20000 data lines; the window holds at most 19999"))
      << Messages::log().front().toStdString();
}

// A local file beyond the input limit is refused from its size, before anything is read or
// shown (a sparse file of a gigabyte costs no disk).
TEST_F(ImportDataTest, AFileBeyondTheInputLimitIsRefusedBeforeItIsRead) {
  const QString path = dir.filePath("huge.dat");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(1) << 30));
  }
  grid.setText(2, 1, "kept");
  Messages::queueAnswer(path);
  import(localRequest());
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(result->cancelled);
  EXPECT_EQ(grid.text(2, 1), "kept");
  EXPECT_TRUE(dialog() == nullptr || dialog()->isHidden()) << "nothing was shown";
  EXPECT_EQ(Messages::log(),
            QStringList{"The file " + path +
                        " cannot be imported: it is larger than 32 MB, more than any document or "
                        "data file holds. Nothing was changed."});
}

TEST_F(ImportDataTest, AServerImportWithoutAConnectionFailsWithAMessage) {
  ImportRequest request;
  request.source = "c12pg";
  request.fromServer = true;
  request.grid = &grid;
  import(request);
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(result->cancelled);
  EXPECT_TRUE(ImportCancelled());
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains("c12pg"));
}

TEST(ImportDialogLayout, KeepsSizesAtZeroOrMore) {
  ImportDialog dialog;
  EXPECT_EQ(dialog.objectName(), "frmImport");
  EXPECT_EQ(dialog.windowTitle(), "Import file...");
  EXPECT_EQ(dialog.findChild<QLabel *>("Label1")->text(),
            "You can modify this file before importing. ");
  EXPECT_EQ(dialog.findChild<QPushButton *>("Command1_0")->text(), "Import");
  EXPECT_EQ(dialog.findChild<QPushButton *>("Command1_1")->text(), "Cancel");
  auto *text = dialog.textBox();
  const int reserve = 2500 * dialog.logicalDpiX() / 1440; // the twips the text box leaves
  dialog.show(); // a hidden widget gets its resize events only when shown
  dialog.resize(600, 500);
  EXPECT_EQ(text->height(), 500 - reserve);
  EXPECT_EQ(text->width(), 600 - 2 * text->x());
  dialog.resize(40, 30);
  EXPECT_GE(text->width(), 0);
  EXPECT_GE(text->height(), 0);
  EXPECT_GE(dialog.findChild<QPushButton *>("Command1_0")->y(), 0);
}

} // namespace
} // namespace tarvena
