// Smooth resampling of whole pictures (bilinear, 15-bit fixed-point weights).
#pragma once

#include "image/Bitmap32.h"
#include "image/FastBitmap24.h"

namespace cv {

// Resamples src into dst's size.
void SmoothResize(const FastBitmap24& src, FastBitmap24& dst);
// Resamples source into dest's current size; nothing happens when either is empty.
void ResampleBitmap(const Bitmap32& source, Bitmap32& dest);

}  // namespace cv
