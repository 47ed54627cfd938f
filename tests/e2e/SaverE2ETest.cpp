// The demo screensaver end to end on a real X server (Xvfb): the show animates the water and
// nothing else, creeping mouse movement does not end it, a letter key does (exit code 0, the
// extracted files gone), and the preview mode draws into a window made here.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "image/Bitmap32.h"
#include "image/PictureFormats.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

// A screenshot once the saver shows a picture (more than half of the sampled pixels not
// black), or the last one taken when it does not within ten seconds.
cv::Bitmap32 WaitForPicture(Xvfb& x, int step = 1) {
  cv::Bitmap32 shot;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(50ms);
    shot = x.Screenshot();
    if (!shot.Empty() && CountNonBlack(shot, Whole(shot), step) > CountSampled(shot, Whole(shot), step) / 2) break;
  }
  return shot;
}

TEST(SaverE2E, AnimatesTheWaterAndEndsOnALetterKey) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Xvfb x(kScreenW, kScreenH);
  ASSERT_TRUE(x.Ok()) << x.Error();
  // Only the waterfall (no weather, so only the water moves), stretched to the screen.
  DemoCopy demo("e2edemo.scr", "[Setting]\r\nImageMode=3\r\nIndex=4\r\nImageSize=1\r\nTransition=0\r\n");
  MouseMove(x, 400, 300);
  Process saver({demo.scr, "/S"}, demo.Env(x), demo.dir.file("log"));

  // Wait for the picture.
  cv::Bitmap32 a = WaitForPicture(x);
  ASSERT_GT(CountNonBlack(a, Whole(a)), kScreenW * kScreenH / 2) << saver.Log();
  std::this_thread::sleep_for(500ms);
  a = x.Screenshot();
  std::this_thread::sleep_for(300ms);
  const cv::Bitmap32 b = x.Screenshot();
  // The 1280 x 720 picture fills 800 x 600: the pool starts near row 452, the fall spans
  // columns 350..450 from row 50 down. Sky and rocks on the left stay still; the pool moves.
  EXPECT_EQ(CountDifferent(a, b, {0, 0, 330, 440}), 0);
  EXPECT_GT(CountDifferent(a, b, {0, 470, kScreenW, kScreenH - 470}), 500);

  // Creeping one pixel per event never ends the show.
  for (int i = 0; i < 12; ++i) MouseMoveRelative(x, 1, 1);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(saver.Running()) << saver.Log();

  Key(x, "q");
  EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
  EXPECT_TRUE(demo.WorkFolders().empty()) << "extracted files left in " << demo.WorkFolder(saver.Pid());
}

// Rain and snow under a real X server, where each frame sends only the water's rows and the
// tiles around the particles: what reaches the screen takes the particles of the last frame
// off again. Where that is not sent, the particles stay behind as they move on, more and more
// of them; two screenshots six seconds apart then differ in the sky in more places than the
// particles of both could cover.
TEST(SaverE2E, WeatherLeavesNoTrails) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  struct Case {
    const char* what;
    int index;      // in the demo's list
    int particles;  // the most pixels the particles of one frame cover in the sky
  };
  // A screen wide enough that the sky between the particles is not sent. The 1280 x 720
  // picture fills it; its water starts below row 1100. The sky's rows 200..1000 hold about 130
  // of the lake's 350 flakes (at most 12 pixels each) or 155 of the harbour's 420 drops (at
  // most 23 pixels).
  constexpr int kW = 3840, kH = 2160;
  const Rect sky{0, 200, kW, 800};
  for (const Case& c : {Case{"snow over the lake", 0, 200 * 12}, Case{"rain over the harbour", 2, 200 * 23}}) {
    Xvfb x(kW, kH);
    ASSERT_TRUE(x.Ok()) << x.Error();
    DemoCopy demo("e2eweather.scr", "[Setting]\r\nImageMode=3\r\nIndex=" + std::to_string(c.index) +
                                        "\r\nImageSize=1\r\nTransition=0\r\n");
    MouseMove(x, kW / 2, kH / 2);
    Process saver({demo.scr, "/S"}, demo.Env(x), demo.dir.file("log"));
    cv::Bitmap32 a = WaitForPicture(x, 4);
    ASSERT_GT(CountNonBlack(a, Whole(a), 4), kW * kH / 16 / 2) << c.what << ": " << saver.Log();
    std::this_thread::sleep_for(500ms);
    a = x.Screenshot();
    std::this_thread::sleep_for(6s);
    const cv::Bitmap32 b = x.Screenshot();
    const int changed = CountDifferent(a, b, sky);
    EXPECT_GT(changed, 200) << c.what << ": no particles move";
    EXPECT_LT(changed, 2 * c.particles) << c.what << ": the particles leave trails";
    Key(x, "q");
    EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
  }
}

// Picture changes on a real X server, where the next picture is made on the loading thread
// while the current one stays on screen: the demo's pictures in list order, one second each,
// with fades. The screen changes to another picture, the show goes on and a key ends it.
TEST(SaverE2E, ChangesPicturesMadeOnTheLoadingThread) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Xvfb x(kScreenW, kScreenH);
  ASSERT_TRUE(x.Ok()) << x.Error();
  DemoCopy demo("e2eshow.scr", "[Setting]\r\nImageMode=1\r\nImageSize=1\r\nTransition=1\r\nDuration=1\r\nMusic=0\r\n");
  MouseMove(x, 400, 300);
  Process saver({demo.scr, "/S"}, demo.Env(x), demo.dir.file("log"));

  const cv::Bitmap32 first = WaitForPicture(x);
  ASSERT_GT(CountNonBlack(first, Whole(first)), kScreenW * kScreenH / 2) << saver.Log();
  // Another picture: most of the screen differs from the first (the water alone moves far
  // less of it).
  bool changed = false;
  for (int i = 0; i < 100 && !changed; ++i) {
    std::this_thread::sleep_for(100ms);
    const cv::Bitmap32 now = x.Screenshot();
    changed = !now.Empty() && CountDifferent(first, now, Whole(now)) > kScreenW * kScreenH / 2;
  }
  EXPECT_TRUE(changed) << saver.Log();
  EXPECT_TRUE(saver.Running()) << saver.Log();
  Key(x, "q");
  EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
  EXPECT_TRUE(demo.WorkFolders().empty()) << "extracted files left in " << demo.WorkFolder(saver.Pid());
}

TEST(SaverE2E, PreviewDrawsIntoTheParentWindowOnceItIsMapped) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(kScreenW, kScreenH);
  ASSERT_TRUE(x.Ok()) << x.Error();
  Display* d = x.XDisplay();
  const int w = 160, h = 120;
  const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, w, h, 0, 0, 0);
  XSync(d, False);
  DemoCopy demo("e2edemo.scr");
  Process preview({demo.scr, "/P", std::to_string(win)}, demo.Env(x), demo.dir.file("log"));
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(preview.Running()) << "the preview must wait until its window is viewable";
  XMapWindow(d, win);
  XSync(d, False);
  ASSERT_EQ(preview.WaitExit(15s), 0) << preview.Log();

  // The window holds the preview picture stretched to its size.
  const cv::Bitmap32 expected = cv::Bitmap32::StretchNearest(
      cv::DecodePicture((cvtest::BinaryDir() / "demo" / "content" / "sunset.jpg").string()), w, h);
  XImage* image = XGetImage(d, win, 0, 0, w, h, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int same = 0;
  for (int y = 0; y < h; ++y)
    for (int xx = 0; xx < w; ++xx) same += (XGetPixel(image, xx, y) & 0xFFFFFF) == (expected.Pixel(xx, y) & 0xFFFFFF);
  XDestroyImage(image);
  EXPECT_EQ(same, w * h);
  // The preview leaves the extracted files for the next run, which removes them.
  EXPECT_TRUE(fs::exists(demo.WorkFolder(preview.Pid()) / "sunset.jpg"));
  Process again({demo.scr, "/P", std::to_string(win)}, demo.Env(x), demo.dir.file("log2"));
  ASSERT_EQ(again.WaitExit(15s), 0) << again.Log();
  EXPECT_FALSE(fs::exists(demo.WorkFolder(preview.Pid()))) << "a dead process's work folder stays";
  EXPECT_TRUE(fs::exists(demo.WorkFolder(again.Pid()) / "sunset.jpg"));
}

TEST(SaverE2E, PreviewWithABadWindowIdFails) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x(kScreenW, kScreenH);
  ASSERT_TRUE(x.Ok()) << x.Error();
  DemoCopy demo("e2edemo.scr");
  struct Case {
    std::string id, message;
  };
  for (const Case& c : {Case{"12345", "No window with id 12345."}, Case{"abc", "Invalid window id ABC."},
                        Case{"", "Invalid window id ."}}) {
    const cvtest::RunResult r = cvtest::Run({demo.scr, "/P", c.id}, demo.Env(x));
    EXPECT_EQ(r.exitCode, 1) << c.id;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
