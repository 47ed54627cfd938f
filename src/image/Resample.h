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

// Reduces src into dst's current size by area averaging: each destination pixel is the mean of
// the source area it covers, the pixels at its edges weighted by the part they cover. For
// reductions beyond 2:1, where the bilinear resize skips source pixels and fine detail turns
// into moiré. Any sizes work: an axis that grows mixes the one or two source pixels under each
// destination pixel. The padding byte of every written pixel is 0; nothing happens when either
// bitmap is empty.
void AreaResize(const Bitmap32& src, Bitmap32& dst);
// The same for dst's rows first .. end - 1 only, each row as AreaResize makes it.
void AreaResizeRows(const Bitmap32& src, Bitmap32& dst, int first, int end);

}  // namespace cv
