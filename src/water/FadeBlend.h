// The two operations on 24-bit images that fitting and the slideshow fade use: the smooth
// (bilinear, 15-bit fixed-point) resize and the per-byte alpha blend.
#pragma once

#include "image/FastBitmap24.h"

namespace cv {

class WorkerPool;

// Per colour byte: dst = second + ((first - second) * alpha) >> 8 (arithmetic shift, so the
// result is rounded toward minus infinity). alpha is limited to 0..255. The three images
// should have one size; otherwise the area common to all three is blended. With a pool the
// bytes are shared among its threads.
void AlphaBlend(FastBitmap24& dst, const FastBitmap24& first, const FastBitmap24& second, int alpha,
                WorkerPool* pool = nullptr);

}  // namespace cv
