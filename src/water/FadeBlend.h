// The per-byte alpha blend of two pictures that the slideshow's fade shows step by step.
#pragma once

#include "image/Bitmap32.h"

namespace cv {

class WorkerPool;

// Per colour byte: dst = second + ((first - second) * alpha) >> 8 (arithmetic shift, so the
// result is rounded toward minus infinity); the padding byte of every written pixel is 0.
// alpha is limited to 0..255. The three bitmaps should have one size; otherwise the area
// common to all three is blended. With a pool the pixels are shared among its threads.
void AlphaBlend(Bitmap32& dst, const Bitmap32& first, const Bitmap32& second, int alpha,
                WorkerPool* pool = nullptr);

}  // namespace cv
