// The sound lock between processes of the same screensaver, and the termination self-pipe.
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "platform/SoundLock.h"
#include "platform/TerminationSignals.h"

namespace cv {
namespace {

// $XDG_RUNTIME_DIR pointed at a fresh folder for the life of the fixture.
class SoundLockTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("XDG_RUNTIME_DIR", dir_.path().string()); }
  cvtest::TempDir dir_;
  cvtest::ScopedEnv env_;
};

// A second process that takes the lock of `package`, reports 'y' (taken) or 'n', then
// optionally starts a long-lived program of its own, and waits for a byte before it exits.
struct Holder {
  pid_t pid = -1;
  int toChild = -1;
  char answer = 0;
  pid_t grandchild = -1;

  Holder(const std::string& package, bool startChildProgram) {
    int up[2], down[2];
    EXPECT_EQ(pipe(up), 0);
    EXPECT_EQ(pipe(down), 0);
    pid = fork();
    if (pid == 0) {
      close(up[0]);
      close(down[1]);
      SoundLock lock;
      char c = lock.TryAcquire(package) && lock.Held() ? 'y' : 'n';
      if (startChildProgram) {
        pid_t g = fork();
        if (g == 0) {
          execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
          _exit(127);
        }
        // Report only once the program runs, so the exec has happened.
        const std::string comm = "/proc/" + std::to_string(g) + "/comm";
        while (cvtest::ReadFile(comm) != "sleep\n") usleep(1000);
        (void)!write(up[1], &g, sizeof g);
      }
      (void)!write(up[1], &c, 1);
      char go;
      (void)!read(down[0], &go, 1);
      lock.Release();  // what its destructor does in a normal exit
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    toChild = down[1];
    if (startChildProgram) EXPECT_EQ(read(up[0], &grandchild, sizeof grandchild), ssize_t(sizeof grandchild));
    EXPECT_EQ(read(up[0], &answer, 1), 1);
    close(up[0]);
  }
  // Lets the process end normally, or kills it without any clean-up.
  void End(bool kill9) {
    if (kill9) kill(pid, SIGKILL);
    else (void)!write(toChild, "x", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    close(toChild);
  }
  ~Holder() {
    if (grandchild > 0) {
      kill(grandchild, SIGKILL);
      waitpid(grandchild, nullptr, 0);
    }
  }
};

TEST_F(SoundLockTest, OneProcessPlaysTheOtherStaysSilentUntilTheFirstEnds) {
  const std::string package = "/opt/saver/Lake Saver.scr";
  struct Case { const char* how; bool kill9; bool childProgram; };
  for (Case c : {Case{"normal exit", false, false}, Case{"killed", true, false},
                 Case{"exit while a started program lives on", false, true}}) {
    const std::string file = SoundLock::LockPath(package);
    SCOPED_TRACE(c.how);
    Holder first(package, c.childProgram);
    EXPECT_EQ(first.answer, 'y');
    SoundLock second;
    EXPECT_FALSE(second.TryAcquire(package));
    EXPECT_FALSE(second.Held());
    // Another screensaver has a lock of its own.
    SoundLock other;
    EXPECT_TRUE(other.TryAcquire("/opt/saver/Harbour.scr"));
    EXPECT_TRUE(std::filesystem::exists(file));
    first.End(c.kill9);
    // A holder that ends removes its file; the one a killed holder leaves never blocks.
    EXPECT_EQ(std::filesystem::exists(file), c.kill9);
    EXPECT_TRUE(second.TryAcquire(package));
    EXPECT_TRUE(second.Held());
    EXPECT_TRUE(std::filesystem::exists(file));
    second.Release();
    EXPECT_FALSE(second.Held());
    EXPECT_FALSE(std::filesystem::exists(file)) << "a run leaves its lock file behind";
    other.Release();
  }
}

TEST_F(SoundLockTest, LockFileNameAndUnusableFolder) {
  const std::string path = SoundLock::LockPath("/x/y/My Saver.scr");
  EXPECT_EQ(path.rfind(dir_.path().string() + "/cvsaver-sound-My_Saver.scr-", 0), 0u) << path;
  EXPECT_NE(path, SoundLock::LockPath("/x/z/My Saver.scr"));
  // A lock that cannot be made does not silence the show.
  env_.Set("XDG_RUNTIME_DIR", (dir_.path() / "missing").string());
  SoundLock lock;
  EXPECT_TRUE(lock.TryAcquire("/x/y/My Saver.scr"));
  EXPECT_FALSE(lock.Held());
}

TEST(TerminationSignals, EachSignalReachesThePipe) {
  const int fd = InstallTerminationPipe();
  ASSERT_GE(fd, 0);
  DrainTerminationPipe();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    EXPECT_EQ(InstallTerminationPipe(), fd);
    raise(sig);
    EXPECT_EQ(DrainTerminationPipe(), sig);
    EXPECT_EQ(DrainTerminationPipe(), 0);
  }
  EXPECT_EQ(TerminationSignal(), SIGTERM);
}

TEST(TerminationSignals, SecondSignalTakesTheDefaultAction) {
  const pid_t pid = fork();
  if (pid == 0) {
    InstallTerminationPipe();
    raise(SIGTERM);
    if (DrainTerminationPipe() != SIGTERM) _exit(2);
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace cv
