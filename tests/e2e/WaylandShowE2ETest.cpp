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

// swayidle -w timeout 1 'Demo.scr /S': the show starts once the seat is idle for a second, and
// a key ends it.
TEST(WaylandShowE2E, SwayidleStartsTheShowOnIdleAndAKeyEndsIt) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  if (!OnPath("swayidle")) GTEST_SKIP() << "swayidle is not installed (Debian package swayidle)";
  Sway sway(kScreenW, kScreenH);
  SKIP_WITHOUT_SWAY(sway);
  DemoCopy demo("wlidle.scr", kWaterfall);
  std::vector<std::string> env = WaylandEnv(demo, sway);
  env.push_back("SWAYSOCK=" + sway.IpcSocket());
  Process idle({"swayidle", "-w", "timeout", "1", "'" + demo.scr + "' /S"}, env, demo.dir.file("log"));
  const std::optional<SwayWindow> show = sway.WaitForWindow("Demo Waters");
  ASSERT_TRUE(show) << idle.Log();
  EXPECT_TRUE(show->fullscreen);
  const cv::Bitmap32 shot = WaitForPicture([&] { return sway.Screenshot(); });
  EXPECT_GT(CountPicture(shot), CountSampled(shot, Whole(shot), 4) / 2) << idle.Log();

  ASSERT_TRUE(sway.Type("q"));
  EXPECT_TRUE(Eventually([&] { return Gone(show->pid); }, 15s)) << "the show goes on after a key: " << idle.Log();
  EXPECT_TRUE(idle.Running()) << "swayidle waits for the next idle time: " << idle.Log();
}

}  // namespace
