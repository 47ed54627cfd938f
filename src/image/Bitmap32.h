// Bitmap32: the 32-bit bitmap with direct row access that pictures, thumbnails, region
// masks and rendered frames use. Pixels are 0xFFRRGGBB (blue in the low byte, the top byte
// an opaque alpha), rows top-down and tightly packed, the same layout and meaning as
// QImage::Format_RGB32, so the UI can wrap the pixels without copying and a compositor that
// reads the alpha byte (every Wayland one does) shows them as they are. The pixels are made
// opaque where they are made (the decoders, the resampler, the fade, the weather); the water
// only copies them. A region mask is the one bitmap whose values are codes, not colours
// (RegionPixelOf), and it is never shown.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/BigBuffers.h"

namespace cv {

// Largest picture the decoders accept (8192 x 8192 pixels): a hostile header cannot make
// a reader allocate more than 256 MB of pixels.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// Rows of 32-bit pixels in memory someone else owns (a bitmap, or a window system's image),
// rows Stride pixels apart. Lets drawing code write straight into the image that is shown.
struct PixelView {
  uint32_t* Data = nullptr;
  int Width = 0;
  int Height = 0;
  size_t Stride = 0;  // pixels from one row to the next, at least Width

  uint32_t* Row(int y) const {
    assert(y >= 0 && y < Height);
    return Data + static_cast<size_t>(y) * Stride;
  }
};

class Bitmap32 {
 public:
  Bitmap32() = default;
  Bitmap32(int width, int height, uint32_t fill = 0) { SetSize(width, height, fill); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // Bytes from one row to the next (always Width() * 4).
  size_t Stride() const { return static_cast<size_t>(width_) * 4; }

  uint32_t* Row(int y) {
    assert(y >= 0 && y < height_);
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  const uint32_t* Row(int y) const {
    assert(y >= 0 && y < height_);
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  uint32_t* Data() { return pixels_.data(); }
  const uint32_t* Data() const { return pixels_.data(); }
  size_t PixelCount() const { return pixels_.size(); }
  PixelView View() { return PixelView{pixels_.data(), width_, height_, static_cast<size_t>(width_)}; }

  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  void SetPixel(int x, int y, uint32_t c) { Row(y)[x] = c; }

  // Allocates width x height pixels, all set to fill. Negative sizes count as 0.
  void SetSize(int width, int height, uint32_t fill = 0);
  // Changes the size keeping the overlapping top-left pixels; new pixels are 0 (black).
  void Resize(int width, int height);
  // Empties the bitmap; the pixel storage is kept, so a later SetSize of up to the same
  // pixel count reuses it (picture projects reload into the same bitmaps).
  void Clear() { SetSize(0, 0); }
  void Fill(uint32_t c);

  // Copies src 1:1 with its top-left corner at (x, y) of this bitmap, clipped to both.
  void Draw(int x, int y, const Bitmap32& src);
  // Copies src(srcX, srcY, w, h) to (x, y), clipped.
  void DrawRect(int x, int y, const Bitmap32& src, int srcX, int srcY, int w, int h);

  // Returns src stretched to w x h by nearest-neighbour sampling: every destination pixel
  // is a whole source pixel, never a mix, so mask layer colours survive.
  static Bitmap32 StretchNearest(const Bitmap32& src, int w, int h);

  bool operator==(const Bitmap32& o) const {
    return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t, BigBufferAllocator<uint32_t>> pixels_;
};

// The alpha byte of a shown pixel: fully opaque.
inline constexpr uint32_t kOpaque = 0xFF000000u;
inline constexpr uint32_t kOpaqueBlack = kOpaque;
inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Colour helpers for 0xFFRRGGBB pixels. Rgb makes an opaque pixel; Opaque gives a colour
// value (0x00RRGGBB, as the controls' colour properties hold it) its opaque alpha.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return kOpaque | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}
constexpr uint32_t Opaque(uint32_t colour) { return colour | kOpaque; }
constexpr uint8_t RedOf(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t GreenOf(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(uint32_t c) { return static_cast<uint8_t>(c); }

}  // namespace cv
