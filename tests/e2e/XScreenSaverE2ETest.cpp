// The demo screensaver under XScreenSaver's conventions on a real X server (Xvfb): drawing
// into a window made here and following its size, -root with $XSCREENSAVER_WINDOW, SIGTERM,
// the end of the host window, and one sound for two processes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef CV_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "platform/SoundLock.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A program started in the background, killed at the end when still running.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Process() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit code, -signal, or -1000 when still running after `limit`.
  int WaitExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return -1000;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

// Xvfb with a black root window.
class Server {
 public:
  explicit Server(int width = 800, int height = 600) : width_(width), height_(height) {
    std::mt19937 rng(static_cast<uint32_t>(getpid()) ^ static_cast<uint32_t>(time(nullptr)));
    for (int attempt = 0; attempt < 20 && !display_; ++attempt) {
      const int n = 50 + static_cast<int>(rng() % 900);
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      name_ = ":" + std::to_string(n);
      server_ = std::make_unique<Process>(std::vector<std::string>{"Xvfb", name_, "-screen", "0",
                                                                   std::to_string(width) + "x" + std::to_string(height) + "x24",
                                                                   "-nolisten", "tcp", "-noreset", "-br"},
                                          std::vector<std::string>{}, "/dev/null");
      for (int i = 0; i < 100 && !display_; ++i) {
        std::this_thread::sleep_for(50ms);
        display_ = XOpenDisplay(name_.c_str());
      }
      if (!display_) server_.reset();
    }
  }
  ~Server() {
    if (display_) XCloseDisplay(display_);
  }
  Display* d() const { return display_; }
  const std::string& name() const { return name_; }

  // A mapped black window on the root.
  Window MakeWindow(int x, int y, int w, int h) {
    const Window win = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0, 0, 0);
    XMapWindow(display_, win);
    XSync(display_, False);
    return win;
  }
  // Non-black pixels of the screen inside and outside a rectangle, sampled every 4th pixel.
  struct Count { int inside = 0, outside = 0; };
  Count NonBlack(int x0, int y0, int x1, int y1) const {
    Count c;
    XImage* img = XGetImage(display_, DefaultRootWindow(display_), 0, 0, width_, height_, AllPlanes, ZPixmap);
    if (!img) return c;
    for (int y = 0; y < height_; y += 4)
      for (int x = 0; x < width_; x += 4) {
        if ((XGetPixel(img, x, y) & 0xFFFFFF) == 0) continue;
        (x >= x0 && x < x1 && y >= y0 && y < y1 ? c.inside : c.outside) += 1;
      }
    XDestroyImage(img);
    return c;
  }

 private:
  int width_, height_;
  std::string name_;
  std::unique_ptr<Process> server_;
  Display* display_ = nullptr;
};

fs::path DemoScr() { return cvtest::BinaryDir() / "demo" / "Demo.scr"; }

// A copy of the demo in its own folder with its own temporary and runtime folders.
struct Saver {
  cvtest::TempDir dir;
  std::string scr = dir.file("hackdemo.scr");
  std::string tmp = dir.file("tmp");
  Saver() {
    fs::copy_file(DemoScr(), scr);
    fs::permissions(scr, fs::perms::owner_all);
    fs::create_directory(tmp);
    fs::permissions(tmp, fs::perms::owner_all);
  }
  std::vector<std::string> Env(const Server& x, const std::string& audio = "dummy") const {
    return {"DISPLAY=" + x.name(), "TMPDIR=" + tmp, "SDL_AUDIODRIVER=" + audio, "QT_QPA_PLATFORM=xcb",
            "XDG_RUNTIME_DIR=" + tmp, "ASAN_OPTIONS=detect_leaks=0"};
  }
  fs::path WorkFolder() const { return fs::path(tmp) / ("cvsaver-" + std::to_string(getuid())) / "hackdemo"; }
  std::string Log(const std::string& name = "log") const { return cvtest::ReadFile(dir.file(name)); }
};

// Polls until the condition holds or the limit passes.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

// Every picture stretched to the window, no fades, list order starting at the waterfall.
const std::vector<std::string> kShow = {"--size", "stretch", "--no-transition", "--duration", "60"};

TEST(XScreenSaverE2E, DrawsIntoTheGivenWindowAndFollowsItsSize) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_NE(x.d(), nullptr);
  const Window win = x.MakeWindow(100, 80, 320, 240);
  Saver s;
  std::vector<std::string> argv = {s.scr, "-window-id", std::to_string(win)};
  argv.insert(argv.end(), kShow.begin(), kShow.end());
  Process p(argv, s.Env(x), s.dir.file("log"));

  // The window fills with the show; nothing is drawn outside it.
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(100, 80, 420, 320).inside > 320 * 240 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(100, 80, 420, 320).outside, 0);

  // A bigger host window: the show follows its size.
  XResizeWindow(x.d(), win, 560, 420);
  XSync(x.d(), False);
  EXPECT_TRUE(Eventually([&] { return x.NonBlack(420, 320, 660, 500).inside > 240 * 180 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(100, 80, 660, 500).outside, 0);

  // The end of the host window ends the show cleanly.
  XDestroyWindow(x.d(), win);
  XSync(x.d(), False);
  EXPECT_EQ(p.WaitExit(20s), 0) << s.Log();
  EXPECT_FALSE(fs::exists(s.WorkFolder()));
}

TEST(XScreenSaverE2E, RootTakesTheFrameworkWindowAndSigtermEndsCleanly) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_NE(x.d(), nullptr);
  const Window win = x.MakeWindow(200, 150, 400, 300);
  Saver s;
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(win));
  std::vector<std::string> env = s.Env(x);
  env.push_back(std::string("XSCREENSAVER_WINDOW=") + hex);
  std::vector<std::string> argv = {s.scr, "-root", "-install", "-visual", "default"};
  argv.insert(argv.end(), kShow.begin(), kShow.end());
  Process p(argv, env, s.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(200, 150, 600, 450).inside > 400 * 300 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(200, 150, 600, 450).outside, 0);
  ASSERT_TRUE(fs::exists(s.WorkFolder()));

  kill(p.pid(), SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), 0) << s.Log();
  EXPECT_FALSE(fs::exists(s.WorkFolder())) << "extracted files left behind";
}

TEST(XScreenSaverE2E, OnlyOneProcessPlaysTheSound) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_NE(x.d(), nullptr);
  Saver s;
  const Window a = x.MakeWindow(0, 0, 200, 150), b = x.MakeWindow(400, 300, 200, 150);
  auto run = [&](Window w, const std::string& name) {
    std::vector<std::string> env = s.Env(x, "disk");
    env.push_back("SDL_DISKAUDIOFILE=" + s.dir.file(name + ".raw"));
    return std::make_unique<Process>(std::vector<std::string>{s.scr, "-window-id", std::to_string(w)}, env,
                                     s.dir.file(name + ".log"));
  };
  auto first = run(a, "first");
  // The first has the lock (music plays from the start) before the second starts.
  ASSERT_TRUE(Eventually([&] {
    return fs::exists(s.dir.file("first.raw")) && fs::file_size(s.dir.file("first.raw")) > 0;
  })) << s.Log("first.log");
  auto second = run(b, "second");
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(400, 300, 600, 450).inside > 0; })) << s.Log("second.log");
  std::this_thread::sleep_for(1s);  // time in which the second would have opened its audio
  const fs::path raw2 = s.dir.file("second.raw");
  EXPECT_TRUE(!fs::exists(raw2) || fs::file_size(raw2) == 0) << "the second process played sound";

  // The lock is held while the first runs and free once it has ended.
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = oldRuntime ? oldRuntime : "";
  setenv("XDG_RUNTIME_DIR", s.tmp.c_str(), 1);
  cv::SoundLock probe;
  EXPECT_FALSE(probe.TryAcquire(fs::canonical(s.scr).string()));
  kill(first->pid(), SIGTERM);
  EXPECT_EQ(first->WaitExit(20s), 0) << s.Log("first.log");
  EXPECT_TRUE(probe.TryAcquire(fs::canonical(s.scr).string()));
  probe.Release();
  oldRuntime ? setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  kill(second->pid(), SIGTERM);
  EXPECT_EQ(second->WaitExit(20s), 0) << s.Log("second.log");
}

TEST(XScreenSaverE2E, CommandLineOfTheFramework) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_NE(x.d(), nullptr);
  Saver s;
  struct Case { std::vector<std::string> args; int code; const char* text; };
  const Case cases[] = {
      {{"-help"}, 0, "-window-id ID"},
      {{"-root", "-bogus"}, 1, "Unknown option -bogus"},
      {{"-window-id", "12345"}, 1, "No window with id 0x3039."},
      {{"-root", "--duration", "x"}, 1, "Invalid value \"x\" for --duration"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), s.scr);
    const cvtest::RunResult r = cvtest::Run(argv, s.Env(x));
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << r.out << r.err;
  }
}

#ifdef CV_HAVE_XRANDR
TEST(XScreenSaverE2E, SwitchOnTwoMonitorsShowsOnThePrimaryAndEndsOnInputOnTheOther) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x(1280, 480);
  ASSERT_NE(x.d(), nullptr);
  // Two RandR monitors side by side on the one screen, the left one primary.
  const Window root = DefaultRootWindow(x.d());
  for (int i = 0; i < 2; ++i) {
    XRRMonitorInfo* m = XRRAllocateMonitor(x.d(), 0);
    m->name = XInternAtom(x.d(), i == 0 ? "LEFT" : "RIGHT", False);
    m->primary = i == 0;
    m->x = i * 640;
    m->width = 640;
    m->height = 480;
    m->mwidth = 170;
    m->mheight = 127;
    XRRSetMonitor(x.d(), root, m);
    XRRFreeMonitors(m);
  }
  XSync(x.d(), False);
  Saver s;
  std::vector<std::string> argv = {s.scr, "/S"};
  argv.insert(argv.end(), kShow.begin(), kShow.end());
  Process p(argv, s.Env(x), s.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(0, 0, 640, 480).inside > 640 * 480 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(0, 0, 640, 480).outside, 0) << "the other monitor is black";
  // A click on the other monitor ends the show as one on the primary would.
  cvtest::Run({"xdotool", "mousemove", "900", "200", "click", "1"}, {"DISPLAY=" + x.name()});
  EXPECT_EQ(p.WaitExit(20s), 0) << s.Log();
  EXPECT_FALSE(fs::exists(s.WorkFolder()));
}
#endif

}  // namespace
