#include "documents/documentio.h"

#include "common/checkedwrite.h"
#include "common/format.h"
#include "common/messages.h"
#include "test_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tarvena {
namespace {

using test::CompanionWindow;
using test::TestWindow;

const QString kDataDir = QString(TARVENA_TEST_DATA_DIR) + "/documents/";

QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class DocumentIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::setHeadless(true);
    Messages::clearLog();
    ASSERT_TRUE(dir.isValid());
  }
  QString path(const QString &name) const { return dir.filePath(name); }

  // Fills every control with a state unlike the one of window.ttp.
  static void fillOtherState(TestWindow &w) {
    w.text0->setText("old");
    w.text1->setText("old too");
    w.rich->setPlainText("formula");
    w.label->setText("label");
    w.option0->setChecked(true);
    w.check0->setCheckState(Qt::Checked);
    w.list->addItems({"x", "y"});
    w.combo->setCurrentIndex(0);
    w.sheet->setText(5, 5, "kept");
    w.emptySheet->setText(2, 2, "untouched");
    w.chart->addChart();
  }

  QTemporaryDir dir;
};

TEST_F(DocumentIOTest, OpenReadsAHandWrittenDocumentIntoEveryControl) {
  TestWindow w;
  w.sheet->setText(1, 3, "stays"); // not named in the file
  w.emptySheet->setText(4, 1, "stays too");
  ASSERT_TRUE(DocumentIO(DocAction::Open, kDataDir + "window.ttp", &w));

  EXPECT_EQ(w.text0->text(), "12.5, with comma");
  EXPECT_FALSE(w.text0->isHidden());
  EXPECT_EQ(w.text1->text(), "hidden text");
  EXPECT_TRUE(w.text1->isHidden());
  EXPECT_EQ(w.rich->toPlainText(), "line one\nline two");
  EXPECT_EQ(w.label->text(), "A1=");
  EXPECT_TRUE(w.label->isHidden());
  EXPECT_FALSE(w.option0->isChecked());
  EXPECT_TRUE(w.option1->isChecked());
  EXPECT_EQ(w.check0->checkState(), Qt::Unchecked);
  EXPECT_EQ(w.check1->checkState(), Qt::Checked);
  EXPECT_EQ(w.check2->checkState(), Qt::PartiallyChecked);
  ASSERT_EQ(w.list->count(), 3);
  EXPECT_EQ(w.list->item(1)->text(), "0.200 MeV");
  EXPECT_TRUE(w.list->item(0)->isSelected());
  EXPECT_FALSE(w.list->item(1)->isSelected());
  EXPECT_TRUE(w.list->item(2)->isSelected());
  EXPECT_EQ(w.combo->currentIndex(), 1);
  EXPECT_EQ(w.combo->currentText(), "Woods-Saxon");
  EXPECT_EQ(w.sheet->text(1, 1), "Ecm(MeV)");
  EXPECT_EQ(w.sheet->text(1, 2), "S (MeV-b)");
  EXPECT_DOUBLE_EQ(w.sheet->value(2, 1), 0.5);
  EXPECT_DOUBLE_EQ(w.sheet->value(2, 2), 1.5e-3);
  EXPECT_DOUBLE_EQ(w.sheet->value(3, 1), -2);
  EXPECT_EQ(w.sheet->text(3, 4), "say \"hi\"");
  EXPECT_EQ(w.sheet->text(1, 3), "stays");
  EXPECT_EQ(w.emptySheet->text(4, 1), "stays too") << "0,0,0 alone changes no cell";
  EXPECT_EQ(w.emptySheet->usedRows(), 4);
  EXPECT_EQ(w.restored, std::vector<DocAction>{DocAction::Open});
  EXPECT_TRUE(Messages::log().isEmpty());
}

TEST_F(DocumentIOTest, SaveAfterOpenWritesTheSameBytes) {
  TestWindow w;
  ASSERT_TRUE(DocumentIO(DocAction::Open, kDataDir + "window.ttp", &w));
  ASSERT_TRUE(DocumentIO(DocAction::Save, path("copy.ttp"), &w));
  EXPECT_EQ(readBytes(path("copy.ttp")), readBytes(kDataDir + "window.ttp"));
}

TEST_F(DocumentIOTest, SaveNewOpenRestoresEveryControlOfAHiddenWindow) {
  TestWindow w; // never shown: visibility must come from the controls' own flags
  w.text0->setText("a, b, c");
  w.text1->setText("x");
  w.text1->setVisible(false);
  w.rich->setPlainText("S(E) = 1.2E-3\n+ 0.5 E");
  w.label->setText("Z2=");
  w.label->setVisible(false);
  w.option1->setChecked(true);
  w.check0->setCheckState(Qt::Unchecked);
  w.check1->setCheckState(Qt::Checked);
  w.check2->setCheckState(Qt::PartiallyChecked);
  w.list->addItems({"0.100 MeV", "0.200 MeV", "0.300 MeV"});
  w.list->item(0)->setSelected(true);
  w.list->item(2)->setSelected(true);
  w.combo->setCurrentIndex(1);
  w.sheet->setText(1, 1, "Ecm(MeV)");
  w.sheet->setText(2, 1, "0.125");
  w.sheet->setText(2, 3, "  1.234E03 ");
  w.sheet->setText(4, 2, "Ref. \"A\", 1999");
  w.chart->addChart();
  const QStringList before = test::snapshot(w);

  ASSERT_TRUE(DocumentIO(DocAction::Save, path("doc.ttp"), &w));
  ASSERT_TRUE(DocumentIO(DocAction::New, "document1.ttp", &w));
  EXPECT_NE(test::snapshot(w), before);
  ASSERT_TRUE(DocumentIO(DocAction::Open, path("doc.ttp"), &w));
  // The chart holds nothing in a document; New deleted it and Open leaves it so.
  QStringList expected = before;
  expected.last() = "0";
  EXPECT_EQ(test::snapshot(w), expected);
  EXPECT_EQ(w.restored, (std::vector<DocAction>{DocAction::New, DocAction::Open}));

  // The empty grid writes only its end record.
  EXPECT_TRUE(readBytes(path("doc.ttp")).endsWith("0,0,0\r\n0,0,0\r\n"));
}

TEST_F(DocumentIOTest, NewClearsTextsAndGridsBelowTheTitlesAndKeepsTheRest) {
  TestWindow w;
  ASSERT_TRUE(DocumentIO(DocAction::Open, kDataDir + "window.ttp", &w));
  w.chart->addChart();
  ASSERT_TRUE(DocumentIO(DocAction::New, "document1.ttp", &w));
  EXPECT_EQ(w.text0->text(), "");
  EXPECT_EQ(w.text1->text(), "");
  EXPECT_EQ(w.rich->toPlainText(), "");
  EXPECT_EQ(w.label->text(), "A1=");
  EXPECT_TRUE(w.option1->isChecked());
  EXPECT_EQ(w.check2->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(w.list->count(), 3);
  EXPECT_EQ(w.combo->currentIndex(), 1);
  EXPECT_EQ(w.sheet->text(1, 1), "Ecm(MeV)");
  EXPECT_EQ(w.sheet->usedRows(), 1);
  EXPECT_EQ(w.chart->chartCount(), 0);
}

TEST_F(DocumentIOTest, ControlSignalsAreBlockedWhileRestoring) {
  TestWindow w;
  int edits = 0;
  QObject::connect(w.text0, &QLineEdit::textChanged, [&] { ++edits; });
  QObject::connect(w.sheet, &Sheet::contentsEdited, [&] { ++edits; });
  QObject::connect(w.check1, &QCheckBox::stateChanged, [&] { ++edits; });
  ASSERT_TRUE(DocumentIO(DocAction::Open, kDataDir + "window.ttp", &w));
  ASSERT_TRUE(DocumentIO(DocAction::New, "document1.ttp", &w));
  EXPECT_EQ(edits, 0);
}

TEST_F(DocumentIOTest, CompanionGridsKeepCellsPastAGapAndStopAtTheFirstEmptyRow) {
  TestWindow w;
  CompanionWindow companion;
  Sheet &g = *companion.grid;
  g.setText(1, 1, "E");
  g.setText(1, 2, "S");
  g.setText(2, 1, "0.1");
  g.setText(2, 2, "3");
  g.setText(2, 4, "*"); // kept: a star of the Selection column after an empty cell
  g.setText(3, 1, "0.2");
  g.setText(5, 1, "after an empty row"); // not saved: the table ends at row 4
  companion.note->setText("the companion's texts are not saved");
  ASSERT_TRUE(DocumentIO(DocAction::Save, path("doc.trm"), &w, &companion));
  EXPECT_TRUE(
      readBytes(path("doc.trm"))
          .endsWith(
              "0,0,0\r\n0,0,0\r\n" // the window's two grids
              "1,1,\"E\"\r\n1,2,\"S\"\r\n2,1,0.1\r\n2,2,3\r\n2,4,\"*\"\r\n3,1,0.2\r\n0,0,0\r\n"));

  TestWindow w2;
  CompanionWindow fresh;
  ASSERT_TRUE(DocumentIO(DocAction::Open, path("doc.trm"), &w2, &fresh));
  EXPECT_EQ(fresh.grid->text(2, 2), "3");
  EXPECT_EQ(fresh.grid->text(2, 4), "*");
  EXPECT_EQ(fresh.grid->text(5, 1), "");
  EXPECT_EQ(fresh.note->text(), "");
  // Without its companion the same file has records left over: refused.
  TestWindow w3;
  EXPECT_FALSE(DocumentIO(DocAction::Open, path("doc.trm"), &w3));
}

TEST_F(DocumentIOTest, ExportPrintsTheRowsBelowTheTitles) {
  TestWindow w;
  ASSERT_TRUE(DocumentIO(DocAction::Open, kDataDir + "window.ttp", &w));
  ASSERT_TRUE(DocumentIO(DocAction::Export, path("data.nr"), &w));
  // Numbers with their sign (blank when positive) and a trailing blank, texts as they are,
  // empty cells as nothing, and " " before the line end.
  EXPECT_EQ(readBytes(path("data.nr")), QByteArray(" 0.5  0.0015  \r\n"
                                                   "-2 say \"hi\" \r\n"));
}

TEST_F(DocumentIOTest, RefusesFilesThatDoNotMatchAndLeavesTheWindowUnchanged) {
  const QByteArray good = readBytes(kDataDir + "window.ttp");
  QByteArray random(700, '\0');
  std::mt19937 rng(7);
  for (char &c : random) c = char(rng() & 0xff);
  const std::vector<std::pair<const char *, QByteArray>> cases = {
      {"truncated in a grid", good.left(good.indexOf("2,2,"))},
      {"truncated inside a quoted text", good.left(30)},
      {"another window's document", readBytes(kDataDir + "other_window.trm")},
      {"random bytes", random},
      {"empty file", QByteArray()},
      {"extra record after the last control", good + "\"more\",#TRUE#\r\n"},
      {"negative grid row", QByteArray(good).replace("3,1,-2", "-3,1,-2")},
      {"grid row beyond any grid", QByteArray(good).replace("3,1,-2", "99999999,1,-2")},
      {"check box value 3", QByteArray(good).replace("\r\n2\r\n3\r\n", "\r\n3\r\n3\r\n")},
      {"list count beyond its items", QByteArray(good).replace("\r\n3\r\n\"0.1", "\r\n4\r\n\"0.1")},
      // Addresses at the end of the int range: row + column would overflow.
      {"grid row 2147483647", QByteArray(good).replace("3,1,-2", "2147483647,3,-2")},
      {"grid column 2147483647", QByteArray(good).replace("3,1,-2", "3,2147483647,-2")},
      {"end record -2147483648,2147483647",
       QByteArray(good).replace("3,1,-2", "-2147483648,2147483647,0")},
      // A cell far beyond the window's grids (A to Z, 20 000 rows) would grow them to millions
      // of cells.
      {"grid cell (65536, 256)", QByteArray(good).replace("3,1,-2", "65536,256,-2")},
      {"grid column 27", QByteArray(good).replace("3,1,-2", "3,27,-2")},
      {"grid row 20001", QByteArray(good).replace("3,1,-2", "20001,1,-2")},
      // Values that do not fit a double.
      {"cell 1e400", QByteArray(good).replace("3,1,-2", "3,1,1e400")},
      {"quoted cell 1E400", QByteArray(good).replace("3,1,-2", "3,1,\"-1E400\"")},
      {"cell of 400 digits", QByteArray(good).replace("3,1,-2", "3,1," + QByteArray(400, '9'))},
      {"cell of 5000 letters",
       QByteArray(good).replace("3,1,-2", "3,1,\"" + QByteArray(5000, 'a') + "\"")},
      {"text box 1e400", QByteArray(good).replace("\"hidden text\"", "\"1e400 keV\"")},
      {"list item 1e999", QByteArray(good).replace("\"0.200 MeV\"", "\"1e999 MeV\"")},
      // The list holds at most 100 items: a count of 200 000 is refused before its items are read.
      {"list of 200000 items", QByteArray(good).replace("\r\n3\r\n\"0.1", "\r\n200000\r\n\"0.1")},
  };
  for (const auto &[name, bytes] : cases) {
    SCOPED_TRACE(name);
    TestWindow w;
    fillOtherState(w);
    const QStringList before = test::snapshot(w);
    writeBytes(path("bad.ttp"), bytes);
    Messages::clearLog();
    EXPECT_FALSE(DocumentIO(DocAction::Open, path("bad.ttp"), &w));
    EXPECT_EQ(test::snapshot(w), before);
    ASSERT_EQ(Messages::log().size(), 1);
    EXPECT_TRUE(Messages::log().front().contains(path("bad.ttp")));
    EXPECT_TRUE(w.restored.empty());
  }
}

// An unquoted number beyond the range of a double, above or below, is a damaged value: the
// refusal names the value and the control it was meant for, not "not a valid record".
TEST_F(DocumentIOTest, UnquotedNumbersBeyondADoubleAreRefusedAsValuesOfTheirControl) {
  const QByteArray good = readBytes(kDataDir + "window.ttp");
  const struct {
    QByteArray from, to;
    const char *control, *value;
  } cases[] = {
      {"3,1,-2", "3,1,1e-400", "tarvena::Sheet", "1e-400"},
      {"3,1,-2", "3,1,-1E400", "tarvena::Sheet", "-1E400"},
      {"3,1,-2", "3,1e-400,-2", "tarvena::Sheet", "1e-400"},
      {"#TRUE#\r\n0\r\n1\r\n", "#TRUE#\r\n0\r\n1e400\r\n", "QCheckBox", "1e400"},
      {"\r\n2\r\n3\r\n", "\r\n2\r\n3e-999\r\n", "QListWidget", "3e-999"},
      {"\"Woods-Saxon\",1", "\"Woods-Saxon\",1E-999", "QComboBox", "1E-999"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.to.toStdString());
    TestWindow w;
    fillOtherState(w);
    const QStringList before = test::snapshot(w);
    writeBytes(path("range.ttp"), QByteArray(good).replace(c.from, c.to));
    Messages::clearLog();
    EXPECT_FALSE(DocumentIO(DocAction::Open, path("range.ttp"), &w));
    EXPECT_EQ(test::snapshot(w), before);
    ASSERT_EQ(Messages::log().size(), 1);
    const QString message = Messages::log().front();
    EXPECT_TRUE(message.contains(QString("the control %1 the value %2, a number beyond the range "
                                         "of a double")
                                     .arg(c.control, c.value)))
        << message.toStdString();
  }
}

// Open looks at the size and kind of a file before reading it: a file of a gigabyte (sparse, so
// it costs no disk) is refused from its size, a FIFO without a writer does not hang the window.
TEST_F(DocumentIOTest, OpenRefusesFilesBeyondTheLimitBeforeReadingThem) {
  const QString big = path("huge.ttp");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(1) << 30));
  }
  const QString fifo = path("pipe.ttp");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
  const struct {
    QString file;
    const char *reason;
  } cases[] = {
      {big, "it is larger than 32 MB"},
      {fifo, "the file ends before the control"},
      {dir.path(), "it is a folder"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    TestWindow w;
    fillOtherState(w);
    const QStringList before = test::snapshot(w);
    Messages::clearLog();
    EXPECT_FALSE(DocumentIO(DocAction::Open, c.file, &w));
    EXPECT_EQ(test::snapshot(w), before);
    ASSERT_EQ(Messages::log().size(), 1);
    EXPECT_TRUE(Messages::log().front().contains(c.file));
    EXPECT_TRUE(Messages::log().front().contains(c.reason))
        << Messages::log().front().toStdString();
  }
}

// Save replaces its target by a new file. A FIFO, a folder or a device node of that name is
// refused and left as it was (/dev/null once became a regular file).
TEST_F(DocumentIOTest, SaveRefusesTargetsThatAreNotRegularFiles) {
  const QString fifo = path("pipe.ttp"), folder = path("folder.ttp"), device = path("null.ttp");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
  ASSERT_TRUE(QDir().mkdir(folder));
  // A character device of its own (the null device's numbers); creating one needs privileges.
  const bool haveDevice =
      ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  QStringList targets = {fifo, folder};
  if (haveDevice) targets << device;
  for (const QString &target : targets) {
    SCOPED_TRACE(target.toStdString());
    TestWindow w;
    Messages::clearLog();
    EXPECT_FALSE(DocumentIO(DocAction::Save, target, &w));
    ASSERT_EQ(Messages::log().size(), 1);
    EXPECT_TRUE(Messages::log().front().contains(target));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode)) << "the target was replaced by a regular file";
  }
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.ttp*"}, QDir::Files | QDir::Hidden).isEmpty())
      << "no temporary file is left beside the targets";
}

TEST_F(DocumentIOTest, OlderDocumentsInLatin1AreReadAsLatin1) {
  // "\xe9" alone is not UTF-8: the file is taken as Latin-1, where it is the letter e acute.
  writeBytes(path("latin1.ttp"), readBytes(kDataDir + "window.ttp")
                                     .replace("\"A1=\"",
                                              "\"R\xe9"
                                              "f.\""));
  TestWindow w;
  ASSERT_TRUE(DocumentIO(DocAction::Open, path("latin1.ttp"), &w));
  EXPECT_EQ(w.label->text(), QString::fromUtf8("R\u00e9f."));
  // Saved again, it is written in UTF-8.
  ASSERT_TRUE(DocumentIO(DocAction::Save, path("utf8.ttp"), &w));
  EXPECT_TRUE(readBytes(path("utf8.ttp"))
                  .contains("\"R\xc3\xa9"
                            "f.\""));
}

TEST_F(DocumentIOTest, OpenOfAMissingFileNamesIt) {
  TestWindow w;
  EXPECT_FALSE(DocumentIO(DocAction::Open, path("missing.ttp"), &w));
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains(path("missing.ttp")));
}

// Seeded mutations of a valid document: byte flips, truncations, duplicated and deleted lines.
// Numbers that do not fit a double, or addresses and counts at the edges of the int range.
const std::vector<QByteArray> &extremeNumbers() {
  static const std::vector<QByteArray> numbers = {
      "1e400",      "-1E999",      "\"1e400\"",  QByteArray(20000, '7'),
      "2147483647", "-2147483648", "2147483646", "65536",
      "200000",     "1e-400",      "0",          "-1"};
  return numbers;
}

QByteArray mutate(QByteArray doc, std::mt19937 &rng) {
  const int kind = int(rng() % 5);
  QList<QByteArray> lines = doc.split('\n');
  switch (kind) {
    case 4: { // one field of a line replaced by an extreme number
      const int i = int(rng() % lines.size());
      QList<QByteArray> fields = lines[i].split(',');
      fields[int(rng() % fields.size())] = extremeNumbers()[rng() % extremeNumbers().size()];
      lines[i] = fields.join(',');
      return lines.join('\n');
    }
    case 0: {
      const int flips = 1 + int(rng() % 3);
      for (int i = 0; i < flips && !doc.isEmpty(); ++i) doc[int(rng() % doc.size())] = char(rng());
      return doc;
    }
    case 1: return doc.left(int(rng() % doc.size()));
    case 2: {
      const int i = int(rng() % lines.size());
      lines.insert(i, lines[i]);
      return lines.join('\n');
    }
    default: lines.removeAt(int(rng() % lines.size())); return lines.join('\n');
  }
}

TEST_F(DocumentIOTest, MutatedDocumentsEitherApplyFullyOrChangeNothing) {
  const QByteArray good = readBytes(kDataDir + "window.ttp");
  // Every save is flushed to disk; a memory file system keeps thousands of them quick.
  const QTemporaryDir memoryDir(QDir("/dev/shm").exists()
                                    ? "/dev/shm/documents_test-XXXXXX"
                                    : QDir::tempPath() + "/documents_test-XXXXXX");
  ASSERT_TRUE(memoryDir.isValid());
  const auto path = [&](const QString &name) { return memoryDir.filePath(name); };
  std::mt19937 rng(20240611);
  TestWindow w;
  int refused = 0, accepted = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    const QByteArray bad = mutate(good, rng);
    writeBytes(path("fuzz.ttp"), bad);
    // New keeps the grids small (a mutated row number may have named a far cell).
    ASSERT_TRUE(DocumentIO(DocAction::New, "document1.ttp", &w));
    const QStringList before = test::snapshot(w);
    Messages::clearLog();
    if (!DocumentIO(DocAction::Open, path("fuzz.ttp"), &w)) {
      ++refused;
      ASSERT_EQ(test::snapshot(w), before) << "iteration " << iteration;
      ASSERT_EQ(Messages::log().size(), 1) << "iteration " << iteration;
      continue;
    }
    ++accepted;
    ASSERT_TRUE(Messages::log().isEmpty()) << "iteration " << iteration;
    // No control holds a number that a calculation could not use.
    for (const QString &text : test::snapshot(w))
      ASSERT_TRUE(std::isfinite(Val(text.toStdString()))) << "iteration " << iteration;
    // The window now holds a whole document: what it saves opens again and changes nothing.
    ASSERT_TRUE(DocumentIO(DocAction::Save, path("resaved.ttp"), &w));
    const QStringList applied = test::snapshot(w);
    ASSERT_TRUE(DocumentIO(DocAction::Open, path("resaved.ttp"), &w));
    ASSERT_EQ(test::snapshot(w), applied) << "iteration " << iteration;
  }
  // Both outcomes must occur, or the mutations test nothing.
  EXPECT_GT(refused, 100);
  EXPECT_GT(accepted, 100);
}

// Makes `dir` refuse new files: a read-only mode, or for a privileged user the immutable flag.
// Returns false when neither works on this file system.
bool makeUnwritable(const QString &dir) {
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
  QFile probe(dir + "/probe");
  if (!probe.open(QIODevice::WriteOnly)) return true;
  probe.close();
  probe.remove();
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags |= FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok && !QFile(dir + "/probe").open(QIODevice::WriteOnly);
}

void makeWritable(const QString &dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(DocumentIOTest, AFailedSaveKeepsThePreviousFile) {
  const QString locked = path("locked");
  ASSERT_TRUE(QDir().mkdir(locked));
  const QString file = locked + "/doc.ttp";
  const QByteArray previous = readBytes(kDataDir + "window.ttp");
  writeBytes(file, previous);
  if (!makeUnwritable(locked)) {
    makeWritable(locked);
    GTEST_SKIP() << "no way to make a directory unwritable here";
  }
  TestWindow w;
  w.text0->setText("new content");
  const bool saved = DocumentIO(DocAction::Save, file, &w);
  makeWritable(locked);
  EXPECT_FALSE(saved);
  EXPECT_EQ(readBytes(file), previous);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains(file));
}

// A document action of one window leaves every other window alone: saving an R-matrix document
// once retitled the rate window with its name, and the rate window's Save then wrote over it.
TEST_F(DocumentIOTest, ADocumentActionLeavesOtherWindowsAlone) {
  WindowRegistry::reset();
  WindowRegistry::registerWindow("frmRate", [] { return new QWidget; });
  TestWindow w;
  ASSERT_TRUE(DocumentIO(DocAction::New, "document1.ttp", &w));
  ASSERT_TRUE(DocumentIO(DocAction::Save, path("other.trm"), &w));
  EXPECT_EQ(WindowRegistry::loaded("frmRate"), nullptr);
  WindowRegistry::reset();
}

// A box holding 1e400 would give a document that cannot be opened again: it is not saved, and
// the message names the box.
TEST_F(DocumentIOTest, AValueTooLargeForADoubleIsNotSaved) {
  writeBytes(path("kept.ttp"), "previous");
  TestWindow w;
  w.text0->setText("1e400");
  EXPECT_FALSE(DocumentIO(DocAction::Save, path("kept.ttp"), &w));
  w.text0->setText("1");
  w.sheet->setText(4, 2, QString(400, '9'));
  EXPECT_FALSE(DocumentIO(DocAction::Save, path("kept.ttp"), &w));
  EXPECT_EQ(readBytes(path("kept.ttp")), "previous");
  ASSERT_EQ(Messages::log().size(), 2);
  EXPECT_TRUE(Messages::log()[0].contains("Text1_0")) << Messages::log()[0].toStdString();
  EXPECT_TRUE(Messages::log()[1].contains("a number too large"))
      << Messages::log()[1].toStdString();
}

// A full disk, a file-size limit: the write fails part way. The old file must stay whole, a new
// name must get no file at all, and the message must give the system's reason.
TEST_F(DocumentIOTest, AWriteFailingPartWayKeepsTheOldFileAndGivesTheReason) {
  const QByteArray previous = readBytes(kDataDir + "window.ttp");
  struct Case {
    const char *name;
    qint64 bytesBeforeFault;
    int errorNumber;
  };
  for (const Case &c :
       {Case{"disk full at once", 0, ENOSPC}, Case{"disk full after 40 bytes", 40, ENOSPC},
        Case{"file-size limit", 100, EFBIG}}) {
    SCOPED_TRACE(c.name);
    writeBytes(path("old.ttp"), previous);
    TestWindow w;
    w.text0->setText(QString(5000, 'x')); // a document larger than the first piece written
    for (int row = 2; row < 40; ++row) w.sheet->setText(row, 1, QString::number(row) + ".125");
    Messages::clearLog();
    setInjectedWriteFault(InjectedWriteFault{c.bytesBeforeFault, c.errorNumber});
    const bool overOld = DocumentIO(DocAction::Save, path("old.ttp"), &w);
    const bool newName = DocumentIO(DocAction::Save, path("new.ttp"), &w);
    const bool exported = DocumentIO(DocAction::Export, path("old.ttp"), &w);
    setInjectedWriteFault(std::nullopt);
    EXPECT_FALSE(overOld);
    EXPECT_FALSE(newName);
    EXPECT_FALSE(exported);
    EXPECT_EQ(readBytes(path("old.ttp")), previous);
    EXPECT_FALSE(QFile::exists(path("new.ttp")));
    ASSERT_EQ(Messages::log().size(), 3);
    const QString reason = QString::fromLocal8Bit(std::strerror(c.errorNumber));
    for (const QString &message : Messages::log()) {
      EXPECT_TRUE(message.contains(reason)) << message.toStdString();
      EXPECT_FALSE(message.contains("Unknown error")) << message.toStdString();
    }
    EXPECT_TRUE(Messages::log()[0].contains(path("old.ttp")));
    EXPECT_TRUE(Messages::log()[1].contains(path("new.ttp")));
    // No temporary file is left beside the document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.ttp"});
  }
}

} // namespace
} // namespace tarvena
