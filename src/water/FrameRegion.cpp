#include "water/FrameRegion.h"

#include <algorithm>

namespace cv {

// The tiles above the band start at row 0 and those below it at the row after it, so no tile
// reaches into the band: the band's rows are sent once, whole, and a particle next to it adds
// only the rows of its own tile.
const std::vector<FrameRect>& FrameRegion::Build(int32_t width, int32_t height, int32_t bandFirst, int32_t bandLast,
                                                 const std::vector<FrameRect>& boxesA,
                                                 const std::vector<FrameRect>& boxesB) {
  rects_.clear();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  bandFirst_ = std::max(bandFirst, 0);
  bandLast_ = std::min(bandLast, height_ - 1);
  if (width_ == 0 || height_ == 0) return rects_;
  int32_t tileW = std::max(TileWidth, 1), tileH = std::max(TileHeight, 1);
  const bool anyBoxes = !boxesA.empty() || !boxesB.empty();
  for (int round = 0; anyBoxes && round < 32; ++round) {
    const int32_t above = bandFirst_ <= bandLast_ ? bandFirst_ : height_;
    const int32_t below = bandFirst_ <= bandLast_ ? height_ - (bandLast_ + 1) : 0;
    cols_ = (width_ - 1) / tileW + 1;
    rows_ = (above + tileH - 1) / tileH + (below + tileH - 1) / tileH;
    tiles_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), 0);
    for (const FrameRect& box : boxesA) Mark(box, tileW, tileH);
    for (const FrameRect& box : boxesB) Mark(box, tileW, tileH);
    if (Emit(tileW, tileH, false) <= MaxRects || (tileW >= width_ && tileH >= height_)) break;
    tileW = tileW > width_ ? tileW : tileW * 2;
    tileH = tileH > height_ ? tileH : tileH * 2;
  }
  if (!anyBoxes) {
    if (bandFirst_ <= bandLast_) rects_.push_back({0, bandFirst_, width_, bandLast_ - bandFirst_ + 1});
    return rects_;
  }
  Emit(tileW, tileH, true);
  return rects_;
}

int64_t FrameRegion::Area() const {
  int64_t area = 0;
  for (const FrameRect& r : rects_) area += int64_t{r.Width} * r.Height;
  return area;
}

void FrameRegion::Mark(const FrameRect& box, int32_t tileW, int32_t tileH) {
  const int64_t x0 = std::max<int64_t>(box.X, 0), x1 = std::min<int64_t>(int64_t{box.X} + box.Width, width_);
  const int64_t y0 = std::max<int64_t>(box.Y, 0), y1 = std::min<int64_t>(int64_t{box.Y} + box.Height, height_);
  if (x0 >= x1 || y0 >= y1) return;
  const bool band = bandFirst_ <= bandLast_;
  const int64_t aboveEnd = band ? bandFirst_ : height_;  // rows before the band
  const int64_t belowStart = band ? bandLast_ + 1 : height_;
  const int64_t aboveRows = (aboveEnd + tileH - 1) / tileH;
  auto markRows = [&](int64_t r0, int64_t r1) {  // tile rows r0 <= r < r1
    for (int64_t r = r0; r < r1; ++r) {
      uint8_t* row = tiles_.data() + r * cols_;
      std::fill(row + x0 / tileW, row + (x1 - 1) / tileW + 1, uint8_t{1});
    }
  };
  if (y0 < aboveEnd) markRows(y0 / tileH, (std::min(y1, aboveEnd) - 1) / tileH + 1);
  if (y1 > belowStart) {
    const int64_t from = std::max(y0, belowStart) - belowStart, to = y1 - belowStart;
    markRows(aboveRows + from / tileH, aboveRows + (to - 1) / tileH + 1);
  }
}

// Counts (and with store, appends) the rectangles: the band, and per row of tiles its runs of
// marked tiles, clipped to the picture.
int32_t FrameRegion::Emit(int32_t tileW, int32_t tileH, bool store) {
  const bool band = bandFirst_ <= bandLast_;
  const int32_t aboveEnd = band ? bandFirst_ : height_;
  const int32_t belowStart = band ? bandLast_ + 1 : height_;
  const int32_t aboveRows = (aboveEnd + tileH - 1) / tileH;
  int32_t count = 0;
  // The single run of the last row of tiles, while the row before had only that run too: a
  // row with the same single run right under it extends its rectangle (bands stay whole).
  int32_t lastX0 = -1, lastX1 = -1, lastBottom = -1;
  for (int32_t r = 0; r <= rows_; ++r) {
    if (r == aboveRows && band) {
      ++count;
      if (store) rects_.push_back({0, bandFirst_, width_, bandLast_ - bandFirst_ + 1});
      lastX0 = -1;
    }
    if (r == rows_) break;
    const int32_t top = r < aboveRows ? r * tileH : belowStart + (r - aboveRows) * tileH;
    const int32_t bottom = std::min(top + tileH, r < aboveRows ? aboveEnd : height_);
    const uint8_t* row = tiles_.data() + static_cast<size_t>(r) * static_cast<size_t>(cols_);
    int32_t runs = 0, x0 = 0, x1 = 0;
    for (int32_t c = 0; c < cols_;) {
      if (!row[c]) {
        ++c;
        continue;
      }
      const int32_t start = c;
      while (c < cols_ && row[c]) ++c;
      ++runs;
      x0 = start * tileW;
      x1 = std::min(c * tileW, width_);
      if (store) rects_.push_back({x0, top, x1 - x0, bottom - top});
    }
    if (runs == 1 && x0 == lastX0 && x1 == lastX1 && top == lastBottom) {
      if (store) {
        rects_.pop_back();
        rects_.back().Height = bottom - rects_.back().Y;
      }
    } else {
      count += runs;
    }
    lastX0 = runs == 1 ? x0 : -1;
    lastX1 = x1;
    lastBottom = bottom;
  }
  return count;
}

}  // namespace cv
