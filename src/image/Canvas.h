// Canvas: GDI-style drawing on a Bitmap32, for the weather effects. Coordinates may lie
// anywhere; everything is clipped to the bitmap. The drawing rules are those of the
// platform the pictures were designed on: a line leaves out its end point (so a polyline
// of LineTo calls draws each joint once, in the colour of the segment that starts there),
// and an ellipse or rectangle given by (x1, y1, x2, y2) covers x1 <= x < x2, y1 <= y < y2.
#pragma once

#include <cstdint>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

// A pixel as it was before a canvas drew over it.
struct SavedPixel {
  int32_t X, Y;
  uint32_t Old;
};

// Puts back the pixels of saved, last first, so a pixel drawn over twice gets its first value.
void RestorePixels(const PixelView& view, const std::vector<SavedPixel>& saved);

class Canvas {
 public:
  // The canvas draws on bmp, which must outlive it.
  explicit Canvas(Bitmap32& bmp) : bmp_(bmp.View()) {}
  explicit Canvas(const PixelView& view) : bmp_(view) {}

  uint32_t PenColor = kOpaqueBlack;   // 0xFFRRGGBB, for lines and outlines
  uint32_t BrushColor = kOpaqueWhite;  // 0xFFRRGGBB, for filled shapes
  // When set, every pixel the canvas writes is first appended here with its old value, so the
  // drawing can be taken off again with RestorePixels (not owned).
  std::vector<SavedPixel>* Saved = nullptr;

  void MoveTo(int x, int y) { penX_ = x; penY_ = y; }
  int PenX() const { return penX_; }
  int PenY() const { return penY_; }
  // A one-pixel line from the pen position to (x, y) without the point (x, y) itself;
  // the pen moves to (x, y). A line to the pen position draws nothing.
  void LineTo(int x, int y);
  // An ellipse inscribed in the box, filled with the brush and outlined in the pen colour.
  // A pixel belongs to it when its centre lies inside the ellipse; the outline is every such
  // pixel with a left, right, upper or lower neighbour outside it. Empty boxes draw nothing.
  void Ellipse(int x1, int y1, int x2, int y2);
  // The box filled with the brush and outlined (one pixel) in the pen colour.
  void Rectangle(int x1, int y1, int x2, int y2);
  // The box filled with the brush, no outline.
  void FillRect(int x1, int y1, int x2, int y2);
  // One pixel, ignored outside the bitmap.
  void SetPixel(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < bmp_.Width && y < bmp_.Height) Put(x, y, c);
  }

 private:
  void HLine(int x1, int x2, int y, uint32_t c);  // x1 <= x < x2, clipped
  void Put(int x, int y, uint32_t c) {
    uint32_t& p = bmp_.Row(y)[x];
    if (Saved) Saved->push_back({x, y, p});
    p = c;
  }

  PixelView bmp_;
  int penX_ = 0;
  int penY_ = 0;
};

}  // namespace cv
