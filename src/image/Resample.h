// Smooth resampling of whole pictures (bilinear, 15-bit fixed-point weights).
#pragma once

#include "image/Bitmap32.h"

namespace cv {

// Resamples src into dst's current size, each colour byte on its own; the padding byte of
// every written pixel is 0. Nothing happens when either bitmap is empty.
void SmoothResize(const Bitmap32& src, Bitmap32& dst);

}  // namespace cv
