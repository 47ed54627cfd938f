// cvstudio end to end on a real X server (Xvfb) with real input: `cvstudio -o OUT.cvp
// picture.jpg` opens the picture, a brush drag across its middle paints layer 1 and Ctrl+S
// writes OUT.cvp, which `cvtool cvp info` and the runtime's reader show with layer-1 pixels
// along the drag and none elsewhere; Ctrl+Z and Ctrl+S again write an empty mask. A second
// test shows a demo scene with its layers, the live water over the editor and the full-screen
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

// The window's part of the screen as a PNG in the build folder, for the README.
void KeepScreenshot(const Xvfb& x, const Rect& area, const std::string& name) {
  const cv::Bitmap32 shot = x.Screenshot();
  cv::Bitmap32 part(area.width, area.height);
  part.DrawRect(0, 0, shot, area.x, area.y, area.width, area.height);
  cv::SavePngFile((cvtest::BinaryDir() / name).string(), part);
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
  std::optional<Rect> shown;
  ASSERT_TRUE(Eventually([&] { return (shown = FindPicture(x.Screenshot(), kPictureColour)).has_value(); }))
      << "the picture is not on the screen: " << studio.Log();
  const Rect p = *shown;
  const double zoom = static_cast<double>(p.width) / kPictureWidth;
  EXPECT_NEAR(p.height, kPictureHeight * zoom, 3);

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

}  // namespace
