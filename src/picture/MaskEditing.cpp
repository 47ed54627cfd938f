#include "picture/MaskEditing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "picture/MaskSelection.h"
#include "platform/Error.h"

namespace cv {

MaskRect MaskRect::United(const MaskRect& o) const {
  if (o.Empty()) return *this;
  if (Empty()) return o;
  const int64_t x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  const int64_t x1 = std::max(int64_t{x} + width, int64_t{o.x} + o.width);
  const int64_t y1 = std::max(int64_t{y} + height, int64_t{o.y} + o.height);
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

MaskRect MaskRect::Intersected(const MaskRect& o) const {
  const int64_t x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const int64_t x1 = std::min(int64_t{x} + width, int64_t{o.x} + o.width);
  const int64_t y1 = std::min(int64_t{y} + height, int64_t{o.y} + o.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

namespace {

uint32_t LayerPixel(int layer) {
  if (layer < 0 || layer > kMaskLayerCount) {
    throw Error::Format(CV_TR_NOOP("Error", "Mask layer code %1 is not 0..4"), {std::to_string(layer)});
  }
  return RegionPixelOf(layer);
}

// The bounding box of the pixels an operation changed.
class ChangeBox {
 public:
  void Add(int x0, int x1, int y) {
    minX_ = std::min(minX_, x0);
    maxX_ = std::max(maxX_, x1);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  MaskRect Rect() const {
    if (maxX_ < minX_) return {};
    return {minX_, minY_, maxX_ - minX_ + 1, maxY_ - minY_ + 1};
  }

 private:
  int minX_ = INT_MAX, maxX_ = INT_MIN, minY_ = INT_MAX, maxY_ = INT_MIN;
};

// Sets pixels x0..x1 (inclusive, inside the mask) of row y to value.
void PaintSpan(Bitmap32& mask, int y, int x0, int x1, uint32_t value, ChangeBox& box) {
  uint32_t* row = mask.Row(y);
  int first = x0;
  while (first <= x1 && row[first] == value) ++first;
  if (first > x1) return;
  int last = x1;
  while (row[last] == value) --last;
  std::fill(row + first, row + last + 1, value);
  box.Add(first, last, y);
}

// Paints [x0, x1] of row y after clipping the span to the mask's columns.
void PaintClippedSpan(Bitmap32& mask, int y, int64_t x0, int64_t x1, uint32_t value,
                      ChangeBox& box) {
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, mask.Width() - 1);
  if (x0 <= x1) PaintSpan(mask, y, static_cast<int>(x0), static_cast<int>(x1), value, box);
}

int64_t ISqrt(int64_t v) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

}  // namespace

MaskRect PaintStroke(Bitmap32& mask, int x0, int y0, int x1, int y1, int radius, int layer) {
  const uint32_t value = LayerPixel(layer);
  if (radius < 0 || mask.Empty()) return {};
  const int64_t r = std::min(radius, kMaxBrushRadius);
  const int64_t w = mask.Width(), h = mask.Height();

  // Rows the stroke can reach.
  const int64_t rowLo = std::max<int64_t>(std::min(y0, y1) - r, 0);
  const int64_t rowHi = std::min<int64_t>(int64_t{std::max(y0, y1)} + r, h - 1);
  if (rowLo > rowHi) return {};

  // Half width of the disc on the row dy away from its centre.
  std::vector<int64_t> halfWidth(static_cast<size_t>(r) + 1);
  for (int64_t dy = 0; dy <= r; ++dy) halfWidth[static_cast<size_t>(dy)] = ISqrt(r * r - dy * dy);

  // The centres step one pixel along the longer axis; on each row the union of the discs is
  // one span (the discs reaching a row are consecutive, and consecutive discs' spans overlap
  // or touch as their centres are neighbours), so it is kept as the row's least and greatest
  // column.
  const size_t rows = static_cast<size_t>(rowHi - rowLo + 1);
  std::vector<int64_t> spanLo(rows, INT64_MAX), spanHi(rows, INT64_MIN);
  auto addDisc = [&](int64_t cx, int64_t cy) {
    const int64_t top = std::max(cy - r, rowLo), bottom = std::min(cy + r, rowHi);
    for (int64_t y = top; y <= bottom; ++y) {
      const int64_t hw = halfWidth[static_cast<size_t>(std::llabs(y - cy))];
      const size_t i = static_cast<size_t>(y - rowLo);
      spanLo[i] = std::min(spanLo[i], cx - hw);
      spanHi[i] = std::max(spanHi[i], cx + hw);
    }
  };

  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  const int64_t majorStart = xMajor ? x0 : y0, minorStart = xMajor ? y0 : x0;
  const int64_t majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t minorDelta = std::llabs(xMajor ? dy : dx);
  // Centres farther than r outside the mask add nothing: limit the steps along the major axis
  // to those, and skip the rest by their minor coordinate.
  const int64_t majorLo = -r, majorHi = (xMajor ? w : h) - 1 + r;
  const int64_t minorLo = -r, minorHi = (xMajor ? h : w) - 1 + r;
  int64_t first = 0, last = n;
  if (majorSign > 0) {
    first = std::max(first, majorLo - majorStart);
    last = std::min(last, majorHi - majorStart);
  } else {
    first = std::max(first, majorStart - majorHi);
    last = std::min(last, majorStart - majorLo);
  }
  for (int64_t i = first; i <= last; ++i) {
    // The minor offset is i * minorDelta / n rounded half up; 128-bit as both can be 2^32.
    const int64_t offset =
        n == 0 ? 0
               : static_cast<int64_t>((__int128{2} * i * minorDelta + n) / (__int128{2} * n));
    const int64_t minor = minorStart + minorSign * offset;
    if (minor < minorLo || minor > minorHi) continue;
    const int64_t major = majorStart + majorSign * i;
    if (xMajor) {
      addDisc(major, minor);
    } else {
      addDisc(minor, major);
    }
  }

  ChangeBox box;
  for (size_t i = 0; i < rows; ++i) {
    if (spanLo[i] > spanHi[i]) continue;
    PaintClippedSpan(mask, static_cast<int>(rowLo + static_cast<int64_t>(i)), spanLo[i],
                     spanHi[i], value, box);
  }
  return box.Rect();
}

MaskRect PaintDab(Bitmap32& mask, int x, int y, int radius, int layer) {
  return PaintStroke(mask, x, y, x, y, radius, layer);
}

MaskRect FillMaskRect(Bitmap32& mask, const MaskRect& rect, int layer) {
  const uint32_t value = LayerPixel(layer);
  const MaskRect r = rect.Intersected(BoundsOf(mask));
  ChangeBox box;
  for (int y = r.y; y < r.y + r.height; ++y) PaintSpan(mask, y, r.x, r.x + r.width - 1, value, box);
  return box.Rect();
}

MaskRect FillPolygon(Bitmap32& mask, std::span<const MaskPoint> vertices, int layer) {
  const uint32_t value = LayerPixel(layer);
  if (vertices.size() < 3 || mask.Empty()) return {};

  // Fixed point with 8 fractional bits: every test below is exact integer arithmetic, so a
  // centre that lies exactly on an edge always falls on the same side.
  constexpr int64_t kOne = 256, kHalf = 128;
  constexpr double kLimit = 1'000'000;
  struct Fixed {
    int64_t x, y;
  };
  std::vector<Fixed> pts;
  pts.reserve(vertices.size());
  int64_t minY = INT64_MAX, maxY = INT64_MIN;
  for (const MaskPoint& p : vertices) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    const Fixed f{std::llround(std::clamp(p.x, -kLimit, kLimit) * kOne),
                  std::llround(std::clamp(p.y, -kLimit, kLimit) * kOne)};
    minY = std::min(minY, f.y);
    maxY = std::max(maxY, f.y);
    pts.push_back(f);
  }

  // Rows whose centre kOne * j + kHalf lies in [minY, maxY).
  const int64_t firstRow = std::max<int64_t>(CeilDiv(minY - kHalf, kOne), 0);
  const int64_t lastRow = std::min<int64_t>(CeilDiv(maxY - kHalf, kOne) - 1, mask.Height() - 1);

  ChangeBox box;
  std::vector<int64_t> starts;
  for (int64_t j = firstRow; j <= lastRow; ++j) {
    const int64_t yc = kOne * j + kHalf;
    starts.clear();
    for (size_t e = 0; e < pts.size(); ++e) {
      Fixed a = pts[e], b = pts[(e + 1) % pts.size()];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      // An edge spans the rows of its upper end up to, not including, its lower end.
      if (yc < a.y || yc >= b.y) continue;
      // Crossing at x = num / den; the first pixel whose centre is at or right of it is
      // ceil((x - kHalf) / kOne).
      const int64_t den = b.y - a.y;
      const int64_t num = a.x * den + (yc - a.y) * (b.x - a.x);
      starts.push_back(CeilDiv(num - kHalf * den, kOne * den));
    }
    std::sort(starts.begin(), starts.end());
    // Even-odd: a pixel is inside when an odd number of crossings lie at or left of its centre.
    for (size_t k = 0; k + 1 < starts.size(); k += 2) {
      PaintClippedSpan(mask, static_cast<int>(j), starts[k], starts[k + 1] - 1, value, box);
    }
  }
  return box.Rect();
}

bool ColoursSimilar(uint32_t a, uint32_t b, int tolerancePercent) {
  const int t = std::clamp(tolerancePercent, 0, 100);
  const int d = std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                          std::abs(BlueOf(a) - BlueOf(b))});
  return d * 100 <= t * 255;
}

namespace {

// Similarity to one reference colour with the limit worked out once.
class SimilarTo {
 public:
  SimilarTo(uint32_t reference, int tolerancePercent)
      : r_(RedOf(reference)),
        g_(GreenOf(reference)),
        b_(BlueOf(reference)),
        // d * 100 <= t * 255 holds exactly for d <= floor(t * 255 / 100).
        limit_(std::clamp(tolerancePercent, 0, 100) * 255 / 100) {}

  bool operator()(uint32_t c) const {
    return std::abs(static_cast<int>(RedOf(c)) - r_) <= limit_ &&
           std::abs(static_cast<int>(GreenOf(c)) - g_) <= limit_ &&
           std::abs(static_cast<int>(BlueOf(c)) - b_) <= limit_;
  }

 private:
  int r_, g_, b_, limit_;
};

}  // namespace

MaskRect FillSimilar(Bitmap32& mask, const Bitmap32& picture, int x, int y, int tolerancePercent,
                     FillScope scope, int layer) {
  const uint32_t value = LayerPixel(layer);
  const int w = std::min(mask.Width(), picture.Width());
  const int h = std::min(mask.Height(), picture.Height());
  if (x < 0 || y < 0 || x >= w || y >= h) return {};
  const SimilarTo similar(picture.Pixel(x, y), tolerancePercent);
  ChangeBox box;

  if (scope == FillScope::Global) {
    for (int j = 0; j < h; ++j) {
      const uint32_t* pic = picture.Row(j);
      for (int i = 0; i < w;) {
        if (!similar(pic[i])) {
          ++i;
          continue;
        }
        int end = i + 1;
        while (end < w && similar(pic[end])) ++end;
        PaintSpan(mask, j, i, end - 1, value, box);
        i = end;
      }
    }
    return box.Rect();
  }

  // Scanline flood fill with an explicit stack: each popped seed grows into the whole run of
  // its row, and each similar run of the rows above and below it that is not yet done pushes
  // one seed. The visited map is separate from the mask, whose codes have nothing to do with
  // which pixels are similar.
  std::vector<uint8_t> done(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  auto doneRow = [&](int j) { return done.data() + static_cast<size_t>(j) * static_cast<size_t>(w); };
  struct Seed {
    int x, y;
  };
  std::vector<Seed> stack;
  stack.push_back({x, y});
  while (!stack.empty()) {
    const Seed s = stack.back();
    stack.pop_back();
    uint8_t* d = doneRow(s.y);
    if (d[s.x]) continue;
    const uint32_t* pic = picture.Row(s.y);
    int left = s.x, right = s.x;
    while (left > 0 && !d[left - 1] && similar(pic[left - 1])) --left;
    while (right + 1 < w && !d[right + 1] && similar(pic[right + 1])) ++right;
    std::fill(d + left, d + right + 1, uint8_t{1});
    PaintSpan(mask, s.y, left, right, value, box);
    for (int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint8_t* nd = doneRow(ny);
      const uint32_t* npic = picture.Row(ny);
      for (int i = left; i <= right;) {
        if (nd[i] || !similar(npic[i])) {
          ++i;
          continue;
        }
        stack.push_back({i, ny});
        while (i <= right && !nd[i] && similar(npic[i])) ++i;
      }
    }
  }
  return box.Rect();
}

namespace {

uint8_t OpacityAlpha(const LayerOverlayStyle& style) {
  return static_cast<uint8_t>((std::clamp(style.opacityPercent, 0, 100) * 255 + 50) / 100);
}

// v / 255 rounded to nearest, exact for 0 <= v <= 255 * 255.
constexpr uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

}  // namespace

void UpdateLayerOverlay(Bitmap32& overlay, const Bitmap32& mask, const LayerOverlayStyle& style,
                        const MaskRect& area) {
  const uint32_t alpha = uint32_t{OpacityAlpha(style)} << 24;
  std::array<uint32_t, 5> argb{};
  for (int code = 1; code <= kMaskLayerCount; ++code) {
    argb[static_cast<size_t>(code)] =
        alpha == 0 || !style.visible[static_cast<size_t>(code)]
            ? 0
            : alpha | (style.colours[static_cast<size_t>(code)] & 0x00FFFFFFu);
  }
  const MaskRect r = area.Intersected(BoundsOf(mask)).Intersected(BoundsOf(overlay));
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint32_t* m = mask.Row(y);
    uint32_t* o = overlay.Row(y);
    for (int x = r.x; x < r.x + r.width; ++x) o[x] = argb[static_cast<size_t>(RegionCodeOf(m[x]))];
  }
}

Bitmap32 LayerOverlay(const Bitmap32& mask, const LayerOverlayStyle& style) {
  Bitmap32 overlay(mask.Width(), mask.Height());
  UpdateLayerOverlay(overlay, mask, style, BoundsOf(mask));
  return overlay;
}

void UpdateBlendedOverlay(Bitmap32& out, const Bitmap32& picture, const Bitmap32& mask,
                          const LayerOverlayStyle& style, const MaskRect& area) {
  const uint32_t a = OpacityAlpha(style);
  // Per layer, the colour's share of each channel, added to picture * (255 - a).
  std::array<std::array<uint32_t, 3>, 5> share{};
  for (int code = 1; code <= kMaskLayerCount; ++code) {
    const uint32_t c = style.colours[static_cast<size_t>(code)];
    share[static_cast<size_t>(code)] = {RedOf(c) * a, GreenOf(c) * a, BlueOf(c) * a};
  }
  const uint32_t keep = 255 - a;
  const MaskRect r = area.Intersected(BoundsOf(mask))
                         .Intersected(BoundsOf(picture))
                         .Intersected(BoundsOf(out));
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint32_t* m = mask.Row(y);
    const uint32_t* p = picture.Row(y);
    uint32_t* o = out.Row(y);
    for (int x = r.x; x < r.x + r.width; ++x) {
      const int code = RegionCodeOf(m[x]);
      const uint32_t px = p[x] & 0x00FFFFFFu;
      if (code == 0 || !style.visible[static_cast<size_t>(code)]) {
        o[x] = Opaque(px);
        continue;
      }
      const auto& s = share[static_cast<size_t>(code)];
      o[x] = Rgb(static_cast<uint8_t>(Div255(RedOf(px) * keep + s[0])),
                 static_cast<uint8_t>(Div255(GreenOf(px) * keep + s[1])),
                 static_cast<uint8_t>(Div255(BlueOf(px) * keep + s[2])));
    }
  }
}

Bitmap32 BlendLayerOverlay(const Bitmap32& picture, const Bitmap32& mask,
                           const LayerOverlayStyle& style) {
  Bitmap32 out(std::min(picture.Width(), mask.Width()), std::min(picture.Height(), mask.Height()));
  UpdateBlendedOverlay(out, picture, mask, style, BoundsOf(out));
  return out;
}

std::array<int64_t, 5> CountLayerPixels(const Bitmap32& mask) {
  std::array<int64_t, 5> counts{};
  const uint32_t* p = mask.Data();
  for (size_t i = 0, n = mask.PixelCount(); i < n; ++i) ++counts[static_cast<size_t>(RegionCodeOf(p[i]))];
  return counts;
}

MaskPatch MaskPatch::Between(const Bitmap32& before, const Bitmap32& after, const MaskRect& rect) {
  MaskPatch patch;
  patch.rect_ = rect.Intersected(BoundsOf(before)).Intersected(BoundsOf(after));
  const MaskRect& r = patch.rect_;
  if (r.Empty()) return MaskPatch();
  const size_t n = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
  patch.oldCodes_.resize(n);
  patch.newCodes_.resize(n);
  size_t k = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint32_t* b = before.Row(y);
    const uint32_t* a = after.Row(y);
    for (int x = r.x; x < r.x + r.width; ++x, ++k) {
      patch.oldCodes_[k] = static_cast<uint8_t>(RegionCodeOf(b[x]));
      patch.newCodes_[k] = static_cast<uint8_t>(RegionCodeOf(a[x]));
    }
  }
  return patch;
}

void MaskPatch::Write(Bitmap32& mask, const std::vector<uint8_t>& codes) const {
  const MaskRect r = rect_.Intersected(BoundsOf(mask));
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint8_t* c = codes.data() + static_cast<size_t>(y - rect_.y) * static_cast<size_t>(rect_.width) +
                       static_cast<size_t>(r.x - rect_.x);
    uint32_t* m = mask.Row(y);
    for (int x = r.x; x < r.x + r.width; ++x) m[x] = RegionPixelOf(*c++);
  }
}

void MaskPatch::Apply(Bitmap32& mask) const { Write(mask, newCodes_); }
void MaskPatch::Revert(Bitmap32& mask) const { Write(mask, oldCodes_); }

void MaskUndoRecorder::Reset(const Bitmap32& mask) {
  baseline_ = mask;
  pending_ = {};
}

MaskRect MaskUndoRecorder::RestoreLocked(Bitmap32& mask, const MaskRect& area,
                                         const std::array<bool, 5>& locked) const {
  if (baseline_.Width() != mask.Width() || baseline_.Height() != mask.Height()) return {};
  return RestoreLockedLayers(mask, baseline_, area, locked);
}

MaskPatch MaskUndoRecorder::TakePatch(const Bitmap32& mask) {
  if (baseline_.Width() != mask.Width() || baseline_.Height() != mask.Height()) {
    throw Error(CV_TR_NOOP("Error", "The mask changed size since the undo recorder last saw it"));
  }
  const MaskRect r = pending_.Intersected(BoundsOf(mask));
  pending_ = {};
  // Shrink to the pixels that differ: a stroke painted back over itself records nothing.
  ChangeBox box;
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint32_t* b = baseline_.Row(y);
    const uint32_t* m = mask.Row(y);
    int x0 = r.x, x1 = r.x + r.width - 1;
    while (x0 <= x1 && RegionCodeOf(b[x0]) == RegionCodeOf(m[x0])) ++x0;
    if (x0 > x1) continue;
    while (RegionCodeOf(b[x1]) == RegionCodeOf(m[x1])) --x1;
    box.Add(x0, x1, y);
  }
  const MaskRect changed = box.Rect();
  MaskPatch patch = MaskPatch::Between(baseline_, mask, changed);
  // Bring the copy up to date in the touched rectangle.
  for (int y = r.y; y < r.y + r.height; ++y) {
    std::copy(mask.Row(y) + r.x, mask.Row(y) + r.x + r.width, baseline_.Row(y) + r.x);
  }
  return patch;
}

void MaskUndoRecorder::Undo(Bitmap32& mask, const MaskPatch& patch) {
  patch.Revert(mask);
  patch.Revert(baseline_);
}

void MaskUndoRecorder::Redo(Bitmap32& mask, const MaskPatch& patch) {
  patch.Apply(mask);
  patch.Apply(baseline_);
}

}  // namespace cv
