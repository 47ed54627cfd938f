#include "image/Resample.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cv {

// Destination pixel (x, y) samples the source at (x * (w - 1) / W, y * (h - 1) / H), each
// quotient truncated to 15 fraction bits. The integer parts pick the upper-left neighbour,
// the fractions f give the weights (1 - f) and f per axis; the four products of the two axes'
// weights are themselves truncated to 15 bits, and the weighted sum is shifted right by 15.
// Since x < W the sample stays below w - 1, so the right and lower neighbours always exist:
// the last source column and row are approached but never reached.
void SmoothResize(const FastBitmap24& src, FastBitmap24& dst) {
  const int W = dst.Width(), H = dst.Height(), w = src.Width(), h = src.Height();
  if (W < 1 || H < 1 || w < 1 || h < 1) return;
  if (W == w && H == h) {
    for (int y = 0; y < H; ++y) std::memcpy(dst.Row(y), src.Row(y), static_cast<size_t>(W) * 3);
    return;
  }
  if (w == 1) {
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = src.Row(static_cast<int>(int64_t{y} * h / H));
      uint8_t* d = dst.Row(y);
      for (int x = 0; x < W; ++x, d += 3) std::memcpy(d, s, 3);
    }
    return;
  }
  std::vector<int32_t> colIndex(static_cast<size_t>(W)), colFrac(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    const int64_t fx = (int64_t{x} * (w - 1) << 15) / W;
    colIndex[static_cast<size_t>(x)] = static_cast<int32_t>(fx >> 15);
    colFrac[static_cast<size_t>(x)] = static_cast<int32_t>(fx & 0x7FFF);
  }
  for (int y = 0; y < H; ++y) {
    const int64_t fy = (int64_t{y} * (h - 1) << 15) / H;
    const int iy = static_cast<int>(fy >> 15);
    const uint32_t wy1 = static_cast<uint32_t>(fy & 0x7FFF), wy0 = 32768 - wy1;
    const uint8_t* r0 = src.Row(iy);
    const uint8_t* r1 = src.Row(std::min(iy + 1, h - 1));  // a one-row source has weight 0 here
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < W; ++x, d += 3) {
      const uint32_t wx1 = static_cast<uint32_t>(colFrac[static_cast<size_t>(x)]), wx0 = 32768 - wx1;
      const uint32_t w00 = (wx0 * wy0) >> 15, w10 = (wx1 * wy0) >> 15;
      const uint32_t w01 = (wx0 * wy1) >> 15, w11 = (wx1 * wy1) >> 15;
      const size_t o = static_cast<size_t>(colIndex[static_cast<size_t>(x)]) * 3;
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>(
            (r0[o + c] * w00 + r0[o + 3 + c] * w10 + r1[o + c] * w01 + r1[o + 3 + c] * w11) >> 15);
    }
  }
}

void ResampleBitmap(const Bitmap32& source, Bitmap32& dest) {
  if (source.Empty() || dest.Empty()) return;
  FastBitmap24 from, to(dest.Width(), dest.Height());
  from.LoadFromBitmap(source);
  SmoothResize(from, to);
  to.DrawTo(dest, 0, 0);
}

}  // namespace cv
