#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "platform/Error.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

using cvtest::ScopedEnv;

// '\\', '/' and ':' all separate, whatever the platform, so "a/b\\c:d" gives "d". "." and ".."
// give an empty name, which callers must handle, while "..." is an ordinary name.
TEST(PlatformTest, FileNamePartTakesTextAfterLastSeparatorAndRejectsDots) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\pics\\a.cvp", "a.cvp"}, {"dir/b.jpg", "b.jpg"}, {"C:c.gif", "c.gif"},
      {"plain.bmp", "plain.bmp"},   {"a/b\\c:d", "d"},      {"..\\..\\etc", "etc"},
      {"..", ""},                   {"x\\..", ""},          {"x/.", ""},
      {"trailing\\", ""},           {"", ""},               {"...", "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(cv::FileNamePart(c.in), c.out) << c.in;
}

// A refused folder (anybody can plant one in a shared /tmp) must not stop the program: a
// private folder with an unpredictable name beside it serves instead, the same one for
// every later call and process, and the refusal is said once.
TEST(PlatformTest, TempFolderIsPrivateAndFallsBackBesideARefusedOne) {
  cvtest::TempDir dir;
  ScopedEnv env("TMPDIR", dir.path().string());
  const fs::path expected = dir.path() / ("cvsaver-" + std::to_string(getuid()));

  EXPECT_EQ(cv::TempFolder(), expected.string() + "/");
  struct stat st {};
  ASSERT_EQ(stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(cv::PrivateTempFolders(), std::vector<std::string>{expected.string() + "/"});

  fs::create_directory(dir.path() / "elsewhere");
  chmod((dir.path() / "elsewhere").c_str(), 0700);
  const std::string prefix = expected.string() + "-";
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"open to group", [&] { chmod(expected.c_str(), 0750); }},
      {"a symbolic link", [&] { fs::create_directory_symlink(dir.path() / "elsewhere", expected); }},
      {"not a folder", [&] { cvtest::WriteFile(expected, std::string("not a folder")); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(expected);
    for (const std::string& f : cv::PrivateTempFolders()) fs::remove_all(f);
    if (std::string(c.name) == "open to group") fs::create_directory(expected);
    c.plant();
    testing::internal::CaptureStderr();
    const std::string used = cv::TempFolder();
    EXPECT_EQ(cv::TempFolder(), used) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(used.rfind(prefix, 0), 0u) << c.name << ": " << used;
    EXPECT_EQ(used.size(), prefix.size() + 7) << used;
    ASSERT_EQ(lstat(used.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Once, naming both folders.
    EXPECT_NE(said.find("the temporary folder " + expected.string() + " is refused"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(cv::PrivateTempFolders(), std::vector<std::string>{used}) << c.name;
  }
  // Another user's fallback folder is passed over.
  fs::remove_all(expected);
  for (const std::string& f : cv::PrivateTempFolders()) fs::remove_all(f);
  fs::create_directory_symlink(dir.path() / "elsewhere", expected);
  fs::create_directory_symlink(dir.path() / "elsewhere", prefix + "AAAAAA");
  const std::string used = cv::TempFolder();
  EXPECT_NE(used, prefix + "AAAAAA/");
  EXPECT_EQ(used.rfind(prefix, 0), 0u);
}

TEST(PlatformTest, ConfigFolderFollowsXdgThenHome) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg/here");
    EXPECT_EQ(cv::ConfigFolder(), "/cfg/here/");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", "");
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(cv::ConfigFolder(), "/home/someone/.config/");
  // A relative folder is ignored, as the XDG rules say.
  ScopedEnv relative("XDG_CONFIG_HOME", "cfg/here");
  EXPECT_EQ(cv::ConfigFolder(), "/home/someone/.config/");
  EXPECT_EQ(cv::ProgramConfigFolder(), "/home/someone/.config/cvsaver/");
}

TEST(PlatformTest, ExecutablePathIsTheRunningProgram) {
  // The expected name is that of the test binary, so renaming the build target means changing it
  // here.
  EXPECT_EQ(fs::path(cv::ExecutablePath()).filename(), "test_shell");
}

TEST(PlatformTest, RunProgramPassesArgumentsVerbatimAndReportsExitCode) {
  cvtest::TempDir dir;
  // An argument with shell metacharacters must arrive as one argument, unexpanded.
  const std::string odd = dir.file("a b;$(echo x)'\"");
  // The program finds the file under exactly this name only if no shell split or expanded it.
  EXPECT_EQ(cv::RunProgram({"touch", odd}), 0);
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_EQ(cv::RunProgram({"sh", "-c", "exit 3"}), 3);
  // -1 means that nothing was started, and exit codes from 0 to 255 cannot be mistaken for it. An
  // empty argument list is treated the same way.
  EXPECT_EQ(cv::RunProgram({"/nonexistent/program"}), -1);
  EXPECT_EQ(cv::RunProgram({}), -1);
}

TEST(PlatformTest, StartProgramDoesNotWaitAndReportsFailureToStart) {
  cvtest::TempDir dir;
  const std::string marker = dir.file("started");
  ASSERT_TRUE(cv::StartProgram({"touch", marker}));
  // The call returns before touch has done its work, so the file is polled for, at most 500 times
  // 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(marker));
  // Although the call does not wait for the program to end, a program that cannot be started must
  // still be reported.
  EXPECT_FALSE(cv::StartProgram({"/nonexistent/program"}));
  EXPECT_FALSE(cv::StartProgram({}));
}

TEST(PlatformTest, LowerThreadPriorityChangesTheCallingThreadAlone) {
  // Each case runs on a thread of its own, which starts at the nice value of the thread that
  // made it: the test's.
  const int start = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  // At 19, the lowest priority, there would be no room to go down and the cases would prove
  // nothing.
  ASSERT_LT(start, 19);
  // With start at 0, the second row goes to 3 and then to 7, and the third stops at 19 both times.
  // A negative increment leaves the value alone.
  const struct {
    int first, second;  // two calls in a row
    int afterFirst, afterSecond;
  } cases[] = {
      {5, 0, std::min(start + 5, 19), std::min(start + 5, 19)},
      {3, 4, std::min(start + 3, 19), std::min(start + 7, 19)},  // increments add up
      {100, 1, 19, 19},                                          // never past the lowest priority
      {-5, 0, start, start},                                     // never raised
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    int returned[2] = {}, seen[2] = {};
    // On Linux the nice value belongs to a thread, and raising priority again usually needs a
    // privilege, so a fresh thread per case is the way back to start.
    std::thread worker([&] {
      returned[0] = cv::LowerThreadPriority(c.first);
      seen[0] = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      returned[1] = cv::LowerThreadPriority(c.second);
      seen[1] = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    });
    // Joining makes the arrays complete and visible to this thread; reading them earlier would be
    // a data race.
    worker.join();
    EXPECT_EQ(returned[0], c.afterFirst);
    EXPECT_EQ(seen[0], c.afterFirst);
    EXPECT_EQ(returned[1], c.afterSecond);
    EXPECT_EQ(seen[1], c.afterSecond);
    // The thread that made the worker keeps its priority.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), start);
  }
}

}  // namespace
