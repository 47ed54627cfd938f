#include "image/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace cv {

void Canvas::HLine(int x1, int x2, int y, uint32_t c) {
  if (y < 0 || y >= bmp_.Height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, bmp_.Width);
  if (x1 >= x2) return;
  uint32_t* row = bmp_.Row(y);
  if (Saved)
    for (int x = x1; x < x2; ++x) Saved->push_back({x, y, row[x]});
  std::fill(row + x1, row + x2, c);
}

void RestorePixels(const PixelView& view, const std::vector<SavedPixel>& saved) {
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) view.Row(it->Y)[it->X] = it->Old;
}

void Canvas::LineTo(int x, int y) {
  // Bresenham from the pen position; the loop stops before plotting the end point. The
  // major axis advances every step, the minor one whenever the error, started at half the
  // major length, drops below zero. After i steps the minor axis has moved
  // k = ceil((i * minorLen - err0) / majorLen) times (0 while that is negative), which lets
  // a long line start at its first visible step instead of walking from far outside.
  const int64_t x0 = penX_, y0 = penY_;
  penX_ = x;
  penY_ = y;
  const int64_t dx = std::llabs(int64_t{x} - x0), dy = std::llabs(int64_t{y} - y0);
  const bool xMajor = dx >= dy;
  const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const int64_t majorStart = xMajor ? x0 : y0, minorStart = xMajor ? y0 : x0;
  const int64_t majorDir = (xMajor ? (x0 < x) : (y0 < y)) ? 1 : -1;
  const int64_t minorDir = (xMajor ? (y0 < y) : (x0 < x)) ? 1 : -1;
  const int64_t majorSize = xMajor ? bmp_.Width : bmp_.Height;
  const int64_t minorSize = xMajor ? bmp_.Height : bmp_.Width;
  if (major == 0 || majorSize == 0 || minorSize == 0) return;
  // Steps whose major coordinate lies inside the bitmap.
  int64_t first = 0, last = major - 1;
  if (majorDir > 0) {
    first = std::max(first, -majorStart);
    last = std::min(last, majorSize - 1 - majorStart);
  } else {
    first = std::max(first, majorStart - (majorSize - 1));
    last = std::min(last, majorStart);
  }
  if (first > last) return;
  const int64_t err0 = major / 2;
  const int64_t moved = first * minor > err0 ? (first * minor - err0 + major - 1) / major : 0;
  int64_t err = err0 - first * minor + moved * major;
  int64_t m = majorStart + majorDir * first, n = minorStart + minorDir * moved;
  for (int64_t i = first; i <= last; ++i) {
    if (n >= 0 && n < minorSize) {
      if (xMajor) Put(static_cast<int>(m), static_cast<int>(n), PenColor);
      else Put(static_cast<int>(n), static_cast<int>(m), PenColor);
    } else if ((minorDir > 0) == (n >= minorSize)) {
      break;  // moving away from the bitmap: nothing further is visible
    }
    m += majorDir;
    err -= minor;
    if (err < 0) { n += minorDir; err += major; }
  }
}

namespace {

// The columns [left, right] of row py whose pixel centres lie inside the ellipse
// inscribed in [x1, x2) x [y1, y2); false when the row has none.
bool EllipseSpan(int x1, int y1, int x2, int y2, int py, int& left, int& right) {
  if (py < y1 || py >= y2) return false;
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
  const double t = (py + 0.5 - cy) / ry;
  const double rest = 1.0 - t * t;
  if (rest < 0) return false;
  const double half = rx * std::sqrt(rest);
  left = static_cast<int>(std::ceil(cx - half - 0.5));
  right = static_cast<int>(std::floor(cx + half - 0.5));
  return left <= right;
}

}  // namespace

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  // Rows outside the bitmap are skipped, but the spans above and below a visible row still
  // decide its outline.
  const int top = std::max(y1, -1), bottom = std::min(y2, bmp_.Height + 1);
  for (int py = top; py < bottom; ++py) {
    int l, r;
    if (!EllipseSpan(x1, y1, x2, y2, py, l, r)) continue;
    int al = 0, ar = -1, bl = 0, br = -1;
    const bool above = EllipseSpan(x1, y1, x2, y2, py - 1, al, ar);
    const bool below = EllipseSpan(x1, y1, x2, y2, py + 1, bl, br);
    // Interior pixels lie strictly inside the row's span and inside both neighbour spans.
    int il = l + 1, ir = r - 1;
    if (above) { il = std::max(il, al); ir = std::min(ir, ar); } else { ir = il - 1; }
    if (below) { il = std::max(il, bl); ir = std::min(ir, br); } else { ir = il - 1; }
    if (il <= ir) {
      HLine(l, il, py, PenColor);
      HLine(il, ir + 1, py, BrushColor);
      HLine(ir + 1, r + 1, py, PenColor);
    } else {
      HLine(l, r + 1, py, PenColor);
    }
  }
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  FillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  HLine(x1, x2, y1, PenColor);
  HLine(x1, x2, y2 - 1, PenColor);
  for (int y = std::max(y1 + 1, 0); y < std::min(y2 - 1, bmp_.Height); ++y) {
    SetPixel(x1, y, PenColor);
    SetPixel(x2 - 1, y, PenColor);
  }
}

void Canvas::FillRect(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = std::max(y1, 0); y < std::min(y2, bmp_.Height); ++y) HLine(x1, x2, y, BrushColor);
}

}  // namespace cv
