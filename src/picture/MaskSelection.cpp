/*
 * Builds, merges and reshapes pixel selections stored as one byte per pixel, then paints them into
 * a layer mask. Shapes made from a rectangle, polygon or colour match go through CombineSelection,
 * may be grown, shrunk or inverted, and end in FillSelection. Each byte must be exactly 0 or 1,
 * because the searches for 1, the bitwise merges and the XOR inversion rely on it. The remaining
 * functions work on the mask itself: they swap layers, put back locked ones from an earlier copy,
 * and convert between pixels, layer codes and a grey PNG.
 */
#include "picture/MaskSelection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "image/PngCodec.h"
#include "platform/Error.h"

namespace cv {

// The byte count comes from the clamped members, so a negative size gives an empty selection
// instead of wrapping to a huge size_t.
Selection::Selection(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bits_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

bool Selection::None() const {
  return std::find(bits_.begin(), bits_.end(), uint8_t{1}) == bits_.end();
}

int64_t Selection::Count() const { return std::count(bits_.begin(), bits_.end(), uint8_t{1}); }

// Finds the first selected pixel of each row from the left and the last from the right; empty rows
// are skipped, and y1 is simply the latest row that had one.
MaskRect Selection::Bounds() const {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = Row(y);
    const uint8_t* first = std::find(row, row + width_, uint8_t{1});
    if (first == row + width_) continue;
    // This scan needs no lower bound: the row is known to hold a selected pixel, which stops it.
    int last = width_ - 1;
    while (!row[last]) --last;
    x0 = std::min(x0, static_cast<int>(first - row));
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  // x1 is still INT_MIN when no row had a selected pixel, so an empty selection gives an empty
  // rectangle.
  if (x1 < x0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Merges shape into selection pixel by pixel. Both must have the same size, otherwise it throws
// before changing anything.
void CombineSelection(Selection& selection, const Selection& shape, SelectMode mode) {
  if (selection.Width() != shape.Width() || selection.Height() != shape.Height()) {
    throw Error("A selection of " + std::to_string(shape.Width()) + " x " +
                std::to_string(shape.Height()) + " does not fit one of " +
                std::to_string(selection.Width()) + " x " + std::to_string(selection.Height()));
  }
  for (int y = 0; y < selection.Height(); ++y) {
    uint8_t* s = selection.Row(y);
    const uint8_t* n = shape.Row(y);
    for (int x = 0; x < selection.Width(); ++x) {
      switch (mode) {
        case SelectMode::Replace: s[x] = n[x]; break;
        case SelectMode::Add: s[x] = s[x] | n[x]; break;
        // With bytes of 0 or 1, n ^ 1 is the complement: s = 1 and n = 1 give 0, while s = 1 and n
        // = 0 keep 1.
        case SelectMode::Subtract: s[x] = s[x] & static_cast<uint8_t>(n[x] ^ 1); break;
        case SelectMode::Intersect: s[x] = s[x] & n[x]; break;
      }
    }
  }
}

Selection SelectRect(int width, int height, const MaskRect& rect) {
  Selection sel(width, height);
  // Clipping first keeps fill_n inside the row; a rectangle wholly outside comes back with height
  // 0 and the loop does not run.
  const MaskRect r = rect.Intersected({0, 0, sel.Width(), sel.Height()});
  for (int y = r.y; y < r.y + r.height; ++y) std::fill_n(sel.Row(y) + r.x, r.width, uint8_t{1});
  return sel;
}

Selection SelectPolygon(int width, int height, std::span<const MaskPoint> vertices) {
  Selection sel(width, height);
  if (sel.Width() == 0 || sel.Height() == 0) return sel;
  // The polygon rasteriser of the mask decides which centres are inside; a scratch mask
  // keeps both tools to the very same pixels.
  Bitmap32 scratch(sel.Width(), sel.Height(), RegionPixelOf(0));
  const MaskRect r = FillPolygon(scratch, vertices, 1);
  // FillPolygon returns the box of the pixels it changed, so everything outside r is unpainted and
  // keeps its initial 0 in sel.
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint32_t* m = scratch.Row(y);
    uint8_t* s = sel.Row(y);
    for (int x = r.x; x < r.x + r.width; ++x) s[x] = m[x] != 0 ? 1 : 0;
  }
  return sel;
}

Selection SelectSimilarColour(const Bitmap32& picture, int x, int y, int tolerancePercent,
                              FillScope scope, int sampleRadius) {
  // The reference colour is the average of a square around the click, and similarity is the
  // Euclidean distance in RGB, unlike the per-channel limit of ColoursSimilar. A click outside the
  // picture returns an empty selection of the picture's size.
  const int w = picture.Width(), h = picture.Height();
  Selection sel(w, h);
  if (x < 0 || y < 0 || x >= w || y >= h) return sel;

  const int sr = std::clamp(sampleRadius, 0, 64);
  int64_t sum[3] = {0, 0, 0}, n = 0;
  // The sampling square is clipped to the picture. The clicked pixel is inside it, so n is at
  // least 1 and the divisions below are defined.
  for (int j = std::max(0, y - sr); j <= std::min(h - 1, y + sr); ++j) {
    for (int i = std::max(0, x - sr); i <= std::min(w - 1, x + sr); ++i) {
      const uint32_t c = picture.Pixel(i, j);
      sum[0] += RedOf(c), sum[1] += GreenOf(c), sum[2] += BlueOf(c), ++n;
    }
  }
  // Adding n / 2 rounds each mean to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
  const int rr = static_cast<int>((sum[0] + n / 2) / n), rg = static_cast<int>((sum[1] + n / 2) / n),
            rb = static_cast<int>((sum[2] + n / 2) / n);
  // dist^2 <= (t/100 * 255 * sqrt(3))^2 = t^2 * 3 * 255^2 / 10000, kept in integers:
  // 10000 * dist^2 <= 195075 * t^2.
  const int64_t t = std::clamp(tolerancePercent, 0, 100);
  // For t = 10 the limit is 19,507,500. A difference of 25 in all three channels gives 10000 *
  // 1875 and matches, 26 gives 10000 * 2028 and does not. At t = 100 even black against white
  // matches.
  const int64_t limit = 195075 * t * t;
  auto matches = [&](uint32_t c) {
    const int64_t dr = RedOf(c) - rr, dg = GreenOf(c) - rg, db = BlueOf(c) - rb;
    return 10000 * (dr * dr + dg * dg + db * db) <= limit;
  };

  if (scope == FillScope::Global) {
    // Here the clicked pixel gets no special treatment: it stays unselected if it is too far from
    // the averaged colour.
    for (int j = 0; j < h; ++j) {
      const uint32_t* pic = picture.Row(j);
      uint8_t* s = sel.Row(j);
      for (int i = 0; i < w; ++i) s[i] = matches(pic[i]) ? 1 : 0;
    }
    return sel;
  }

  // A scanline flood fill with an explicit stack, as the mask's fill: the selection itself
  // marks the pixels already taken. A seed whose own pixel does not match (the click fell on
  // a grain that the sampled colour does not cover) still starts the area.
  struct Seed {
    int x, y;
  };
  std::vector<Seed> stack;
  stack.push_back({x, y});
  bool first = true;
  while (!stack.empty()) {
    const Seed s = stack.back();
    stack.pop_back();
    uint8_t* d = sel.Row(s.y);
    // The same run can be seeded from the row above and the row below before it is popped; later
    // seeds of it end here.
    if (d[s.x]) continue;
    const uint32_t* pic = picture.Row(s.y);
    if (!first && !matches(pic[s.x])) continue;
    first = false;
    int left = s.x, right = s.x;
    while (left > 0 && !d[left - 1] && matches(pic[left - 1])) --left;
    while (right + 1 < w && !d[right + 1] && matches(pic[right + 1])) ++right;
    std::fill(d + left, d + right + 1, uint8_t{1});
    // Looking only at columns left..right of the adjacent rows makes the area 4-connected: pixels
    // touching just at a corner do not join.
    for (int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint8_t* nd = sel.Row(ny);
      const uint32_t* npic = picture.Row(ny);
      for (int i = left; i <= right;) {
        if (nd[i] || !matches(npic[i])) {
          ++i;
          continue;
        }
        // One seed per run is enough, since popping it extends the run both ways, also beyond left
        // and right.
        stack.push_back({i, ny});
        while (i <= right && !nd[i] && matches(npic[i])) ++i;
      }
    }
  }
  return sel;
}

// Flips every byte between 0 and 1; applying it twice restores the selection, which
// ShrinkSelection uses.
void InvertSelection(Selection& selection) {
  for (int y = 0; y < selection.Height(); ++y) {
    uint8_t* s = selection.Row(y);
    for (int x = 0; x < selection.Width(); ++x) s[x] ^= 1;
  }
}

namespace {

// The half width of the disc of radius r on each row dy = 0..r away from its centre: the
// brush's disc, (dx^2 + dy^2 <= r^2).
std::vector<int> DiscHalfWidths(int r) {
  std::vector<int> halfWidth(static_cast<size_t>(r) + 1);
  for (int dy = 0; dy <= r; ++dy) {
    // For r = 2 the half widths are 2, 1, 0: on row dy = 1, v = 3 and the floor of its root is 1.
    const int64_t v = int64_t{r} * r - int64_t{dy} * dy;
    // The floating-point root may land on the wrong side of an integer, so the two loops settle hw
    // as the exact floor.
    int64_t hw = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (hw * hw > v) --hw;
    while ((hw + 1) * (hw + 1) <= v) ++hw;
    halfWidth[static_cast<size_t>(dy)] = static_cast<int>(hw);
  }
  return halfWidth;
}

// Radii up to this grow through rows widened by shifting (fast, memory for 2r + 1 rows of
// r + 1 widths each); larger ones through per-row distances.
constexpr int kShiftGrowLimit = 48;

// The union of discs, row by row: output row y is the OR over dy of input row y + dy widened
// by the disc's half width on that row. Widened rows are kept for a window of 2r + 1 rows.
void GrowByShifts(Selection& selection, int r, const std::vector<int>& halfWidth,
                  const std::vector<uint8_t>& rowHasAny) {
  const int w = selection.Width(), h = selection.Height();
  const size_t W = static_cast<size_t>(w);
  const int window = 2 * r + 1;
  // A ring buffer with window row slots, each holding r + 1 widened copies of w bytes. At r = 48
  // that is 97 * 49 = 4753 bytes per column.
  std::vector<uint8_t> levels(static_cast<size_t>(window) * static_cast<size_t>(r + 1) * W);
  auto level = [&](int y, int k) {
    // Rows y - r to y + r are 2r + 1 consecutive rows, so y % window gives each its own slot.
    // Widening row y + r reuses the slot of row y - r - 1, which output row y no longer reads.
    return levels.data() + (static_cast<size_t>(y % window) * static_cast<size_t>(r + 1) + static_cast<size_t>(k)) * W;
  };
  // Row y widened by every k = 0..r. Rows are widened before they are overwritten below:
  // row y is written once rows up to y + r are widened, and later ones are below it.
  auto widen = [&](int y) {
    // An empty row leaves stale bytes of an older row in its slot, so the reading loop below must
    // test rowHasAny too.
    if (!rowHasAny[static_cast<size_t>(y)]) return;
    const uint8_t* __restrict src = selection.Row(y);
    std::copy(src, src + w, level(y, 0));
    // Level k is level k - 1 plus the source shifted by k to both sides: a lone pixel in column 5
    // covers 3..7 at level 2. Shifts of w or more would move everything out of the row, so the
    // loop stops there.
    for (int k = 1; k <= r && k < w; ++k) {
      const uint8_t* __restrict prev = level(y, k - 1);
      uint8_t* __restrict cur = level(y, k);
      std::copy(prev, prev + w, cur);
      for (int x = k; x < w; ++x) cur[x] |= src[x - k];
      for (int x = 0; x + k < w; ++x) cur[x] |= src[x + k];
    }
    // Levels from w up add nothing new but can still be looked up by half width, so they repeat
    // the last one computed.
    for (int k = std::max(1, w); k <= r; ++k) std::copy(level(y, k - 1), level(y, k - 1) + w, level(y, k));
  };
  // Prepares rows 0..r - 1; the main loop then widens row y + r just before output row y needs it.
  for (int y = 0; y < std::min(r, h); ++y) widen(y);
  std::vector<uint8_t> out(W);
  for (int y = 0; y < h; ++y) {
    if (y + r < h) widen(y + r);
    std::fill(out.begin(), out.end(), uint8_t{0});
    uint8_t* __restrict o = out.data();
    for (int dy = -r; dy <= r; ++dy) {
      const int yy = y + dy;
      if (yy < 0 || yy >= h || !rowHasAny[static_cast<size_t>(yy)]) continue;
      const uint8_t* __restrict l = level(yy, halfWidth[static_cast<size_t>(std::abs(dy))]);
      for (int x = 0; x < w; ++x) o[x] |= l[x];
    }
    std::copy(out.begin(), out.end(), selection.Row(y));
  }
}

// Per row, each pixel's distance to the nearest selected pixel of that row, capped at r + 1
// (farther is as good as none); a pixel joins when some row dy away has a selected pixel
// within the disc's half width on that row.
void GrowByDistances(Selection& selection, int r, const std::vector<int>& halfWidth,
                     const std::vector<uint8_t>& rowHasAny) {
  const int w = selection.Width(), h = selection.Height();
  // One more than the largest half width, so a capped distance can't pass the test d[x] <= hw.
  // With r at most kMaxBrushRadius, r + 1 fits in 16 bits.
  const uint16_t far = static_cast<uint16_t>(std::min(r + 1, 65535));
  std::vector<uint16_t> dist(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = selection.Row(y);
    uint16_t* d = dist.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    uint16_t run = far;
    for (int x = 0; x < w; ++x) {
      // The sum is done in int and capped before narrowing, so run can't wrap round to a small
      // distance.
      run = s[x] ? 0 : static_cast<uint16_t>(std::min<int>(run + 1, far));
      d[x] = run;
    }
    run = far;
    // The second pass adds the distance to the right-hand neighbour. With r = 50 and only column 2
    // of six selected, the first pass gives 51 51 0 1 2 3, and the minimum of both 2 1 0 1 2 3.
    for (int x = w - 1; x >= 0; --x) {
      run = s[x] ? 0 : static_cast<uint16_t>(std::min<int>(run + 1, far));
      d[x] = std::min(d[x], run);
    }
  }
  // All distances are finished before any pixel is written, so newly joined pixels don't grow
  // again.
  for (int y = 0; y < h; ++y) {
    uint8_t* __restrict s = selection.Row(y);
    for (int dy = -r; dy <= r; ++dy) {
      const int yy = y + dy;
      if (yy < 0 || yy >= h || !rowHasAny[static_cast<size_t>(yy)]) continue;
      const uint16_t hw = static_cast<uint16_t>(std::min(halfWidth[static_cast<size_t>(std::abs(dy))], 65535));
      const uint16_t* __restrict d = dist.data() + static_cast<size_t>(yy) * static_cast<size_t>(w);
      // The comparison yields 0 or 1, which keeps the selection's bytes in that range.
      for (int x = 0; x < w; ++x) s[x] |= static_cast<uint8_t>(d[x] <= hw);
    }
  }
}

}  // namespace

// Replaces the selection with the union of discs of this radius around its selected pixels,
// clipped to the picture. A radius of 0 or less changes nothing.
void GrowSelection(Selection& selection, int radius) {
  const int w = selection.Width(), h = selection.Height();
  if (radius <= 0 || w == 0 || h == 0) return;
  const int r = std::min(radius, kMaxBrushRadius);
  const std::vector<int> halfWidth = DiscHalfWidths(r);
  // Rows with no selected pixel add nothing to their neighbours.
  std::vector<uint8_t> rowHasAny(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = selection.Row(y);
    rowHasAny[static_cast<size_t>(y)] = std::find(s, s + w, uint8_t{1}) != s + w;
  }
  // Both ways select the same pixels and differ only in cost and memory.
  if (r <= kShiftGrowLimit) {
    GrowByShifts(selection, r, halfWidth, rowHasAny);
  } else {
    GrowByDistances(selection, r, halfWidth, rowHasAny);
  }
}

// Because nothing grows in from outside, a selection is not worn away along the picture's border:
// a fully selected picture stays fully selected at any radius.
void ShrinkSelection(Selection& selection, int radius) {
  if (radius <= 0) return;
  // The unselected pixels grow into the selection; outside the picture there are none.
  InvertSelection(selection);
  GrowSelection(selection, radius);
  InvertSelection(selection);
}

namespace {

// Turns a layer code into its mask pixel value and throws outside 0..4. Callers also rely on the
// check before using the code as an index.
uint32_t CheckedLayerPixel(int layer) {
  if (layer < 0 || layer > kMaskLayerCount) {
    throw Error("Mask layer code " + std::to_string(layer) + " is not 0..4");
  }
  return RegionPixelOf(layer);
}

// Grows a bounding box one pixel at a time.
struct Box {
  // The inverted start values make the first Add set all four sides, and x1 < x0 marks a box that
  // received no pixel.
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  void Add(int x, int y) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  MaskRect Rect() const {
    if (x1 < x0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
};

}  // namespace

// Paints the selected pixels with layer, where 0 erases, and returns the box of those that
// changed.
MaskRect FillSelection(Bitmap32& mask, const Selection& selection, const int layer,
                       const std::array<bool, 5>& locked) {
  // This must come before locked[layer], as it is what keeps the index within the array's five
  // entries.
  const uint32_t value = CheckedLayerPixel(layer);
  // A locked layer may not gain pixels either, so painting with it does nothing.
  if (locked[static_cast<size_t>(layer)]) return {};
  // Selection and mask may differ in size; only their shared area, within the selection's bounds,
  // is visited.
  const MaskRect r = selection.Bounds().Intersected(BoundsOf(mask));
  Box box;
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint8_t* s = selection.Row(y);
    uint32_t* m = mask.Row(y);
    for (int x = r.x; x < r.x + r.width; ++x) {
      if (!s[x] || m[x] == value) continue;
      // The lock is that of the layer the pixel has now; locking code 0 therefore protects the
      // unpainted pixels.
      if (locked[static_cast<size_t>(RegionCodeOf(m[x]))]) continue;
      m[x] = value;
      box.Add(x, y);
    }
  }
  return box.Rect();
}

MaskRect ReplaceLayer(Bitmap32& mask, int from, int to) {
  // Called only for its exception; the pixel value of from is not needed because pixels are
  // compared by code.
  CheckedLayerPixel(from);
  const uint32_t value = CheckedLayerPixel(to);
  // Tested after both checks, so an invalid code throws even when from and to are equal.
  if (from == to) return {};
  Box box;
  for (int y = 0; y < mask.Height(); ++y) {
    uint32_t* m = mask.Row(y);
    for (int x = 0; x < mask.Width(); ++x) {
      if (RegionCodeOf(m[x]) != from) continue;
      m[x] = value;
      box.Add(x, y);
    }
  }
  return box.Rect();
}

// Undoes, inside area, each change that took a pixel from a locked layer or gave one to it, using
// before as the earlier state. MaskUndoRecorder::RestoreLocked passes its baseline here.
MaskRect RestoreLockedLayers(Bitmap32& mask, const Bitmap32& before, const MaskRect& area,
                             const std::array<bool, 5>& locked) {
  if (std::none_of(locked.begin(), locked.end(), [](bool b) { return b; })) return {};
  const MaskRect r = area.Intersected(BoundsOf(mask)).Intersected(BoundsOf(before));
  Box box;
  for (int y = r.y; y < r.y + r.height; ++y) {
    uint32_t* m = mask.Row(y);
    const uint32_t* b = before.Row(y);
    for (int x = r.x; x < r.x + r.width; ++x) {
      const int was = RegionCodeOf(b[x]), now = RegionCodeOf(m[x]);
      // If a pixel went from 2 to 3 and either code is locked, it returns to 2; with both unlocked
      // the edit stands.
      if (was == now || !(locked[static_cast<size_t>(was)] || locked[static_cast<size_t>(now)])) continue;
      m[x] = RegionPixelOf(was);
      box.Add(x, y);
    }
  }
  return box.Rect();
}

// Lists the layer codes row by row from the top, the order MaskFromCodes expects.
std::vector<uint8_t> MaskCodes(const Bitmap32& mask) {
  std::vector<uint8_t> codes(mask.PixelCount());
  size_t k = 0;
  for (int y = 0; y < mask.Height(); ++y) {
    const uint32_t* m = mask.Row(y);
    for (int x = 0; x < mask.Width(); ++x) codes[k++] = static_cast<uint8_t>(RegionCodeOf(m[x]));
  }
  return codes;
}

Bitmap32 MaskFromCodes(std::span<const uint8_t> codes, int width, int height) {
  // The signs are tested first, since casting a negative size to size_t would give a huge number.
  if (width < 0 || height < 0 ||
      codes.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw Error("The mask image holds " + std::to_string(codes.size()) + " pixels, not " +
                std::to_string(width) + " x " + std::to_string(height));
  }
  Bitmap32 mask(width, height);
  size_t k = 0;
  for (int y = 0; y < height; ++y) {
    uint32_t* m = mask.Row(y);
    for (int x = 0; x < width; ++x, ++k) {
      // Codes are checked one by one before conversion; a bad one throws and the partly filled
      // mask is dropped.
      if (codes[k] > kMaskLayerCount) {
        throw Error("The mask image has value " + std::to_string(codes[k]) + " at " +
                    std::to_string(x) + ", " + std::to_string(y) + "; layer codes are 0 to 4");
      }
      m[x] = RegionPixelOf(codes[k]);
    }
  }
  return mask;
}

std::vector<uint8_t> EncodeMaskPng(const Bitmap32& mask) {
  // The grey values are the codes themselves, 0 to 4, not scaled, so the image looks almost black.
  return EncodeGreyPng(MaskCodes(mask), mask.Width(), mask.Height());
}

Bitmap32 DecodeMaskPng(std::span<const uint8_t> png, int width, int height) {
  const Bitmap32 image = DecodePng(png);
  // Once the sizes agree, the loops below can use width and height for both the image and codes.
  if (image.Width() != width || image.Height() != height) {
    throw Error("The mask image is " + std::to_string(image.Width()) + " x " +
                std::to_string(image.Height()) + " pixels, the picture " + std::to_string(width) +
                " x " + std::to_string(height));
  }
  std::vector<uint8_t> codes(image.PixelCount());
  size_t k = 0;
  for (int y = 0; y < height; ++y) {
    const uint32_t* p = image.Row(y);
    for (int x = 0; x < width; ++x, ++k) {
      // Drops the high byte so that only the three colour channels are compared.
      const uint32_t c = p[x] & 0x00FFFFFFu;
      if (RedOf(c) != GreenOf(c) || GreenOf(c) != BlueOf(c)) {
        throw Error("The mask image is not grey at " + std::to_string(x) + ", " +
                    std::to_string(y) + "; its values are the layer codes 0 to 4");
      }
      codes[k] = RedOf(c);
    }
  }
  // A grey value above 4 gets this far and is rejected by MaskFromCodes, which reports its
  // position.
  return MaskFromCodes(codes, width, height);
}

}  // namespace cv
