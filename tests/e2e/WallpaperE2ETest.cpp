// The live wallpaper on a real X server (Xvfb): under a window manager (openbox) its desktop
// window stays below a normal window and its water moves around it, input does not end it and
// SIGTERM does with status 0; without one, its windows carry the desktop's type and states on
// every monitor, and --root draws on the root window; the water holds still on battery and in
// power-saver, told by stand-ins on a private system bus. On sway (headless) it is the
// layer-shell background of the output.
#include <gtest/gtest.h>

// The toolkit's headers before Xlib's, whose macros (Status, Bool, ...) clash with its names.
#include <QTest>

#include "common/SystemBusStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef CV_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "image/PngCodec.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

// Every picture stretched over its monitor, no fades, a minute each.
const std::vector<std::string> kShow = {"--size", "stretch", "--no-transition", "--duration", "60"};

// The demo with its own folders; no system bus unless the test gives one.
struct Wallpaper : DemoCopy {
  Wallpaper() : DemoCopy("wallpaper.scr") {}
  std::vector<std::string> Env(const Xvfb& x, const std::string& systemBus = "") const {
    return DemoCopy::Env(x, {"ASAN_OPTIONS=detect_leaks=0",
                             "DBUS_SYSTEM_BUS_ADDRESS=" + (systemBus.empty() ? "unix:path=" + dir.file("no-bus") : systemBus)});
  }
  std::vector<std::string> Argv(std::vector<std::string> before, std::vector<std::string> options = {}) const {
    std::vector<std::string> argv = {scr};
    argv.insert(argv.end(), before.begin(), before.end());
    argv.push_back("--wallpaper");
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), kShow.begin(), kShow.end());
    return argv;
  }
  // The log so far ("" before the program has made it).
  std::string Log() const {
    try {
      return cvtest::ReadFile(dir.file("log"));
    } catch (const std::exception&) {
      return {};
    }
  }
};

// ---- X11 properties, read on the test's own connection ----

std::vector<unsigned long> Property(Display* d, Window w, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    // Xlib hands 32-bit items over in longs, sign-extended.
    for (unsigned long i = 0; i < count; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
  }
  if (data) XFree(data);
  return values;
}

std::vector<std::string> AtomNames(Display* d, const std::vector<unsigned long>& atoms) {
  std::vector<std::string> names;
  for (unsigned long a : atoms) {
    char* n = XGetAtomName(d, static_cast<Atom>(a));
    names.push_back(n ? n : "");
    if (n) XFree(n);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsDesktop(Display* d, Window w) {
  return Has(AtomNames(d, Property(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM)), "_NET_WM_WINDOW_TYPE_DESKTOP");
}

// The window manager's client list, bottom to top.
std::vector<Window> Stacking(Display* d) {
  std::vector<Window> out;
  for (unsigned long w : Property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
    out.push_back(static_cast<Window>(w));
  return out;
}

// The mapped children of the root window (no window manager: the programs' own windows).
std::vector<Window> MappedTopLevels(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) out.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return out;
}

Rect AreaOf(Display* d, Window w) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, w, &a);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

// A normal window of the test's own, one solid colour, asking for its place.
Window NormalWindow(Display* d, int x, int y, int w, int h, unsigned long colour) {
  const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, w, h, 0, 0, colour);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(d, win, &hints);
  XStoreName(d, win, "normal window");
  XMapWindow(d, win);
  XSync(d, False);
  return win;
}

// Pixels that changed between two screenshots taken `apart` from each other, inside area.
int Moved(const Xvfb& x, Rect area, std::chrono::milliseconds apart = 700ms) {
  const cv::Bitmap32 a = x.Screenshot();
  std::this_thread::sleep_for(apart);
  return CountDifferent(a, x.Screenshot(), area, 2);
}

// The libraries the process has mapped, as /proc shows them.
std::string MappedFiles(pid_t pid) { return cvtest::ReadFile("/proc/" + std::to_string(pid) + "/maps"); }

// The frame rates of the --fps lines.
std::vector<int> FpsLines(const std::string& log) {
  std::vector<int> rates;
  static const std::regex line(R"(fps=(\d+) cpu=)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    rates.push_back(std::stoi((*it)[1]));
  return rates;
}

TEST(WallpaperE2E, StaysBelowANormalWindowUnderAWindowManagerAndAnimates) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  if (!OnPath("openbox")) GTEST_SKIP() << "openbox is not installed (scripts/deps installs it)";
  Xvfb x(800, 600, {"-br"});
  ASSERT_TRUE(x.Ok()) << x.Error();
  Display* d = x.XDisplay();
  cvtest::TempDir home;
  Process wm({"openbox", "--sm-disable"}, {x.DisplayEnv(), "HOME=" + home.path().string()}, home.file("openbox.log"));
  ASSERT_TRUE(Eventually([&] { return !Property(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }))
      << cvtest::ReadFile(home.file("openbox.log"));

  Wallpaper w;
  Process p(w.Argv({"--fps"}), w.Env(x), w.dir.file("log"));
  Window desktop = 0;
  ASSERT_TRUE(Eventually([&] {
    for (Window c : Stacking(d))
      if (IsDesktop(d, c)) desktop = c;
    return desktop != 0 && CountNonBlack(x.Screenshot(), Whole(x.Screenshot()), 4) > 800 * 600 / 16 * 9 / 10;
  })) << w.Log();
  // What the window manager keeps of the window's own wishes.
  EXPECT_EQ(Property(d, desktop, "_NET_WM_DESKTOP", XA_CARDINAL), std::vector<unsigned long>{0xFFFFFFFFul})
      << "on every desktop";
  const std::vector<std::string> states = AtomNames(d, Property(d, desktop, "_NET_WM_STATE", XA_ATOM));
  for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_BELOW"})
    EXPECT_TRUE(Has(states, state)) << state;
  EXPECT_EQ(AreaOf(d, desktop).width, 800);
  EXPECT_EQ(AreaOf(d, desktop).height, 600);

  const Window normal = NormalWindow(d, 150, 60, 300, 200, 0xFF00FF);
  ASSERT_TRUE(Eventually([&] {
    const std::vector<Window> s = Stacking(d);
    return std::find(s.begin(), s.end(), normal) != s.end();
  }));
  // The wallpaper asks to be raised, as a click on it would: it stays below.
  XRaiseWindow(d, desktop);
  XSync(d, False);
  std::this_thread::sleep_for(500ms);
  const std::vector<Window> stacking = Stacking(d);
  const auto below = std::find(stacking.begin(), stacking.end(), desktop), above = std::find(stacking.begin(), stacking.end(), normal);
  ASSERT_TRUE(below != stacking.end() && above != stacking.end());
  EXPECT_LT(below - stacking.begin(), above - stacking.begin()) << "the wallpaper is below the normal window";
  const Rect client = AreaOf(d, normal);
  const Rect inside{client.x + 4, client.y + 4, client.width - 8, client.height - 8};
  const cv::Bitmap32 shot = x.Screenshot();
  int magenta = 0;
  for (int y = inside.y; y < inside.y + inside.height; ++y)
    for (int px = inside.x; px < inside.x + inside.width; ++px) magenta += shot.Pixel(px, y) == 0xFF00FF;
  EXPECT_EQ(magenta, inside.width * inside.height) << "the normal window's pixels stay on top";
  // The water moves outside the window (below its frame), while the window stays as it is.
  EXPECT_GT(Moved(x, Rect{0, client.y + client.height + 40, 800, 600 - (client.y + client.height + 40)}), 50);
  EXPECT_EQ(Moved(x, inside), 0);

  // Keys, a pointer movement and a click on the wallpaper do not end it.
  EXPECT_TRUE(MouseMove(x, 600, 500));
  EXPECT_TRUE(MouseMove(x, 700, 550));
  EXPECT_TRUE(Click(x, 650, 520));
  EXPECT_TRUE(Key(x, "a"));
  EXPECT_TRUE(Key(x, "Escape"));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(p.Running()) << w.Log();

  // No sound: the sound library is never loaded (it is opened when a first sound plays).
  EXPECT_EQ(MappedFiles(p.Pid()).find("libSDL2"), std::string::npos);
  const std::vector<int> rates = FpsLines(w.Log());
  ASSERT_FALSE(rates.empty()) << w.Log();
  EXPECT_LE(*std::max_element(rates.begin(), rates.end()), 31) << w.Log();

  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), 0) << w.Log();
  EXPECT_TRUE(w.WorkFolders().empty()) << "extracted files left behind";
  std::istringstream lines(w.Log());
  for (std::string l; std::getline(lines, l);) EXPECT_TRUE(l.starts_with("fps=")) << l;
}

TEST(WallpaperE2E, MaxFpsCapsTheFrames) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(640, 480, {"-br"});
  ASSERT_TRUE(x.Ok()) << x.Error();
  Wallpaper w;
  Process p(w.Argv({"--fps"}, {"--max-fps", "8"}), w.Env(x), w.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return FpsLines(w.Log()).size() >= 3; })) << w.Log();
  const std::vector<int> rates = FpsLines(w.Log());
  for (size_t i = 1; i < rates.size(); ++i) {  // the first second holds the start
    EXPECT_LE(rates[i], 9) << w.Log();
    EXPECT_GE(rates[i], 6) << w.Log();
  }
  p.Signal(SIGINT);
  EXPECT_EQ(p.WaitExit(20s), 0) << w.Log();
}

#ifdef CV_HAVE_XRANDR
// Without a window manager nobody rewrites the window's wishes: each monitor's window is a
// desktop window on every desktop, sticky, without taskbar or pager entry, below the others,
// over exactly its monitor, with its own picture.
TEST(WallpaperE2E, EveryMonitorHasADesktopWindowOfItsOwn) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(1040, 480, {"-br"});
  ASSERT_TRUE(x.Ok()) << x.Error();
  Display* d = x.XDisplay();
  const Window root = DefaultRootWindow(d);
  const std::vector<Rect> monitors = {{0, 0, 640, 480}, {640, 0, 400, 300}};
  for (size_t i = 0; i < monitors.size(); ++i) {
    XRRMonitorInfo* m = XRRAllocateMonitor(d, 0);
    m->name = XInternAtom(d, ("MONITOR" + std::to_string(i)).c_str(), False);
    m->primary = i == 0;
    m->x = monitors[i].x;
    m->y = monitors[i].y;
    m->width = monitors[i].width;
    m->height = monitors[i].height;
    m->mwidth = m->width / 4;
    m->mheight = m->height / 4;
    XRRSetMonitor(d, root, m);
    XRRFreeMonitors(m);
  }
  XSync(d, False);

  Wallpaper w;
  Process p(w.Argv({}), w.Env(x), w.dir.file("log"));
  std::vector<Window> desktops;
  int drawn[2] = {};
  ASSERT_TRUE(Eventually([&] {
    desktops.clear();
    for (Window c : MappedTopLevels(d))
      if (IsDesktop(d, c)) desktops.push_back(c);
    const cv::Bitmap32 shot = x.Screenshot();
    drawn[0] = CountNonBlack(shot, monitors[0], 4);
    drawn[1] = CountNonBlack(shot, monitors[1], 4);
    return desktops.size() == 2 && drawn[0] > 640 * 480 / 16 * 9 / 10 && drawn[1] > 400 * 300 / 16 * 9 / 10;
  })) << desktops.size() << " desktop windows, drawn " << drawn[0] << " and " << drawn[1] << " of " << 640 * 480 / 16
      << " and " << 400 * 300 / 16 << "\n" << w.Log();
  std::vector<Rect> areas;
  for (Window c : desktops) {
    areas.push_back(AreaOf(d, c));
    const std::vector<std::string> states = AtomNames(d, Property(d, c, "_NET_WM_STATE", XA_ATOM));
    for (const char* state :
         {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_BELOW"})
      EXPECT_TRUE(Has(states, state)) << state;
    EXPECT_EQ(Property(d, c, "_NET_WM_DESKTOP", XA_CARDINAL), std::vector<unsigned long>{0xFFFFFFFFul});
    EXPECT_EQ(AtomNames(d, Property(d, c, "_NET_WM_WINDOW_TYPE", XA_ATOM)).front(), "_NET_WM_WINDOW_TYPE_DESKTOP")
        << "the desktop type first";
  }
  std::sort(areas.begin(), areas.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
  for (size_t i = 0; i < monitors.size(); ++i) {
    EXPECT_EQ(areas[i].x, monitors[i].x);
    EXPECT_EQ(areas[i].y, monitors[i].y);
    EXPECT_EQ(areas[i].width, monitors[i].width);
    EXPECT_EQ(areas[i].height, monitors[i].height);
  }
  EXPECT_EQ(CountNonBlack(x.Screenshot(), Rect{640, 300, 400, 180}, 4), 0) << "nothing outside the monitors";
  EXPECT_GT(Moved(x, monitors[1]), 20) << "the smaller monitor's water moves too";
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), 0) << w.Log();
  EXPECT_EQ(w.Log(), "");
}
#endif

// A wallpaper wholly covered by another window (here one the window manager does not handle)
// draws no frames: no --fps line comes while it is covered; a part of it shown again, they
// come back.
TEST(WallpaperE2E, WhollyCoveredItDrawsNoFrames) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(640, 480, {"-br"});
  ASSERT_TRUE(x.Ok()) << x.Error();
  Display* d = x.XDisplay();
  Wallpaper w;
  Process p(w.Argv({"--fps"}), w.Env(x), w.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return FpsLines(w.Log()).size() >= 2; })) << w.Log();

  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0x3060A0;
  const Window cover = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 640, 480, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, cover);
  XSync(d, False);
  std::this_thread::sleep_for(1500ms);  // the line of the second under way may still come
  const size_t covered = FpsLines(w.Log()).size();
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(FpsLines(w.Log()).size(), covered) << "frames while covered:\n" << w.Log();

  // A window a quarter of the screen's size: the rest shows, and moves again.
  XResizeWindow(d, cover, 320, 240);
  XSync(d, False);
  EXPECT_TRUE(Eventually([&] { return FpsLines(w.Log()).size() >= covered + 2; }, 10s)) << w.Log();
  EXPECT_GT(Moved(x, Rect{0, 240, 640, 240}), 20);
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), 0) << w.Log();
}

// --root, without a window manager: the show covers the root window in a window the window
// manager would not take (override-redirect), and moves.
TEST(WallpaperE2E, RootDrawsOnTheRootWindow) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(640, 480, {"-br"});
  ASSERT_TRUE(x.Ok()) << x.Error();
  Display* d = x.XDisplay();
  Wallpaper w;
  Process p(w.Argv({}, {"--root"}), w.Env(x), w.dir.file("log"));
  ASSERT_TRUE(Eventually([&] { return CountNonBlack(x.Screenshot(), Whole(x.Screenshot()), 4) > 640 * 480 / 16 * 9 / 10; }))
      << w.Log();
  const std::vector<Window> windows = MappedTopLevels(d);
  ASSERT_EQ(windows.size(), 1u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, windows[0], &a));
  EXPECT_TRUE(a.override_redirect) << "no window manager's to frame or raise";
  EXPECT_EQ(AreaOf(d, windows[0]).width, 640);
  EXPECT_EQ(AreaOf(d, windows[0]).height, 480);
  EXPECT_GT(Moved(x, Whole(x.Screenshot())), 50);
  EXPECT_TRUE(Key(x, "a"));
  EXPECT_TRUE(MouseMove(x, 100, 100));
  EXPECT_TRUE(MouseMove(x, 300, 300));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(p.Running()) << w.Log();
  EXPECT_EQ(MappedFiles(p.Pid()).find("libSDL2"), std::string::npos);
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), 0) << w.Log();
  EXPECT_TRUE(w.WorkFolders().empty());
}

// On battery the water holds still (the still picture stays on screen), on mains it moves, in
// power-saver it holds still again; --on-battery animate keeps it moving on battery. The
// stand-ins answer from this test's event loop, so the waits here run it.
TEST(WallpaperE2E, HoldsStillOnBatteryAndInPowerSaver) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  cvtest::SystemBus bus;
  if (!bus.Running()) GTEST_SKIP() << "dbus-daemon cannot be started here";
  auto upower = cvtest::UPowerStandIn(bus, true);
  auto profiles = cvtest::ProfilesStandIn(bus, "balanced");
  ASSERT_TRUE(upower->Ok() && profiles->Ok());
  Xvfb x(640, 480, {"-br"});
  ASSERT_TRUE(x.Ok()) << x.Error();
  const Rect screen{0, 0, 640, 480};
  auto moved = [&] {
    const cv::Bitmap32 a = x.Screenshot();
    QTest::qWait(700);
    return CountDifferent(a, x.Screenshot(), screen, 2);
  };
  auto drawn = [&] { return CountNonBlack(x.Screenshot(), screen, 4) > 640 * 480 / 16 * 9 / 10; };

  Wallpaper w;
  Process p(w.Argv({}), w.Env(x, bus.Address().toStdString()), w.dir.file("log"));
  ASSERT_TRUE(QTest::qWaitFor(drawn, 20000)) << w.Log();
  ASSERT_TRUE(QTest::qWaitFor([&] { return upower->Gets() > 0; }, 10000)) << "the wallpaper asked";
  QTest::qWait(500);
  EXPECT_EQ(moved(), 0) << "still on battery";
  upower->Set(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return moved() > 50; }, 10000)) << "moves on mains";
  profiles->Set(QStringLiteral("power-saver"));
  QTest::qWait(500);
  EXPECT_EQ(moved(), 0) << "still in power-saver";
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), 0) << w.Log();

  upower->Set(true);
  Wallpaper animated;
  Process q(animated.Argv({}, {"--on-battery", "animate"}), animated.Env(x, bus.Address().toStdString()),
            animated.dir.file("log"));
  ASSERT_TRUE(QTest::qWaitFor(drawn, 20000)) << animated.Log();
  EXPECT_TRUE(QTest::qWaitFor([&] { return moved() > 50; }, 10000)) << "moves on battery when asked to";
  q.Signal(SIGTERM);
  EXPECT_EQ(q.WaitExit(20s), 0) << animated.Log();
}

// ---- Wayland: sway's headless backend ----

// A private headless sway with one output. sway refuses to run as root: as root it runs as uid
// 65534 in a runtime folder of that user, and the programs of the test connect as root.
class Sway {
 public:
  Sway(int width, int height) {
    runtime_ = dir_.file("run");
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    const bool root = geteuid() == 0;
    if (root) {
      fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
      if (chown(runtime_.c_str(), 65534, 65534) != 0) {
        error_ = "cannot give the runtime folder to uid 65534";
        return;
      }
    }
    const std::string config = runtime_ + "/config";
    // No background of sway's own (swaybg, or an output's bg colour): it would lie over the
    // wallpaper's surface. Where nothing is drawn sway shows its grey, 0x404040.
    cvtest::WriteFile(config, "xwayland disable\noutput HEADLESS-1 resolution " + std::to_string(width) + "x" +
                                  std::to_string(height) + "\nswaybg_command -\n");
    if (root) (void)!chown(config.c_str(), 65534, 65534);
    ProcessOptions options;
    options.env = {"XDG_RUNTIME_DIR=" + runtime_, "HOME=" + runtime_, "WAYLAND_DISPLAY=", "DISPLAY=",
                   "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    options.log = dir_.file("sway.log");
    if (root) {
      options.uid = 65534;
      options.gid = 65534;
    }
    sway_ = std::make_unique<Process>(std::vector<std::string>{"sway", "-c", config}, options);
    const bool up = Eventually([&] {
      for (const auto& e : fs::directory_iterator(runtime_)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket_ = name;
      }
      return !socket_.empty() && cvtest::Run({"grim", dir_.file("probe.png")}, Env()).exitCode == 0;
    });
    if (!up) error_ = "sway did not start: " + cvtest::ReadFile(dir_.file("sway.log"));
  }
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_}; }
  // The output as the compositor shows it; empty when grim fails.
  cv::Bitmap32 Shot() const {
    const std::string file = dir_.file("shot.png");
    if (cvtest::Run({"grim", file}, Env()).exitCode != 0) return {};
    const std::string bytes = cvtest::ReadFile(file);
    try {
      return cv::DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    } catch (const std::exception&) {
      return {};
    }
  }

 private:
  cvtest::TempDir dir_;
  std::string runtime_, socket_, error_;
  std::unique_ptr<Process> sway_;
};

// Grid points that show something other than sway's grey background.
int DrawnOn(const cv::Bitmap32& shot) {
  int drawn = 0;
  for (int y = 3; y < shot.Height(); y += 8)
    for (int x = 3; x < shot.Width(); x += 8) drawn += (shot.Pixel(x, y) & 0xFFFFFF) != 0x404040;
  return drawn;
}

// The demo's own command line on a Wayland session: the background surface covers the output,
// its water moves, SIGTERM ends it with 0 and its files go; without a compositor it says so.
TEST(WallpaperE2E, OnSwayTheDemoIsTheOutputsBackground) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  if (!fs::exists(cvtest::BinaryDir() / "tests/wayland/driver/wayland_wallpaper_driver"))
    GTEST_SKIP() << "cvsaver was built without Wayland";
  if (!OnPath("sway") || !OnPath("grim")) GTEST_SKIP() << "sway or grim is not installed (scripts/deps installs them)";
  Sway sway(640, 480);
  ASSERT_TRUE(sway.Ok()) << sway.Error();
  Wallpaper w;
  std::vector<std::string> env = {"TMPDIR=" + w.tmp, "XDG_CONFIG_HOME=" + w.config, "DISPLAY=", "QT_QPA_PLATFORM=",
                                  "ASAN_OPTIONS=detect_leaks=0", "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + w.dir.file("no-bus")};
  for (const std::string& e : sway.Env()) env.push_back(e);
  Process p(w.Argv({}), env, w.dir.file("log"));
  int drawn = 0;
  ASSERT_TRUE(Eventually([&] { return (drawn = DrawnOn(sway.Shot())) > 80 * 60 * 95 / 100; }))
      << drawn << " of " << 80 * 60 << " points drawn; running " << p.Running() << "; " << w.Log();
  EXPECT_TRUE(Eventually([&] {
    const cv::Bitmap32 a = sway.Shot();
    std::this_thread::sleep_for(500ms);
    const cv::Bitmap32 b = sway.Shot();
    return !a.Empty() && !b.Empty() && CountDifferent(a, b, Whole(a), 2) > 50;
  })) << "the water moves";
  ASSERT_TRUE(p.Running()) << w.Log();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(20s), 0) << w.Log();
  EXPECT_TRUE(w.WorkFolders().empty());
  EXPECT_EQ(w.Log(), "");

  env.push_back("WAYLAND_DISPLAY=cvtest-no-compositor");
  const cvtest::RunResult none = cvtest::Run(w.Argv({}), env);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.err.starts_with("cvsaver: error: No Wayland compositor to connect to")) << none.err;
}

}  // namespace
