// Pictures of four solid quarters, and reading a quarter's colour back through JPEG's losses:
// what the orientation and Exif thumbnail tests look at.
#pragma once

#include <cstdint>

#include "image/Bitmap32.h"

namespace cv::test {

inline constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A picture of four solid quarters; quarters of 32 x 16 keep the JPEG blocks clean.
inline Bitmap32 Quarters(int w, int h, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
  Bitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.SetPixel(x, y, y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br));
  return bmp;
}

// The nearest of the four quarter colours.
inline uint32_t Classify(uint32_t c) {
  uint32_t best = 0;
  int bestDist = 1 << 30;
  for (uint32_t k : {kRed, kGreen, kBlue, kWhite}) {
    const int dr = RedOf(c) - RedOf(k), dg = GreenOf(c) - GreenOf(k), db = BlueOf(c) - BlueOf(k);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = k;
    }
  }
  return best;
}

}  // namespace cv::test
