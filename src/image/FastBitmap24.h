// FastBitmap24: the 24-bit direct-access image that smooth resizing and the fade blend work on.
// 3 bytes per pixel in blue, green, red order, rows padded to a multiple of 4 bytes, rows
// top-down, with a table of row addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

class FastBitmap24 {
 public:
  FastBitmap24() = default;
  FastBitmap24(int width, int height) { SetSize(width, height); }
  // Copies are deep; the row table is rebuilt for the copy.
  FastBitmap24(const FastBitmap24& o) : width_(o.width_), height_(o.height_), stride_(o.stride_), bytes_(o.bytes_) { BuildRows(); }
  FastBitmap24& operator=(const FastBitmap24& o) {
    if (this != &o) { width_ = o.width_; height_ = o.height_; stride_ = o.stride_; bytes_ = o.bytes_; BuildRows(); }
    return *this;
  }
  FastBitmap24(FastBitmap24&&) noexcept = default;
  FastBitmap24& operator=(FastBitmap24&&) noexcept = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes per row: Width() * 3 rounded up to a multiple of 4.
  size_t Stride() const { return stride_; }

  uint8_t* Row(int y) { return rows_[static_cast<size_t>(y)]; }
  const uint8_t* Row(int y) const { return rows_[static_cast<size_t>(y)]; }
  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }
  size_t ByteCount() const { return bytes_.size(); }

  // Allocates width x height (contents zero). Negative sizes count as 0.
  void SetSize(int width, int height);
  // Takes the size and pixels of a 32-bit bitmap.
  void LoadFromBitmap(const Bitmap32& src);
  // Copies this image 1:1 into dst at (x, y), clipped.
  void DrawTo(Bitmap32& dst, int x, int y) const;

 private:
  void BuildRows();

  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t*> rows_;
};

}  // namespace cv
