/*
 * Keeps the pixels in one byte block with a table of pointers to its rows. SetSize lays out both,
 * LoadFromBitmap fills them from 32-bit pixels and DrawTo writes them back.
 */
#include "image/FastBitmap24.h"

#include <algorithm>

namespace cv {

void FastBitmap24::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  // Rounds up to a multiple of 4: width 5 needs 15 bytes and gets 16.
  stride_ = (static_cast<size_t>(width_) * 3 + 3) & ~size_t{3};
  bytes_.assign(stride_ * static_cast<size_t>(height_), 0);
  // Must follow the assign, which may move the block and leave old row pointers dangling.
  BuildRows();
}

void FastBitmap24::BuildRows() {
  rows_.resize(static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) rows_[static_cast<size_t>(y)] = bytes_.data() + stride_ * static_cast<size_t>(y);
}

void FastBitmap24::LoadFromBitmap(const Bitmap32& src) {
  SetSize(src.Width(), src.Height());
  for (int y = 0; y < height_; ++y) {
    const uint32_t* s = src.Row(y);
    uint8_t* d = Row(y);
    for (int x = 0; x < width_; ++x, d += 3) {
      d[0] = BlueOf(s[x]);
      d[1] = GreenOf(s[x]);
      d[2] = RedOf(s[x]);
    }
  }
}

void FastBitmap24::DrawTo(Bitmap32& dst, int x, int y) const {
  // In source coordinates: x = -2 starts at source column 2, which lands on dst column 0.
  int x0 = std::max(0, -x), y0 = std::max(0, -y);
  int x1 = std::min(width_, dst.Width() - x), y1 = std::min(height_, dst.Height() - y);
  for (int row = y0; row < y1; ++row) {
    const uint8_t* s = Row(row) + static_cast<size_t>(x0) * 3;
    uint32_t* d = dst.Row(y + row) + x;
    for (int col = x0; col < x1; ++col, s += 3) d[col] = Rgb(s[2], s[1], s[0]);
  }
}

}  // namespace cv
