// The one checked writer of every file the program makes: what it refuses to replace (devices,
// FIFOs, folders, the input document), what it follows (a symbolic link), what it keeps (the
// target's permissions, the old file when a write fails) and what it never leaves behind (a
// temporary file, even at a file-size limit).
#include "common/checkedwrite_core.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvena {
namespace {

namespace fs = std::filesystem;

class CheckedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tarvena-checkedwrite-" + std::to_string(::getpid()));
    fs::create_directories(root);
  }
  void TearDown() override {
    setInjectedWriteFault(std::nullopt);
    fs::remove_all(root);
  }
  std::string path(const std::string &name) const { return (root / name).string(); }
  std::string make(const std::string &name, const std::string &bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  static std::string read(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the folder: a failed or refused write leaves no temporary file among them.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto &entry : fs::directory_iterator(root)) out.insert(entry.path().filename().string());
    return out;
  }
  fs::path root;
};

// Targets that are not regular files are refused and stay what they were; the input document is
// refused by its device and inode, whichever path names it.
TEST_F(CheckedWriteTest, RefusesWhatIsNotAFileToReplace) {
  const std::string fifo = path("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  fs::create_directory(path("folder.csv"));
  const std::string input = make("doc.ttp", "the document");
  fs::create_symlink(input, path("link_to_doc.ttp"));
  fs::create_hard_link(input, path("hard_link_to_doc.ttp"));
  // A character device of its own (the null device's numbers) needs privileges; the system's
  // nodes are never offered to the writer.
  const std::string device = path("null.csv");
  const bool ownDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  struct Case {
    std::string target;
    const char *reason;
  } cases[] = {
      {fifo, "it is a FIFO (named pipe), not a file"},
      {path("folder.csv"), "it is a folder"},
      {input, "it is the input document"},
      {path("link_to_doc.ttp"), "it is the input document"},
      {path("hard_link_to_doc.ttp"), "it is the input document"},
      {root.string() + "/./doc.ttp", "it is the input document"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (ownDevice) all.push_back({device, "it is a device, not a file"});
  const auto before = names();
  for (const Case &c : all) {
    SCOPED_TRACE(c.target);
    struct stat was {};
    ASSERT_EQ(::lstat(c.target.c_str(), &was), 0);
    const std::string reason = WriteFileChecked(c.target, "T9,rate\n", {input});
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    struct stat is {};
    ASSERT_EQ(::lstat(c.target.c_str(), &is), 0);
    EXPECT_EQ(is.st_mode, was.st_mode);
    EXPECT_EQ(is.st_ino, was.st_ino);
  }
  EXPECT_EQ(read(input), "the document");
  EXPECT_EQ(names(), before);
}

// A link is followed: the file it leads to gets the new bytes and the link stays a link, also
// when it leads to a name that does not exist yet. A replaced file keeps its permission bits.
TEST_F(CheckedWriteTest, FollowsLinksAndKeepsPermissions) {
  const std::string privateFile = make("private.csv", "old");
  ::chmod(privateFile.c_str(), 0600);
  const std::string sharedFile = make("shared.csv", "old");
  ::chmod(sharedFile.c_str(), 0664);
  const std::string target = make("target.csv", "old");
  fs::create_symlink("target.csv", path("relative_link.csv"));
  fs::create_symlink(path("relative_link.csv"), path("link_to_link.csv"));
  fs::create_symlink("not_yet.csv", path("dangling.csv"));

  EXPECT_EQ(WriteFileChecked(privateFile, "new"), "");
  EXPECT_EQ(fs::status(privateFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(WriteFileChecked(sharedFile, "new"), "");
  EXPECT_EQ(fs::status(sharedFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read);
  EXPECT_EQ(read(privateFile), "new");

  EXPECT_EQ(WriteFileChecked(path("link_to_link.csv"), "through two links"), "");
  EXPECT_EQ(read(target), "through two links");
  EXPECT_TRUE(fs::is_symlink(path("link_to_link.csv")));
  EXPECT_TRUE(fs::is_symlink(path("relative_link.csv")));

  EXPECT_EQ(WriteFileChecked(path("dangling.csv"), "made"), "");
  EXPECT_TRUE(fs::is_symlink(path("dangling.csv")));
  EXPECT_EQ(read(path("not_yet.csv")), "made");

  fs::create_symlink("loop_b.csv", path("loop_a.csv"));
  fs::create_symlink("loop_a.csv", path("loop_b.csv"));
  EXPECT_NE(WriteFileChecked(path("loop_a.csv"), "x"), "");

  // A new file gets the permissions of any new file: 0666 less the umask.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(WriteFileChecked(path("fresh.csv"), "new"), "");
  ::umask(mask);
  EXPECT_EQ(fs::status(path("fresh.csv")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// A write that fails part way (a full disk, injected) keeps the old file whole and leaves no
// temporary file; the reason is the system's.
TEST_F(CheckedWriteTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string old = make("old.csv", "previous");
  const std::string big(200000, 'x'); // more than one piece of the writer
  for (const std::int64_t after : {std::int64_t{0}, std::int64_t{40}, std::int64_t{70000}}) {
    SCOPED_TRACE(after);
    setInjectedWriteFault(InjectedWriteFault{after, ENOSPC});
    EXPECT_EQ(WriteFileChecked(old, big), std::strerror(ENOSPC));
    EXPECT_EQ(WriteFileChecked(path("new.csv"), big), std::strerror(ENOSPC));
    setInjectedWriteFault(std::nullopt);
    EXPECT_EQ(read(old), "previous");
    EXPECT_EQ(names(), std::set<std::string>{"old.csv"});
  }
}

// Under a real file-size limit (RLIMIT_FSIZE, in a child process) the system would end the
// program with SIGXFSZ; the writer reports "File too large" instead and removes its temporary
// file.
TEST_F(CheckedWriteTest, AFileSizeLimitIsAFailureNotTheEndOfTheProgram) {
  const std::string old = make("old.csv", "previous");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string reason = WriteFileChecked(old, std::string(100000, 'x'));
    ::_exit(reason == std::strerror(EFBIG) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(old), "previous");
  EXPECT_EQ(names(), std::set<std::string>{"old.csv"});
}

} // namespace
} // namespace tarvena
