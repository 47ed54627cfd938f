// Plain pictures made for the screen: large JPEGs decoded at a DCT scale near the size shown,
// reductions beyond 2:1 averaged over areas (no moiré), everything else as the bilinear fit
// has always made it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/TestUtil.h"
#include "image/JpegCodec.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"
#include "image/Resample.h"
#include "show/PictureLoader.h"
#include "show/Slideshow.h"

namespace cv {
namespace {

// The plain area average, in doubles: each destination pixel the mean of the source area it
// covers, edge pixels weighted by the part covered.
Bitmap32 AreaReference(const Bitmap32& src, int W, int H) {
  Bitmap32 out(W, H);
  const double sx = static_cast<double>(src.Width()) / W, sy = static_cast<double>(src.Height()) / H;
  for (int y = 0; y < H; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < W; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double sum[3] = {0, 0, 0}, area = 0;
      for (int j = static_cast<int>(y0); j < src.Height() && j < y1; ++j) {
        const double wy = std::min<double>(y1, j + 1) - std::max<double>(y0, j);
        for (int i = static_cast<int>(x0); i < src.Width() && i < x1; ++i) {
          const double wgt = wy * (std::min<double>(x1, i + 1) - std::max<double>(x0, i));
          const uint32_t p = src.Pixel(i, j);
          for (int c = 0; c < 3; ++c) sum[c] += wgt * ((p >> (8 * c)) & 0xFF);
          area += wgt;
        }
      }
      uint32_t v = 0;
      for (int c = 0; c < 3; ++c) v |= static_cast<uint32_t>(std::lround(sum[c] / area)) << (8 * c);
      out.SetPixel(x, y, v);
    }
  }
  return out;
}

// Root-mean-square difference of the colour bytes.
double Rms(const Bitmap32& a, const Bitmap32& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>((a.Pixel(x, y) >> (8 * c)) & 0xFF) - ((b.Pixel(x, y) >> (8 * c)) & 0xFF);
        sum += d * d;
      }
  return std::sqrt(sum / (3.0 * static_cast<double>(a.PixelCount())));
}

PreparedPicture Prepare(const std::string& file, int screenW, int screenH, bool proportional) {
  LoadRequest r;
  r.File = file;
  r.ScreenWidth = screenW;
  r.ScreenHeight = screenH;
  r.Stretch = true;
  r.Proportional = proportional;
  PreparedPicture p = PreparePicture(r);
  if (p.Error) std::rethrow_exception(p.Error);
  return p;
}

// A zone plate: rings whose frequency grows outwards to near the sampling limit, the worst
// case for a resize that skips source pixels.
Bitmap32 ZonePlate(int w, int h) {
  Bitmap32 b(w, h);
  const double k = M_PI / (2.0 * std::max(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      const uint32_t v = static_cast<uint32_t>(std::lround(127.5 + 127.5 * std::cos(k * (dx * dx + dy * dy))));
      b.SetPixel(x, y, v * 0x010101u);
    }
  return b;
}

TEST(PlainPictureFit, ReductionsBeyondHalfShowNoMoire) {
  const Bitmap32 plate = ZonePlate(4000, 3000);
  const Bitmap32 want = AreaReference(plate, 1920, 1080);
  Bitmap32 bilinear(1920, 1080);
  SmoothResize(plate, bilinear);
  const double today = Rms(bilinear, want);
  ASSERT_GT(today, 20.0) << "the pattern does not show the bilinear resize's moiré";

  cvtest::TempDir dir;
  const std::string png = dir.file("plate.png");
  SavePngFile(png, plate);
  const PreparedPicture p = Prepare(png, 1920, 1080, false);
  ASSERT_EQ(p.Fitted.Width(), 1920);
  ASSERT_EQ(p.Fitted.Height(), 1080);
  EXPECT_LE(Rms(p.Fitted, want), today / 3) << "bilinear " << today;
  EXPECT_LE(Rms(p.Fitted, want), 1.0);

  // A JPEG of it: halved in the DCT, then averaged; judged against the full decode's areas.
  const std::string jpg = dir.file("plate.jpg");
  cvtest::WriteFile(jpg, EncodeJpeg(plate, 95));
  const Bitmap32 decoded = DecodeJpeg(ReadFileBytes(jpg));
  const Bitmap32 wantJpeg = AreaReference(decoded, 1920, 1080);
  SmoothResize(decoded, bilinear);
  const PreparedPicture q = Prepare(jpg, 1920, 1080, false);
  EXPECT_LE(Rms(q.Fitted, wantJpeg), Rms(bilinear, wantJpeg) / 3);
}

// A smooth picture (so every good resize agrees) with a sharp corner mark, as a JPEG.
Bitmap32 SmoothPicture(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t r = static_cast<uint32_t>(255 * x / std::max(1, w - 1));
      const uint32_t g = static_cast<uint32_t>(255 * y / std::max(1, h - 1));
      const uint32_t bl = static_cast<uint32_t>(128 + 100 * std::sin((x + y) * 6.0 / (w + h)));
      b.SetPixel(x, y, (r << 16) | (g << 8) | bl);
    }
  return b;
}

TEST(PlainPictureFit, DctScaledDecodeKeepsSizesAndPixels) {
  struct Case { int w, h, screenW, screenH; bool proportional; bool asToday; };
  const Case cases[] = {
      {800, 600, 1920, 1080, true, true},     // enlarged
      {1600, 1200, 1024, 768, false, true},   // under 2:1
      {2048, 1536, 1024, 768, false, true},   // exactly 2:1
      {2050, 1538, 1024, 768, false, false},  // just over: the DCT halves it
      {4096, 3072, 1024, 768, false, false},  // 4:1 exactly: a quarter
      {7680, 4320, 1920, 1080, true, false},  // 8K to 1080p
      {3000, 2000, 640, 400, true, false},    // proportional, to 600 x 400: a quarter
      {5000, 600, 1920, 1080, false, true},   // 2.6:1 across but enlarged down: no scale covers it
      {1200, 9000, 1280, 1024, true, false},  // tall, to 171 x 1024: an eighth
  };
  cvtest::TempDir dir;
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " on " + std::to_string(c.screenW) +
                              "x" + std::to_string(c.screenH);
    const Bitmap32 source = SmoothPicture(c.w, c.h);
    const std::string jpg = dir.file("p.jpg");
    cvtest::WriteFile(jpg, EncodeJpeg(source, 92));
    const Bitmap32 full = DecodeJpeg(ReadFileBytes(jpg));
    const DisplaySize size = PlainDisplaySize(true, c.proportional, c.screenW, c.screenH, c.w, c.h);
    Bitmap32 before(size.Width, size.Height);
    SmoothResize(full, before);

    const PreparedPicture p = Prepare(jpg, c.screenW, c.screenH, c.proportional);
    ASSERT_EQ(p.Fitted.Width(), size.Width) << where;
    ASSERT_EQ(p.Fitted.Height(), size.Height) << where;
    EXPECT_EQ(p.DisplayWidth, size.Width) << where;
    EXPECT_EQ(p.DisplayHeight, size.Height) << where;
    if (c.asToday) {
      EXPECT_EQ(Rms(p.Fitted, before), 0.0) << where;
    } else {
      EXPECT_LE(Rms(p.Fitted, AreaReference(full, size.Width, size.Height)), 2.0) << where;
      EXPECT_LE(Rms(p.Fitted, before), 3.0) << where;
    }
  }
}

}  // namespace
}  // namespace cv
