// A screensaver packed from a folder without a form of its own, configured on a real X server
// (Xvfb): "/C" shows the standard main window with the folder's pictures (PNG, WebP, JPEG and
// BMP) in the grid and the preview, Next moves the preview, About opens the About window with
// the publisher and web site, and Close ends the program. Screenshots of both windows are
// written as PNG files into the test's output folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webp/encode.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

// A small seascape: sky and sea gradients, a sun, ripples; `tone` shifts the time of day.
cv::Bitmap32 Seascape(int w, int h, double tone) {
  cv::Bitmap32 bmp(w, h);
  const int horizon = h * 11 / 20;
  const double sunX = w * (0.2 + 0.6 * tone), sunY = horizon - h * (0.12 + 0.18 * std::sin(tone * 3.14159));
  auto mix = [](int a, int b, double t) { return int(a + (b - a) * std::clamp(t, 0.0, 1.0)); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int r, g, b;
      if (y < horizon) {
        const double t = double(y) / horizon;
        r = mix(int(40 + 180 * tone), 250, t);
        g = mix(int(90 + 60 * tone), int(190 - 60 * tone), t);
        b = mix(int(200 - 120 * tone), int(150 - 80 * tone), t);
        if (std::hypot(x - sunX, y - sunY) < h * 0.07) r = 255, g = 236, b = 170;
      } else {
        const double t = double(y - horizon) / (h - horizon);
        const double ripple = 0.5 + 0.5 * std::sin(x * 0.15 + y * 0.9 + 7 * tone);
        r = mix(int(30 + 80 * tone), 10, t) + int(20 * ripple);
        g = mix(int(90 + 20 * tone), 40, t) + int(25 * ripple);
        b = mix(150, 90, t) + int(30 * ripple);
      }
      bmp.SetPixel(x, y, cv::Rgb(uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)),
                                 uint8_t(std::clamp(b, 0, 255))));
    }
  }
  return bmp;
}

std::vector<uint8_t> EncodeWebp(const cv::Bitmap32& bmp) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(bmp.Pixel(x, y) >> shift));
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeRGB(rgb.data(), bmp.Width(), bmp.Height(), bmp.Width() * 3, 90, &out);
  std::vector<uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// The part of a screenshot inside `area`.
cv::Bitmap32 Crop(const cv::Bitmap32& shot, Rect area) {
  cv::Bitmap32 out(area.width, area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) out.SetPixel(x, y, shot.Pixel(area.x + x, area.y + y));
  return out;
}

class StandardWindowsE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    x_ = std::make_unique<Xvfb>(1024, 768);
    ASSERT_TRUE(x_->Ok()) << x_->Error();
    output_ = cvtest::BinaryDir() / "tests" / "e2e" / "output";
    fs::create_directories(output_);
  }

  // The screen once the last paint has reached the frame buffer file.
  cv::Bitmap32 Shot() {
    std::this_thread::sleep_for(800ms);
    return x_->Screenshot();
  }

  std::unique_ptr<Xvfb> x_;
  fs::path output_;
};

TEST_F(StandardWindowsE2E, PackedFolderShowsTheStandardWindows) {
  const Xvfb& x = *x_;
  cvtest::TempDir dir;
  const fs::path photos = dir.path() / "Harbour Lights";
  fs::create_directories(photos);
  cvtest::WriteFile(photos / "1 Dawn.png", cv::EncodePng(Seascape(320, 240, 0.1)));
  cvtest::WriteFile(photos / "2 Noon.webp", EncodeWebp(Seascape(320, 240, 0.35)));
  cv::SaveBmpFile((photos / "3 Evening.bmp").string(), Seascape(320, 240, 0.65));
  cvtest::WriteFile(photos / "10 Dusk.jpg", cv::EncodeJpeg(Seascape(320, 240, 0.9), 90));
  cvtest::WriteFile(photos / "list.txt", std::string("not a picture"));

  const std::string scr = dir.file("Harbour.scr");
  const cvtest::RunResult packed = cvtest::Run(
      {(cvtest::BinaryDir() / "src/app/cvtool").string(), "pack", "--from-folder", photos.string(),
       "--publisher", "Ombrel Studio", "--website", "https://ombrel.example/", "-o", scr, "--engine",
       (cvtest::BinaryDir() / "src/app/cvsaver").string()});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  const std::string tmp = dir.file("tmp");
  fs::create_directories(tmp);
  chmod(tmp.c_str(), 0700);
  Process saver({scr, "/C"},
                {x.DisplayEnv(), "TMPDIR=" + tmp, "XDG_RUNTIME_DIR=" + tmp, "SDL_AUDIODRIVER=dummy",
                 "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"},
                dir.file("saver.log"));
  const std::optional<WindowInfo> main = WaitForWindow(x, "^Harbour Lights$");
  ASSERT_TRUE(main) << "no window Harbour Lights: " << saver.Log();
  const Rect m = main->area;
  // The form is designed at 720 x 480 for 96 dots per inch and scaled to the screen's.
  const double scale = m.width / 720.0;
  EXPECT_NEAR(m.height, 480 * scale, 2);
  auto at = [&](int dx, int dy) { return std::pair{m.x + int(dx * scale), m.y + int(dy * scale)}; };

  EXPECT_TRUE(MouseMove(x, x.Width() - 1, x.Height() - 1));  // the pointer out of the pictures
  const cv::Bitmap32 first = Shot();
  cv::SavePngFile((output_ / "standard-config-main.png").string(), Crop(first, m));
  EXPECT_GT(CountColours(first, m, 2), 200) << "the window does not look drawn";
  // The grid (left) holds four thumbnails of seascapes: many colours; the preview (right)
  // shows the first picture.
  const auto [gx, gy] = at(8, 58);
  const Rect grid{gx, gy, int(420 * scale), int(370 * scale)};
  const auto [px, py] = at(436, 58);
  const Rect preview{px + 4, py + 4, int(276 * scale) - 8, int(207 * scale) - 8};
  EXPECT_GT(CountColours(first, grid, 2), 100);
  EXPECT_GT(CountColours(first, preview, 2), 100);

  // Next: the preview shows the second picture.
  const auto [nx, ny] = at(100 + 44, 436 + 8 + 14);
  EXPECT_TRUE(Click(x, nx, ny));
  const cv::Bitmap32 second = Shot();
  const int changed = CountDifferent(first, second, preview, 3), total = CountSampled(second, preview, 3);
  EXPECT_GT(changed, total / 3) << "the preview did not move on: " << changed << " of " << total;
  EXPECT_LT(CountDifferent(first, second, grid, 3), CountSampled(second, grid, 3) / 10);

  // About opens its window with the product name, the publisher and the web site.
  const auto [ax, ay] = at(532 + 4 + 42, 436 + 8 + 14);
  EXPECT_TRUE(Click(x, ax, ay));
  const std::optional<WindowInfo> about = WaitForWindow(x, "^About Harbour Lights$");
  ASSERT_TRUE(about) << "no About window: " << saver.Log();
  const Rect a = about->area;
  EXPECT_NEAR(a.width, 420 * scale, 2);
  EXPECT_TRUE(MouseMove(x, x.Width() - 1, x.Height() - 1));
  const cv::Bitmap32 aboutShot = Shot();
  cv::SavePngFile((output_ / "standard-config-about.png").string(), Crop(aboutShot, a));
  // Three text lines and the link: dark and blue text on the window colour.
  const Rect text{a.x + int(16 * scale), a.y + int(16 * scale), int(388 * scale), int(80 * scale)};
  EXPECT_GT(CountColours(aboutShot, text, 1), 8);

  // The About window's Close, then the main window's Close end the program normally.
  EXPECT_TRUE(Click(x, a.x + int((328 + 42) * scale), a.y + int((156 + 8 + 14) * scale)));
  EXPECT_TRUE(Eventually([&] {
    return XdoTool(x, {"search", "--onlyvisible", "--name", "^About Harbour Lights$"}).exitCode != 0;
  }, 10s)) << "the About window stayed";
  const auto [cx, cy] = at(532 + 96 + 42, 436 + 8 + 14);
  EXPECT_TRUE(Click(x, cx, cy));
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
}

}  // namespace
