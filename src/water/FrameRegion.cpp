#include "water/FrameRegion.h"

#include <algorithm>
#include <cstring>

namespace cv {
namespace {

// The first column from c on whose tile is marked (cols when none): the grids are mostly
// empty, so unmarked tiles are passed over eight at a time.
int32_t NextMarked(const uint8_t* row, int32_t c, int32_t cols) {
  while (c < cols && (c & 7) != 0 && !row[c]) ++c;
  if (c >= cols || row[c]) return c;
  uint64_t word = 0;
  while (c + 8 <= cols && (std::memcpy(&word, row + c, 8), word == 0)) c += 8;
  while (c < cols && !row[c]) ++c;
  return c;
}

}  // namespace

// The tiles above the band start at row 0 and those below it at the row after it, so no tile
// reaches into the band: the band's rows are sent once, whole, and a particle next to it adds
// only the rows of its own tile. A grid twice as coarse is the finer one's 2 x 2 blocks joined
// (the parts above and below the band each on their own), so only the finest is marked.
const std::vector<FrameRect>& FrameRegion::Build(int32_t width, int32_t height, int32_t bandFirst, int32_t bandLast,
                                                 const std::vector<FrameRect>& boxesA,
                                                 const std::vector<FrameRect>& boxesB) {
  rects_.clear();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  bandFirst_ = std::max(bandFirst, 0);
  bandLast_ = std::min(bandLast, height_ - 1);
  if (width_ == 0 || height_ == 0) return rects_;
  if (boxesA.empty() && boxesB.empty()) {
    if (bandFirst_ <= bandLast_) rects_.push_back({0, bandFirst_, width_, bandLast_ - bandFirst_ + 1});
    return rects_;
  }
  int64_t bestArea = 0;
  const size_t best = ChooseGrid(boxesA, boxesB, TileWidth, TileHeight, &bestArea);
  if (bestArea * 100 > int64_t{MaxPercent} * width_ * height_) {
    rects_.clear();
    rects_.push_back({0, 0, width_, height_});
    return rects_;
  }
  if (best != 0) {
    rects_.clear();
    Emit(grids_[best], true, nullptr);
  }
  return rects_;
}

const std::vector<FrameRect>& FrameRegion::Build(int32_t width, int32_t height, const std::vector<FrameRect>& water,
                                                 const std::vector<FrameRect>& boxesA,
                                                 const std::vector<FrameRect>& boxesB) {
  rects_.clear();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  bandFirst_ = 0;
  bandLast_ = -1;
  if (width_ == 0 || height_ == 0) return rects_;
  pieces_.assign(water.begin(), water.end());
  if (!boxesA.empty() || !boxesB.empty()) {
    // The boxes widened to the finest tiles, joined with the water straight away: the union
    // covers the very pixels of the finest grid's rectangles, at a fraction of the grid's cost
    // (a grid of 4 x 4 tiles is half a million tiles at 4K, walked at every frame).
    const int64_t tw = std::clamp(TileWidth, 1, width_), th = std::clamp(TileHeight, 1, height_);
    for (const std::vector<FrameRect>* boxes : {&boxesA, &boxesB})
      for (const FrameRect& box : *boxes) {
        const int64_t x0 = std::max<int64_t>(box.X, 0), x1 = std::min<int64_t>(int64_t{box.X} + box.Width, width_);
        const int64_t y0 = std::max<int64_t>(box.Y, 0), y1 = std::min<int64_t>(int64_t{box.Y} + box.Height, height_);
        if (x0 >= x1 || y0 >= y1) continue;
        AddClippedBox(pieces_, x0 / tw * tw, y0 / th * th, (x1 + tw - 1) / tw * tw, (y1 + th - 1) / th * th, width_,
                      height_);
      }
    Union(pieces_);
    if (rects_.size() <= static_cast<size_t>(std::max(MaxRects, 1))) {
      if (Area() * 100 > int64_t{MaxPercent} * width_ * height_) {
        rects_.clear();
        rects_.push_back({0, 0, width_, height_});
      }
      return rects_;
    }
    // Too many rectangles: the coarser tiles of the grid, chosen by their cost, from tiles of
    // at least 8 x 8 (a grid of the finest tiles would be millions at 4K).
    pieces_.assign(water.begin(), water.end());
    int64_t area = 0;
    const size_t best = ChooseGrid(boxesA, boxesB, std::max(TileWidth, 8), std::max(TileHeight, 8), &area);
    if (best != 0) {
      rects_.clear();
      Emit(grids_[best], true, nullptr);
    }
    pieces_.insert(pieces_.end(), rects_.begin(), rects_.end());
  }
  Union(pieces_);
  if (Area() * 100 > int64_t{MaxPercent} * width_ * height_) {
    rects_.clear();
    rects_.push_back({0, 0, width_, height_});
  }
  return rects_;
}

// A sweep down the rows: at every row where a piece starts or ends, the columns of the pieces
// across it, merged; rows of the same columns as the rows above extend their rectangles. The
// pieces come as runs sorted by row (the water's, then the tiles'), which are merged, not
// sorted; the pieces across the current rows are kept sorted by column.
void FrameRegion::Union(std::vector<FrameRect>& pieces) {
  rects_.clear();
  size_t n = 0, sortedUpTo = 0;
  bool sorted = true;
  for (const FrameRect& r : pieces) {
    const int32_t x0 = std::max(r.X, 0), y0 = std::max(r.Y, 0);
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{r.X} + r.Width, width_));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{r.Y} + r.Height, height_));
    if (x0 >= x1 || y0 >= y1) continue;
    if (n > 0 && y0 < pieces[n - 1].Y) {
      if (sortedUpTo == 0) sortedUpTo = n;  // the second run starts here
      else sorted = false;
    }
    pieces[n++] = {x0, y0, x1 - x0, y1 - y0};
  }
  pieces.resize(n);
  auto byRow = [](const FrameRect& a, const FrameRect& b) { return a.Y < b.Y; };
  if (!sorted) {
    std::stable_sort(pieces.begin(), pieces.end(), byRow);
  } else if (sortedUpTo > 0) {
    std::inplace_merge(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(sortedUpTo), pieces.end(), byRow);
  }
  active_.clear();
  lastSpans_.clear();
  size_t next = 0, lastFirst = 0;
  int32_t lastBottom = -1;
  int32_t y0 = n > 0 ? pieces[0].Y : 0;
  while (next < n || !active_.empty()) {
    std::erase_if(active_, [y0](const FrameRect& r) { return r.Y + r.Height <= y0; });
    if (active_.empty() && next < n && pieces[next].Y > y0) y0 = pieces[next].Y;
    for (; next < n && pieces[next].Y <= y0; ++next) {
      const FrameRect& p = pieces[next];
      active_.insert(std::upper_bound(active_.begin(), active_.end(), p,
                                      [](const FrameRect& a, const FrameRect& b) { return a.X < b.X; }),
                     p);
    }
    if (active_.empty()) break;
    int32_t y1 = next < n ? pieces[next].Y : height_;
    for (const FrameRect& r : active_) y1 = std::min(y1, r.Y + r.Height);
    spans_.clear();
    for (const FrameRect& r : active_) {
      if (!spans_.empty() && r.X <= spans_.back().second) {
        spans_.back().second = std::max(spans_.back().second, r.X + r.Width);
      } else {
        spans_.emplace_back(r.X, r.X + r.Width);
      }
    }
    if (lastBottom == y0 && spans_ == lastSpans_) {
      for (size_t i = lastFirst; i < rects_.size(); ++i) rects_[i].Height += y1 - y0;
    } else {
      lastFirst = rects_.size();
      for (const auto& [x0, x1] : spans_) rects_.push_back({x0, y0, x1 - x0, y1 - y0});
      lastSpans_.swap(spans_);
    }
    lastBottom = y1;
    y0 = y1;
  }
}

size_t FrameRegion::ChooseGrid(const std::vector<FrameRect>& boxesA, const std::vector<FrameRect>& boxesB,
                               int32_t tileW, int32_t tileH, int64_t* bestAreaOut) {
  const bool band = bandFirst_ <= bandLast_;
  const int32_t above = band ? bandFirst_ : height_, below = band ? height_ - (bandLast_ + 1) : 0;

  if (grids_.empty()) grids_.resize(1);
  Grid& fine = grids_[0];
  fine.tileW = std::clamp(tileW, 1, width_);
  fine.tileH = std::clamp(tileH, 1, height_);
  fine.cols = (width_ - 1) / fine.tileW + 1;
  fine.aboveRows = (above + fine.tileH - 1) / fine.tileH;
  fine.belowRows = (below + fine.tileH - 1) / fine.tileH;
  fine.tiles.assign(static_cast<size_t>(fine.cols) * static_cast<size_t>(fine.aboveRows + fine.belowRows), 0);
  for (const FrameRect& box : boxesA) Mark(fine, box);
  for (const FrameRect& box : boxesB) Mark(fine, box);

  // The cheapest grid within the limit; the coarsest (at most three rectangles) when none is.
  size_t best = 0, level = 0;
  int64_t bestCost = -1, bestArea = 0, area = 0;
  for (;; ++level) {
    // The finest grid's rectangles are kept as they are counted (rects_): it is most often the
    // one taken.
    const int32_t count = Emit(grids_[level], level == 0, &area);
    const int64_t cost = count * RectCost + area;
    if (count <= MaxRects && (bestCost < 0 || cost < bestCost)) {
      best = level;
      bestCost = cost;
      bestArea = area;
    }
    const Grid& g = grids_[level];
    if (g.tileW >= width_ && g.tileH >= height_) break;
    // A coarser grid covers at least these pixels in at least one rectangle: once that cannot
    // cost less than the best, the search ends with the same choice.
    if (bestCost >= 0 && bestCost <= area + RectCost) break;
    if (grids_.size() <= level + 1) grids_.emplace_back();
    Halve(grids_[level], grids_[level + 1]);
  }
  if (bestCost < 0) {
    best = level;
    bestArea = area;
  }
  *bestAreaOut = bestArea;
  return best;
}

int64_t FrameRegion::Area() const {
  int64_t area = 0;
  for (const FrameRect& r : rects_) area += int64_t{r.Width} * r.Height;
  return area;
}

void FrameRegion::Mark(Grid& grid, const FrameRect& box) const {
  const int64_t x0 = std::max<int64_t>(box.X, 0), x1 = std::min<int64_t>(int64_t{box.X} + box.Width, width_);
  const int64_t y0 = std::max<int64_t>(box.Y, 0), y1 = std::min<int64_t>(int64_t{box.Y} + box.Height, height_);
  if (x0 >= x1 || y0 >= y1) return;
  const bool band = bandFirst_ <= bandLast_;
  const int64_t aboveEnd = band ? bandFirst_ : height_;  // rows before the band
  const int64_t belowStart = band ? bandLast_ + 1 : height_;
  const int64_t tileW = grid.tileW, tileH = grid.tileH;
  auto markRows = [&](int64_t r0, int64_t r1) {  // tile rows r0 <= r < r1
    for (int64_t r = r0; r < r1; ++r) {
      uint8_t* row = grid.tiles.data() + r * grid.cols;
      std::fill(row + x0 / tileW, row + (x1 - 1) / tileW + 1, uint8_t{1});
    }
  };
  if (y0 < aboveEnd) markRows(y0 / tileH, (std::min(y1, aboveEnd) - 1) / tileH + 1);
  if (y1 > belowStart) {
    const int64_t from = std::max(y0, belowStart) - belowStart, to = y1 - belowStart;
    markRows(grid.aboveRows + from / tileH, grid.aboveRows + (to - 1) / tileH + 1);
  }
}

void FrameRegion::Halve(const Grid& fine, Grid& coarse) const {
  coarse.tileW = fine.tileW < width_ ? fine.tileW * 2 : fine.tileW;
  coarse.tileH = fine.tileH < height_ ? fine.tileH * 2 : fine.tileH;
  const int32_t fx = coarse.tileW / fine.tileW, fy = coarse.tileH / fine.tileH;  // 1 or 2
  coarse.cols = (fine.cols + fx - 1) / fx;
  coarse.aboveRows = (fine.aboveRows + fy - 1) / fy;
  coarse.belowRows = (fine.belowRows + fy - 1) / fy;
  coarse.tiles.assign(static_cast<size_t>(coarse.cols) * static_cast<size_t>(coarse.aboveRows + coarse.belowRows), 0);
  for (int32_t r = 0; r < fine.aboveRows + fine.belowRows; ++r) {
    const int32_t cr = r < fine.aboveRows ? r / fy : coarse.aboveRows + (r - fine.aboveRows) / fy;
    const uint8_t* src = fine.tiles.data() + static_cast<size_t>(r) * static_cast<size_t>(fine.cols);
    uint8_t* dst = coarse.tiles.data() + static_cast<size_t>(cr) * static_cast<size_t>(coarse.cols);
    for (int32_t c = NextMarked(src, 0, fine.cols); c < fine.cols; c = NextMarked(src, c + 1, fine.cols))
      dst[c / fx] = 1;
  }
}

int32_t FrameRegion::Emit(const Grid& grid, bool store, int64_t* area) {
  const bool band = bandFirst_ <= bandLast_;
  const int32_t aboveEnd = band ? bandFirst_ : height_;
  const int32_t belowStart = band ? bandLast_ + 1 : height_;
  const int32_t rows = grid.aboveRows + grid.belowRows;
  int32_t count = 0;
  int64_t pixels = 0;
  // The single run of the last row of tiles, while that row had only that run: a row with
  // the same single run right under it extends its rectangle (bands stay whole).
  int32_t lastX0 = -1, lastX1 = -1, lastBottom = -1;
  for (int32_t r = 0; r <= rows; ++r) {
    if (r == grid.aboveRows && band) {
      ++count;
      pixels += int64_t{width_} * (bandLast_ - bandFirst_ + 1);
      if (store) rects_.push_back({0, bandFirst_, width_, bandLast_ - bandFirst_ + 1});
      lastX0 = -1;
    }
    if (r == rows) break;
    const int32_t top = r < grid.aboveRows ? r * grid.tileH : belowStart + (r - grid.aboveRows) * grid.tileH;
    const int32_t bottom = std::min(top + grid.tileH, r < grid.aboveRows ? aboveEnd : height_);
    const uint8_t* row = grid.tiles.data() + static_cast<size_t>(r) * static_cast<size_t>(grid.cols);
    int32_t runs = 0, x0 = 0, x1 = 0;
    for (int32_t c = NextMarked(row, 0, grid.cols); c < grid.cols; c = NextMarked(row, c, grid.cols)) {
      const int32_t start = c;
      while (c < grid.cols && row[c]) ++c;
      ++runs;
      x0 = start * grid.tileW;
      x1 = std::min(c * grid.tileW, width_);
      pixels += int64_t{x1 - x0} * (bottom - top);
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
  if (area) *area = pixels;
  return count;
}

}  // namespace cv
