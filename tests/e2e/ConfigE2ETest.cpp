// The demo screensaver's configuration end to end on a real X server (Xvfb): "/C" shows
// "MainWindow", a click on its settings button opens "Settings", OK writes the user settings
// file beside the executable, and the close button ends the program normally; the wallpaper
// button of an installed copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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
  EXPECT_EQ(s.height, 213);
  // The Water list at (144, 120), 153 x 21: from "As made" two items down to "Smooth".
  EXPECT_TRUE(Click(x, s.x + 144 + 76, s.y + 120 + 10));
  std::this_thread::sleep_for(300ms);  // the list opens
  for (const char* key : {"Down", "Down", "Return"}) EXPECT_TRUE(Key(x, key));
  std::this_thread::sleep_for(300ms);
  x.SaveScreenshot(cvtest::BinaryDir() / "config-settings-dialog.xwd");
  EXPECT_TRUE(Click(x, s.x + 216 + 37, s.y + 181 + 12));  // OK
  const fs::path ini = demo.UserSettingsFile();
  ASSERT_TRUE(Eventually([&] { return fs::exists(ini); }, 5s)) << saver.Log();
  const std::string settingsText = cvtest::ReadFile(ini);
  for (const char* key : {"ImageSize=", "ImageMode=", "Speed=", "Sound=", "Music=", "Transition=", "Duration=",
                          "WaterQuality=1"}) {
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
  EXPECT_TRUE(Click(x, settings->area.x + 293 + 37, settings->area.y + 181 + 12));  // Cancel
  EXPECT_TRUE(Eventually([&] { return !WindowArea(x, settings->id); }, 10s));
  EXPECT_TRUE(Click(x, m.x + 508 + 22, m.y + 8 + 12));  // Close
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
}

// An installed screensaver, in a folder its user cannot write (run as another user when the
// test runs as root, whom no permission stops): its Wallpaper button writes the picture into
// the user's backgrounds folder and runs the desktop's tool, with no error box; when the tool
// fails, an error box comes up.
TEST_F(ConfigE2E, WallpaperOfAnInstalledScreensaver) {
  const Xvfb& x = *x_;
  const bool root = getuid() == 0;
  for (const int status : {0, 1}) {
    SCOPED_TRACE("gsettings exits with " + std::to_string(status));
    cvtest::TempDir top;
    fs::permissions(top.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path installed = top.path() / "libexec", home = top.path() / "home", bin = top.path() / "bin";
    for (const fs::path& folder : {installed, home, bin, home / "tmp"}) fs::create_directory(folder);
    const fs::path scr = installed / "Demo.scr";
    fs::copy_file(DemoScr(), scr);
    fs::permissions(scr, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const fs::path log = home / "gsettings.log";
    cvtest::WriteFile(bin / "gsettings", "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\nexit " +
                                             std::to_string(status) + "\n");
    fs::permissions(bin / "gsettings", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const uid_t user = root ? 65534 : getuid();
    if (root) {
      for (const fs::path& folder : {home, home / "tmp"}) ASSERT_EQ(chown(folder.c_str(), user, user), 0);
    } else {
      fs::permissions(installed, fs::perms::owner_read | fs::perms::owner_exec);
    }
    fs::permissions(home / "tmp", fs::perms::owner_all);
    ProcessOptions options{.env = {x.DisplayEnv(), "HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                   "TMPDIR=" + (home / "tmp").string(), "XDG_RUNTIME_DIR=" + (home / "tmp").string(),
                                   "PATH=" + bin.string() + ":" + getenv("PATH"), "XDG_CURRENT_DESKTOP=GNOME",
                                   "SDL_AUDIODRIVER=dummy", "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"},
                           .log = (top.path() / "saver.log").string()};
    if (root) options.uid = options.gid = user;
    Process saver({scr.string(), "/C"}, options);

    const std::optional<WindowInfo> main = WaitForWindow(x, "^Demo Waters - Settings$");
    ASSERT_TRUE(main) << saver.Log();
    std::this_thread::sleep_for(1s);
    const auto visibleWindows = [&] { return XdoTool(x, {"search", "--onlyvisible", "--name", ""}).out; };
    const std::string before = visibleWindows();

    // The wallpaper button sits at (408, 352) in the designed form, 96 x 28.
    EXPECT_TRUE(Click(x, main->area.x + 408 + 48, main->area.y + 352 + 14));
    const fs::path picture = home / "data/backgrounds/Demo.png";
    ASSERT_TRUE(Eventually([&] { return fs::exists(log); }, 10s)) << saver.Log();
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_NE(cvtest::ReadFile(log).find("picture-uri file://" + picture.string()), std::string::npos)
        << cvtest::ReadFile(log);
    std::this_thread::sleep_for(1500ms);  // an error box would be up by now
    x.SaveScreenshot(cvtest::BinaryDir() / ("config-wallpaper-" + std::to_string(status) + ".xwd"));
    EXPECT_EQ(visibleWindows() != before, status != 0) << "windows before: " << before << saver.Log();
    EXPECT_EQ(cvtest::ReadFile(log).find("picture-options centered") != std::string::npos, status == 0);
    EXPECT_TRUE(saver.Running()) << saver.Log();
  }
}

}  // namespace
