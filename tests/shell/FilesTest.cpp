// Whole-file reads and atomic replacement on real files in a temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>

#include "common/TestUtil.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

// Caps the size of files the process may write, so that a write fails part way through as
// it does on a full disk (and also for root, whom folder permissions do not stop).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(FilesTest, WrittenFileTakesTheModeAskedForUnderTheUmask) {
  const struct {
    mode_t mask;
    mode_t mode;
    cv::FileModeRule rule;
    mode_t expected;
  } cases[] = {
      {022, 0666, cv::FileModeRule::MaskedByUmask, 0644},
      {002, 0666, cv::FileModeRule::MaskedByUmask, 0664},
      {077, 0777, cv::FileModeRule::MaskedByUmask, 0700},
      {027, 0600, cv::FileModeRule::MaskedByUmask, 0600},
      {077, 0755, cv::FileModeRule::Exact, 0755},
      {022, 0664, cv::FileModeRule::Exact, 0664},
  };
  cvtest::TempDir dir;
  const std::string path = dir.file("out.bin");
  for (const auto& c : cases) {
    ScopedUmask mask(c.mask);
    EXPECT_EQ(cv::CurrentUmask(), c.mask);
    // Each case replaces the file of the case before: the mode is the new one, not the old.
    const std::string bytes = "mode " + std::to_string(c.expected) + std::string("\0\xff", 2);
    cv::WriteFileAtomically(path, bytes, c.mode, c.rule);
    EXPECT_EQ(ModeOf(path), c.expected) << std::oct << c.mask << " " << c.mode;
    EXPECT_EQ(cvtest::ReadFile(path), bytes);
  }
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.bin"});
}

// Every way a write can fail: the old file stays byte for byte, no temporary file is left
// beside it, and the message is the system's text for a failed write.
TEST(FilesTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  enum class Via { Write, Stream };
  const struct {
    const char* name;
    const char* target;  // under the case's folder
    bool readOnlyFolder;
    bool sizeLimit;
    Via via;
    const char* reason;  // the system's text, after "Unable to write to <path>: "
  } cases[] = {
      {"target is a folder", "target", false, false, Via::Write, "Is a directory"},
      {"folder missing", "missing/target", false, false, Via::Write, "No such file or directory"},
      {"disk full part way", "target", false, true, Via::Write, "File too large"},
      {"disk full part way, streamed", "target", false, true, Via::Stream, "File too large"},
      {"folder not writable", "target", true, false, Via::Write, "Permission denied"},
  };
  const std::string big(1 << 20, 'n');
  for (const auto& c : cases) {
    // Folder permissions do not stop root.
    if (c.readOnlyFolder && geteuid() == 0) continue;
    cvtest::TempDir dir;
    const std::string target = dir.file(c.target);
    if (std::string(c.name) == "target is a folder") {
      fs::create_directory(target);
    } else if (std::string(c.target) == "target") {
      cvtest::WriteFile(target, std::string("old content"));
    }
    if (c.readOnlyFolder) chmod(dir.path().c_str(), 0500);
    const std::set<std::string> before = Names(dir.path());
    try {
      std::optional<ScopedFileSizeLimit> limit;
      if (c.sizeLimit) limit.emplace(4096);
      if (c.via == Via::Write) {
        cv::WriteFileAtomically(target, big, 0666);
      } else {
        cv::AtomicFileWriter writer(target, 0666);
        writer.Stream() << big;
        writer.Commit();
      }
      ADD_FAILURE() << c.name << ": the write succeeded";
    } catch (const cv::Error& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + target + ": " + c.reason) << c.name;
    }
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(Names(dir.path()), before) << c.name;
    if (fs::is_regular_file(target)) EXPECT_EQ(cvtest::ReadFile(target), "old content") << c.name;
  }
}

TEST(FilesTest, WriterStreamsInOrderAndCommitsOnlyWhenAsked) {
  cvtest::TempDir dir;
  const std::string target = dir.file("pack.scr");
  cvtest::WriteFile(target, std::string("old"));
  {
    // Gone without a Commit: the temporary file goes too, the target stays.
    cv::AtomicFileWriter writer(target, 0777);
    writer.Write("never");
    EXPECT_EQ(Names(dir.path()).size(), 2u);
    EXPECT_EQ(writer.TemporaryPath().rfind(target + ".", 0), 0u);
  }
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"pack.scr"});
  EXPECT_EQ(cvtest::ReadFile(target), "old");

  // Buffered stream bytes and direct writes keep the order they were given in, past the
  // stream's buffer size.
  const std::string large(600 * 1024, 'x');
  cv::AtomicFileWriter writer(target, 0777);
  writer.Stream() << "head:";
  writer.Write("middle:");
  writer.Stream() << large << ":tail";
  const std::string temp = writer.TemporaryPath();
  writer.Commit();
  EXPECT_EQ(cvtest::ReadFile(target), "head:middle:" + large + ":tail");
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"pack.scr"});
}

TEST(FilesTest, ReadFileReadsRegularFilesAndRefusesTheRest) {
  cvtest::TempDir dir;
  const std::string bytes = std::string("a\0b\r\n", 5) + std::string(200000, 'z');
  cvtest::WriteFile(dir.file("data"), bytes);
  cvtest::WriteFile(dir.file("empty"), std::string());
  fs::create_directory(dir.file("folder"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(cv::ReadFile(dir.file("data")), bytes);
  EXPECT_EQ(cv::ReadFile(dir.file("empty")), "");

  const struct {
    const char* name;
    const char* reason;
  } refused[] = {
      {"missing", "No such file or directory"},
      {"folder", "it is a folder"},
      {"fifo", "not a regular file"},
  };
  for (const auto& c : refused) {
    const std::string path = dir.file(c.name);
    // On a thread, so that a read which waits for a writer fails the test instead of hanging it.
    auto result = std::async(std::launch::async, [path] {
      try {
        cv::ReadFile(path);
        return std::string("read");
      } catch (const cv::Error& e) {
        return std::string(e.what());
      }
    });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": the read blocks";
      const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
      result.wait();
      close(writer);
      continue;
    }
    EXPECT_EQ(result.get(), "Cannot read " + path + ": " + c.reason);
  }
}

}  // namespace
