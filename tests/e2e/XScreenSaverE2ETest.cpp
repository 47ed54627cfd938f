// The demo screensaver under XScreenSaver's conventions on a real X server (Xvfb): drawing
// into a window made here and following its size, -root with $XSCREENSAVER_WINDOW, SIGTERM,
// the end of the host window, and one sound for two processes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef CV_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif
#include <signal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "platform/SoundLock.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

// Xvfb with a black root window, so that whatever the show draws outside its window shows.
class Server : public Xvfb {
  static std::vector<std::string> WithBlackRoot(std::vector<std::string> args) {
    args.insert(args.begin(), "-br");
    return args;
  }

 public:
  explicit Server(int width = 800, int height = 600, std::vector<std::string> more = {})
      : Xvfb(width, height, WithBlackRoot(std::move(more))) {}

  // A mapped black window on the root.
  Window MakeWindow(int x, int y, int w, int h) {
    Display* d = XDisplay();
    const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, w, h, 0, 0, 0);
    XMapWindow(d, win);
    XSync(d, False);
    return win;
  }
  // Non-black pixels of the screen inside and outside a rectangle, sampled every 4th pixel.
  struct Count {
    int inside = 0, outside = 0;
  };
  Count NonBlack(int x0, int y0, int x1, int y1) const {
    const cv::Bitmap32 shot = Screenshot();
    const Rect area{x0, y0, x1 - x0, y1 - y0};
    return {CountNonBlack(shot, area, 4), CountNonBlackOutside(shot, area, 4)};
  }
};

// A copy of the demo in its own folder with its own temporary and runtime folders.
struct Saver : DemoCopy {
  Saver() : DemoCopy("hackdemo.scr") {}
  std::vector<std::string> Env(const Server& x, const std::string& audio = "dummy") const {
    return DemoCopy::Env(x, {"SDL_AUDIODRIVER=" + audio, "ASAN_OPTIONS=detect_leaks=0"});
  }
  std::string Log(const std::string& name = "log") const { return cvtest::ReadFile(dir.file(name)); }
};

// Every picture stretched to the window, no fades, list order starting at the waterfall.
const std::vector<std::string> kShow = {"--size", "stretch", "--no-transition", "--duration", "60"};

TEST(XScreenSaverE2E, DrawsIntoTheGivenWindowAndFollowsItsSize) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  const Window win = x.MakeWindow(100, 80, 320, 240);
  Saver s;
  std::vector<std::string> argv = {s.scr, "-window-id", std::to_string(win)};
  argv.insert(argv.end(), kShow.begin(), kShow.end());
  Process p(argv, s.Env(x), s.dir.file("log"));

  // The window fills with the show; nothing is drawn outside it.
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(100, 80, 420, 320).inside > 320 * 240 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(100, 80, 420, 320).outside, 0);

  // A bigger host window: the show follows its size.
  XResizeWindow(x.XDisplay(), win, 560, 420);
  XSync(x.XDisplay(), False);
  EXPECT_TRUE(Eventually([&] { return x.NonBlack(420, 320, 660, 500).inside > 240 * 180 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(100, 80, 660, 500).outside, 0);

  // The end of the host window ends the show cleanly.
  XDestroyWindow(x.XDisplay(), win);
  XSync(x.XDisplay(), False);
  EXPECT_EQ(p.WaitExit(20s), 0) << s.Log();
  EXPECT_TRUE(s.WorkFolders().empty());
}

TEST(XScreenSaverE2E, RootTakesTheFrameworkWindowAndSigtermEndsCleanly) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  const Window win = x.MakeWindow(200, 150, 400, 300);
  Saver s;
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(win));
  std::vector<std::string> env = s.Env(x);
  env.push_back(std::string("XSCREENSAVER_WINDOW=") + hex);
  // As XScreenSaver 6 passes it: the two-dash form.
  std::vector<std::string> argv = {s.scr, "--root", "--install", "--visual", "default"};
  argv.insert(argv.end(), kShow.begin(), kShow.end());
  Process p(argv, env, s.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(200, 150, 600, 450).inside > 400 * 300 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(200, 150, 600, 450).outside, 0);
  ASSERT_TRUE(fs::exists(s.WorkFolder(p.Pid())));

  // The clean-up runs, then the program ends by the signal it received, as the framework
  // expects of a program it terminates.
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), -SIGTERM) << s.Log();
  EXPECT_TRUE(s.WorkFolders().empty()) << "extracted files left behind";
  // Quiet: no sound-system or toolkit warnings.
  EXPECT_EQ(s.Log(), "");
}

// Without a runtime folder and with the ALSA driver (no sound card here), nothing is printed
// unless --verbose asks for the toolkit's and the sound system's messages.
TEST(XScreenSaverE2E, QuietUnlessVerbose) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    Saver s;
    const Window win = x.MakeWindow(0, 0, 200, 150);
    std::vector<std::string> env = s.Env(x, "alsa");
    env.push_back("XDG_RUNTIME_DIR=");
    std::vector<std::string> argv = {s.scr, "--window-id", std::to_string(win), "--music", "--sound"};
    if (verbose) argv.push_back("--verbose");
    Process p(argv, env, s.dir.file("log"));
    ASSERT_TRUE(Eventually([&] { return x.NonBlack(0, 0, 200, 150).inside > 200 * 150 / 16 / 2; })) << s.Log();
    std::this_thread::sleep_for(1s);  // the music has started, or failed to
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(20s), -SIGTERM) << s.Log();
    if (verbose) EXPECT_NE(s.Log().find("XDG_RUNTIME_DIR"), std::string::npos) << s.Log();
    else EXPECT_EQ(s.Log(), "");
    XDestroyWindow(x.XDisplay(), win);
  }
}

// --fps draws the frame rate on the picture, bottom left: a black box with white text, where
// without it the picture is.
TEST(XScreenSaverE2E, FpsDrawsTheFrameRateBottomLeft) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  for (const bool fps : {false, true}) {
    SCOPED_TRACE(fps ? "--fps" : "no --fps");
    Saver s;
    const Window win = x.MakeWindow(100, 100, 320, 240);
    std::vector<std::string> argv = {s.scr, "--window-id", std::to_string(win)};
    argv.insert(argv.end(), kShow.begin(), kShow.end());
    if (fps) argv.push_back("--fps");
    Process p(argv, s.Env(x), s.dir.file("log"));
    ASSERT_TRUE(Eventually([&] { return x.NonBlack(100, 100, 420, 340).inside > 320 * 240 / 16 / 2; })) << s.Log();
    std::this_thread::sleep_for(1500ms);  // a second measured
    const cv::Bitmap32 shot = x.Screenshot();
    if (fps) x.SaveScreenshot(cvtest::BinaryDir() / "xscreensaver-fps.xwd");  // to look at after a run
    const Rect corner{104, 340 - 36, 60, 30};
    int black = 0, white = 0;
    for (int y = corner.y; y < corner.y + corner.height; ++y)
      for (int xx = corner.x; xx < corner.x + corner.width; ++xx) {
        black += (shot.Pixel(xx, y) & 0xFFFFFF) == 0;
        white += (shot.Pixel(xx, y) & 0xFFFFFF) == 0xFFFFFF;
      }
    const int all = corner.width * corner.height;
    if (fps) {
      EXPECT_GT(black, all / 2);
      EXPECT_GT(white, 20);
    } else {
      EXPECT_LT(black, all / 10);
    }
    EXPECT_EQ(s.Log(), "") << "the frame rate goes on the picture, not on stderr";
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(20s), -SIGTERM) << s.Log();
    XDestroyWindow(x.XDisplay(), win);
  }
}

TEST(XScreenSaverE2E, PreviewOfTheSettingsDialogWindowIdWinsOverRoot) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  const Window host = x.MakeWindow(200, 150, 400, 300), preview = x.MakeWindow(20, 20, 160, 120);
  Saver s;
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lX", static_cast<unsigned long>(preview));
  std::vector<std::string> env = s.Env(x);
  env.push_back(std::string("XSCREENSAVER_WINDOW=") + hex);
  // xscreensaver-settings: [hack, --root, --window-id, 0x...], upper-case hex.
  Process p({s.scr, "--root", "--window-id", hex}, env, s.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(20, 20, 180, 140).inside > 160 * 120 / 16 / 2; })) << s.Log();
  EXPECT_EQ(x.NonBlack(20, 20, 180, 140).outside, 0) << "drawn outside the preview window";
  (void)host;
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), -SIGTERM) << s.Log();
}

TEST(XScreenSaverE2E, TwoProcessesInTwoWindowsEachHaveTheirOwnFiles) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  Saver s;
  const Window a = x.MakeWindow(0, 0, 320, 240), b = x.MakeWindow(400, 300, 320, 240);
  // Pictures change every second, so the second process reads its files again after the
  // first has ended.
  auto run = [&](Window w, const std::string& name) {
    return std::make_unique<Process>(
        std::vector<std::string>{s.scr, "-window-id", std::to_string(w), "--order", "sequential", "--duration",
                                 "1", "--no-transition", "--size", "stretch"},
        s.Env(x), s.dir.file(name + ".log"));
  };
  auto first = run(a, "first");
  auto second = run(b, "second");
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(400, 300, 720, 540).inside > 320 * 240 / 16 / 2; }))
      << s.Log("second.log");
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(0, 0, 320, 240).inside > 320 * 240 / 16 / 2; }))
      << s.Log("first.log");
  const fs::path secondFolder = s.WorkFolder(second->Pid());
  ASSERT_TRUE(fs::exists(s.WorkFolder(first->Pid()) / "CVM.res"));
  ASSERT_TRUE(fs::exists(secondFolder / "CVM.res"));
  // Its content files come as it shows them: those it has now must all stay.
  std::vector<fs::path> secondFiles;
  for (const auto& e : fs::directory_iterator(secondFolder)) secondFiles.push_back(e.path());

  first->Signal(SIGTERM);
  EXPECT_EQ(first->WaitExit(20s), -SIGTERM) << s.Log("first.log");
  EXPECT_FALSE(fs::exists(s.WorkFolder(first->Pid())));
  // The other's files are all there, and it goes on showing its pictures in its window.
  for (const fs::path& file : secondFiles) EXPECT_TRUE(fs::exists(file)) << file;
  // It goes on to its next pictures: without its files it stays on the last one (only water
  // and snow moving) or turns black, so most of its window changing while it stays lit shows
  // a picture was read.
  const Rect secondWindow{400, 300, 320, 240};
  const cv::Bitmap32 shown = x.Screenshot();
  EXPECT_TRUE(Eventually([&] {
    return CountDifferent(shown, x.Screenshot(), secondWindow, 4) > CountSampled(shown, secondWindow, 4) / 2;
  }, 5s)) << "no next picture after the other process ended\n" << s.Log("second.log");
  EXPECT_TRUE(second->Running()) << s.Log("second.log");
  EXPECT_GT(x.NonBlack(400, 300, 720, 540).inside, 320 * 240 / 16 / 2) << s.Log("second.log");
  second->Signal(SIGTERM);
  EXPECT_EQ(second->WaitExit(20s), -SIGTERM) << s.Log("second.log");
  EXPECT_TRUE(s.WorkFolders().empty());
}

// A reinstall replaces the program's file while it runs (the running image's name then ends
// in " (deleted)"): it goes on showing its pictures, and its end still removes its work folder.
TEST(XScreenSaverE2E, ReplacedWhileRunningGoesOnAndStillCleansUp) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  Saver s;
  const Window win = x.MakeWindow(0, 0, 320, 240);
  Process p({s.scr, "--window-id", std::to_string(win), "--order", "sequential", "--duration", "1",
             "--no-transition", "--size", "stretch"},
            s.Env(x), s.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return x.NonBlack(0, 0, 320, 240).inside > 320 * 240 / 16 / 2; })) << s.Log();
  const fs::path work = s.WorkFolder(p.Pid());
  ASSERT_TRUE(fs::exists(work / "CVM.res")) << work;

  // As an installer does: the old file removed, a new one written under the same name.
  fs::remove(s.scr);
  fs::copy_file(DemoScr(), s.scr);
  ASSERT_NE(fs::read_symlink("/proc/" + std::to_string(p.Pid()) + "/exe").string().find(" (deleted)"),
            std::string::npos);
  std::this_thread::sleep_for(2500ms);  // two picture changes, read from the work folder
  EXPECT_TRUE(p.Running()) << s.Log();
  EXPECT_GT(x.NonBlack(0, 0, 320, 240).inside, 320 * 240 / 16 / 2) << s.Log();

  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), -SIGTERM) << s.Log();
  EXPECT_FALSE(fs::exists(work)) << "extracted files left behind";
  EXPECT_TRUE(s.WorkFolders().empty());
}

TEST(XScreenSaverE2E, OnlyOneProcessPlaysTheSound) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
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
  cvtest::ScopedEnv env("XDG_RUNTIME_DIR", s.tmp);
  cv::SoundLock probe;
  EXPECT_FALSE(probe.TryAcquire(fs::canonical(s.scr).string()));
  first->Signal(SIGTERM);
  EXPECT_EQ(first->WaitExit(20s), -SIGTERM) << s.Log("first.log");
  EXPECT_TRUE(probe.TryAcquire(fs::canonical(s.scr).string()));
  probe.Release();
  env.Restore();
  second->Signal(SIGTERM);
  EXPECT_EQ(second->WaitExit(20s), -SIGTERM) << s.Log("second.log");
}

TEST(XScreenSaverE2E, CommandLineOfTheFramework) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  Saver s;
  struct Case { std::vector<std::string> args; int code; const char* text; };
  const Case cases[] = {
      {{"-help"}, 0, "--window-id ID"},
      {{"--help"}, 0, "--window-id ID"},
      {{"-root", "-bogus"}, 1, "Unknown option -bogus"},
      {{"--root", "--bogus"}, 1, "Unknown option --bogus"},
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
// RandR monitors on the one screen, left to right, the first one primary; each {width, height}.
void SetMonitors(Server& x, const std::vector<std::pair<int, int>>& sizes) {
  const Window root = DefaultRootWindow(x.XDisplay());
  int left = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    XRRMonitorInfo* m = XRRAllocateMonitor(x.XDisplay(), 0);
    m->name = XInternAtom(x.XDisplay(), ("MONITOR" + std::to_string(i)).c_str(), False);
    m->primary = i == 0;
    m->x = left;
    m->width = sizes[i].first;
    m->height = sizes[i].second;
    m->mwidth = sizes[i].first / 4;
    m->mheight = sizes[i].second / 4;
    XRRSetMonitor(x.XDisplay(), root, m);
    XRRFreeMonitors(m);
    left += sizes[i].first;
  }
  XSync(x.XDisplay(), False);
}

// The mean colour of a rectangle of a screenshot, per channel.
std::array<double, 3> MeanColour(const cv::Bitmap32& shot, int x0, int y0, int x1, int y1) {
  std::array<double, 3> sum{};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += (shot.Pixel(x, y) >> (8 * c)) & 0xFF;
  for (double& v : sum) v /= static_cast<double>(x1 - x0) * (y1 - y0);
  return sum;
}

TEST(XScreenSaverE2E, SwitchOnTwoMonitorsShowsOnBothAndEndsOnInputOnTheOther) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x(1280, 480);
  ASSERT_TRUE(x.Ok()) << x.Error();
  SetMonitors(x, {{640, 480}, {640, 480}});
  Saver s;
  std::vector<std::string> argv = {s.scr, "/S"};
  argv.insert(argv.end(), kShow.begin(), kShow.end());
  Process p(argv, s.Env(x), s.dir.file("log"));
  ASSERT_TRUE(Eventually([&] {
    return x.NonBlack(0, 0, 640, 480).inside > 640 * 480 / 16 / 2 && x.NonBlack(640, 0, 1280, 480).inside > 640 * 480 / 16 / 2;
  })) << s.Log();
  // A click on the other monitor ends the show as one on the primary would.
  EXPECT_TRUE(Click(x, 900, 200));
  EXPECT_EQ(p.WaitExit(20s), 0) << s.Log();
  EXPECT_TRUE(s.WorkFolders().empty());
}

// Monitors of different sizes: each shows the picture fitted to itself, nothing outside them;
// the next picture comes on both; a key ends the show on both.
TEST(XScreenSaverE2E, SwitchOnMonitorsOfDifferentSizesFitsThePictureToEachAndEndsOnAKey) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x(1040, 480);
  ASSERT_TRUE(x.Ok()) << x.Error();
  SetMonitors(x, {{640, 480}, {400, 300}});
  Saver s;
  const std::vector<std::string> argv = {s.scr, "/S", "--size", "stretch", "--no-transition", "--duration", "3"};
  Process p(argv, s.Env(x), s.dir.file("log"));
  // Stretched, each picture covers its whole monitor.
  ASSERT_TRUE(Eventually([&] {
    const cv::Bitmap32 shot = x.Screenshot();
    return CountNonBlack(shot, Rect{0, 0, 640, 480}, 4) > 640 * 480 / 16 * 9 / 10 &&
           CountNonBlack(shot, Rect{640, 0, 400, 300}, 4) > 400 * 300 / 16 * 9 / 10;
  })) << s.Log();
  x.SaveScreenshot(cvtest::BinaryDir() / "saver-two-monitors.xwd");
  const cv::Bitmap32 shot = x.Screenshot();
  EXPECT_EQ(CountNonBlack(shot, Rect{640, 300, 400, 180}, 1), 0) << "below the small monitor, off every monitor";
  // The same picture on both: the same colours on the whole, as a scaled copy has them.
  const std::array<double, 3> big = MeanColour(shot, 0, 0, 640, 480), small = MeanColour(shot, 640, 0, 1040, 300);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(big[c], small[c], 10.0) << "channel " << c;
  // The change: both monitors leave the first picture for the same next one.
  const auto apart = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[c] - b[c]));
    return most;
  };
  std::array<double, 3> nextBig{}, nextSmall{};
  EXPECT_TRUE(Eventually([&] {
    const cv::Bitmap32 now = x.Screenshot();
    nextBig = MeanColour(now, 0, 0, 640, 480);
    nextSmall = MeanColour(now, 640, 0, 1040, 300);
    return apart(nextBig, big) > 20 && apart(nextSmall, small) > 20 && apart(nextBig, nextSmall) < 10;
  }, 15s)) << "first " << big[0] << "," << big[1] << "," << big[2] << "; now " << nextBig[0] << "," << nextBig[1] << ","
           << nextBig[2] << " and " << nextSmall[0] << "," << nextSmall[1] << "," << nextSmall[2] << "\n" << s.Log();
  x.SaveScreenshot(cvtest::BinaryDir() / "saver-two-monitors-next.xwd");
  EXPECT_TRUE(Key(x, "a"));
  EXPECT_EQ(p.WaitExit(20s), 0) << s.Log();
  EXPECT_TRUE(s.WorkFolders().empty());
  // Black again on both, but for the pointer.
  EXPECT_LT(CountNonBlack(x.Screenshot(), Rect{0, 0, 1040, 480}, 4), 40) << "both monitors are left";
}
#endif

// Two X screens of one server (each a desktop of its own, at 0,0 both): the show on each, a key
// ends both.
TEST(XScreenSaverE2E, SwitchOnTwoXScreensShowsOnBoth) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Server x(640, 480, {"-screen", "1", "400x300x24"});
  ASSERT_TRUE(x.Ok()) << x.Error();
  const fs::path second = x.FramebufferFile().parent_path() / "Xvfb_screen1";
  Saver s;
  std::vector<std::string> argv = {s.scr, "/S"};
  argv.insert(argv.end(), kShow.begin(), kShow.end());
  Process p(argv, s.Env(x), s.dir.file("log"));
  ASSERT_TRUE(Eventually([&] {
    const cv::Bitmap32 one = x.Screenshot(), two = DecodeXwd(cvtest::ReadFile(second));
    return !two.Empty() && CountNonBlack(one, Whole(one), 4) > 640 * 480 / 16 * 9 / 10 &&
           CountNonBlack(two, Whole(two), 4) > 400 * 300 / 16 * 9 / 10;
  })) << s.Log();
  EXPECT_TRUE(Key(x, "a"));
  EXPECT_EQ(p.WaitExit(20s), 0) << s.Log();
}

}  // namespace
