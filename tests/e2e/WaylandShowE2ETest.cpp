// The demo's full-screen show natively on Wayland, on a real compositor (sway headless): the
// water moves and nothing else does, a key ends it, its colours are the X11 run's, and
// swayidle starts it on idle. And the sway harness itself: the empty desktop, a second output,
// the PPM reader.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "e2e/WaylandSupport.h"
#include "image/Bitmap32.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
// Only the waterfall (no weather, so only the water moves), stretched to the screen, no fades.
constexpr const char* kWaterfall = "[Setting]\r\nImageMode=3\r\nIndex=4\r\nImageSize=1\r\nTransition=0\r\n";
// The 1280 x 720 waterfall stretched to 800 x 600: sky and rocks on the left stay still, the
// pool below row 470 moves.
constexpr Rect kStill{0, 0, 330, 440};
constexpr Rect kPool{0, 470, kScreenW, kScreenH - 470};

// The largest difference of one colour channel between two shots inside `area`.
int MaxChannelDifference(const cv::Bitmap32& a, const cv::Bitmap32& b, Rect area) {
  int most = 0;
  for (int y = area.y; y < area.y + area.height && y < a.Height() && y < b.Height(); ++y)
    for (int x = area.x; x < area.x + area.width && x < a.Width() && x < b.Width(); ++x) {
      const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
      most = std::max({most, std::abs(cv::RedOf(p) - cv::RedOf(q)), std::abs(cv::GreenOf(p) - cv::GreenOf(q)),
                       std::abs(cv::BlueOf(p) - cv::BlueOf(q))});
    }
  return most;
}

// Sampled pixels that are neither black nor the empty desktop's grey.
int CountPicture(const cv::Bitmap32& shot, int step = 4) {
  int n = 0;
  for (int y = 0; y < shot.Height(); y += step)
    for (int x = 0; x < shot.Width(); x += step) n += shot.Pixel(x, y) != 0 && shot.Pixel(x, y) != cv::Rgb(64, 64, 64);
  return n;
}

// A screenshot once more than half of the screen shows a picture, or the last one taken when
// that does not happen within `limit`.
template <typename Shoot>
cv::Bitmap32 WaitForPicture(Shoot shoot, std::chrono::milliseconds limit = 30s) {
  cv::Bitmap32 shot;
  Eventually(
      [&] {
        shot = shoot();
        return !shot.Empty() && CountPicture(shot) > CountSampled(shot, Whole(shot), 4) / 2;
      },
      limit);
  return shot;
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0; }

#define SKIP_WITHOUT_SWAY(sway) \
  if (!(sway).Ok()) GTEST_SKIP() << (sway).Error()

// ---- the harness -------------------------------------------------------------------------------

TEST(WaylandSupport, DecodesBinaryPpmAndRefusesTheRest) {
  const std::string twoPixels = std::string("P6\n# grim\n2 1\n255\n") + std::string("\x10\x20\x30\xff\x00\x80", 6);
  const cv::Bitmap32 ok = DecodePpm(twoPixels);
  ASSERT_EQ(ok.Width(), 2);
  ASSERT_EQ(ok.Height(), 1);
  EXPECT_EQ(ok.Pixel(0, 0), cv::Rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(ok.Pixel(1, 0), cv::Rgb(0xff, 0x00, 0x80));
  for (const std::string& bad : {std::string(""), std::string("P3\n1 1\n255\n0 0 0"), std::string("P6\n2 1\n255\n\x10"),
                                 std::string("P6\n1 1\n65535\n\0\0\0\0\0\0", 18), std::string("P6\n0 1\n255\n"),
                                 std::string("P6\n99999999 1\n255\n")})
    EXPECT_TRUE(DecodePpm(bad).Empty()) << bad;
}

// The compositor starts with its grey desktop at the size asked for, and an output added
// later has its own size and its own place beside the first in the layout grim takes.
TEST(WaylandSupport, HeadlessSwayWithAGreyDesktopAndASecondOutput) {
  Sway sway(640, 480);
  SKIP_WITHOUT_SWAY(sway);
  const std::vector<SwayOutput> outputs = sway.Outputs();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].name, "HEADLESS-1");
  EXPECT_EQ(outputs[0].area.width, 640);
  EXPECT_EQ(outputs[0].area.height, 480);
  const cv::Bitmap32 desktop = sway.Screenshot();
  ASSERT_EQ(desktop.Width(), 640) << sway.Log();
  ASSERT_EQ(desktop.Height(), 480);
  EXPECT_EQ(desktop.Pixel(0, 0), cv::Rgb(0x40, 0x40, 0x40));
  EXPECT_EQ(CountColours(desktop, Whole(desktop), 8), 1);

  const std::optional<std::string> second = sway.CreateOutput(320, 240);
  ASSERT_TRUE(second) << sway.Log();
  EXPECT_EQ(*second, "HEADLESS-2");
  ASSERT_TRUE(Eventually([&] {
    for (const SwayOutput& o : sway.Outputs())
      if (o.name == *second && o.area.width == 320 && o.area.height == 240) return true;
    return false;
  }));
  EXPECT_EQ(sway.Screenshot(*second).Width(), 320);
  EXPECT_EQ(sway.Screenshot().Width(), 640 + 320) << "both outputs in one layout";
}

// ---- the show ----------------------------------------------------------------------------------

// /S natively: full screen, the water moves and the still parts do not, a typed letter ends
// it (exit 0, the extracted files gone).
TEST(WaylandShowE2E, WaterMovesAndAKeyEndsTheShow) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Sway sway(kScreenW, kScreenH);
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wlshow.scr", kWaterfall);
  Process saver({demo.scr, "/S"}, WaylandEnv(demo, sway), demo.dir.file("log"));
  const std::optional<SwayWindow> show = sway.WaitForWindow("Demo Waters");
  ASSERT_TRUE(show) << saver.Log();
  EXPECT_TRUE(show->fullscreen);
  EXPECT_EQ(show->pid, saver.Pid());

  cv::Bitmap32 a = WaitForPicture([&] { return sway.Screenshot(); });
  ASSERT_GT(CountPicture(a), CountSampled(a, Whole(a), 4) / 2) << saver.Log();
  std::this_thread::sleep_for(500ms);
  a = sway.Screenshot();
  std::this_thread::sleep_for(300ms);
  const cv::Bitmap32 b = sway.Screenshot();
  sway.SaveScreenshot(demo.dir.path() / "wayland.png");
  EXPECT_EQ(CountDifferent(a, b, kStill), 0);
  EXPECT_GT(CountDifferent(a, b, kPool), 500);

  ASSERT_TRUE(sway.Type("q"));
  EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
  EXPECT_TRUE(demo.WorkFolders().empty()) << "extracted files left in " << demo.WorkFolder(saver.Pid());
}

// What a client's WAYLAND_DEBUG log says of the show's own sub-surface: its buffers' formats,
// and for each commit the damage it reported and whether the frame callback of the commit
// before had come.
struct SurfaceLog {
  std::vector<int> formats;  // of the buffers made (wl_shm format codes: 1 is XRGB8888)
  struct Commit {
    std::vector<Rect> damage;
    bool afterCallback = true;
  };
  std::vector<Commit> commits;
};

SurfaceLog ReadSurfaceLog(const std::string& log) {
  SurfaceLog out;
  std::string surface;  // "wl_surface@N", the sub-surface's
  std::string pending;  // "wl_callback@N" of the last commit
  bool called = true;
  std::vector<Rect> damage;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const auto args = [&](const std::string& call) {
      std::vector<long> v;
      std::istringstream in(line.substr(line.find(call) + call.size()));
      for (std::string item; std::getline(in, item, ',');) v.push_back(std::strtol(item.c_str(), nullptr, 10));
      return v;
    };
    if (size_t at = line.find(".get_subsurface(new id wl_subsurface@"); at != std::string::npos) {
      const size_t s = line.find("wl_surface@", at);
      surface = line.substr(s, line.find(',', s) - s);
    } else if (line.find("wl_shm_pool@") != std::string::npos && line.find(".create_buffer(") != std::string::npos) {
      const std::vector<long> v = args(".create_buffer(new id ");
      if (v.size() == 6) out.formats.push_back(static_cast<int>(v[5]));
    } else if (surface.empty()) {
      continue;
    } else if (line.find("-> " + surface + ".damage_buffer(") != std::string::npos) {
      const std::vector<long> v = args(".damage_buffer(");
      if (v.size() == 4) damage.push_back({int(v[0]), int(v[1]), int(v[2]), int(v[3])});
    } else if (size_t at = line.find("-> " + surface + ".frame(new id "); at != std::string::npos) {
      const size_t c = line.find("wl_callback@", at);
      pending = line.substr(c, line.find(')', c) - c);
    } else if (line.find("-> " + surface + ".commit()") != std::string::npos) {
      out.commits.push_back({std::move(damage), called});
      damage.clear();
      called = false;
    } else if (!pending.empty() && line.find("] " + pending + ".done(") != std::string::npos) {
      called = true;
    }
  }
  return out;
}

bool Intersects(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The direct path: the frames go into opaque (XRGB8888) buffers of the show's own, each commit
// after the compositor's frame callback for the one before, reporting only the water's rows
// as damage; while the show's workspace is hidden no frame is committed at all, and once it
// is back the water moves again.
TEST(WaylandShowE2E, DirectPathCommitsTheWaterRowsAtTheCompositorsPaceAndNothingWhileHidden) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Sway sway(kScreenW, kScreenH);
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wldirect.scr", kWaterfall);
  Process saver({demo.scr, "/S"}, WaylandEnv(demo, sway, {"WAYLAND_DEBUG=client"}), demo.dir.file("log"));
  ASSERT_TRUE(sway.WaitForWindow("Demo Waters")) << saver.Log();
  const cv::Bitmap32 shown = WaitForPicture([&] { return sway.Screenshot(); });
  ASSERT_GT(CountPicture(shown), CountSampled(shown, Whole(shown), 4) / 2);
  std::this_thread::sleep_for(1s);

  const SurfaceLog running = ReadSurfaceLog(saver.Log());
  ASSERT_FALSE(running.formats.empty()) << "no buffers of the show's own";
  EXPECT_NE(std::find(running.formats.begin(), running.formats.end(), 1), running.formats.end())
      << "no XRGB8888 buffer";
  ASSERT_GT(running.commits.size(), 20u) << "the show does not commit frames of its own";
  int partial = 0;
  for (size_t i = 0; i < running.commits.size(); ++i) {
    const SurfaceLog::Commit& c = running.commits[i];
    EXPECT_TRUE(c.afterCallback) << "commit " << i << " came before the frame callback of the one before";
    const bool whole = c.damage.size() == 1 && c.damage[0].width == kScreenW && c.damage[0].height == kScreenH;
    if (whole) continue;
    ++partial;
    EXPECT_LE(c.damage.size(), 16u);
    for (const Rect& r : c.damage)
      EXPECT_FALSE(Intersects(r, kStill)) << "commit " << i << " reports the still sky and rocks as changed";
  }
  EXPECT_GT(partial, 20) << "the water's frames report the whole screen";

  // Hidden behind another workspace: no frames.
  ASSERT_EQ(sway.Msg({"workspace", "2"}).exitCode, 0);
  std::this_thread::sleep_for(300ms);
  const size_t hidden = ReadSurfaceLog(saver.Log()).commits.size();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(ReadSurfaceLog(saver.Log()).commits.size(), hidden) << "frames committed while hidden";
  ASSERT_EQ(sway.Msg({"workspace", "1"}).exitCode, 0);
  EXPECT_TRUE(Eventually([&] { return ReadSurfaceLog(saver.Log()).commits.size() > hidden + 20; }, 10s))
      << "the frames do not come back";
  EXPECT_TRUE(saver.Running());
  const cv::Bitmap32 a = sway.Screenshot();
  std::this_thread::sleep_for(300ms);
  const cv::Bitmap32 b = sway.Screenshot();
  EXPECT_GT(CountDifferent(a, b, kPool), 500) << "the water does not move again";

  ASSERT_TRUE(sway.Type("q"));
  EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log().substr(0, 2000);
}

// On an output of scale 2 the show's buffers have the logical size and the compositor
// enlarges them: the picture fills the whole output and the water moves.
TEST(WaylandShowE2E, FillsAScaledOutput) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Sway sway(2 * kScreenW, 2 * kScreenH, {"output HEADLESS-1 scale 2"});
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wlscaled.scr", kWaterfall);
  Process saver({demo.scr, "/S"}, WaylandEnv(demo, sway, {"WAYLAND_DEBUG=client"}), demo.dir.file("log"));
  ASSERT_TRUE(sway.WaitForWindow("Demo Waters")) << saver.Log();
  cv::Bitmap32 a = WaitForPicture([&] { return sway.Screenshot(); });
  ASSERT_EQ(a.Width(), 2 * kScreenW);
  std::this_thread::sleep_for(500ms);
  a = sway.Screenshot();
  std::this_thread::sleep_for(300ms);
  const cv::Bitmap32 b = sway.Screenshot();
  EXPECT_GT(CountPicture(a, 8), CountSampled(a, Whole(a), 8) * 9 / 10) << "the picture does not fill the output";
  const Rect pool{0, 2 * kPool.y, 2 * kPool.width, 2 * kPool.height};
  const Rect still{0, 0, 2 * kStill.width, 2 * kStill.height};
  EXPECT_EQ(CountDifferent(a, b, still, 2), 0);
  EXPECT_GT(CountDifferent(a, b, pool, 2), 500);
  EXPECT_GT(ReadSurfaceLog(saver.Log()).commits.size(), 10u) << "not drawn into the show's own buffers";
  ASSERT_TRUE(sway.Type("q"));
  EXPECT_EQ(saver.WaitExit(15s), 0);
}

// Picture changes with fades on Wayland (the fade's steps and the next pictures go into the
// show's own buffers too): the screen changes to another picture and the show goes on.
TEST(WaylandShowE2E, ChangesPicturesWithFades) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Sway sway(kScreenW, kScreenH);
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wlfades.scr", "[Setting]\r\nImageMode=1\r\nImageSize=1\r\nTransition=1\r\nDuration=1\r\nMusic=0\r\n");
  Process saver({demo.scr, "/S"}, WaylandEnv(demo, sway), demo.dir.file("log"));
  ASSERT_TRUE(sway.WaitForWindow("Demo Waters")) << saver.Log();
  const cv::Bitmap32 first = WaitForPicture([&] { return sway.Screenshot(); });
  ASSERT_GT(CountPicture(first), CountSampled(first, Whole(first), 4) / 2) << saver.Log();
  // Another picture: most of the screen differs from the first (the water alone moves far
  // less of it), and it is a picture, not black.
  cv::Bitmap32 now;
  const bool changed = Eventually(
      [&] {
        now = sway.Screenshot();
        return !now.Empty() && CountDifferent(first, now, Whole(now), 4) > CountSampled(now, Whole(now), 4) / 2;
      },
      10s);
  EXPECT_TRUE(changed) << "the pictures do not change: " << saver.Log();
  std::this_thread::sleep_for(1s);
  now = sway.Screenshot();
  EXPECT_GT(CountPicture(now), CountSampled(now, Whole(now), 4) / 2) << "a change left the screen black";
  EXPECT_TRUE(saver.Running()) << saver.Log();
  ASSERT_TRUE(sway.Type("q"));
  EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
}

// The same scene under X11 and natively on Wayland: the still part of the picture has the
// same colours (within 2 levels; the compositor takes every pixel as opaque).
TEST(WaylandShowE2E, ColoursEqualTheX11Run) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Sway sway(kScreenW, kScreenH);
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wlcolours.scr", kWaterfall);

  cv::Bitmap32 x11;
  {
    Xvfb x(kScreenW, kScreenH);
    ASSERT_TRUE(x.Ok()) << x.Error();
    MouseMove(x, kScreenW / 2, kScreenH / 2);
    Process saver({demo.scr, "/S"}, demo.Env(x), demo.dir.file("x11.log"));
    x11 = WaitForPicture([&] { return x.Screenshot(); });
    ASSERT_GT(CountNonBlack(x11, Whole(x11)), kScreenW * kScreenH / 2) << saver.Log();
    Key(x, "q");
    EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
  }
  Process saver({demo.scr, "/S"}, WaylandEnv(demo, sway), demo.dir.file("wayland.log"));
  const cv::Bitmap32 wayland = WaitForPicture([&] { return sway.Screenshot(); });
  ASSERT_EQ(wayland.Width(), kScreenW) << saver.Log();
  ASSERT_GT(CountPicture(wayland), CountSampled(wayland, Whole(wayland), 4) / 2) << saver.Log();
  EXPECT_LE(MaxChannelDifference(x11, wayland, kStill), 2);
  // The picture is there, not a flat colour that could match by chance.
  EXPECT_GT(CountColours(wayland, kStill, 4), 100);
  sway.Type("q");
  EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
}

// The picture inside a window's area of a screenshot.
cv::Bitmap32 Crop(const cv::Bitmap32& shot, Rect area) {
  cv::Bitmap32 out(area.width, area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      out.Row(y)[x] = area.x + x < shot.Width() && area.y + y < shot.Height() ? shot.Pixel(area.x + x, area.y + y) : 0;
  return out;
}

// Window mode (--window, 1280 x 720, floating on sway): the picture in the window has the X11
// run's colours, not colours blended with the desktop behind the window.
TEST(WaylandShowE2E, WindowModeColoursEqualTheX11Run) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  constexpr int kW = 1600, kH = 900;
  Sway sway(kW, kH, {"for_window [title=\"Demo Waters\"] floating enable"});
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wlwindow.scr", kWaterfall);
  // The waterfall is 1280 x 720, the window's size: sky and rocks at the left stay still.
  const Rect still{0, 0, 500, 500};

  cv::Bitmap32 x11;
  {
    Xvfb x(kW, kH);
    ASSERT_TRUE(x.Ok()) << x.Error();
    Process saver({demo.scr, "--window"}, demo.Env(x), demo.dir.file("x11.log"));
    const std::optional<WindowInfo> window = WaitForWindow(x, "Demo Waters");
    ASSERT_TRUE(window) << saver.Log();
    ASSERT_EQ(window->area.width, 1280);
    x11 = WaitForPicture([&] { return Crop(x.Screenshot(), window->area); });
    ASSERT_GT(CountPicture(x11), CountSampled(x11, Whole(x11), 4) / 2) << saver.Log();
    saver.Signal(SIGTERM);
    EXPECT_NE(saver.WaitExit(15s), kStillRunning);
  }
  Process saver({demo.scr, "--window"}, WaylandEnv(demo, sway), demo.dir.file("wayland.log"));
  std::optional<SwayWindow> window;
  ASSERT_TRUE(Eventually([&] {
    window = sway.WaitForWindow("Demo Waters", 1s);
    return window && window->area.width == 1280 && window->area.height == 720;
  }, 60s)) << saver.Log();
  const cv::Bitmap32 wayland = WaitForPicture([&] { return Crop(sway.Screenshot(), window->area); });
  sway.SaveScreenshot(demo.dir.path() / "window.png");
  ASSERT_GT(CountPicture(wayland), CountSampled(wayland, Whole(wayland), 4) / 2) << saver.Log();
  EXPECT_LE(MaxChannelDifference(x11, wayland, still), 2);
  EXPECT_GT(CountColours(wayland, still, 4), 100);
  saver.Signal(SIGTERM);
  EXPECT_NE(saver.WaitExit(15s), kStillRunning);
}

// The swayidle line that `cvtool install --wayland` prints for sway, run as sway's exec runs
// it with the idle time cut to a second: the show starts once the seat is idle, and a key
// ends it.
TEST(WaylandShowE2E, TheSwayidleLineOfCvtoolStartsTheShowOnIdleAndAKeyEndsIt) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  if (!OnPath("swayidle")) GTEST_SKIP() << "swayidle is not installed (Debian package swayidle)";
  Sway sway(kScreenW, kScreenH);
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wlidle.scr", kWaterfall);
  const cvtest::RunResult lines =
      cvtest::Run({(cvtest::BinaryDir() / "src/app/cvtool").string(), "install", demo.scr, "--wayland"},
                  {"SWAYSOCK=" + sway.IpcSocket(), "HOME=" + demo.dir.path().string(), "TMPDIR=" + demo.tmp});
  ASSERT_EQ(lines.exitCode, 0) << lines.err;
  const std::string exec = "\nexec swayidle -w timeout 300 ";
  const size_t at = lines.out.find(exec);
  ASSERT_NE(at, std::string::npos) << lines.out;
  const std::string line = "swayidle -w timeout 1 " +
                           lines.out.substr(at + exec.size(), lines.out.find('\n', at + 1) - at - exec.size());
  std::vector<std::string> env = WaylandEnv(demo, sway);
  env.push_back("SWAYSOCK=" + sway.IpcSocket());
  Process idle({"sh", "-c", line}, env, demo.dir.file("log"));
  const std::optional<SwayWindow> show = sway.WaitForWindow("Demo Waters");
  ASSERT_TRUE(show) << line << "\n" << idle.Log();
  EXPECT_TRUE(show->fullscreen);
  const cv::Bitmap32 shot = WaitForPicture([&] { return sway.Screenshot(); });
  EXPECT_GT(CountPicture(shot), CountSampled(shot, Whole(shot), 4) / 2) << idle.Log();

  ASSERT_TRUE(sway.Type("q"));
  EXPECT_TRUE(Eventually([&] { return Gone(show->pid); }, 15s)) << "the show goes on after a key: " << idle.Log();
  EXPECT_TRUE(idle.Running()) << "swayidle waits for the next idle time: " << idle.Log();
}

}  // namespace
