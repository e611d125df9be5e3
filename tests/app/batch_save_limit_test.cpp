// A save beyond the file-size limit of the process (ulimit -f), in a real child process: the
// system refuses the write with EFBIG, and the program must keep the old file, leave no file under
// a new name, say "File too large" and go on running.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct LimitedRun {
  int status = -1;
  QString err;
};

// tarvena-batch under a file-size limit of `kib` KiB, set by bash in the child only.
LimitedRun runLimited(int kib, const QStringList &steps) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TARVENA_DATA_DIR", TARVENA_SOURCE_DIR "/data");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LC_ALL", "C");
  p.setProcessEnvironment(env);
  QStringList args = {"-c", QString("ulimit -f %1 && exec \"$0\" \"$@\"").arg(kib), TARVENA_BATCH};
  args << steps;
  p.start("/bin/bash", args);
  if (!p.waitForFinished(120000)) p.kill();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardError())};
}

TEST(SaveBeyondTheFileSizeLimit, KeepsTheOldFilesAndGivesTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString example = TARVENA_SOURCE_DIR "/data/examples/n14pg_rate.ttp";
  ASSERT_GT(QFile(example).size(), 12 * 1024) << "the document must exceed the limit";
  const QString old = dir.filePath("old.ttp");
  const QByteArray previous(20000, 'o'); // written here, where there is no limit
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(previous), previous.size());
  }
  const QString fresh = dir.filePath("new.ttp");
  const LimitedRun run =
      runLimited(8, {"--window", "frmRate", "--answer", example, "--click", "mnuFileOpen",
                     "--answer", old, "--click", "mnuFileSaveAs", "--answer", fresh, "--click",
                     "mnuFileSaveAs", "--print", "Text2(2)"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), previous);
  EXPECT_FALSE(QFile::exists(fresh));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.ttp"})
      << "no temporary file left";
  EXPECT_EQ(run.err.count("File too large"), 2) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("Unknown error")) << run.err.toStdString();
}

} // namespace
