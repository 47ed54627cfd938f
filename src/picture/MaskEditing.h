// Editing a picture project's region mask: brush, eraser, filled shapes, fill by colour
// similarity of the picture, the coloured layer overlay an editor shows, layer pixel counts,
// and undo patches.
//
// The mask is the Bitmap32 a project holds: each pixel is RegionPixelOf(code), code 0 = no
// layer, 1..4 = wave layer. Edits are per pixel, with no soft edges: a pixel is in a shape or
// not. Every operation clips to the mask, writes canonical pixel values only, and returns the
// bounding rectangle of the pixels whose code it actually changed (empty when it changed
// nothing), so an editor can repaint and record undo for just that rectangle. A layer code
// outside 0..4 throws cv::Error.
//
// Coordinates: pixel (i, j) covers the square [i, i+1) x [j, j+1), so its centre is
// (i + 0.5, j + 0.5). Brush centres are whole pixels; polygon vertices are real points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/Bitmap32.h"
#include "picture/PictureProject.h"

namespace cv {

// Layer codes: 0 = no layer, 1..4 = the four wave layers.
inline constexpr int kMaskLayerCount = 4;
// Brush radii beyond this are treated as this (it already covers any mask).
inline constexpr int kMaxBrushRadius = 32767;

// A rectangle of pixels: columns x .. x + width - 1, rows y .. y + height - 1.
struct MaskRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  // The smallest rectangle holding both (an empty one adds nothing).
  MaskRect United(const MaskRect& o) const;
  MaskRect Intersected(const MaskRect& o) const;
  bool operator==(const MaskRect&) const = default;
};

// The whole area of a bitmap.
inline MaskRect BoundsOf(const Bitmap32& bmp) { return {0, 0, bmp.Width(), bmp.Height()}; }

// --- Brush and eraser -----------------------------------------------------------------------

// Paints a disc: every pixel whose centre lies within radius of the centre of pixel (x, y),
// that is (i - x)^2 + (j - y)^2 <= radius^2. Radius 0 paints the one pixel, 1 a plus of five
// pixels, 2 thirteen pixels; a negative radius paints nothing.
MaskRect PaintDab(Bitmap32& mask, int x, int y, int radius, int layer);
// Paints the union of the dabs centred on every pixel of the line from (x0, y0) to (x1, y1).
// Consecutive centres are 8-neighbours (one step along the longer axis, at most one along the
// other), so the stroke has no gaps; at radius 0 it is the one-pixel line.
MaskRect PaintStroke(Bitmap32& mask, int x0, int y0, int x1, int y1, int radius, int layer);
// The eraser: the brush with layer 0.
inline MaskRect EraseDab(Bitmap32& mask, int x, int y, int radius) {
  return PaintDab(mask, x, y, radius, 0);
}
inline MaskRect EraseStroke(Bitmap32& mask, int x0, int y0, int x1, int y1, int radius) {
  return PaintStroke(mask, x0, y0, x1, y1, radius, 0);
}

// --- Filled shapes --------------------------------------------------------------------------

// Paints the pixels of rect (clipped to the mask).
MaskRect FillMaskRect(Bitmap32& mask, const MaskRect& rect, int layer);

struct MaskPoint {
  double x = 0;
  double y = 0;
};

// Paints the pixels whose centre is inside the closed polygon through vertices, by the
// even-odd rule (QPainter's default fill rule too, so an outline drawn with Qt shows the same
// shape): a self-overlapping part covered an even number of times stays unpainted. A centre
// exactly on an edge counts when the inside is to its right or below it, so two polygons
// sharing an edge never both paint, nor both miss, a pixel. Vertices are snapped to 1/256 of
// a pixel and clamped to +-1,000,000; fewer than three vertices, or one that is not finite,
// paint nothing.
MaskRect FillPolygon(Bitmap32& mask, std::span<const MaskPoint> vertices, int layer);

// --- Fill by colour similarity --------------------------------------------------------------

enum class FillScope {
  Contiguous,  // the 4-connected area of similar pixels around the clicked one
  Global,      // every similar pixel of the picture
};

// Two colours are similar when no channel differs by more than tolerancePercent * 255 / 100
// (tolerance clamped to 0..100): max(|dR|, |dG|, |dB|) * 100 <= tolerancePercent * 255.
// At 0 only the same colour matches, at 100 every colour.
bool ColoursSimilar(uint32_t a, uint32_t b, int tolerancePercent);

// Paints the mask pixels whose picture pixels are similar to the picture's pixel at (x, y).
// Works on the area that picture and mask share; a point outside it paints nothing.
MaskRect FillSimilar(Bitmap32& mask, const Bitmap32& picture, int x, int y, int tolerancePercent,
                     FillScope scope, int layer);

// --- Display --------------------------------------------------------------------------------

struct LayerOverlayStyle {
  // Colour of each layer code as 0x00RRGGBB; index 0 (no layer) is never drawn. The defaults
  // are the layers' own mask pixel values.
  std::array<uint32_t, 5> colours = {kRegionPixels[0], kRegionPixels[1], kRegionPixels[2],
                                     kRegionPixels[3], kRegionPixels[4]};
  int opacityPercent = 50;  // 0..100
  // Layers shown (indexed by code); a hidden layer's pixels show the picture as "no layer".
  std::array<bool, 5> visible = {true, true, true, true, true};
};

// The overlay as an image of 0xAARRGGBB pixels (QImage::Format_ARGB32, not premultiplied):
// layer pixels in their layer's colour at the style's opacity, other pixels fully transparent.
// Note the high byte carries alpha here, unlike an ordinary Bitmap32.
Bitmap32 LayerOverlay(const Bitmap32& mask, const LayerOverlayStyle& style);
// Redraws only area of an overlay made by LayerOverlay from the same mask.
void UpdateLayerOverlay(Bitmap32& overlay, const Bitmap32& mask, const LayerOverlayStyle& style,
                        const MaskRect& area);

// The picture with the overlay blended over it (opaque 0xFFRRGGBB), on the area picture and mask
// share: each channel is (picture * (255 - a) + colour * a) / 255, rounded, a = opacity as
// 0..255.
Bitmap32 BlendLayerOverlay(const Bitmap32& picture, const Bitmap32& mask,
                           const LayerOverlayStyle& style);
// Redraws only area of an image made by BlendLayerOverlay from the same picture and mask.
void UpdateBlendedOverlay(Bitmap32& out, const Bitmap32& picture, const Bitmap32& mask,
                          const LayerOverlayStyle& style, const MaskRect& area);

// --- Counting -------------------------------------------------------------------------------

// Pixels of each layer code 0..4 (a pixel of any other value counts as code 0, as in files).
std::array<int64_t, 5> CountLayerPixels(const Bitmap32& mask);

// --- Undo -----------------------------------------------------------------------------------

// The codes of one rectangle of the mask before and after an edit, one byte per pixel.
// Revert writes the old codes back, Apply the new ones. On a mask of canonical pixel values
// (every mask read from a file, and everything these functions write) Revert restores the
// pixels exactly.
class MaskPatch {
 public:
  MaskPatch() = default;
  // Records rect (clipped to both bitmaps) of before and after, two masks of one size.
  static MaskPatch Between(const Bitmap32& before, const Bitmap32& after, const MaskRect& rect);

  const MaskRect& Rect() const { return rect_; }
  bool Empty() const { return rect_.Empty(); }
  void Apply(Bitmap32& mask) const;
  void Revert(Bitmap32& mask) const;
  // Bytes the patch holds (for an undo memory budget).
  size_t MemoryBytes() const { return oldCodes_.size() + newCodes_.size(); }

 private:
  void Write(Bitmap32& mask, const std::vector<uint8_t>& codes) const;

  MaskRect rect_;
  std::vector<uint8_t> oldCodes_;
  std::vector<uint8_t> newCodes_;
};

// Records edits as patches without copying the whole mask for each: it keeps a copy of the
// mask as of the last patch and brings only the changed rectangle up to date.
//   MaskUndoRecorder rec(mask);
//   rec.Touch(PaintStroke(mask, ...));  ... more strokes of the same gesture ...
//   MaskPatch p = rec.TakePatch(mask);  // one undo step (empty when nothing changed)
//   rec.Undo(mask, p);  rec.Redo(mask, p);
class MaskUndoRecorder {
 public:
  MaskUndoRecorder() = default;
  explicit MaskUndoRecorder(const Bitmap32& mask) { Reset(mask); }

  // Starts over from mask as it is now (after loading, or a change not made through Touch).
  void Reset(const Bitmap32& mask);
  // Notes a rectangle an edit returned.
  void Touch(const MaskRect& changed) { pending_ = pending_.United(changed); }
  // Writes back, in area, the pixels whose code as of the last patch or now is a locked one
  // (indexed by code), so an edit never takes pixels from a locked layer nor adds any to it.
  // Returns the rectangle of the pixels restored.
  MaskRect RestoreLocked(Bitmap32& mask, const MaskRect& area, const std::array<bool, 5>& locked) const;
  // The patch of everything changed since the last patch, shrunk to the pixels that differ.
  MaskPatch TakePatch(const Bitmap32& mask);
  // Reverts / re-applies a patch on mask, keeping the recorder's copy in step. Take the
  // pending patch first: edits not yet taken would be mixed into the restored pixels.
  void Undo(Bitmap32& mask, const MaskPatch& patch);
  void Redo(Bitmap32& mask, const MaskPatch& patch);

 private:
  Bitmap32 baseline_;
  MaskRect pending_;
};

}  // namespace cv
