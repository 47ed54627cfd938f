// The two operations on 24-bit images that fitting and the slideshow fade use: the smooth
// (bilinear, 15-bit fixed-point) resize and the per-byte alpha blend.
#pragma once

#include "image/FastBmp24.h"

namespace cv {

class WorkerPool;

// Fills dst, at its own size, from src. A destination below 1 x 1 or an empty source is left
// alone; equal sizes copy; a source one pixel wide is scaled by pixel repetition; otherwise
// bilinear (see FastFX.cpp).
void SmoothResize(const TFastBMP& src, TFastBMP& dst);

// Per colour byte: dst = second + ((first - second) * alpha) >> 8 (arithmetic shift, so the
// result is rounded toward minus infinity). alpha is limited to 0..255. The three images
// should have one size; otherwise the area common to all three is blended. With a pool the
// bytes are shared among its threads.
void AlphaBlend(TFastBMP& dst, const TFastBMP& first, const TFastBMP& second, int alpha,
                WorkerPool* pool = nullptr);

}  // namespace cv
