#include <gtest/gtest.h>

#include "image/Bitmap32.h"

namespace cv {
namespace {

TEST(Bitmap32, DrawClipsOnEverySide) {
  Bitmap32 src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1));
  struct Case { int x, y; };
  for (Case c : {Case{-1, -1}, Case{2, 2}, Case{-2, 1}, Case{1, -2}, Case{5, 5}}) {
    Bitmap32 dst(4, 4, 0xFFFFFF);
    dst.Draw(c.x, c.y, src);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        int sx = x - c.x, sy = y - c.y;
        uint32_t want = (sx >= 0 && sx < 3 && sy >= 0 && sy < 3) ? src.Pixel(sx, sy) : 0xFFFFFFu;
        ASSERT_EQ(dst.Pixel(x, y), want) << "offset " << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

TEST(Bitmap32, StretchNearestCopiesWholePixels) {
  Bitmap32 mask(2, 2, 0);
  mask.SetPixel(0, 0, 0x00000001);
  Bitmap32 big = Bitmap32::StretchNearest(mask, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.Pixel(x, y), (x < 2 && y < 2) ? 1u : 0u);
}

}  // namespace
}  // namespace cv
