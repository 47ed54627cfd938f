// The layer-shell wallpaper on a real compositor: sway's headless backend, the demo screensaver's
// --wallpaper and the wallpaper driver (tests/wayland/driver, which says when outputs come and
// go), grim screenshots. It lies
// behind windows and its water moves around them; under a full-screen window it draws nothing
// and costs nothing; an output added later gets a show of its own, and changes of an output
// (its scale, switched off and on) leave it running.
//
// sway refuses to start as root (it could not give the rights up for good): as root it runs as
// uid 65534 in a runtime folder of that user; the clients (grim, swaymsg, the driver) run as
// root, which may connect to that user's sockets. The sway of WaylandSupport.h is not used: it
// gives its output a background colour, which sway 1.7 draws with a swaybg client on the
// background layer, over any later surface there (`swaybg_command -` works only before the
// output's line); here sway has no swaybg, and its clear colour shows where nothing is drawn.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "image/PngCodec.h"

namespace cvtest::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr uint32_t kWindowColour = 0x20C040;
const Rect kWindow{100, 100, 400, 300};

// Where the screenshots are kept for a person to look at.
std::string ShotFile(const std::string& name) {
  const fs::path dir = BinaryDir() / "tests" / "e2e" / "output";
  fs::create_directories(dir);
  return (dir / name).string();
}

fs::path Driver() { return BinaryDir() / "tests" / "wayland" / "driver" / "wayland_wallpaper_driver"; }

// A private headless sway with one output of the given size.
class Sway {
 public:
  Sway(int width, int height) {
    runtime_ = dir_.file("run");
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    const bool root = geteuid() == 0;
    if (root) {
      // The user sway runs as must reach its runtime folder inside ours.
      fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
      if (chown(runtime_.c_str(), kNobody, kNobody) != 0) {
        error_ = "cannot give the runtime folder to uid 65534";
        return;
      }
    }
    const std::string config = runtime_ + "/config";
    WriteFile(config, "xwayland disable\n"
                      "output HEADLESS-1 resolution " + std::to_string(width) + "x" + std::to_string(height) + "\n"
                      // No swaybg: its surface would lie over ours on the same layer.
                      "swaybg_command -\n"
                      "default_border none\n"
                      "for_window [app_id=\"cvtest-window\"] floating enable, resize set " +
                      std::to_string(kWindow.width) + " " + std::to_string(kWindow.height) + ", move position " +
                      std::to_string(kWindow.x) + " " + std::to_string(kWindow.y) + "\n");
    if (root) (void)!chown(config.c_str(), kNobody, kNobody);
    ProcessOptions options;
    options.env = {"XDG_RUNTIME_DIR=" + runtime_, "HOME=" + runtime_, "WAYLAND_DISPLAY=", "DISPLAY=",
                   "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    options.log = dir_.file("sway.log");
    if (root) {
      options.uid = kNobody;
      options.gid = kNobody;
    }
    sway_ = std::make_unique<Process>(std::vector<std::string>{"sway", "-c", config}, options);
    const bool up = Eventually(
        [&] {
          for (const auto& e : fs::directory_iterator(runtime_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket_ = name;
            if (name.rfind("sway-ipc.", 0) == 0) ipc_ = e.path().string();
          }
          return !socket_.empty() && !ipc_.empty() && Msg({"-t", "get_outputs"}).exitCode == 0;
        },
        20s);
    if (!up) {
      error_ = "sway did not start: " + ReadFile(dir_.file("sway.log"));
      return;
    }
    // What sway shows where nothing is drawn (its clear colour).
    const std::optional<cv::Bitmap32> empty = Shot();
    if (!empty) error_ = "grim cannot take a screenshot of sway's output";
    else empty_ = empty->Pixel(0, 0) & 0xFFFFFF;
  }

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  std::vector<std::string> Env() const {
    // The test's own QT_QPA_PLATFORM (offscreen) would send the wallpaper mode to its X11 window.
    return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_, "SWAYSOCK=" + ipc_, "DISPLAY=",
            "QT_QPA_PLATFORM="};
  }
  RunResult Msg(std::vector<std::string> args) const {
    args.insert(args.begin(), {"swaymsg", "-s", ipc_});
    return Run(args);
  }
  // The output's pixels as the compositor shows them; none when grim fails.
  std::optional<cv::Bitmap32> Shot(const std::string& output = "HEADLESS-1") const {
    const std::string file = dir_.file("shot.png");
    std::vector<std::string> env = Env();
    if (Run({"grim", "-o", output, file}, env).exitCode != 0) return std::nullopt;
    const std::string bytes = ReadFile(file);
    try {
      return cv::DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  TempDir& Dir() { return dir_; }
  uint32_t Empty() const { return empty_; }

 private:
  TempDir dir_;
  std::string runtime_, socket_, ipc_, error_;
  uint32_t empty_ = 0;
  std::unique_ptr<Process> sway_;
};

uint32_t At(const cv::Bitmap32& b, int x, int y) { return b.Pixel(x, y) & 0xFFFFFF; }

// The share of a grid of points that show something other than the compositor's empty colour.
double Covered(const cv::Bitmap32& b, uint32_t empty) {
  int drawn = 0, all = 0;
  for (int y = 5; y < b.Height(); y += 17)
    for (int x = 5; x < b.Width(); x += 17, ++all) drawn += At(b, x, y) != empty;
  return all ? static_cast<double>(drawn) / all : 0;
}

int DifferentOutside(const cv::Bitmap32& a, const cv::Bitmap32& b, const Rect& skip) {
  int n = 0;
  for (int y = 0; y < std::min(a.Height(), b.Height()); ++y)
    for (int x = 0; x < std::min(a.Width(), b.Width()); ++x)
      if (!skip.Contains(x, y) && At(a, x, y) != At(b, x, y)) ++n;
  return n;
}

// Pixels farther apart than `levels` in some channel.
int FarApart(const cv::Bitmap32& a, const cv::Bitmap32& b, int levels) {
  int n = 0;
  for (int y = 0; y < std::min(a.Height(), b.Height()); ++y)
    for (int x = 0; x < std::min(a.Width(), b.Width()); ++x) {
      const uint32_t p = At(a, x, y), q = At(b, x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > levels) {
          ++n;
          break;
        }
    }
  return n;
}

bool AllColour(const cv::Bitmap32& b, const Rect& r, uint32_t colour) {
  for (int y = r.y; y < r.y + r.height; y += 7)
    for (int x = r.x; x < r.x + r.width; x += 7)
      if (At(b, x, y) != colour) return false;
  return true;
}

// User and system CPU ticks of a process so far.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

// The demo's picture projects, as the package holds them.
std::vector<std::string> DemoProjects(TempDir& dir) {
  const std::string out = dir.file("demo");
  const RunResult r = Run({(BinaryDir() / "src/app/cvtool").string(), "unpack", DemoScr().string(), out});
  std::vector<std::string> files;
  if (r.exitCode != 0) return files;
  for (const char* name : {"harbour.cvp", "lake.cvp", "waterfall.cvp"})
    if (fs::exists(fs::path(out) / name)) files.push_back((fs::path(out) / name).string());
  return files;
}

// The last "frames N" the driver printed after being asked.
long FramesOf(Process& driver) {
  const std::string before = driver.Log();
  driver.Signal(SIGUSR1);
  long frames = -1;
  Eventually(
      [&] {
        const std::string log = driver.Log();
        if (log.size() == before.size()) return false;
        const size_t at = log.rfind("frames ");
        if (at == std::string::npos || at < before.size()) return false;
        frames = std::stol(log.substr(at + 7));
        return true;
      },
      5s);
  return frames;
}

#define SKIP_WITHOUT_SWAY()                                                                 \
  do {                                                                                      \
    if (!fs::exists(Driver())) GTEST_SKIP() << "cvsaver was built without Wayland";          \
    if (!OnPath("sway") || !OnPath("grim") || !OnPath("swaymsg"))                           \
      GTEST_SKIP() << "sway, swaymsg or grim is not installed (scripts/deps installs them)"; \
  } while (0)

// The fps= lines of `--fps` after the first `skip` characters of the log.
std::vector<int> FpsLines(const std::string& log, size_t skip) {
  std::vector<int> fps;
  std::istringstream lines(log.substr(std::min(skip, log.size())));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("fps=", 0) == 0) fps.push_back(std::atoi(line.c_str() + 4));
  return fps;
}

// The demo screensaver's own --wallpaper, as a sway user starts it.
TEST(WaylandWallpaper, LiesBehindWindowsAndDrawsNothingUnderAFullScreenOne) {
  SKIP_WITHOUT_SWAY();
  Sway sway(1280, 720);
  ASSERT_TRUE(sway.Ok()) << sway.Error();
  DemoCopy demo;
  std::vector<std::string> env = sway.Env();
  env.insert(env.end(), {"TMPDIR=" + demo.tmp, "XDG_CONFIG_HOME=" + demo.config, "SDL_AUDIODRIVER=dummy", "LANG=C",
                         // No system bus: the water runs whatever this machine runs on.
                         "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + demo.dir.file("no-bus")});
  Process wallpaper({demo.scr, "--fps", "--wallpaper", "--duration", "600"}, env, demo.dir.file("wallpaper.log"));
  std::optional<cv::Bitmap32> shot;
  const bool up = Eventually([&] { return (shot = sway.Shot()) && Covered(*shot, sway.Empty()) > 0.99; });
  if (shot) cv::SavePngFile(ShotFile("wayland-wallpaper-demo.png"), *shot);
  ASSERT_TRUE(up) << "the wallpaper is up: " << (shot ? Covered(*shot, sway.Empty()) : -1) << " " << wallpaper.Log();

  Process window({Driver().string(), "--window", "20C040"}, sway.Env(), sway.Dir().file("window.log"));
  ASSERT_TRUE(Eventually([&] { return (shot = sway.Shot()) && AllColour(*shot, kWindow, kWindowColour); }))
      << "the window is on top: " << window.Log();
  // The window's pixels stay the window's; the water outside it moves.
  std::this_thread::sleep_for(300ms);
  const std::optional<cv::Bitmap32> a = sway.Shot();
  std::this_thread::sleep_for(400ms);
  const std::optional<cv::Bitmap32> b = sway.Shot();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(AllColour(*a, kWindow, kWindowColour) && AllColour(*b, kWindow, kWindowColour));
  EXPECT_GT(DifferentOutside(*a, *b, kWindow), 2000) << "the water moves outside the window";
  EXPECT_GT(Covered(*b, sway.Empty()), 0.99) << "the wallpaper covers the whole output";
  cv::SavePngFile(ShotFile("wayland-wallpaper-behind-window.png"), *b);

  // Full screen: no frame callbacks for the background, so no frames and no work.
  ASSERT_EQ(sway.Msg({"[app_id=\"cvtest-window\"]", "fullscreen", "enable"}).exitCode, 0);
  ASSERT_TRUE(Eventually([&] { return (shot = sway.Shot()) && AllColour(*shot, {0, 0, 1280, 720}, kWindowColour); }));
  std::this_thread::sleep_for(1500ms);
  const size_t coveredFrom = wallpaper.Log().size();
  const long ticks = CpuTicks(wallpaper.Pid());
  std::this_thread::sleep_for(10s);
  const double cpu = static_cast<double>(CpuTicks(wallpaper.Pid()) - ticks) / sysconf(_SC_CLK_TCK) / 10.0;
  const std::vector<int> covered = FpsLines(wallpaper.Log(), coveredFrom);
  EXPECT_GE(covered.size(), 8u) << wallpaper.Log();
  EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int fps) { return fps == 0; }))
      << "no frame drawn while covered: " << wallpaper.Log().substr(coveredFrom);
  EXPECT_LE(cpu, 0.005) << "share of a core while covered";
  RecordProperty("covered_cpu_percent", std::to_string(cpu * 100));

  // Uncovered, the water goes on.
  ASSERT_EQ(sway.Msg({"[app_id=\"cvtest-window\"]", "fullscreen", "disable"}).exitCode, 0);
  const size_t shownFrom = wallpaper.Log().size();
  EXPECT_TRUE(Eventually(
      [&] {
        const std::vector<int> fps = FpsLines(wallpaper.Log(), shownFrom);
        return fps.size() >= 2 && fps.back() > 10;
      },
      10s))
      << wallpaper.Log().substr(shownFrom);
  EXPECT_TRUE(wallpaper.Running()) << wallpaper.Log();
  wallpaper.Signal(SIGTERM);
  EXPECT_EQ(wallpaper.WaitExit(10s), 0) << wallpaper.Log();
}

TEST(WaylandWallpaper, AnOutputAddedLaterGetsItsOwnSurface) {
  SKIP_WITHOUT_SWAY();
  Sway sway(800, 600);
  ASSERT_TRUE(sway.Ok()) << sway.Error();
  const std::vector<std::string> projects = DemoProjects(sway.Dir());
  ASSERT_FALSE(projects.empty());
  std::vector<std::string> argv = {Driver().string(), "--duration", "120"};
  argv.insert(argv.end(), projects.begin(), projects.end());
  Process wallpaper(argv, sway.Env(), sway.Dir().file("wallpaper.log"));
  ASSERT_TRUE(Eventually([&] { return wallpaper.Log().find("output HEADLESS-1 800x600") != std::string::npos; }));

  ASSERT_EQ(sway.Msg({"create_output"}).exitCode, 0);
  ASSERT_TRUE(Eventually([&] { return wallpaper.Log().find("output HEADLESS-2 ") != std::string::npos; }))
      << wallpaper.Log();
  std::optional<cv::Bitmap32> a, b;
  ASSERT_TRUE(Eventually([&] { return (a = sway.Shot("HEADLESS-2")) && Covered(*a, sway.Empty()) > 0.99; }))
      << "the new output shows the picture";
  std::this_thread::sleep_for(400ms);
  b = sway.Shot("HEADLESS-2");
  ASSERT_TRUE(b);
  EXPECT_GT(DifferentOutside(*a, *b, {}), 2000) << "its water moves";
  cv::SavePngFile(ShotFile("wayland-wallpaper-second-output.png"), *b);

  // Scale 2: the logical size halves and the buffer keeps the output's pixels, so the output
  // shows the same picture, not a part of it blown up (the water and the rain aside).
  ASSERT_EQ(sway.Msg({"output", "HEADLESS-2", "scale", "2"}).exitCode, 0);
  const cv::Bitmap32 unscaled = *b;
  std::this_thread::sleep_for(500ms);
  a = sway.Shot("HEADLESS-2");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->Width(), unscaled.Width());
  EXPECT_GT(Covered(*a, sway.Empty()), 0.99);
  EXPECT_LT(FarApart(*a, unscaled, 48), a->Width() * a->Height() / 10) << "the same picture at scale 2";
  if (a) cv::SavePngFile(ShotFile("wayland-wallpaper-second-output-scale2.png"), *a);
  const long frames = FramesOf(wallpaper);
  EXPECT_TRUE(Eventually([&] { return FramesOf(wallpaper) > frames + 10; }, 10s)) << "frames go on after the scale";

  // Switched off and on again, or unplugged where the compositor can (sway 1.8 and later).
  ASSERT_EQ(sway.Msg({"output", "HEADLESS-2", "disable"}).exitCode, 0);
  ASSERT_EQ(sway.Msg({"output", "HEADLESS-2", "enable"}).exitCode, 0);
  if (sway.Msg({"output", "HEADLESS-2", "unplug"}).exitCode == 0) {
    EXPECT_TRUE(Eventually([&] { return wallpaper.Log().find("gone HEADLESS-2") != std::string::npos; }))
        << wallpaper.Log();
  }
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(wallpaper.Running()) << wallpaper.Log();
  a = sway.Shot("HEADLESS-1");
  std::this_thread::sleep_for(400ms);
  b = sway.Shot("HEADLESS-1");
  ASSERT_TRUE(a && b);
  EXPECT_GT(DifferentOutside(*a, *b, {}), 1000) << "the first output's water still moves";
  wallpaper.Signal(SIGTERM);
  EXPECT_EQ(wallpaper.WaitExit(10s), 0) << wallpaper.Log();
}

// The least compositor of tests/wayland/fakecompositor, driven through a FIFO, for what sway 1.7
// cannot do: an output that goes away.
class FakeCompositor {
 public:
  explicit FakeCompositor(bool layerShell = true) {
    runtime_ = dir_.file("run");
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    fifo_ = dir_.file("commands");
    mkfifo(fifo_.c_str(), 0600);
    std::vector<std::string> argv = {(BinaryDir() / "tests/wayland/fakecompositor/fake_compositor").string(), fifo_};
    if (!layerShell) argv.push_back("--no-layer-shell");
    process_ = std::make_unique<Process>(argv, std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime_},
                                         dir_.file("compositor.log"));
    Eventually([&] { return process_->Log().find("socket ") != std::string::npos; }, 10s);
    const std::string log = process_->Log();
    const size_t at = log.find("socket ");
    if (at != std::string::npos) socket_ = log.substr(at + 7, log.find('\n', at) - at - 7);
    commands_.open(fifo_);
  }
  bool Ok() const { return !socket_.empty() && commands_.good(); }
  std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_}; }
  void Send(const std::string& line) { commands_ << line << std::endl; }
  // The buffers committed on an output so far, and the pixel at the centre of the last.
  std::pair<long, uint32_t> Frames(const std::string& output) {
    const size_t before = process_->Log().size();
    Send("frames " + output);
    std::pair<long, uint32_t> result{-1, 0};
    Eventually(
        [&] {
          const std::string log = process_->Log();
          const size_t at = log.find("frames " + output + " ", before);
          if (at == std::string::npos || log.find('\n', at) == std::string::npos) return false;
          std::istringstream line(log.substr(at + 8 + output.size()));
          line >> result.first >> std::hex >> result.second;
          return true;
        },
        5s);
    return result;
  }
  std::string Log() const { return process_->Log(); }

 private:
  TempDir dir_;
  std::string runtime_, fifo_, socket_;
  std::unique_ptr<Process> process_;
  std::ofstream commands_;
};

#define SKIP_WITHOUT_FAKE_COMPOSITOR()                                                \
  do {                                                                                \
    if (!fs::exists(Driver())) GTEST_SKIP() << "cvsaver was built without Wayland";    \
    if (!fs::exists(BinaryDir() / "tests/wayland/fakecompositor/fake_compositor"))    \
      GTEST_SKIP() << "no libwayland-server for the test compositor";                 \
  } while (0)

TEST(WaylandWallpaper, AnOutputThatGoesLosesItsSurfaceAndTheOthersGoOn) {
  SKIP_WITHOUT_FAKE_COMPOSITOR();
  FakeCompositor compositor;
  ASSERT_TRUE(compositor.Ok()) << compositor.Log();
  TempDir dir;
  const std::vector<std::string> projects = DemoProjects(dir);
  ASSERT_FALSE(projects.empty());
  compositor.Send("add FAKE-1 320 240");
  std::vector<std::string> argv = {Driver().string(), "--duration", "120", projects[0]};
  Process wallpaper(argv, compositor.Env(), dir.file("wallpaper.log"));
  ASSERT_TRUE(Eventually([&] { return wallpaper.Log().find("output FAKE-1 320x240 scale 1") != std::string::npos; }))
      << wallpaper.Log() << compositor.Log();
  compositor.Send("add FAKE-2 200 100");
  ASSERT_TRUE(Eventually([&] { return wallpaper.Log().find("output FAKE-2 200x100 scale 1") != std::string::npos; }));
  ASSERT_TRUE(Eventually([&] { return compositor.Frames("FAKE-2").first > 10; }, 10s)) << "the new output's water runs";
  EXPECT_NE(compositor.Frames("FAKE-2").second, 0u) << "a picture, not black";

  compositor.Send("remove FAKE-2");
  EXPECT_TRUE(Eventually([&] { return wallpaper.Log().find("gone FAKE-2") != std::string::npos; })) << wallpaper.Log();
  const long before = compositor.Frames("FAKE-1").first;
  EXPECT_TRUE(Eventually([&] { return compositor.Frames("FAKE-1").first > before + 10; }, 10s))
      << "the other output goes on";
  // Back again under the same name: a surface and a show of its own once more.
  compositor.Send("add FAKE-2 200 100");
  EXPECT_TRUE(Eventually([&] {
    const std::string log = wallpaper.Log();
    return log.find("output FAKE-2", log.find("gone FAKE-2")) != std::string::npos;
  }));
  ASSERT_TRUE(wallpaper.Running()) << wallpaper.Log();
  wallpaper.Signal(SIGTERM);
  EXPECT_EQ(wallpaper.WaitExit(10s), 0) << wallpaper.Log();
}

// Still (on battery, in the power-saver profile): the picture once, then no frames until the
// next change.
TEST(WaylandWallpaper, StillShowsThePictureOnceAndDrawsNoWater) {
  SKIP_WITHOUT_FAKE_COMPOSITOR();
  FakeCompositor compositor;
  ASSERT_TRUE(compositor.Ok()) << compositor.Log();
  TempDir dir;
  const std::vector<std::string> projects = DemoProjects(dir);
  ASSERT_FALSE(projects.empty());
  compositor.Send("add FAKE-1 320 240");
  Process wallpaper({Driver().string(), "--still", "--duration", "120", projects[0]}, compositor.Env(),
                    dir.file("wallpaper.log"));
  ASSERT_TRUE(Eventually([&] { return compositor.Frames("FAKE-1").second != 0; }, 20s)) << "the picture is up";
  std::this_thread::sleep_for(500ms);
  const long frames = compositor.Frames("FAKE-1").first;
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(compositor.Frames("FAKE-1").first, frames) << "no water frames while still";
  EXPECT_LE(frames, 3) << "the picture once (after the black of the start)";
  wallpaper.Signal(SIGTERM);
  EXPECT_EQ(wallpaper.WaitExit(10s), 0) << wallpaper.Log();
}

// Without a compositor, or with one that has no layer shell, the wallpaper says so and ends.
TEST(WaylandWallpaper, WithoutACompositorOrItsLayerShellSaysSo) {
  if (!fs::exists(Driver())) GTEST_SKIP() << "cvsaver was built without Wayland";
  TempDir dir;
  RunResult r = cvtest::Run({Driver().string(), "p.cvp"},
                            {"XDG_RUNTIME_DIR=" + dir.path().string(), "WAYLAND_DISPLAY=cvtest-none"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("No Wayland compositor to connect to (WAYLAND_DISPLAY=cvtest-none)"), std::string::npos) << r.err;

  if (!fs::exists(BinaryDir() / "tests/wayland/fakecompositor/fake_compositor")) return;
  FakeCompositor plain(false);
  ASSERT_TRUE(plain.Ok()) << plain.Log();
  r = cvtest::Run({Driver().string(), "p.cvp"}, plain.Env());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("The Wayland compositor has no layer-shell protocol (zwlr_layer_shell_v1)"), std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace cvtest::e2e
