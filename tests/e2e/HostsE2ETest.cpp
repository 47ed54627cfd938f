// The demo under the other X11 hosts that users run it in, each started as a user would:
// xsecurelock with its saver_xscreensaver (which hands the window over in decimal), and
// mate-screensaver with the theme the package installs. Both refuse or misbehave as root,
// so a test run as root runs them as the user nobody (uid 65534), with a home, runtime and
// temporary folder of its own, in a session bus of their own. The water moves under each,
// and the run leaves nothing in the temporary folder.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

// The pid of a session bus daemon that dbus-launch started for the X server (it leaves its
// address on a window of its own), or 0.
long AutolaunchedBus(Display* d) {
  const Atom pidAtom = XInternAtom(d, "_DBUS_SESSION_BUS_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  long found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success && data != nullptr) {
      if (items == 1) found = *reinterpret_cast<long*>(data);
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

// A show needs no session bus: with none running, it has none started (the toolkit's
// accessibility bridge asks for one as the first window shows), and it leaves nothing behind
// in its temporary and runtime folders.
TEST(HostsE2E, AShowStartsNoSessionBusAndLeavesNothingBehind) {
  if (!OnPath("dbus-launch")) GTEST_SKIP() << "without dbus-launch no bus can be started (Debian package dbus-x11)";
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(640, 480);
  ASSERT_TRUE(x.Ok()) << x.Error();
  DemoCopy demo;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/S"}, {"--root"}}) {
    SCOPED_TRACE(args[0]);
    // The library's own search for dbus-launch goes by PATH; DemoCopy sets no bus address.
    Process saver({demo.scr, args[0]}, demo.Env(x, {"PATH=/usr/bin:/bin"}), demo.dir.file("log"));
    ASSERT_TRUE(Eventually([&] {
      const cv::Bitmap32 shot = x.Screenshot();
      return !shot.Empty() && CountNonBlack(shot, Whole(shot), 4) > CountSampled(shot, Whole(shot), 4) / 2;
    }, 60s)) << saver.Log();
    std::this_thread::sleep_for(500ms);
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitExit(20s), -SIGTERM) << saver.Log();
    EXPECT_EQ(AutolaunchedBus(x.XDisplay()), 0) << "a session bus daemon was started";
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(demo.tmp)) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  }
  // Nor does the configuration window, whose start a launched bus could hold up for good.
  Process config({demo.scr, "/C"}, demo.Env(x, {"PATH=/usr/bin:/bin"}), demo.dir.file("log-c"));
  EXPECT_TRUE(WaitForWindow(x, "^Demo Waters - Settings$")) << config.Log();
  EXPECT_EQ(AutolaunchedBus(x.XDisplay()), 0) << "a session bus daemon was started by /C";
  config.Signal(SIGTERM);
  config.WaitExit(20s);
}

// A user's folders and a host program started in them (as nobody when this test runs as root).
class HostSession {
 public:
  explicit HostSession(const Xvfb& x) : x_(x), asNobody_(getuid() == 0) {
    fs::permissions(root_.path(), fs::perms(0755));  // the other user must reach its folders
    for (const char* d : {"home", "run", "tmp", "savers", "data/applications/screensavers"}) {
      fs::create_directories(root_.path() / d);
      fs::permissions(root_.path() / d, fs::perms(0755));
    }
    for (const char* d : {"run", "tmp"}) fs::permissions(root_.path() / d, fs::perms(0700));
  }

  fs::path Path(const std::string& sub) const { return root_.path() / sub; }

  // Starts `command` (a shell command line) with the folders given to the user and `env`
  // ("NAME=value") beside the usual ones, in a session bus of its own.
  void Start(const std::string& command, const std::vector<std::string>& env) {
    if (asNobody_) {
      const cvtest::RunResult r = cvtest::Run({"chown", "-R", "65534:65534", root_.path().string()});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::vector<std::string> argv;
    if (asNobody_) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    std::vector<std::string> all = {"env", "-i", "HOME=" + Path("home").string(),
                                    "XDG_RUNTIME_DIR=" + Path("run").string(), "TMPDIR=" + Path("tmp").string(),
                                    x_.DisplayEnv(), "PATH=/usr/local/bin:/usr/bin:/bin",
                                    "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
    all.insert(all.end(), env.begin(), env.end());
    all.insert(all.end(), {"dbus-run-session", "--", "sh", "-c", command});
    argv.insert(argv.end(), all.begin(), all.end());
    host_ = std::make_unique<Process>(argv, std::vector<std::string>{}, Path("host.log").string());
  }
  std::string Log() const { return host_ ? host_->Log() : ""; }
  // Ends the session as the end of a desktop session does: SIGTERM to all of it (the
  // screensaver among them), then whatever is left goes with the process group.
  void Stop() {
    if (host_) kill(-host_->Pid(), SIGTERM);
    (void)Eventually([&] { return fs::is_empty(Path("tmp")); }, 10s);
    host_.reset();
  }

 private:
  const Xvfb& x_;
  bool asNobody_;
  cvtest::TempDir root_;
  std::unique_ptr<Process> host_;
};

// The screen is mostly the picture, and its water moves between two screenshots.
void ExpectMovingWater(const Xvfb& x, const std::string& log, const std::string& shotName) {
  ASSERT_TRUE(Eventually([&] {
    const cv::Bitmap32 shot = x.Screenshot();
    return !shot.Empty() && CountNonBlack(shot, Whole(shot), 4) > CountSampled(shot, Whole(shot), 4) / 2;
  }, 60s)) << log;  // a loaded machine takes its time to start a sanitized build
  std::this_thread::sleep_for(500ms);
  const cv::Bitmap32 a = x.Screenshot();
  std::this_thread::sleep_for(300ms);
  const cv::Bitmap32 b = x.Screenshot();
  EXPECT_GT(CountDifferent(a, b, Rect{0, x.Height() * 3 / 4, x.Width(), x.Height() / 4}), 500) << log;
  x.SaveScreenshot(cvtest::BinaryDir() / shotName);  // to look at after a run
}

TEST(HostsE2E, XSecureLockRunsTheDemoThroughItsXScreenSaverSaver) {
  const fs::path saver = "/usr/libexec/xsecurelock/saver_xscreensaver";
  if (!OnPath("xsecurelock") || !fs::exists(saver))
    GTEST_SKIP() << "xsecurelock is not installed (scripts/deps installs it)";
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(640, 480);
  ASSERT_TRUE(x.Ok()) << x.Error();
  HostSession s(x);
  // Without ~/.xscreensaver the saver runs "<folder>/<program> -root" for a program of its folder.
  fs::copy_file(DemoScr(), s.Path("savers/cvsaver-demo"));
  s.Start("exec xsecurelock", {"XSECURELOCK_SAVER=saver_xscreensaver",
                               "XSECURELOCK_XSCREENSAVER_PATH=" + s.Path("savers").string()});
  ExpectMovingWater(x, s.Log(), "xsecurelock.xwd");
  const std::string log = s.Log();
  EXPECT_EQ(log.find("No window with id"), std::string::npos) << log;
  EXPECT_EQ(log.find("Screen saver failed"), std::string::npos) << log;
  // The hosted window asks no window manager for a window state.
  EXPECT_EQ(log.find("unexpected ClientMessage event _NET_WM_STATE"), std::string::npos) << log;
  s.Stop();
  EXPECT_TRUE(fs::is_empty(s.Path("tmp"))) << "left in the temporary folder";
  for (const auto& e : fs::directory_iterator(s.Path("run")))
    EXPECT_EQ(e.path().filename().string().rfind("cvsaver-", 0), std::string::npos) << e.path();
}

TEST(HostsE2E, MateScreensaverRunsThePackagedTheme) {
  if (!OnPath("mate-screensaver") || !OnPath("mate-screensaver-command"))
    GTEST_SKIP() << "mate-screensaver is not installed (scripts/deps installs it)";
  // It runs a theme's program only from its fixed folders: the test needs to put one there.
  const fs::path folder = "/usr/libexec/xscreensaver";
  if (access(folder.c_str(), W_OK) != 0)
    GTEST_SKIP() << "mate-screensaver runs programs only from " << folder << ", which this user cannot write";
  const fs::path theme = cvtest::BinaryDir() / "install-files/cvsaver-demo.desktop";
  ASSERT_TRUE(fs::exists(DemoScr()));
  ASSERT_TRUE(fs::exists(theme));
  Xvfb x(640, 480);
  ASSERT_TRUE(x.Ok()) << x.Error();
  HostSession s(x);
  // The packaged theme, for a program of a name of this run's own (parallel runs, and an
  // installed package, keep theirs).
  const std::string name = "cvsaver-e2e-" + std::to_string(getpid());
  const fs::path program = folder / name;
  fs::copy_file(DemoScr(), program, fs::copy_options::overwrite_existing);
  struct Remove {
    fs::path p;
    ~Remove() { fs::remove(p); }
  } removeProgram{program};
  std::string desktop = cvtest::ReadFile(theme);
  for (size_t at; (at = desktop.find(folder.string() + "/cvsaver-demo")) != std::string::npos;)
    desktop.replace(at, folder.string().size() + 13, program.string());
  cvtest::WriteFile(s.Path("data/applications/screensavers/" + name + ".desktop"), desktop);
  // Its settings, in a key file: the one theme, no lock, no idle activation.
  fs::create_directories(s.Path("home/.config/glib-2.0/settings"));
  cvtest::WriteFile(s.Path("home/.config/glib-2.0/settings/keyfile"),
                    "[org/mate/screensaver]\nmode='single'\nthemes=['screensavers-" + name +
                        "']\nlock-enabled=false\nidle-activation-enabled=false\n");
  s.Start("mate-screensaver --no-daemon --debug & "
          "until mate-screensaver-command --query >/dev/null 2>&1; do sleep 0.2; done; "
          "mate-screensaver-command --activate; wait",
          {"XDG_DATA_DIRS=" + s.Path("data").string() + ":/usr/share", "GSETTINGS_BACKEND=keyfile"});
  ExpectMovingWater(x, s.Log(), "mate-screensaver.xwd");
  const std::string log = s.Log();
  EXPECT_NE(log.find("Setting command for job: '" + program.string() + " --root'"), std::string::npos) << log;
  EXPECT_EQ(log.find("No command set for job"), std::string::npos) << log;
  s.Stop();
  EXPECT_TRUE(fs::is_empty(s.Path("tmp"))) << "left in the temporary folder";
}

}  // namespace
