// What the command line must never do, through the real `tarvena` executable: replace a device,
// a FIFO, a folder or its own input with its output; start the desktop program for a mistyped
// command; run without bound; pass damaged REACLIB numbers or absurd writer inputs as results.
#include "cli_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace tarvena::clitest;

const QString kExample = kExamples + "n14pg_rate.ttp";

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

struct stat lstatOf(const QString &path) {
  struct stat info {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info;
}

// --out refuses whatever is not a regular file of its own to replace, and leaves it as it was:
// exit 1, the path and the reason on standard error, nothing on standard output.
TEST(CommandLineFiles, OutRefusesDevicesFifosFoldersAndTheInput) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString input = dir.filePath("self.ttp");
  ASSERT_TRUE(QFile::copy(kExample, input));
  const QString fifo = dir.filePath("pipe.csv");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
  ASSERT_TRUE(QDir().mkdir(dir.filePath("folder.csv")));
  ASSERT_TRUE(QFile::link(input, dir.filePath("link_to_self.ttp")));
  // A device node of its own with the numbers of /dev/null and of /dev/full (creating one needs
  // privileges); the system's nodes are never offered as a target.
  QStringList devices;
  for (const auto &[name, minor] : {std::pair{"null.csv", 3u}, std::pair{"full.csv", 7u}}) {
    const QString node = dir.filePath(name);
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, minor)) == 0)
      devices << node;
  }
  const QByteArray document = readAll(input);
  struct Case {
    QString target;
    const char *reason;
  };
  std::vector<Case> cases = {
      {fifo, "it is a FIFO (named pipe), not a file"},
      {dir.filePath("folder.csv"), "it is a folder"},
      {input, "it is the input document"},
      {dir.filePath("link_to_self.ttp"), "it is the input document"},
  };
  for (const QString &node : devices) cases.push_back({node, "it is a device, not a file"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target.toStdString());
    const struct stat before = lstatOf(c.target);
    const CliRun run = runTarvena({"rate", input, "--t9", "0.1", "--out", c.target});
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.target)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    const struct stat after = lstatOf(c.target);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
  }
  EXPECT_EQ(readAll(input), document);
  // Nothing was left beside the targets.
  QStringList expected = {"folder.csv", "link_to_self.ttp", "pipe.csv", "self.ttp"};
  for (const QString &node : devices) expected << QFileInfo(node).fileName();
  expected.sort();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                       QDir::System,
                                       QDir::Name),
            expected);
}

// A link to a regular file is followed and that file replaced (the link stays a link), a 0600
// file stays 0600, and "--out -" is standard output.
TEST(CommandLineFiles, OutFollowsLinksKeepsPermissionsAndDashIsStandardOutput) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList args = {"rate", kExample, "--t9", "0.1,0.2"};
  const CliRun printed = runTarvena(args);
  ASSERT_EQ(printed.status, 0) << printed.err.toStdString();

  const CliRun dash = runTarvena(args + QStringList{"--out", "-"});
  EXPECT_EQ(dash.status, 0) << dash.err.toStdString();
  EXPECT_EQ(dash.out, printed.out);
  EXPECT_FALSE(QFile::exists("-"));

  const QString target = dir.filePath("rates.csv"), link = dir.filePath("latest.csv");
  writeAll(target, "old");
  ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(QFile::link("rates.csv", link));
  const CliRun run = runTarvena(args + QStringList{"--out", link});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(QString::fromUtf8(readAll(target)), printed.out);
  EXPECT_EQ(lstatOf(target).st_mode & 07777, 0600u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
            QStringList({"latest.csv", "rates.csv"}));
}

// Beyond a file-size limit the program is not killed by SIGXFSZ: it says "File too large",
// exits 1 and leaves neither a temporary file nor a changed old file.
TEST(CommandLineFiles, AFileSizeLimitLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("rates.json");
  writeAll(out, "previous");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  p.setProcessEnvironment(env);
  // ulimit -f counts blocks of 512 bytes (POSIX sh): a limit of 2 KB against a table of 60 rows.
  p.start("/bin/sh", {"-c", "ulimit -f 4; exec \"$0\" \"$@\"", TARVENA_EXE, "rate", kExample,
                      "--format", "json", "--out", out});
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.contains(std::strerror(EFBIG))) << err.toStdString();
  EXPECT_EQ(readAll(out), "previous");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rates.json"});
}

// Only no argument at all starts the workbench. Anything else that is no command is a usage
// error, with the usage and the command most likely meant; nothing needs a display.
TEST(CommandLineCommands, UnknownCommandsAreUsageErrorsWithAGuess) {
  const struct {
    QStringList args;
    int status;
    const char *says; // on standard error, or on standard output for status 0
  } cases[] = {
      {{"rates", kExample}, 2, "did you mean \"tarvena rate\""},
      {{"rmatrx", "x.trm"}, 2, "did you mean \"tarvena rmatrix\""},
      {{"doc.ttp"}, 2, "did you mean \"tarvena rate doc.ttp\""},
      {{"fit.tpm"}, 2, "did you mean \"tarvena potential fit.tpm\""},
      {{"--verison"}, 2, "did you mean \"tarvena --version\""},
      {{"--no-splash"}, 2, "unknown command \"--no-splash\""},
      {{"frobnicate"}, 2, "Usage: tarvena"},
      {{"--version"}, 0, "tarvena " TARVENA_VERSION_TEXT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun run = runTarvena(c.args);
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE((c.status == 0 ? run.out : run.err).contains(c.says))
        << run.out.toStdString() << run.err.toStdString();
    if (c.status != 0) {
      EXPECT_TRUE(run.err.contains("Usage: tarvena")) << run.err.toStdString();
    }
  }
}

// The limits of the temperature list and of the samples are stated and refused beyond; a
// temperature beyond the physics of the rate gets a notice and still its number.
TEST(CommandLineLimits, LongListsAndHugeSamplingsAreRefusedHotTemperaturesNoticed) {
  QStringList thousandAndOne;
  for (int i = 1; i <= 1001; ++i) thousandAndOne << QString::number(0.001 * i);
  const CliRun tooLong = runTarvena({"rate", kExample, "--t9", thousandAndOne.join(',')});
  EXPECT_EQ(tooLong.status, 2);
  EXPECT_TRUE(tooLong.err.contains("1001 temperatures; at most 1000")) << tooLong.err.toStdString();

  // 300 temperatures times the most samples, 10^7: 3E9 sampled rates, beyond the 2E9 of one run.
  QStringList threeHundred;
  for (int i = 1; i <= 300; ++i) threeHundred << QString::number(0.01 * i);
  const CliRun huge = runTarvena({"rate", kExample, "--method", "non-resonant", "--samples",
                                  "10000000", "--t9", threeHundred.join(',')});
  EXPECT_EQ(huge.status, 1);
  EXPECT_TRUE(huge.err.contains("3000000000 sampled rates")) << huge.err.toStdString();
  EXPECT_TRUE(huge.out.isEmpty());

  for (const char *hot : {"1E5", "18446744073709551616", "0.1,20"}) {
    SCOPED_TRACE(hot);
    const CliRun run = runTarvena({"rate", kExample, "--t9", hot});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("above 10 GK")) << run.err.toStdString();
  }
  const CliRun cool = runTarvena({"rate", kExample, "--t9", "0.1,10"});
  EXPECT_EQ(cool.status, 0);
  EXPECT_FALSE(cool.err.contains("above 10 GK")) << cool.err.toStdString();
}

// A number of the document far beyond any quantity of the calculation (an S-factor cell of
// 1E308) no longer voids the run: the rate at each temperature is computed from it, finite, and
// the table stands (the rate is linear in S, so it stays within the double range here).
TEST(CommandLineMessages, AnOutsizedNumberOfTheDocumentGivesFiniteRatesNotAVoidTable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QList<QByteArray> lines = readAll(kExamples + "c12pg_rmatrix_rate.ttp").split('\n');
  int at = -1; // the S-factor of the first data point: the record "2,2,<value>"
  for (int i = 0; i < lines.size() && at < 0; ++i)
    if (lines[i].startsWith("2,2,")) at = i;
  ASSERT_GE(at, 0);
  lines[at] = "2,2,1E308\r";
  const QString doc = dir.filePath("outsized.ttp");
  writeAll(doc, lines.join('\n'));
  const CliRun run = runTarvena({"rate", doc, "--t9", "0.1,3"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList rows =
      run.out.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^(0\\.1|3),"));
  ASSERT_EQ(rows.size(), 2) << run.out.toStdString();
  for (const QString &row : rows) {
    bool ok = false;
    const double rate = row.section(',', 3, 3).toDouble(&ok);
    EXPECT_TRUE(ok && std::isfinite(rate) && rate > 1E250) << row.toStdString();
  }
}

// Writers refuse what their format cannot hold or what is no reaction.
TEST(CommandLineWriters, LabelsProductsAndQAreChecked) {
  const QStringList reaclib = {"rate", kExample, "--format", "reaclib", "--q", "7.297"};
  const QStringList starlib = {"rate", kExample, "--format", "starlib", "--q"};
  const struct {
    const char *what;
    QStringList args;
    int status;
    const char *says;
  } cases[] = {
      {"control character", reaclib + QStringList{"--label", "a\x01" "b"}, 2,
       "\"a\\x01b\": it holds a control character"},
      {"tab", reaclib + QStringList{"--label", "a\tb"}, 2, "control character"},
      // Five characters of two bytes each: counted as five, not ten.
      {"five characters", reaclib + QStringList{"--label", "\u00e9\u00e9\u00e9\u00e9\u00e9"}, 2,
       "it has 5 characters"},
      {"three characters outside ASCII", reaclib + QStringList{"--label", "\u00e9\u00e9\u00e9"}, 2,
       "outside ASCII"},
      {"products are the reactants", reaclib + QStringList{"--products", "n14 p"}, 1,
       "the products are the reactants"},
      {"Q of 1E300 in a STARLIB header", starlib + QStringList{"-1e300"}, 1, "|Q| < 1E100"},
      {"Q of 1E100 in a STARLIB header", starlib + QStringList{"1e100"}, 1, "|Q| < 1E100"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = runTarvena(c.args);
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
  // Four characters of two bytes are four characters, but a library's columns hold bytes.
  const CliRun ascii = runTarvena(reaclib + QStringList{"--label", "ab12"});
  EXPECT_EQ(ascii.status, 0) << ascii.err.toStdString();
  const CliRun q = runTarvena(starlib + QStringList{"9.99e99"});
  EXPECT_EQ(q.status, 0) << q.err.toStdString();
}

// A damaged library is refused naming the line and the field; one that cannot be read says why;
// a repeated set is said and counted once; a set whose rate overflows refuses the column.
TEST(CommandLineReaclib, DamagedUnreadableRepeatedAndOverflowingLibraries) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The 14N(p,g) sets of a fit of the example, written by the program itself.
  const QString library = dir.filePath("n14pg.reaclib");
  const CliRun fitted =
      runTarvena({"rate", kExample, "--format", "reaclib", "--q", "7.297", "--out", library});
  ASSERT_EQ(fitted.status, 0) << fitted.err.toStdString();
  const QByteArray text = readAll(library);
  const QList<QByteArray> lines = text.split('\n');
  ASSERT_GE(lines.size(), 4);
  // The last coefficient of the first set (line 4, a6 in columns 27-39) cut to " 3." at the end
  // of the file, and the same field without its exponent.
  const QString cut = dir.filePath("cut.reaclib"), noExponent = dir.filePath("noexp.reaclib");
  writeAll(cut, lines.mid(0, 3).join('\n') + '\n' + lines[3].left(26) + " 3.");
  writeAll(noExponent, lines.mid(0, 3).join('\n') + '\n' + lines[3].left(35));
  // The whole library twice.
  const QString twice = dir.filePath("twice.reaclib");
  writeAll(twice, text + text);
  // a0 of 800: e^800 is beyond the largest double at every temperature.
  QByteArray overflowing = text;
  overflowing.replace(lines[2].left(13), " 8.000000e+02");
  const QString overflow = dir.filePath("overflow.reaclib");
  writeAll(overflow, overflowing);
  const QString fifo = dir.filePath("pipe.reaclib");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  const struct {
    QString file;
    int status;
    const char *says;
  } cases[] = {
      {cut, 1, "line 4: a6 (columns 27-39) does not fill its columns as E13.6 defines: \"3.\""},
      {noExponent, 1, "line 4: a6 (columns 27-39) does not fill"},
      {dir.filePath("none.reaclib"), 1, "No such file or directory"},
      {dir.path(), 1, "it is a folder"},
      {fifo, 1, "FIFO (named pipe) that no program writes to"},
      {"/dev/zero", 1, "it is a device"},
      {overflow, 1, "gives no finite rate at T9 = "},
      {twice, 0, "repeats the set of line 2 and is counted once"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const CliRun run = runTarvena({"rate", kExample, "--t9", "0.1,1", "--reaclib", c.file});
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.file)) << run.err.toStdString();
  }
  // Counted once: the column is the library's rate, not twice it.
  const Csv once = parseCsv(runTarvena({"rate", kExample, "--t9", "0.1,1", "--reaclib", library}).out);
  const Csv doubled = parseCsv(runTarvena({"rate", kExample, "--t9", "0.1,1", "--reaclib", twice}).out);
  ASSERT_EQ(once.rows.size(), 2u);
  ASSERT_EQ(doubled.rows.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(doubled.rows[i].at("REACLIB"), once.rows[i].at("REACLIB"));
}

} // namespace
