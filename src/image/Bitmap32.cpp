/*
 * Keeps a bitmap's two sides and its pixel vector in step, and copies or scales pixels between
 * bitmaps. Resize and Draw both end in DrawRect, which does the clipping for them.
 */
#include "image/Bitmap32.h"

#include <algorithm>
#include <cstring>

namespace cv {

void Bitmap32::SetSize(int width, int height, uint32_t fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // One zero side clears both, so empty bitmaps compare equal whatever size was asked for.
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
}

void Bitmap32::Resize(int width, int height) {
  Bitmap32 next(width, height, 0);
  next.Draw(0, 0, *this);
  *this = std::move(next);
}

void Bitmap32::Fill(uint32_t c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Bitmap32::Draw(int x, int y, const Bitmap32& src) { DrawRect(x, y, src, 0, 0, src.width_, src.height_); }

void Bitmap32::DrawRect(int x, int y, const Bitmap32& src, int srcX, int srcY, int w, int h) {
  // Clip the source rectangle to the source, then the destination to this bitmap.
  if (srcX < 0) { x -= srcX; w += srcX; srcX = 0; }
  if (srcY < 0) { y -= srcY; h += srcY; srcY = 0; }
  w = std::min(w, src.width_ - srcX);
  h = std::min(h, src.height_ - srcY);
  // Ten pixels drawn at x = -3 become srcX + 3, w = 7, x = 0.
  if (x < 0) { srcX -= x; w += x; x = 0; }
  if (y < 0) { srcY -= y; h += y; y = 0; }
  w = std::min(w, width_ - x);
  h = std::min(h, height_ - y);
  // Without overlap w or h is negative here, and the cast to size_t below would make it huge.
  if (w <= 0 || h <= 0) return;
  for (int row = 0; row < h; ++row)
    std::memcpy(Row(y + row) + x, src.Row(srcY + row) + srcX, static_cast<size_t>(w) * 4);
}

Bitmap32 Bitmap32::StretchNearest(const Bitmap32& src, int w, int h) {
  Bitmap32 dst(w, h);
  if (dst.Empty() || src.Empty()) return dst;
  std::vector<int> xs(static_cast<size_t>(dst.width_));
  for (int x = 0; x < dst.width_; ++x)
    xs[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * src.width_ / dst.width_);
  for (int y = 0; y < dst.height_; ++y) {
    // Rounding down keeps the row below src.height_: 2 rows stretched to 4 are read as 0, 0, 1, 1.
    const uint32_t* s = src.Row(static_cast<int>(static_cast<int64_t>(y) * src.height_ / dst.height_));
    uint32_t* d = dst.Row(y);
    for (int x = 0; x < dst.width_; ++x) d[x] = s[xs[static_cast<size_t>(x)]];
  }
  return dst;
}

}  // namespace cv
