// cvstudio end to end on a real X server (Xvfb) with real input: `cvstudio -o OUT.cvp
// picture.jpg` opens the picture, a brush drag across its middle paints layer 1 and Ctrl+S
// writes OUT.cvp, which `cvtool cvp info` and the runtime's reader show with layer-1 pixels
// along the drag and none elsewhere; Ctrl+Z and Ctrl+S again write an empty mask. The magic
// wand selects the water of a photo and Ctrl+F fills it; File > Open of a second photo of the
// same size shows it. Under openbox the editor has the keyboard again after Make. A last test
// shows a demo scene with its layers, the live water over the editor and the full-screen
// preview for the screenshots of the README.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"
#include "picture/PictureProject.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

constexpr uint32_t kPictureColour = 0x3C8C50;  // a green no part of the window has
constexpr int kPictureWidth = 640, kPictureHeight = 400;
constexpr int kBrushRadius = 12;  // the studio's default

bool NearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  }
  return true;
}

// Where the canvas shows the picture: the rows whose longest run of the picture's colour is
// the widest (the preview beside it shows the same colour smaller).
std::optional<Rect> FindPicture(const cv::Bitmap32& shot, uint32_t colour) {
  std::vector<std::pair<int, int>> runs(static_cast<size_t>(shot.Height()), {0, 0});  // start, length
  int widest = 0;
  for (int y = 0; y < shot.Height(); ++y) {
    int start = 0, length = 0;
    for (int x = 0; x <= shot.Width(); ++x) {
      if (x < shot.Width() && NearColour(shot.Pixel(x, y), colour, 8)) {
        if (length == 0) start = x;
        ++length;
        continue;
      }
      if (length > runs[static_cast<size_t>(y)].second) runs[static_cast<size_t>(y)] = {start, length};
      length = 0;
    }
    widest = std::max(widest, runs[static_cast<size_t>(y)].second);
  }
  if (widest < 100) return std::nullopt;
  Rect r{-1, -1, widest, 0};
  for (int y = 0; y < shot.Height(); ++y) {
    if (runs[static_cast<size_t>(y)].second < widest - 2) continue;
    if (r.y < 0) {
      r.y = y;
      r.x = runs[static_cast<size_t>(y)].first;
    }
    r.height = y - r.y + 1;
  }
  return r;
}

std::map<std::string, std::string> CvpInfo(const std::string& file) {
  const cvtest::RunResult r = cvtest::Run({(cvtest::BinaryDir() / "src" / "app" / "cvtool").string(), "cvp", "info", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// The bounding box of the mask pixels of one layer code.
Rect LayerBox(const cv::Bitmap32& mask, int code) {
  int x0 = mask.Width(), y0 = mask.Height(), x1 = -1, y1 = -1;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x)
      if (cv::RegionCodeOf(mask.Pixel(x, y)) == code) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? Rect{} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The window's part of the screen as a PNG in the end-to-end tests' output folder, to look
// at after a run (the README shows some of them).
void KeepScreenshot(const Xvfb& x, const Rect& area, const std::string& name) {
  const cv::Bitmap32 shot = x.Screenshot();
  cv::Bitmap32 part(area.width, area.height);
  part.DrawRect(0, 0, shot, area.x, area.y, area.width, area.height);
  const fs::path output = cvtest::BinaryDir() / "tests" / "e2e" / "output";
  fs::create_directories(output);
  cv::SavePngFile((output / name).string(), part);
}

class StudioE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    studio_ = (cvtest::BinaryDir() / "src" / "app" / "cvstudio").string();
    if (!fs::exists(studio_)) GTEST_SKIP() << "cvstudio not built";
    x_ = std::make_unique<Xvfb>(1400, 900);
    ASSERT_TRUE(x_->Ok()) << x_->Error();
  }
  std::vector<std::string> Env() const {
    return {x_->DisplayEnv(), "QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
            "XDG_CONFIG_HOME=" + dir_.file("config"), "XDG_RUNTIME_DIR=" + dir_.file("runtime"),
            "TMPDIR=" + dir_.file("tmp")};
  }
  // Waits until the file exists and differs from `before`.
  bool WaitForWrite(const std::string& file, const std::string& before) {
    return Eventually([&] { return fs::exists(file) && cvtest::ReadFile(file) != before; }, 20s);
  }

  cvtest::TempDir dir_;
  std::string studio_;
  std::unique_ptr<Xvfb> x_;
};

TEST_F(StudioE2E, BrushDragSaveAndUndo) {
  const Xvfb& x = *x_;
  for (const char* sub : {"config", "runtime", "tmp"}) fs::create_directories(dir_.path() / sub);
  fs::permissions(dir_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const std::string picture = dir_.file("picture.jpg");
  cvtest::WriteFile(picture, cv::EncodeJpeg(cv::Bitmap32(kPictureWidth, kPictureHeight, kPictureColour), 95));
  const std::string out = dir_.file("OUT.cvp");
  Process studio({studio_, "-o", out, picture}, Env(), dir_.file("studio.log"));

  const std::optional<WindowInfo> window = WaitForWindow(x, "OUT.cvp.*cvstudio");
  ASSERT_TRUE(window) << "no studio window: " << studio.Log();
  // The picture is found once the window has settled: drawn whole, in its proportions, at the
  // same place on two looks in a row.
  std::optional<Rect> shown, previous;
  ASSERT_TRUE(Eventually([&] {
    previous = shown;
    shown = FindPicture(x.Screenshot(), kPictureColour);
    return shown && previous && shown->x == previous->x && shown->y == previous->y &&
           shown->width == previous->width && shown->height == previous->height &&
           std::abs(shown->height * kPictureWidth - shown->width * kPictureHeight) <= 3 * kPictureWidth;
  })) << "the picture is not on the screen: " << studio.Log();
  const Rect p = *shown;
  const double zoom = static_cast<double>(p.width) / kPictureWidth;

  // A drag across the middle, from a tenth to nine tenths of the width, in small steps as a
  // hand moves.
  const int y = p.y + p.height / 2;
  const int x0 = p.x + p.width / 10, x1 = p.x + p.width * 9 / 10;
  ASSERT_TRUE(MouseMove(x, x0, y));
  ASSERT_EQ(XdoTool(x, {"mousedown", "1"}).exitCode, 0);
  for (int px = x0; px <= x1; px += 15) ASSERT_TRUE(MouseMove(x, std::min(px, x1), y));
  ASSERT_TRUE(MouseMove(x, x1, y));
  ASSERT_EQ(XdoTool(x, {"mouseup", "1"}).exitCode, 0);
  std::this_thread::sleep_for(500ms);  // let the painted stroke reach the screen file
  KeepScreenshot(x, window->area, "studio-brush-stroke.png");
  ASSERT_TRUE(Key(x, "ctrl+s"));
  ASSERT_TRUE(WaitForWrite(out, "")) << studio.Log();

  std::map<std::string, std::string> info = CvpInfo(out);
  EXPECT_EQ(info["Picture"], std::to_string(kPictureWidth) + "x" + std::to_string(kPictureHeight));
  EXPECT_EQ(info["RegionMask"], info["Picture"]);
  EXPECT_GT(std::stol(info["Layer1"]), 0);
  for (const char* other : {"Layer2", "Layer3", "Layer4"}) EXPECT_EQ(info[other], "0") << other;
  // The stroke lies where the pointer went: along the middle row, from a tenth to nine
  // tenths of the width, as wide as the brush; screen pixels map to picture pixels within
  // a pixel of the zoom.
  cv::PictureProject saved;
  saved.Load(out);
  const Rect box = LayerBox(saved.RegionMask, 1);
  const double slack = 1 / zoom + 2;
  EXPECT_NEAR(box.x, kPictureWidth / 10.0 - kBrushRadius, slack);
  EXPECT_NEAR(box.x + box.width, kPictureWidth * 9 / 10.0 + kBrushRadius, slack);
  EXPECT_NEAR(box.y, kPictureHeight / 2.0 - kBrushRadius, slack);
  EXPECT_NEAR(box.height, 2 * kBrushRadius + 1, 2);
  for (int px = box.x + kBrushRadius; px < box.x + box.width - kBrushRadius; ++px)
    ASSERT_EQ(cv::RegionCodeOf(saved.RegionMask.Pixel(px, kPictureHeight / 2)), 1) << px;
  EXPECT_EQ(std::stol(info["Layer1"]) + std::stol(info["Layer0"]), int64_t{kPictureWidth} * kPictureHeight);

  // Undo the stroke and save again: the mask is empty.
  const std::string painted = cvtest::ReadFile(out);
  ASSERT_TRUE(Key(x, "ctrl+z"));
  ASSERT_TRUE(Key(x, "ctrl+s"));
  ASSERT_TRUE(WaitForWrite(out, painted)) << studio.Log();
  info = CvpInfo(out);
  EXPECT_EQ(info["Layer0"], std::to_string(kPictureWidth * kPictureHeight));
  EXPECT_EQ(info["Layer1"], "0");

  // Nothing is unsaved now: Ctrl+Q ends the program without a question.
  ASSERT_TRUE(Key(x, "ctrl+q"));
  EXPECT_EQ(studio.WaitExit(20s), 0) << studio.Log();
}

// The selection tools with real input: W chooses the magic wand (the canvas has the keys),
// a click on the water of a photo selects it, Ctrl+F fills it with layer 1, Ctrl+S saves.
// The saved mask holds the water rows and nothing of the sky above them.
TEST_F(StudioE2E, MagicWandSelectsTheWaterAndCtrlFFillsIt) {
  const Xvfb& x = *x_;
  for (const char* sub : {"config", "runtime", "tmp"}) fs::create_directories(dir_.path() / sub);
  fs::permissions(dir_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  // Sky in the colour FindPicture looks for above a band of water with a ripple of +-3.
  constexpr int kWaterTop = 240;
  cv::Bitmap32 photo(kPictureWidth, kPictureHeight, kPictureColour);
  for (int y = kWaterTop; y < kPictureHeight; ++y)
    for (int px = 0; px < kPictureWidth; ++px) {
      const int ripple = ((px / 7 + y / 3) % 7) - 3;
      photo.SetPixel(px, y, cv::Rgb(30, static_cast<uint8_t>(70 + ripple), static_cast<uint8_t>(150 + ripple)));
    }
  const std::string picture = dir_.file("lake.jpg");
  cvtest::WriteFile(picture, cv::EncodeJpeg(photo, 95));
  const std::string out = dir_.file("lake.cvp");
  Process studio({studio_, "-o", out, picture}, Env(), dir_.file("studio.log"));
  const std::optional<WindowInfo> window = WaitForWindow(x, "lake.cvp.*cvstudio");
  ASSERT_TRUE(window) << "no studio window: " << studio.Log();
  std::optional<Rect> shown, previous;
  ASSERT_TRUE(Eventually([&] {
    previous = shown;
    shown = FindPicture(x.Screenshot(), kPictureColour);
    return shown && previous && shown->x == previous->x && shown->y == previous->y && shown->width == previous->width;
  })) << "the picture is not on the screen: " << studio.Log();
  const double zoom = static_cast<double>(shown->width) / kPictureWidth;
  ASSERT_TRUE(Key(x, "w"));
  const int waterX = shown->x + shown->width / 2;
  const int waterY = shown->y + static_cast<int>((kWaterTop + 80) * zoom);
  ASSERT_TRUE(Click(x, waterX, waterY));
  ASSERT_TRUE(Key(x, "ctrl+f"));
  std::this_thread::sleep_for(500ms);
  KeepScreenshot(x, window->area, "studio-magic-wand.png");
  ASSERT_TRUE(Key(x, "ctrl+s"));
  ASSERT_TRUE(WaitForWrite(out, "")) << studio.Log();

  cv::PictureProject saved;
  saved.Load(out);
  const Rect box = LayerBox(saved.RegionMask, 1);
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.width, kPictureWidth);
  EXPECT_NEAR(box.y, kWaterTop, 2);
  EXPECT_EQ(box.y + box.height, kPictureHeight);
  std::map<std::string, std::string> info = CvpInfo(out);
  EXPECT_NEAR(std::stol(info["Layer1"]), int64_t{kPictureWidth} * (kPictureHeight - kWaterTop), 2 * kPictureWidth);
  ASSERT_TRUE(Key(x, "ctrl+q"));
  EXPECT_EQ(studio.WaitExit(20s), 0) << studio.Log();
}

// File > Open of a second photo of the same size shows the second photo on the canvas (the
// canvas fits the picture, so it draws a shrunk copy that must be of the new photo).
TEST_F(StudioE2E, OpeningASecondPhotoOfTheSameSizeShowsIt) {
  const Xvfb& x = *x_;
  for (const char* sub : {"config", "runtime", "tmp"}) fs::create_directories(dir_.path() / sub);
  fs::permissions(dir_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  constexpr uint32_t kSecondColour = 0x8C3C78;  // a purple no part of the window has
  // Larger than the canvas, so it is shown shrunk.
  const std::string first = dir_.file("first.jpg"), second = dir_.file("second.jpg");
  cvtest::WriteFile(first, cv::EncodeJpeg(cv::Bitmap32(1600, 1000, kPictureColour), 95));
  cvtest::WriteFile(second, cv::EncodeJpeg(cv::Bitmap32(1600, 1000, kSecondColour), 95));
  Process studio({studio_, first}, Env(), dir_.file("studio.log"));
  const std::optional<WindowInfo> window = WaitForWindow(x, "first.jpg.*cvstudio");
  ASSERT_TRUE(window) << "no studio window: " << studio.Log();
  ASSERT_TRUE(Eventually([&] { return FindPicture(x.Screenshot(), kPictureColour).has_value(); }))
      << "the first photo is not on the screen: " << studio.Log();

  ASSERT_TRUE(Key(x, "ctrl+o"));
  const std::optional<WindowInfo> dialog = WaitForWindow(x, "^Open$");
  ASSERT_TRUE(dialog) << studio.Log();
  ASSERT_TRUE(Click(x, dialog->area.x + dialog->area.width / 2, dialog->area.y + 4));
  std::this_thread::sleep_for(300ms);
  // The file name field has the keys: the whole path, then Return.
  ASSERT_EQ(XdoTool(x, {"type", "--delay", "5", second}).exitCode, 0);
  ASSERT_TRUE(Key(x, "Return"));
  ASSERT_TRUE(WaitForWindow(x, "second.jpg.*cvstudio")) << studio.Log();
  std::optional<Rect> shown;
  EXPECT_TRUE(Eventually([&] {
    const cv::Bitmap32 shot = x.Screenshot();
    shown = FindPicture(shot, kSecondColour);
    // The canvas shows the second photo as wide as it showed the first.
    return shown && shown->width > 300 && !FindPicture(shot, kPictureColour);
  }, 10s)) << "the canvas still shows the first photo";
  KeepScreenshot(x, window->area, "studio-second-photo.png");
  // Without a window manager the keys go back to the window once it is clicked.
  ASSERT_TRUE(Click(x, window->area.x + 8, window->area.y + window->area.height - 8));
  ASSERT_TRUE(Key(x, "ctrl+q"));
  EXPECT_EQ(studio.WaitExit(20s), 0) << studio.Log();
}

// Under a window manager the editor has the keyboard again once Make's Ready message is
// answered: the message closes together with the dialog it belongs to, and openbox then gave
// the keys to no window (Ctrl+M and every other key went nowhere until the author clicked).
TEST_F(StudioE2E, TheEditorHasTheKeysAgainAfterMake) {
  if (!OnPath("openbox")) GTEST_SKIP() << "openbox missing";
  const fs::path content = cvtest::BinaryDir() / "demo" / "content";
  if (!fs::exists(content / "lake.cvp")) GTEST_SKIP() << "demo not built";
  const Xvfb& x = *x_;
  for (const char* sub : {"config", "runtime", "tmp"}) fs::create_directories(dir_.path() / sub);
  fs::permissions(dir_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  for (const char* name : {"lake.cvp", "water.wav"}) fs::copy_file(content / name, dir_.path() / name);
  Process wm({"openbox", "--sm-disable"}, {x.DisplayEnv(), "HOME=" + dir_.path().string(), "XDG_CONFIG_HOME=" + dir_.file("config")},
             dir_.file("openbox.log"));
  Process studio({studio_, "--engine", (cvtest::BinaryDir() / "src" / "app" / "cvsaver").string(), dir_.file("lake.cvp")}, Env(),
                 dir_.file("studio.log"));
  auto active = [&] {
    std::string name = XdoTool(x, {"getactivewindow", "getwindowname"}).out;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
  };
  auto becomes = [&](const std::string& title) { return Eventually([&] { return active() == title; }, 20s); };
  ASSERT_TRUE(becomes("lake.cvp — cvstudio")) << active() << "\n" << studio.Log() << wm.Log();
  // The focus is lost or not by a race with the window manager: a few rounds show it.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Key(x, "ctrl+m"));
    ASSERT_TRUE(becomes("Make Screensaver")) << active();
    ASSERT_TRUE(Key(x, "Return"));  // Make
    ASSERT_TRUE(becomes("Screensaver Ready")) << active() << "\n" << studio.Log();
    ASSERT_TRUE(Key(x, "Return"));  // OK
    ASSERT_TRUE(becomes("lake.cvp — cvstudio")) << "the keys go to: '" << active() << "'";
  }
  ASSERT_TRUE(Key(x, "ctrl+q"));
  EXPECT_EQ(studio.WaitExit(20s), 0) << studio.Log();
}

// A demo scene in the editor: its layers over the picture, the live water on the canvas, the
// Make Screensaver dialog building a screensaver of it, and the full-screen preview run by
// the engine until the pointer moves. Each view is kept as a screenshot for the README.
TEST_F(StudioE2E, DemoSceneLivePreviewScreensaverAndFullScreen) {
  const Xvfb& x = *x_;
  const fs::path content = cvtest::BinaryDir() / "demo" / "content";
  if (!fs::exists(content / "lake.cvp")) GTEST_SKIP() << "demo not built";
  for (const char* sub : {"config", "runtime", "tmp"}) fs::create_directories(dir_.path() / sub);
  fs::permissions(dir_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  for (const char* name : {"lake.cvp", "water.wav"}) fs::copy_file(content / name, dir_.path() / name);
  const std::string lake = dir_.file("lake.cvp");
  // The sanitizer build beside this cvstudio is refused unless named.
  Process studio({studio_, "--engine", (cvtest::BinaryDir() / "src" / "app" / "cvsaver").string(), lake}, Env(),
                 dir_.file("studio.log"));
  const std::optional<WindowInfo> window = WaitForWindow(x, "lake.cvp.*cvstudio");
  ASSERT_TRUE(window) << "no studio window: " << studio.Log();
  // The window system gets each window's own title, nothing appended.
  EXPECT_EQ(TitlesOf(x, window->id).netWmName, "lake.cvp — cvstudio");
  const Rect w = window->area;
  std::this_thread::sleep_for(1500ms);  // the first frames of the preview
  KeepScreenshot(x, w, "studio-editor.png");

  // The water over the editor: the canvas itself moves.
  ASSERT_TRUE(Key(x, "F6"));
  std::this_thread::sleep_for(1s);
  const Rect canvas{w.x + 60, w.y + 120, w.width / 2, w.height / 2};
  const cv::Bitmap32 first = x.Screenshot();
  EXPECT_TRUE(Eventually([&] { return CountDifferent(first, x.Screenshot(), canvas, 2) > 50; }, 5s))
      << "the canvas does not show the moving water";
  KeepScreenshot(x, w, "studio-preview-over.png");

  // Make Screensaver: the saved project is in the list; Make writes the screensaver.
  ASSERT_TRUE(Key(x, "ctrl+m"));
  const std::optional<WindowInfo> dialog = WaitForWindow(x, "^Make Screensaver$");
  ASSERT_TRUE(dialog) << studio.Log();
  EXPECT_EQ(TitlesOf(x, dialog->id).netWmName, "Make Screensaver");
  std::this_thread::sleep_for(500ms);
  KeepScreenshot(x, dialog->area, "studio-make-screensaver.png");
  // Without a window manager a new window gets the keys once it is clicked.
  ASSERT_TRUE(Click(x, dialog->area.x + dialog->area.width / 2, dialog->area.y + 4));
  ASSERT_TRUE(Key(x, "Return"));  // Make, the default button
  const std::string scr = dir_.file("Mountain Lake.scr");
  ASSERT_TRUE(Eventually([&] { return fs::exists(scr); }, 30s)) << studio.Log();
  const std::optional<WindowInfo> ready = WaitForWindow(x, "^Screensaver Ready$");
  ASSERT_TRUE(ready) << studio.Log();
  ASSERT_TRUE(Click(x, ready->area.x + ready->area.width / 2, ready->area.y + 4));
  ASSERT_TRUE(Key(x, "Return"));
  ASSERT_TRUE(Eventually([&] { return XdoTool(x, {"search", "--onlyvisible", "--name", "^Make Screensaver$"}).exitCode != 0; }))
      << "the dialog stayed open";
  const cvtest::RunResult settings = cvtest::Run({(cvtest::BinaryDir() / "src" / "app" / "cvtool").string(), "settings", scr},
                                                 {"TMPDIR=" + dir_.file("tmp")});
  EXPECT_EQ(settings.exitCode, 0) << settings.err;
  EXPECT_NE(settings.out.find("ProductName=Mountain Lake"), std::string::npos) << settings.out;
  EXPECT_NE(settings.out.find("lake.cvp=TRUE"), std::string::npos) << settings.out;

  // The full-screen preview covers the screen with the show until the pointer moves.
  const cv::Bitmap32 before = x.Screenshot();
  const Rect menuBar{w.x, w.y, w.width, 20};
  ASSERT_TRUE(Click(x, w.x + 8, w.y + w.height - 8));  // the status bar: the window has the keys again
  ASSERT_TRUE(Key(x, "F5"));
  ASSERT_TRUE(Eventually([&] { return CountDifferent(before, x.Screenshot(), menuBar, 2) > menuBar.width / 4; }, 30s))
      << "no full-screen show: " << studio.Log();
  std::this_thread::sleep_for(1s);
  KeepScreenshot(x, Whole(x.Screenshot()), "studio-fullscreen-preview.png");
  ASSERT_TRUE(Eventually([&] {
    MouseMoveRelative(x, 40, 40);
    MouseMoveRelative(x, -40, -40);
    return CountDifferent(before, x.Screenshot(), menuBar, 2) < 10;
  }, 30s)) << "the show did not end: " << studio.Log();

  ASSERT_TRUE(Click(x, w.x + 8, w.y + w.height - 8));
  ASSERT_TRUE(Key(x, "ctrl+q"));
  EXPECT_EQ(studio.WaitExit(20s), 0) << studio.Log();
}

}  // namespace
