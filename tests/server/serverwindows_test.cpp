// The compilation server end to end: a real FTP server (pyftpdlib on 127.0.0.1, started and
// stopped by each test) serving tests/data/server/mirror, the reaction list in the server
// window's menus and in frmFtp, downloads into the server window and into the rate window, and
// every way a transfer can fail. The expected grid values are worked out by hand in
// tests/data/server/README.md. The program's temporary folder is a private one per test, so
// that "no temporary file left" is checked exactly.
#include "charts/chart.h"
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "common/windows.h"
#include "server/ui/frmftp.h"
#include "server/ui/frmmain.h"
#include "server/ui/importdata.h"
#include "server/ui/importdialog.h"
#include "server/ui/serverconnection.h"
#include "support/headless_windows.h"
#include "tests/server/ftpserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvena {

void registerRateWindow(); // the rate window, from its own library

namespace {

using test::FtpServer;

const QString kMirror = QString(TARVENA_TEST_DATA_DIR) + "/server/mirror";

void settle() {
  BackgroundRun::waitAll();
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Captions of the shown elements of a menu control array, in index order.
QStringList captions(const QWidget *window, const QString &array) {
  const QRegularExpression element("^" + array + "_(\\d+)$");
  std::map<int, QAction *> elements;
  for (QAction *a : window->findChildren<QAction *>(element))
    elements[element.match(a->objectName()).captured(1).toInt()] = a;
  QStringList out;
  for (const auto &[index, action] : elements)
    if (action->isVisible()) out << action->text();
  return out;
}

QStringList gridRows(const Sheet *grid, int rows, int columns) {
  QStringList out;
  for (int r = 2; r <= rows + 1; ++r) {
    QStringList cells;
    for (int c = 1; c <= columns; ++c) cells << grid->text(r, c);
    out << cells.join('|');
  }
  return out;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programTemp.isValid());
    savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", programTemp.path().toLocal8Bit());
    ASSERT_EQ(QDir::tempPath(), QDir(programTemp.path()).canonicalPath());
    ASSERT_TRUE(root.isValid());
    for (const QString &name : QDir(kMirror).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(kMirror + "/" + name, root.filePath(name)));
    tarvena::testing::startHeadlessWindows();
    registerServerWindows();
    qputenv("TARVENA_SERVER_TIMEOUT", "5");
  }
  void TearDown() override {
    settle();
    WindowRegistry::reset();
    qputenv("TMPDIR", savedTemp);
    for (const char *v : {"TARVENA_SERVER_URL", "TARVENA_SERVER_USER", "TARVENA_SERVER_PASSWORD",
                          "TARVENA_SERVER_TIMEOUT"})
      qunsetenv(v);
  }

  void use(const FtpServer &server, const QString &password = {}) {
    ASSERT_TRUE(server.running()) << "the FTP server did not start";
    qputenv("TARVENA_SERVER_URL", server.url().toUtf8());
    qputenv("TARVENA_SERVER_USER", server.user().toUtf8());
    qputenv("TARVENA_SERVER_PASSWORD",
            (password.isEmpty() ? server.password() : password).toUtf8());
  }
  void write(const QString &name, const QByteArray &bytes) {
    QFile f(root.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList leftovers() const {
    return QDir(programTemp.path()).entryList({"tarvena-*"}, QDir::Files | QDir::Hidden);
  }
  FrmMain *serverWindow() {
    auto *w = qobject_cast<FrmMain *>(WindowRegistry::load("frmMain"));
    settle(); // the list comes in
    return w;
  }
  void clickMenu(QWidget *window, const QString &name) {
    auto *a = window->findChild<QAction *>(controlObjectName(name));
    ASSERT_NE(a, nullptr) << name.toStdString();
    a->trigger();
    settle();
  }
  // Downloads `remoteName` through the program's transfer and returns its error text.
  QString downloadError(const QString &remoteName) {
    QString error = "not finished";
    EXPECT_TRUE(
        DownloadFromServer(remoteName, [&](const QByteArray &, const QString &e) { error = e; }));
    settle();
    return error;
  }

  QTemporaryDir programTemp; // the program's temporary folder, made before TMPDIR points at it
  QByteArray savedTemp;
  QTemporaryDir root; // the server's folder
};

TEST_F(ServerTest, TheListFillsTheCategoryMenusAndTheChoiceOfFrmFtp) {
  FtpServer server(root.path());
  use(server);
  FrmMain *main = serverWindow();
  ASSERT_NE(main, nullptr);
  const std::map<QString, QStringList> expected = {
      {"menupg", {"pg_two_blocks", "pg_numeric_title"}},
      {"menupn", {}},
      {"menupd", {"pd_single"}}, // one entry: only the first element, captioned with it
      {"menupa", {}},
      {"menuag", {}},
      {"menuan", {}},
      {"menumisc", {"misc_missing"}}};
  for (const auto &[array, names] : expected)
    EXPECT_EQ(captions(main, array), names) << array.toStdString();
  EXPECT_EQ(main->findChildren<QAction *>(QRegularExpression("^menupd_\\d+$")).size(), 1);

  Sheet grid;
  Chart chart;
  ASSERT_TRUE(FrmFtp::showtot(nullptr, &grid, &chart));
  settle();
  auto *combo = WindowRegistry::loaded("frmFtp")->findChild<QComboBox *>("Combo1");
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  EXPECT_EQ(items, (QStringList{"pg_two_blocks", "pg_numeric_title", "pd_single", "misc_missing"}));
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join('\n').toStdString();
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ServerTest, AReactionComesIntoTheServerWindowWithBothDivisorsApplied) {
  FtpServer server(root.path());
  use(server);
  FrmMain *main = serverWindow();
  auto *grid = main->findChild<Sheet *>("Spreadsheet1");
  Messages::queueAnswer("import");
  clickMenu(main, "menupg(0)");
  EXPECT_EQ(gridRows(grid, 4, 4),
            (QStringList{"0.1|3|0.2|SET_A", "0.2|2.5|0.1|", "0.4|5|0.4|SET_B", "|||"}));
  QStringList record;
  for (int k = 0; k < 6; ++k)
    record << main->findChild<QLineEdit *>(QString("Text2_%1").arg(k))->text();
  // The list's mass number 1 of the proton arrives as its atomic mass (NUBASE2020); 12C is 12 u.
  EXPECT_EQ(record, (QStringList{"1.0078250319", "1", "12", "6", "1", "0"}));
  EXPECT_EQ(main->findChild<QTextEdit *>("RichTextBox1")->toPlainText(),
            "Reference A\nReference B\n");
  auto *chart = main->findChild<Chart *>("ChartSpace1");
  EXPECT_EQ(chart->title(), "data for pg_two_blocks");
  EXPECT_EQ(chart->seriesCount(), 2);

  // A file whose first line is a number: that line is still the title. The shorter data clear
  // the rows left from the longer ones.
  Messages::queueAnswer("import");
  clickMenu(main, "menupg(1)");
  EXPECT_EQ(gridRows(grid, 3, 4), (QStringList{"0.3|1.5|0.1|R1", "|||", "|||"}));
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join('\n').toStdString();
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ServerTest, FrmFtpBringsAReactionIntoTheRateWindow) {
  FtpServer server(root.path());
  use(server);
  registerRateWindow();
  QWidget *rate = WindowRegistry::load("frmRate");
  clickMenu(rate, "mnuload(0)");
  QWidget *ftp = WindowRegistry::loaded("frmFtp");
  ASSERT_NE(ftp, nullptr);
  EXPECT_EQ(ftp->windowTitle(), "Choose a reaction");
  ftp->findChild<QComboBox *>("Combo1")->setCurrentIndex(0);
  Messages::queueAnswer("import");
  ftp->findChild<QPushButton *>("Command1")->click();
  settle();
  auto *grid = rate->findChild<Sheet *>("Spreadsheet1_0");
  EXPECT_EQ(gridRows(grid, 4, 4),
            (QStringList{"0.1|3|0.2|SET_A", "0.2|2.5|0.1|", "0.4|5|0.4|SET_B", "|||"}));
  EXPECT_EQ(rate->findChild<Chart *>("ChartSpace1")->seriesCount(), 2);
  EXPECT_EQ(WindowRegistry::loaded("frmFtp"), nullptr) << "frmFtp goes once the choice is made";
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ServerTest, ACancelledImportLeavesNoFileAndChangesNothing) {
  FtpServer server(root.path());
  use(server);
  FrmMain *main = serverWindow();
  auto *grid = main->findChild<Sheet *>("Spreadsheet1");
  clickMenu(main, "menupg(0)"); // no answer queued: the dialog stays open
  auto *dialog = qobject_cast<ImportDialog *>(WindowRegistry::loaded("frmImport"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_TRUE(leftovers().isEmpty()) << "the download is held in memory, not on disk";
  dialog->finish(true);
  settle();
  EXPECT_TRUE(ImportCancelled());
  EXPECT_TRUE(leftovers().isEmpty());
  EXPECT_EQ(gridRows(grid, 1, 4), QStringList{"|||"});
  EXPECT_EQ(main->findChild<QLineEdit *>("Text2_0")->text(), "");
  EXPECT_EQ(main->findChild<QTextEdit *>("RichTextBox1")->toPlainText(), "");
  EXPECT_EQ(main->findChild<Chart *>("ChartSpace1")->title(), "")
      << "the chart is retitled only when an import goes through";

  // A reaction imported, then one whose download fails: the title stays the first one's.
  Messages::queueAnswer("import");
  clickMenu(main, "menupg(0)");
  EXPECT_EQ(main->findChild<Chart *>("ChartSpace1")->title(), "data for pg_two_blocks");
  clickMenu(main, "menumisc(0)");
  ASSERT_FALSE(Messages::log().isEmpty());
  EXPECT_TRUE(Messages::log().last().contains("misc_missing"));
  EXPECT_EQ(main->findChild<Chart *>("ChartSpace1")->title(), "data for pg_two_blocks");
}

TEST_F(ServerTest, EveryFailedTransferIsNamedAndLeavesNoFile) {
  write("big", QByteArray(int(kMaxDownloadBytes) + 1, 'x'));
  write("slow", QByteArray(40000, '1'));
  struct Case {
    const char *what;
    const char *remote;
    const char *message;
    bool wrongPassword = false, closedPort = false, silent = false;
    int rate = 0, stopAfterMs = 0;
    const char *overall = "30"; // seconds for the whole transfer
  };
  const Case cases[] = {
      {"refused login", "liste_ftp", "refused the login", true},
      {"missing file", "misc_missing", "\"misc_missing\" is not on the server"},
      {"closed port", "liste_ftp", "cannot be reached", false, true},
      {"no answer", "liste_ftp", "did not answer or send \"liste_ftp\" in time", false, false,
       true},
      {"size limit", "big", "larger than 10 MB"},
      {"server stops mid-transfer", "slow", "stopped while sending \"slow\"", false, false, false,
       4000, 1500},
      // 2 bytes a second never trips an idle timeout; the overall limit of 2 s ends it.
      {"server trickling 2 bytes a second", "slow", "did not answer or send \"slow\" in time",
       false, false, false, 2, 0, "2"},
  };
  for (const Case &c : cases) {
    Messages::clearLog();
    // The server answers a refused login after 3 s; a silent one is given up after 2 s.
    qputenv("TARVENA_SERVER_TIMEOUT", c.silent ? "2" : "6");
    qputenv("TARVENA_SERVER_OVERALL_TIMEOUT", c.overall);
    QElapsedTimer clock;
    clock.start();
    FtpServer server(root.path(), c.rate, c.silent);
    use(server, c.wrongPassword ? "wrong" : QString());
    if (c.closedPort) server.stop();
    if (c.stopAfterMs > 0) QTimer::singleShot(c.stopAfterMs, [&server] { server.stop(); });
    const QString error = downloadError(c.remote);
    EXPECT_TRUE(error.contains(c.message)) << c.what << ": " << error.toStdString();
    EXPECT_FALSE(error.contains(server.password())) << c.what;
    if (c.wrongPassword) {
      EXPECT_FALSE(error.contains("wrong")) << c.what;
    }
    EXPECT_TRUE(leftovers().isEmpty()) << c.what;
    EXPECT_LT(clock.elapsed(), std::string(c.overall) == "2" ? 5000 : 15000) << c.what;
  }
  qunsetenv("TARVENA_SERVER_OVERALL_TIMEOUT");
}

// An address holding the account, its password with an unencoded "/": the failure message
// names the server without any of it.
TEST_F(ServerTest, APasswordInTheAddressIsNeverShown) {
  FtpServer server(root.path());
  ASSERT_TRUE(server.running());
  for (const QString &address :
       {QString("ftp://tester:S3cr3t-PW/xyz@127.0.0.1:%1").arg(server.port()),
        QString("ftp://tester:S3cr3t-PW@127.0.0.1:%1/x").arg(server.port())}) {
    qputenv("TARVENA_SERVER_URL", address.toUtf8());
    const QString error = downloadError("liste_ftp");
    EXPECT_FALSE(error.isEmpty()) << address.toStdString();
    EXPECT_FALSE(error.contains("S3cr3t")) << error.toStdString();
    EXPECT_FALSE(error.contains("xyz")) << error.toStdString();
    EXPECT_FALSE(error.contains("tester")) << error.toStdString();
    const auto *wait = WindowRegistry::loaded("frmconnect");
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->findChild<QLabel *>("Label2")->text().contains("S3cr3t"));
  }
}

// A file: server whose list is a FIFO: without a writer it is read as empty at once; with a
// writer that never writes, the overall limit ends the wait. Nothing blocks the program.
TEST_F(ServerTest, AFileServerListThatIsAFifoObeysTheTimeLimit) {
  QTemporaryDir served;
  const QString fifo = served.filePath("liste_ftp");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  qputenv("TARVENA_SERVER_URL", QUrl::fromLocalFile(served.path()).toString().toUtf8());
  qputenv("TARVENA_SERVER_OVERALL_TIMEOUT", "1");
  QString error = downloadError("liste_ftp");
  EXPECT_TRUE(error.isEmpty()) << error.toStdString(); // an empty file, which the list refuses

  const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
  ASSERT_GE(writer, 0);
  QElapsedTimer clock;
  clock.start();
  error = downloadError("liste_ftp");
  ::close(writer);
  EXPECT_TRUE(error.contains("did not deliver \"liste_ftp\" in time")) << error.toStdString();
  EXPECT_LT(clock.elapsed(), 10000);
  // A device is no file of a server folder.
  ASSERT_TRUE(QFile::link("/dev/zero", served.filePath("zero")));
  error = downloadError("zero");
  EXPECT_TRUE(error.contains("larger than 10 MB")) << error.toStdString();
  qunsetenv("TARVENA_SERVER_OVERALL_TIMEOUT");
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ServerTest, FailuresOfTheListAndOfAnImportAreReportedToTheUser) {
  FtpServer server(root.path());
  use(server, "wrong");
  FrmMain *main = serverWindow();
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].startsWith("The list of reactions could not be loaded."));
  EXPECT_TRUE(Messages::log()[0].contains("refused the login"));
  EXPECT_FALSE(Messages::log()[0].contains("wrong"));
  EXPECT_TRUE(captions(main, "menupg").isEmpty());

  use(server);
  WindowRegistry::unload(main);
  main = serverWindow();
  Messages::clearLog();
  clickMenu(main, "menumisc(0)");
  EXPECT_TRUE(ImportCancelled());
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].contains("misc_missing")) << Messages::log()[0].toStdString();
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ServerTest, ListEntriesThatCouldChangeACommandOrAPathAreRefusedByName) {
  write("liste_ftp",
        "../secret 0 1 1 12 6 1 0 1 1\r\n"
        "evil\rDELE 0 1 1 12 6 1 0 1 1\r\n"
        "pg_two_blocks 0 1 1 12 6 1 0 1000 100\r\n"
        "-\r\n");
  FtpServer server(root.path());
  use(server);
  FrmMain *main = serverWindow();
  EXPECT_EQ(captions(main, "menupg"), QStringList{"pg_two_blocks"});
  ASSERT_EQ(Messages::log().size(), 1) << Messages::log().join('\n').toStdString();
  EXPECT_TRUE(Messages::log()[0].contains("\"../secret\""));
  EXPECT_TRUE(Messages::log()[0].contains("\"evil^MDELE\""));
  // The entry that is left keeps its own numbers.
  Messages::queueAnswer("import");
  clickMenu(main, "menupg(0)");
  EXPECT_EQ(main->findChild<Sheet *>("Spreadsheet1")->text(2, 2), "3");
}

TEST_F(ServerTest, TheWindowsStayResponsiveAndOneTransferRunsAtATime) {
  write("slow", QByteArray(3000, '1'));
  FtpServer server(root.path(), 1000);
  use(server);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(10);
  bool finished = false;
  QString error;
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(DownloadFromServer("slow", [&](const QByteArray &, const QString &e) {
    finished = true;
    error = e;
  }));
  EXPECT_TRUE(TransferRunning());
  EXPECT_FALSE(DownloadFromServer("slow", [](const QByteArray &, const QString &) {}));
  Sheet grid;
  Chart chart;
  EXPECT_FALSE(FrmFtp::showtot(nullptr, &grid, &chart)) << "a second start while one runs";
  while (!finished && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // About three seconds at 1000 bytes a second, during which the 10 ms timer kept firing.
  EXPECT_GT(clock.elapsed(), 1500);
  EXPECT_GT(ticks, clock.elapsed() / 10 / 4);

  // "K&esto server..." while its list is still loading does not start a second one.
  timer.stop();
  ASSERT_TRUE(FrmFtp::showtot(nullptr, &grid, &chart));
  EXPECT_FALSE(FrmFtp::showtot(nullptr, &grid, &chart));
  settle();
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join('\n').toStdString();
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ServerTest, StopInThePleaseWaitWindowCancelsTheTransfer) {
  write("slow", QByteArray(20000, '1'));
  FtpServer server(root.path(), 1000);
  use(server);
  QString error = "not finished";
  ASSERT_TRUE(DownloadFromServer("slow", [&](const QByteArray &, const QString &e) { error = e; }));
  QWidget *wait = WindowRegistry::loaded("frmconnect");
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait->windowTitle(), "Internet connection");
  EXPECT_TRUE(wait->findChild<QLabel *>("Label2")->text().contains(server.url()));
  auto *stop = wait->findChild<QPushButton *>("cmdStop");
  ASSERT_NE(stop, nullptr);
  bool shownWhileLoading = false;
  QTimer::singleShot(500, stop, [&] {
    shownWhileLoading = wait->isVisible();
    stop->click();
  });
  QElapsedTimer clock;
  clock.start();
  settle();
  EXPECT_LT(clock.elapsed(), 10000) << "the cancel must not wait for the whole file";
  EXPECT_TRUE(error.contains("cancelled")) << error.toStdString();
  EXPECT_TRUE(shownWhileLoading);
  EXPECT_FALSE(wait->isVisible());
  EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace tarvena
