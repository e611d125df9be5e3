#include "common/boundedread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarvena {
namespace {

namespace fs = std::filesystem;

class BoundedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tarvena-bounded-" + std::to_string(::getpid()));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  std::string file(const std::string &name, std::size_t bytes) const {
    const fs::path p = root / name;
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
    return p.string();
  }
  fs::path root;
};

// Regular files: the limit is exact, and a file beyond it is refused from its size (a sparse
// file of a gigabyte is refused at once, without a byte being read).
TEST_F(BoundedReadTest, RegularFilesUpToTheLimitAndNoFurther) {
  const std::size_t limit = 1000;
  const std::string sparse = (root / "sparse").string();
  ASSERT_EQ(::truncate(file("sparse", 0).c_str(), off_t(1) << 30), 0);
  const struct {
    std::string path;
    ReadStatus status;
    std::size_t bytes;
  } cases[] = {
      {file("empty", 0), ReadStatus::Ok, 0},
      {file("at", limit), ReadStatus::Ok, limit},
      {file("beyond", limit + 1), ReadStatus::TooLarge, 0},
      {sparse, ReadStatus::TooLarge, 0},
      {root.string(), ReadStatus::NotAFile, 0},
      {(root / "missing").string(), ReadStatus::Unreadable, 0},
      // A device that never ends is read only as far as the limit.
      {"/dev/zero", ReadStatus::TooLarge, 0},
  };
  for (const auto &c : cases) {
    const BoundedRead r = readFileBounded(c.path, limit);
    EXPECT_EQ(r.status, c.status) << c.path << ": " << r.reason;
    EXPECT_EQ(r.bytes.size(), c.bytes) << c.path;
  }
  EXPECT_EQ(readFileBounded(sparse).reason,
            "it is larger than 32 MB, more than any document or data file holds");
}

// A FIFO: without a writer it reads as empty at once; with a writer that sends its bytes they
// are read; with one that sends nothing the time limit ends the wait, and so does a cancel.
TEST_F(BoundedReadTest, FifosNeverBlock) {
  const std::string fifo = (root / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readFileBounded(fifo, 100, 5).status, ReadStatus::Ok);

  // A silent writer holds the FIFO open.
  const int silent = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(silent, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readFileBounded(fifo, 100, 0.3).status, ReadStatus::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  std::atomic<bool> cancel{true};
  EXPECT_EQ(readFileBounded(fifo, 100, 30, &cancel).status, ReadStatus::Cancelled);

  // Bytes already waiting in the FIFO, then the writer goes: all of them are read.
  ASSERT_EQ(::write(silent, "12 6\n", 5), 5);
  std::thread closer([silent] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(silent);
  });
  const BoundedRead r = readFileBounded(fifo, 100, 5);
  closer.join();
  EXPECT_EQ(r.status, ReadStatus::Ok) << r.reason;
  EXPECT_EQ(r.bytes, "12 6\n");
}

} // namespace
} // namespace tarvena
