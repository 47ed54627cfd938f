// Smooth resampling of whole pictures (bilinear, 15-bit fixed-point weights).
#pragma once

#include "image/Bitmap32.h"

namespace cv {

// Resamples src into dst's current size, each colour byte on its own; the padding byte of
// every written pixel is 0. Nothing happens when either bitmap is empty.
void SmoothResize(const Bitmap32& src, Bitmap32& dst);
// The same for dst's rows first .. end - 1 only (clipped to dst), each row as SmoothResize
// makes it: bands of rows can be made on several threads at once.
void SmoothResizeRows(const Bitmap32& src, Bitmap32& dst, int first, int end);

}  // namespace cv
