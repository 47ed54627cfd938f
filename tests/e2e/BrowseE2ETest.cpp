// The demo's thumbnail grid on a real X server (Xvfb): a click on a thumbnail changes the
// preview on screen, and a ticked picture unticked before closing is written to [Files].
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

class BrowseE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    if (!fs::exists(DemoScr())) GTEST_SKIP() << "demo not built";
    x_ = std::make_unique<Xvfb>(1024, 768);
    ASSERT_TRUE(x_->Ok()) << x_->Error();
  }

  // The screen once the last paint has reached the frame buffer file; a copy is kept in the
  // build folder under `keepAs`.
  cv::Bitmap32 Shot(const std::string& keepAs) {
    std::this_thread::sleep_for(800ms);
    x_->SaveScreenshot(cvtest::BinaryDir() / keepAs);
    return x_->Screenshot();
  }

  std::unique_ptr<Xvfb> x_;
};

TEST_F(BrowseE2E, ThumbnailClickMovesThePreviewAndUntickedPicturesAreStored) {
  const Xvfb& x = *x_;
  DemoCopy demo;
  Process saver({demo.scr, "/C"}, demo.Env(x, {"ASAN_OPTIONS=detect_leaks=0"}), demo.dir.file("saver.log"));
  const std::optional<WindowInfo> window = WaitForWindow(x, "Demo Waters");
  ASSERT_TRUE(window) << "no window Demo Waters: " << saver.Log();
  const int wx = window->area.x, wy = window->area.y;
  // In the designed form the grid's cells start about (16, 102) into the window, 100 x 110
  // each (80 x 60 pictures with titles); the preview is at (370, 100), 172 x 129.
  const int gx = wx + 16, gy = wy + 102;
  const Rect preview{wx + 370 + 5, wy + 100 + 5, 172 - 10, 129 - 10};
  const cv::Bitmap32 before = Shot("browse-before-click.xwd");
  EXPECT_TRUE(Click(x, gx + 150, gy + 40));  // the thumbnail of the second picture
  const cv::Bitmap32 after = Shot("browse-after-click.xwd");
  const int changed = CountDifferent(before, after, preview, 3), total = CountSampled(after, preview, 3);
  EXPECT_GT(changed, total / 4) << "the preview did not change: " << changed << " of " << total;

  // Untick the second picture (its check box is 13..24, 66..77 into its cell), then close.
  EXPECT_TRUE(Click(x, gx + 100 + 18, gy + 71));
  EXPECT_TRUE(Click(x, wx + 508 + 22, wy + 8 + 12));
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
  const std::string ini = cvtest::ReadFile(demo.UserSettingsFile());
  EXPECT_NE(ini.find("[Files]\r\n1=\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Index=1"), std::string::npos) << ini;
}

}  // namespace
