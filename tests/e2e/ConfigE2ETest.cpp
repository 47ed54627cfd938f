// The demo screensaver's configuration end to end on a real X server (Xvfb): "/C" shows
// "MainWindow", a click on its settings button opens "Settings", OK writes the user settings
// file beside the executable, and the close button ends the program normally.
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

class ConfigE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    if (!fs::exists(DemoScr())) GTEST_SKIP() << "demo not built";
    x_ = std::make_unique<Xvfb>(1024, 768);
    ASSERT_TRUE(x_->Ok()) << x_->Error();
  }

  std::unique_ptr<Xvfb> x_;
};

TEST_F(ConfigE2E, MainWindowSettingsDialogAndClose) {
  const Xvfb& x = *x_;
  DemoCopy demo;
  Process saver({demo.scr, "/C"}, demo.Env(x, {"ASAN_OPTIONS=detect_leaks=0"}), demo.dir.file("saver.log"));

  const std::optional<WindowInfo> main = WaitForWindow(x, "Demo Waters");
  ASSERT_TRUE(main) << "no window Demo Waters: " << saver.Log();
  const Rect m = main->area;
  EXPECT_EQ(m.width, 560);
  EXPECT_EQ(m.height, 400);
  std::this_thread::sleep_for(1s);  // let the first paint reach the screen file
  x.SaveScreenshot(cvtest::BinaryDir() / "config-main-window.xwd");
  EXPECT_GT(CountColours(x.Screenshot(), m, 2), 50) << "the window does not look drawn";

  // The settings button sits at (308, 352) in the designed form, 96 x 28.
  EXPECT_TRUE(Click(x, m.x + 308 + 48, m.y + 352 + 14));
  const std::optional<WindowInfo> settings = WaitForWindow(x, "^Settings");
  ASSERT_TRUE(settings) << "no window Settings: " << saver.Log();
  const Rect s = settings->area;
  EXPECT_EQ(s.width, 375);
  EXPECT_EQ(s.height, 188);
  EXPECT_TRUE(Click(x, s.x + 216 + 37, s.y + 156 + 12));  // OK
  const fs::path ini = demo.UserSettingsFile();
  ASSERT_TRUE(Eventually([&] { return fs::exists(ini); }, 5s)) << saver.Log();
  const std::string settingsText = cvtest::ReadFile(ini);
  for (const char* key : {"ImageSize=", "ImageMode=", "Speed=", "Sound=", "Music=", "Transition=", "Duration="}) {
    EXPECT_NE(settingsText.find(key), std::string::npos) << key << " in " << settingsText;
  }

  // The close button at (508, 8), 44 x 24, ends the program; closing stored the selection.
  EXPECT_TRUE(Click(x, m.x + 508 + 22, m.y + 8 + 12));
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
  EXPECT_NE(cvtest::ReadFile(ini).find("Index=0"), std::string::npos);
}

// "Preview" runs the selected picture full-screen from the modal configuration window: the
// show takes the input, ends on a mouse movement by the saver's rules, and the window answers
// a click again afterwards. The captions are exactly the designed ones, and the show's title
// is the screensaver's name.
TEST_F(ConfigE2E, PreviewShowEndsOnInputAndTheWindowAnswersAgain) {
  const Xvfb& x = *x_;
  DemoCopy demo;
  Process saver({demo.scr, "/C"}, demo.Env(x, {"ASAN_OPTIONS=detect_leaks=0"}), demo.dir.file("saver.log"));

  const std::optional<WindowInfo> main = WaitForWindow(x, "^Demo Waters - Settings$");
  ASSERT_TRUE(main) << "no window captioned exactly \"Demo Waters - Settings\": " << saver.Log();
  // What window managers show is exactly the caption, nothing appended.
  auto expectTitle = [&](const WindowInfo& w, const std::string& caption) {
    const WindowTitles titles = TitlesOf(x, w.id);
    EXPECT_EQ(titles.netWmName, caption);
    EXPECT_EQ(titles.wmName, caption);
  };
  expectTitle(*main, "Demo Waters - Settings");
  const Rect m = main->area;
  std::this_thread::sleep_for(1s);

  // The preview button sits at (208, 352) in the designed form, 96 x 28.
  EXPECT_TRUE(Click(x, m.x + 208 + 48, m.y + 352 + 14));
  const std::optional<WindowInfo> show = WaitForWindow(x, "^Demo Waters$");
  ASSERT_TRUE(show) << "no full-screen show titled \"Demo Waters\": " << saver.Log();
  expectTitle(*show, "Demo Waters");
  EXPECT_EQ(show->area.width, x.Width());
  EXPECT_EQ(show->area.height, x.Height());
  std::this_thread::sleep_for(1500ms);  // the first picture is up
  x.SaveScreenshot(cvtest::BinaryDir() / "config-preview-show.xwd");
  ASSERT_TRUE(saver.Running()) << saver.Log();
  EXPECT_TRUE(WindowArea(x, show->id)) << "the show ended before any input";

  // 50 px of movement, in ten events: the saver skips the first five, then ends.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(MouseMoveRelative(x, 5, 0));
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(Eventually([&] { return !WindowArea(x, show->id); }, 10s))
      << "the show did not end on mouse movement: " << saver.Log();
  std::this_thread::sleep_for(500ms);
  x.SaveScreenshot(cvtest::BinaryDir() / "config-after-preview.xwd");

  // The configuration window answers a click: the settings button opens the settings dialog.
  EXPECT_TRUE(Click(x, m.x + 308 + 48, m.y + 352 + 14));
  const std::optional<WindowInfo> settings = WaitForWindow(x, "^Settings$");
  ASSERT_TRUE(settings) << "the window no longer answers: " << saver.Log();
  expectTitle(*settings, "Settings");
  EXPECT_TRUE(Click(x, settings->area.x + 293 + 37, settings->area.y + 156 + 12));  // Cancel
  EXPECT_TRUE(Eventually([&] { return !WindowArea(x, settings->id); }, 10s));
  EXPECT_TRUE(Click(x, m.x + 508 + 22, m.y + 8 + 12));  // Close
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
}

}  // namespace
