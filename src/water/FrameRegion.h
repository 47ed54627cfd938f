// FrameRegion: the part of a frame that changed since the one before, as a few rectangles the
// window sends to the screen in place of the whole picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cv {

// Columns X <= x < X + Width of rows Y <= y < Y + Height.
struct FrameRect {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const FrameRect&) const = default;
};

// Appends the box x0 <= x < x1, y0 <= y < y1 clipped to a width x height picture, when any of
// it is left. Particle positions come from project values and may lie far outside; clipping
// here keeps the box's size within 32 bits.
inline void AddClippedBox(std::vector<FrameRect>& out, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                          int64_t width, int64_t height) {
  x0 = x0 < 0 ? 0 : x0;
  y0 = y0 < 0 ? 0 : y0;
  x1 = x1 > width ? width : x1;
  y1 = y1 > height ? height : y1;
  if (x0 < x1 && y0 < y1)
    out.push_back({static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                   static_cast<int32_t>(y1 - y0)});
}

// Joins the water's rows and many small boxes (the particles of two frames) into rectangles.
// The boxes are widened to a grid of tiles, tried from TileWidth x TileHeight up, doubling, to
// tiles as large as the picture; the grid taken is the one whose rectangles cost least, each
// counted as RectCost pixels plus its own pixels, among those of at most MaxRects rectangles.
// When even those cover more than MaxPercent of the picture, the whole picture is taken as one
// rectangle. The defaults keep the particles' own small tiles: what a frame sends to the
// screen stays near what it changes (the demo's lake with 350 flakes at 1920 x 1080: 2 x 4
// tiles send 1.19 x the changed pixels in ~690 rectangles, 8 x 8 tiles 1.26 x, coarse tiles
// and the whole picture 5.9 x; tiles two columns wide follow the slant of rain). Under Xvfb
// every rectangle is a request of its own, costing about as much as copying 5,000 pixels, so a
// dear RectCost trades pixels for fewer requests.
class FrameRegion {
 public:
  int32_t TileWidth = 2;
  int32_t TileHeight = 4;
  int32_t MaxRects = 4096;
  int64_t RectCost = 64;
  int32_t MaxPercent = 65;

  // The region of a width x height picture: rows bandFirst..bandLast whole (none when
  // bandFirst > bandLast), and every box of boxesA and boxesB (clipped to the picture). The
  // rectangles are sorted by row, then by column, do not overlap, and rectangles that share
  // rows share all their rows (the banded order a window system's region keeps).
  const std::vector<FrameRect>& Build(int32_t width, int32_t height, int32_t bandFirst, int32_t bandLast,
                                      const std::vector<FrameRect>& boxesA, const std::vector<FrameRect>& boxesB);
  // The region of rows of water given as rectangles (each of whole rows, some of its columns;
  // sorted by row, not overlapping) and the boxes. The boxes are widened to the finest tiles
  // and joined with the water's rectangles, so particles beside the water add their tiles
  // only; only when that takes more than MaxRects rectangles are the tiles chosen by their
  // cost as above, from tiles of 8 x 8 at the least. The MaxPercent rule counts both.
  const std::vector<FrameRect>& Build(int32_t width, int32_t height, const std::vector<FrameRect>& water,
                                      const std::vector<FrameRect>& boxesA, const std::vector<FrameRect>& boxesB);
  const std::vector<FrameRect>& Rects() const { return rects_; }
  // The number of pixels the rectangles cover.
  int64_t Area() const;

 private:
  // One grid of tiles: rows of tiles above the band (from row 0) and below it (from the row
  // after it), 1 where a box lies outside the band.
  struct Grid {
    int32_t tileW = 0, tileH = 0, cols = 0, aboveRows = 0, belowRows = 0;
    std::vector<uint8_t> tiles;
  };
  void Mark(Grid& grid, const FrameRect& box) const;
  void Halve(const Grid& fine, Grid& coarse) const;
  // The rectangles of a grid: their count and pixels (band included), appended to rects_
  // with store.
  int32_t Emit(const Grid& grid, bool store, int64_t* area);
  // Marks the boxes in the finest grid, of tileW x tileH tiles, and finds the cheapest grid
  // (the band set already): its index and the pixels of its rectangles. Leaves the finest
  // grid's rectangles in rects_.
  size_t ChooseGrid(const std::vector<FrameRect>& boxesA, const std::vector<FrameRect>& boxesB, int32_t tileW,
                    int32_t tileH, int64_t* area);
  // rects_ made the banded union of pieces (clipped to the picture).
  void Union(std::vector<FrameRect>& pieces);

  int32_t width_ = 0, height_ = 0, bandFirst_ = 0, bandLast_ = -1;
  std::vector<Grid> grids_;  // finest first, each twice as coarse as the one before
  std::vector<FrameRect> rects_;
  std::vector<FrameRect> pieces_, active_;
  std::vector<std::pair<int32_t, int32_t>> spans_, lastSpans_;
};

}  // namespace cv
