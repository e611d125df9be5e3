// The server windows driven by tarvena-batch as a user scripts them: the bundled mirror read
// through its file: address, and a throw-away FTP server. A step that starts a transfer ends,
// with its import dialog answered and its messages printed, before the next step runs.
#include "tests/server/ftpserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace tarvena {
namespace {

struct BatchRun {
  int status = -1;
  QStringList out;
  QString err;
};

BatchRun runBatch(const QStringList &args, const QMap<QString, QString> &server,
                  const QString &temp) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TARVENA_DATA_DIR", TARVENA_SOURCE_DIR "/data");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TMPDIR", temp);
  for (auto it = server.begin(); it != server.end(); ++it) env.insert(it.key(), it.value());
  p.setProcessEnvironment(env);
  p.start(TARVENA_BATCH, args);
  if (!p.waitForFinished(60000)) p.kill();
  BatchRun run{p.exitCode(), {}, QString::fromUtf8(p.readAllStandardError())};
  for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
    run.out << line;
  return run;
}

QStringList leftovers(const QString &temp) {
  return QDir(temp).entryList({"tarvena-*"}, QDir::Files | QDir::Hidden);
}

// The launcher's server choice opens the server window. With the bundled mirror, "(p,g) reactions"
// lists the two published sets and the first one comes in at once. The expected points are the
// first three of the published table (shared/data/sfactor/c12pg_rolfs1974.dat, MeV and MeV b).
TEST(BatchServer, TheBundledMirrorServesThePublishedSets) {
  QTemporaryDir temp;
  const QString mirror = QUrl::fromLocalFile(TARVENA_SOURCE_DIR "/data/server").toString();
  const BatchRun run =
      runBatch({"--window", "Demarrage", "--click", "Picture1(0)", "--window", "frmMain", "--print",
                "mnuload", "--print", "menupg", "--answer", "import", "--click", "menupg(0)",
                "--print", "Spreadsheet1", "--print", "Text2(2)"},
               {{"TARVENA_SERVER_URL", mirror}}, temp.path());
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  ASSERT_GE(run.out.size(), 13);
  EXPECT_EQ(run.out.mid(0, 7),
            (QStringList{"(p,g) reactions", "(p,n) reactions", "(p,d) reactions", "(p,a) reactions",
                         "(a,g) reactions", "(a,n) reactions", "misc."}));
  const QStringList out = run.out.mid(7);
  EXPECT_EQ(out.mid(0, 2), (QStringList{"12C(p,g)13N", "14N(p,g)15O"}));
  EXPECT_EQ(out[2], "Ecm(MeV)\tS (MeV-b)\tdS (MeV-b)\tRef.");
  EXPECT_EQ(out[3], "0.130154\t0.00234142\t0.00144624\tRolfs74_0deg");
  EXPECT_EQ(out[4], "0.175385\t0.00350379\t0.00048567\t");
  EXPECT_EQ(out[5], "0.192923\t0.00313385\t0.000271791\t");
  EXPECT_EQ(run.out[run.out.size() - 2], "12");
  EXPECT_FALSE(run.err.contains("message:")) << run.err.toStdString();
  EXPECT_TRUE(leftovers(temp.path()).isEmpty());
}

TEST(BatchServer, TransfersFinishBeforeTheNextStep) {
  QTemporaryDir temp, root;
  for (const QString &name : QDir(TARVENA_TEST_DATA_DIR "/server/mirror").entryList(QDir::Files))
    QFile::copy(TARVENA_TEST_DATA_DIR "/server/mirror/" + name, root.filePath(name));
  test::FtpServer server(root.path());
  ASSERT_TRUE(server.running());
  const QMap<QString, QString> account = {{"TARVENA_SERVER_URL", server.url()},
                                          {"TARVENA_SERVER_USER", server.user()},
                                          {"TARVENA_SERVER_PASSWORD", server.password()}};
  // Through "K&esto server..." of the rate window into its data grid.
  BatchRun run =
      runBatch({"--window", "frmRate", "--click", "mnuload(0)", "--window", "frmFtp", "--print",
                "Combo1", "--set", "Combo1=pd_single", "--answer", "import", "--click", "Command1",
                "--window", "frmRate", "--print", "Spreadsheet1(0)"},
               account, temp.path());
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  ASSERT_GE(run.out.size(), 6);
  EXPECT_EQ(run.out.mid(0, 4),
            (QStringList{"pg_two_blocks", "pg_numeric_title", "pd_single", "misc_missing"}));
  EXPECT_TRUE(run.out[5].startsWith("0.05\t7\t0.7\tS1")) << run.out[5].toStdString();

  // A refused login: the message comes before the (empty) menu is printed; the password never
  // appears.
  QMap<QString, QString> wrong = account;
  wrong["TARVENA_SERVER_PASSWORD"] = "not-the-password";
  run = runBatch({"--window", "frmMain", "--print", "menupg", "--print", "Text2(0)"}, wrong,
                 temp.path());
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("message: The list of reactions could not be loaded. The server " +
                               server.url() + " refused the login"))
      << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("not-the-password"));
  EXPECT_EQ(run.out.mid(0, 2), (QStringList{"", ""})); // no menu element, an empty box
  EXPECT_TRUE(leftovers(temp.path()).isEmpty());
}

// A served list line holding a number beyond a double (1e400 as A1) once ended the program
// when the window wrote it into its box. The entry is left out with its line named; the other
// entries load and import.
TEST(BatchServer, AListLineWithANumberBeyondADoubleIsLeftOut) {
  QTemporaryDir temp, root;
  auto write = [&](const QString &name, const QByteArray &bytes) {
    QFile f(root.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write("liste_ftp",
        "huge 0 1e400 1 12 6 1 0 1 1\n"
        "tiny_factor 0 1 1 12 6 1 0 1 1e-400\n"
        "good 0 1 1 14 7 1 1 1 1\n"
        "-\n");
  write("good", "title\nheading\n0.1 0 0 2.5 0.3 Ref\n");
  const BatchRun run =
      runBatch({"--window", "frmMain", "--print", "menupg", "--answer", "import", "--click",
                "menupg(0)", "--print", "Spreadsheet1", "--print", "Text2(2)"},
               {{"TARVENA_SERVER_URL", QUrl::fromLocalFile(root.path()).toString()}}, temp.path());
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(
      run.err.contains("The entry \"huge\" on line 1 of the reaction list was left out: "
                       "its field 3 holds a number too large for a double."))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("\"tiny_factor\" on line 2")) << run.err.toStdString();
  ASSERT_GE(run.out.size(), 4);
  EXPECT_EQ(run.out[0], "good");
  EXPECT_EQ(run.out[2], "0.1\t2.5\t0.3\tRef");
  // The list's 14, as the atomic mass of 14N (NUBASE2020, tests/data/reaction/nubase_masses.txt).
  EXPECT_FALSE(run.out.filter(QRegularExpression("^14\\.003074004")).isEmpty())
      << run.out.join('|').toStdString();
}

// A program ended in the middle of a download (killed, so that nothing of it runs any more)
// leaves nothing in the temporary folder: the file comes into memory, never onto disk.
TEST(BatchServer, AProgramKilledMidTransferLeavesNoTemporaryFile) {
  QTemporaryDir temp, root;
  QFile list(root.filePath("liste_ftp"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write(QByteArray(20000, '#'));
  list.close();
  test::FtpServer server(root.path(), 2000);
  ASSERT_TRUE(server.running());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TARVENA_DATA_DIR", TARVENA_SOURCE_DIR "/data");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TMPDIR", temp.path());
  env.insert("TARVENA_SERVER_URL", server.url());
  env.insert("TARVENA_SERVER_USER", server.user());
  env.insert("TARVENA_SERVER_PASSWORD", server.password());
  p.setProcessEnvironment(env);
  p.start(TARVENA_BATCH, {"--window", "frmMain"});
  ASSERT_TRUE(p.waitForStarted());
  // 20 000 bytes at 2000 a second: killed about 1.5 s into the 10 s transfer.
  EXPECT_FALSE(p.waitForFinished(1500));
  p.kill();
  p.waitForFinished();
  EXPECT_TRUE(leftovers(temp.path()).isEmpty()) << leftovers(temp.path()).join(' ').toStdString();
}

// The server window's export carries the reaction line first, so the rate window's import,
// which requires it, takes the exported file back: same reaction, same points.
TEST(BatchServer, AnExportedReactionImportsIntoTheRateWindow) {
  QTemporaryDir temp, root;
  QFile list(root.filePath("liste_ftp")), data(root.filePath("good"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly) && data.open(QIODevice::WriteOnly));
  list.write("good 0 1 1 14 7 1 1 1 1\n-\n");
  data.write("title\nheading\n0.1 0 0 2.5 0.3 Ref\n0.2 0 0 2.25 0.2\n");
  list.close();
  data.close();
  const QString exported = temp.filePath("good.nr");
  const BatchRun run = runBatch(
      {"--window", "frmMain",        "--answer", "import",    "--click",  "menupg(0)",
       "--answer", exported,         "--click",  "mnuExport", "--window", "frmRate",
       "--answer", exported,         "--answer", "import",    "--click",  "mnuFileImport(0)",
       "--print",  "Text2(0)",       "--print",  "Text2(2)",  "--print",  "Text2(5)",
       "--print",  "Spreadsheet1(0)"},
      {{"TARVENA_SERVER_URL", QUrl::fromLocalFile(root.path()).toString()}}, temp.path());
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("message:")) << run.err.toStdString();
  ASSERT_GE(run.out.size(), 6);
  // The list's mass numbers 1 and 14 arrive as NUBASE2020 atomic masses
  // (tests/data/reaction/nubase_masses.txt), through the export and back.
  EXPECT_NEAR(run.out[0].toDouble(), 1.0078250318977473103, 1e-10);
  EXPECT_NEAR(run.out[1].toDouble(), 14.003074004218127533, 1e-10);
  EXPECT_EQ(run.out[2], "1");
  EXPECT_TRUE(run.out[4].startsWith("0.1\t2.5\t0.3\tRef")) << run.out[4].toStdString();
  EXPECT_TRUE(run.out[5].startsWith("0.2\t2.25\t0.2")) << run.out[5].toStdString();
}

} // namespace
} // namespace tarvena

namespace tarvena {
namespace {

// The server help page is reached from the index, and every page and picture it names exists.
TEST(ServerHelp, PagesAndPicturesItNamesExist) {
  const QDir help(TARVENA_SOURCE_DIR "/data/help");
  QFile index(help.filePath("index.html")), page(help.filePath("server.html"));
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains("href=\"server.html\""));
  const QString text = QString::fromUtf8(page.readAll());
  static const QRegularExpression link(R"((?:href|src)="([^"#:]+)(?:#[^"]*)?")");
  int targets = 0;
  for (auto it = link.globalMatch(text); it.hasNext(); ++targets) {
    const QString target = it.next().captured(1);
    EXPECT_TRUE(QFile::exists(help.filePath(target))) << target.toStdString();
  }
  EXPECT_GE(targets, 4); // the style sheet, the picture and the pages it links
}

} // namespace
} // namespace tarvena
