// The demo screensaver under the real XScreenSaver daemon (Debian's xscreensaver package) on
// Xvfb, installed with `cvtool xscreensaver` exactly as a user would: the daemon starts it
// with "--root" in its own window, the water moves, deactivating ends it by SIGTERM, its work
// folder goes, and the daemon's log names no abnormal end.
//
// The daemon never runs screensavers for root ("running as root: not launching hacks"), so a
// test run as root runs the daemon as the user nobody (uid 65534) with a home, runtime and
// temporary folder of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

constexpr uid_t kNobody = 65534;

std::string Tool() { return (cvtest::BinaryDir() / "src/app/cvtool").string(); }

// The lines of the daemon's log that match `pattern`, with the first capture of each.
std::vector<std::string> Captures(const std::string& log, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The daemon, its helpers and the screensavers it started, in folders of their own. Ends
// everything it started (by the pids in the daemon's log) when it goes.
class Daemon {
 public:
  explicit Daemon(const Xvfb& x) : x_(x) {
    asUser_ = getuid() == 0;
    fs::permissions(root_.path(), fs::perms(0755));  // the other user must reach its folders
    for (const char* d : {"home", "run", "tmp", "log"}) {
      fs::create_directory(root_.path() / d);
      fs::permissions(root_.path() / d, fs::perms(0700));
    }
  }
  ~Daemon() {
    if (daemon_ && daemon_->Running()) {
      Command("-exit");
      daemon_->WaitExit(5s);
    }
    const std::string log = Log();
    for (const std::string& gfx : Captures(log, R"(pid (\d+): launched xscreensaver-gfx)"))
      kill(-std::stoi(gfx), SIGKILL);
    for (const std::string& hack : Captures(log, R"(forked ".*" in pid (\d+))")) {
      struct stat st {};
      const pid_t pid = std::stoi(hack);
      if (stat(("/proc/" + hack).c_str(), &st) == 0 && st.st_uid == User()) kill(pid, SIGKILL);
    }
    daemon_.reset();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  fs::path Home() const { return root_.path() / "home"; }
  fs::path Tmp() const { return root_.path() / "tmp"; }
  fs::path LogFile() const { return root_.path() / "log/xscreensaver.log"; }
  uid_t User() const { return asUser_ ? kNobody : getuid(); }
  std::string Log() const {
    try {
      return cvtest::ReadFile(LogFile());
    } catch (const std::exception&) {
      return "";
    }
  }

  // Hands the folders to the user the daemon runs as.
  void GiveFoldersAway() {
    if (asUser_) {
      const cvtest::RunResult r = cvtest::Run({"chown", "-R", "65534:65534", Home().string(),
                                               (root_.path() / "run").string(), Tmp().string(),
                                               (root_.path() / "log").string()});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
  }

  // Starts the daemon, and waits until it answers.
  void Start() {
    // Orphans come to this process: the screensaver, once the daemon's drawing helper that
    // started it has ended, so that its end can be read.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<std::string> argv;
    if (asUser_) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const std::vector<std::string> env = {
        "env", "-i", "HOME=" + Home().string(), "XDG_RUNTIME_DIR=" + (root_.path() / "run").string(),
        x_.DisplayEnv(), "PATH=/usr/local/bin:/usr/bin:/bin", "TMPDIR=" + Tmp().string(),
        "SDL_AUDIODRIVER=dummy", "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0",
        "xscreensaver", "--no-splash", "--log", LogFile().string()};
    argv.insert(argv.end(), env.begin(), env.end());
    daemon_ = std::make_unique<Process>(argv, std::vector<std::string>{}, (root_.path() / "daemon.out").string());
    ASSERT_TRUE(Eventually([&] { return !daemon_->Running() || Command("-version").exitCode == 0; }, 20s));
    ASSERT_TRUE(daemon_->Running()) << daemon_->Log() << Log();
  }

  // xscreensaver-command finds the daemon through the display alone.
  cvtest::RunResult Command(const std::string& what) const {
    return cvtest::Run({"xscreensaver-command", what}, {x_.DisplayEnv()});
  }

 private:
  const Xvfb& x_;
  cvtest::TempDir root_;
  bool asUser_ = false;
  std::unique_ptr<Process> daemon_;
};

TEST(XScreenSaverDaemonE2E, RunsTheInstalledScreensaverAndEndsItBySigterm) {
  if (!OnPath("xscreensaver") || !OnPath("xscreensaver-command"))
    GTEST_SKIP() << "the xscreensaver package is not installed (scripts/deps installs it)";
  ASSERT_TRUE(fs::exists(DemoScr()));
  ASSERT_TRUE(fs::exists(Tool()));
  Xvfb x(800, 600);
  ASSERT_TRUE(x.Ok()) << x.Error();
  Daemon daemon(x);

  // Installed as a user does: the screensaver and its user settings file (only the
  // waterfall, stretched, no fades: only the water moves) beside it.
  cvtest::TempDir source;
  const fs::path scr = source.path() / "Demo.scr";
  fs::copy_file(DemoScr(), scr);
  cvtest::WriteFile(source.path() / "Demo.ini",
                    "[Setting]\r\nImageMode=3\r\nIndex=4\r\nImageSize=1\r\nTransition=0\r\n");
  const cvtest::RunResult installed =
      cvtest::Run({Tool(), "xscreensaver", scr.string()}, {"HOME=" + daemon.Home().string()});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  const fs::path program = daemon.Home() / ".local/lib/cvsaver/demo";
  // One screensaver, at once, without fading, until told otherwise.
  {
    std::ofstream rc(daemon.Home() / ".xscreensaver", std::ios::app);
    rc << "mode:\t\tone\nselected:\t0\ntimeout:\t0:30:00\ncycle:\t\t0:00:00\nlock:\t\tFalse\n"
          "fade:\t\tFalse\nunfade:\t\tFalse\nsplash:\t\tFalse\n";
  }
  daemon.GiveFoldersAway();
  daemon.Start();
  if (HasFatalFailure()) return;

  ASSERT_EQ(daemon.Command("-activate").exitCode, 0);
  std::optional<pid_t> pid;
  ASSERT_TRUE(Eventually([&] {
    const auto forked = Captures(daemon.Log(), "forked \"" + program.string() + " --root\" in pid (\\d+)");
    if (!forked.empty()) pid = std::stoi(forked[0]);
    return pid.has_value();
  })) << daemon.Log();
  // The log line comes between the fork and the exec.
  const std::string argv = program.string() + '\0' + "--root" + '\0';
  EXPECT_TRUE(Eventually([&] { return ProcFile(*pid, "cmdline") == argv; }, 10s)) << ProcFile(*pid, "cmdline");

  // The water moves inside the daemon's window, which covers the screen.
  const Rect water{0, 470, 800, 130};
  ASSERT_TRUE(Eventually([&] {
    const cv::Bitmap32 shot = x.Screenshot();
    return !shot.Empty() && CountNonBlack(shot, Whole(shot), 4) > CountSampled(shot, Whole(shot), 4) / 2;
  }, 60s)) << daemon.Log();  // a loaded machine takes its time to start a sanitized build
  std::this_thread::sleep_for(500ms);
  const cv::Bitmap32 a = x.Screenshot();
  std::this_thread::sleep_for(300ms);
  const cv::Bitmap32 b = x.Screenshot();
  EXPECT_GT(CountDifferent(a, b, water), 500);
  x.SaveScreenshot(cvtest::BinaryDir() / "xscreensaver-daemon.xwd");  // to look at after a run
  const fs::path work = daemon.Tmp() / ("cvsaver-" + std::to_string(daemon.User())) / ("demo-" + std::to_string(*pid));
  EXPECT_TRUE(fs::exists(work / "CVM.res")) << work;

  // Deactivating ends it by SIGTERM; the drawing helper that sent it does not wait, so the
  // screensaver's end comes to this process.
  ASSERT_EQ(daemon.Command("-deactivate").exitCode, 0);
  int status = 0;
  ASSERT_TRUE(Eventually([&] { return waitpid(*pid, &status, WNOHANG) == *pid; }, 20s)) << daemon.Log();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_FALSE(fs::exists(work)) << "extracted files left behind";

  const std::string log = daemon.Log();
  cvtest::WriteFile(cvtest::BinaryDir() / "xscreensaver-daemon.log", log);
  EXPECT_NE(log.find("killing pid " + std::to_string(*pid)), std::string::npos) << log;
  EXPECT_EQ(log.find("exited abnormally"), std::string::npos) << log;
  EXPECT_EQ(log.find("unexpectedly terminated"), std::string::npos) << log;
  EXPECT_EQ(Captures(log, "(forked \"" + program.string() + ")").size(), 1u) << "started more than once:\n" << log;
}

}  // namespace
