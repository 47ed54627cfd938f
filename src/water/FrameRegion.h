// FrameRegion: the part of a frame that changed since the one before, as a few rectangles the
// window sends to the screen in place of the whole picture.
#pragma once

#include <cstdint>
#include <vector>

namespace cv {

// Columns X <= x < X + Width of rows Y <= y < Y + Height.
struct FrameRect {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const FrameRect&) const = default;
};

// Joins a band of whole rows (the water) and many small boxes (the particles of two frames)
// into a bounded number of rectangles. The boxes are widened to a grid of tiles; when the
// tiles give more than MaxRects rectangles, tiles twice as large are tried, until one
// rectangle per row of tiles remains. Every rectangle is a request of its own to the window
// system, but under Xvfb a few hundred small ones cost less than the rows between them: the
// demo's lake with 350 flakes at 3840 x 2160 took the X server 15-16 % of a core sent whole,
// 8-10 % as ~300 rectangles of 8 x 8 tiles (45 % of the picture), and 18 % when a limit of
// 100 rectangles made the tiles so coarse that they covered 74 % of it.
class FrameRegion {
 public:
  int32_t TileWidth = 8;
  int32_t TileHeight = 8;
  int32_t MaxRects = 512;

  // The region of a width x height picture: rows bandFirst..bandLast whole (none when
  // bandFirst > bandLast), and every box of boxesA and boxesB (clipped to the picture). The
  // rectangles are sorted by row, then by column, do not overlap, and rectangles that share
  // rows share all their rows (the banded order a window system's region keeps).
  const std::vector<FrameRect>& Build(int32_t width, int32_t height, int32_t bandFirst, int32_t bandLast,
                                      const std::vector<FrameRect>& boxesA, const std::vector<FrameRect>& boxesB);
  const std::vector<FrameRect>& Rects() const { return rects_; }
  // The number of pixels the rectangles cover.
  int64_t Area() const;

 private:
  void Mark(const FrameRect& box, int32_t tileW, int32_t tileH);
  int32_t Emit(int32_t tileW, int32_t tileH, bool store);

  int32_t width_ = 0, height_ = 0, bandFirst_ = 0, bandLast_ = -1;
  int32_t cols_ = 0, rows_ = 0;
  std::vector<uint8_t> tiles_;  // rows_ x cols_, 1 where a box lies outside the band
  std::vector<FrameRect> rects_;
};

}  // namespace cv
