// Selections over a picture project's mask, as image editors have them: a rectangle, a
// freehand lasso or a polygon, a magic wand by colour distance, combined by replacing,
// adding, subtracting or intersecting; invert, grow and shrink; then the selection filled
// with a layer or erased. Per layer operations (clear a layer, keep locked layers untouched)
// and the mask as an 8-bit image of layer codes live here too.
//
// A selection is one byte per pixel of the picture (1 = selected, 0 = not), no soft edges,
// the same size as the mask it applies to. Shapes are clipped to the picture, so a rectangle
// or lasso begun outside the picture selects up to its edge.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "image/Bitmap32.h"
#include "picture/MaskEditing.h"

namespace cv {

class Selection {
 public:
  Selection() = default;
  // An empty selection (nothing selected) of width x height pixels.
  Selection(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool At(int x, int y) const { return bits_[Index(x, y)] != 0; }
  void Set(int x, int y, bool on) { bits_[Index(x, y)] = on ? 1 : 0; }
  uint8_t* Row(int y) { return bits_.data() + Index(0, y); }
  const uint8_t* Row(int y) const { return bits_.data() + Index(0, y); }
  // True when no pixel is selected.
  bool None() const;
  int64_t Count() const;
  // The smallest rectangle holding every selected pixel (empty when none is).
  MaskRect Bounds() const;
  bool operator==(const Selection&) const = default;

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bits_;
};

// How a new shape meets the selection there is: Replace (no key), Add (Shift), Subtract
// (Ctrl), Intersect (Shift+Ctrl).
enum class SelectMode { Replace, Add, Subtract, Intersect };

// Combines shape into selection (two selections of one size; a size mismatch throws
// cv::Error).
void CombineSelection(Selection& selection, const Selection& shape, SelectMode mode);

// The pixels of rect, clipped to width x height.
Selection SelectRect(int width, int height, const MaskRect& rect);
// The pixels whose centre lies inside the closed polygon (even-odd, the same pixels
// FillPolygon paints). A lasso is the polygon through the points the pointer passed.
Selection SelectPolygon(int width, int height, std::span<const MaskPoint> vertices);

// The magic wand. The reference colour is the mean of the picture's pixels within
// sampleRadius of (x, y) (clipped to the picture), so the grain of a photograph does not
// decide what the click takes; a pixel matches when its distance to the reference in RGB,
// sqrt(dR^2 + dG^2 + dB^2), is at most tolerancePercent of the largest distance there is
// (255 * sqrt(3)); tolerance clamped to 0..100. Contiguous takes the 4-connected area of
// matching pixels around (x, y), Global every matching pixel. A point outside the picture
// selects nothing.
Selection SelectSimilarColour(const Bitmap32& picture, int x, int y, int tolerancePercent,
                              FillScope scope, int sampleRadius = 1);

// Every pixel of the picture that was not selected is, and the other way round.
void InvertSelection(Selection& selection);
// Adds every pixel within radius (Euclidean, between pixel centres, as the brush's disc) of
// a selected pixel.
void GrowSelection(Selection& selection, int radius);
// Drops every selected pixel within radius of an unselected one. Outside the picture counts
// as selected, so a selection that reaches the picture's edge stays at the edge.
void ShrinkSelection(Selection& selection, int radius);

// Sets the selected pixels of mask to layer (0 erases them) and returns the rectangle of the
// pixels it changed. Pixels of a layer in locked (indexed by code) keep their code.
MaskRect FillSelection(Bitmap32& mask, const Selection& selection, int layer,
                       const std::array<bool, 5>& locked = {});

// Sets every pixel of layer code `from` to code `to` (clearing a layer is to = 0).
MaskRect ReplaceLayer(Bitmap32& mask, int from, int to);

// Writes back into mask, from before (the mask as it was), the pixels of area whose code
// was or has become a locked one, so a tool never takes pixels from a locked layer nor
// adds any to it. Returns the rectangle of the pixels restored.
MaskRect RestoreLockedLayers(Bitmap32& mask, const Bitmap32& before, const MaskRect& area,
                             const std::array<bool, 5>& locked);

// The mask as one byte per pixel holding its layer code 0..4, row by row (what an 8-bit
// grey PNG of the mask stores).
std::vector<uint8_t> MaskCodes(const Bitmap32& mask);
// The mask from codes of width x height pixels. A code above 4 throws cv::Error naming the
// first pixel that has one; a size that does not match throws too.
Bitmap32 MaskFromCodes(std::span<const uint8_t> codes, int width, int height);

// The mask as an 8-bit greyscale PNG whose samples are the layer codes.
std::vector<uint8_t> EncodeMaskPng(const Bitmap32& mask);
// Reads such a PNG back as a mask. It must be width x height pixels, each a grey 0..4;
// anything else throws cv::Error saying what is wrong ("The mask image is 10 x 5 pixels, the
// picture 20 x 10", or the first pixel that is not a layer code).
Bitmap32 DecodeMaskPng(std::span<const uint8_t> png, int width, int height);

}  // namespace cv
