// The per-byte alpha blend of two pictures that the slideshow's fade shows step by step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/Bitmap32.h"

namespace cv {

class WorkerPool;

// Per colour byte: dst = second + ((first - second) * alpha) >> 8 (arithmetic shift, so the
// result is rounded toward minus infinity); every written pixel is opaque (alpha 0xFF).
// alpha is limited to 0..255. The three bitmaps should have one size; otherwise the area
// common to all three is blended. With a pool the pixels are shared among its threads.
void AlphaBlend(Bitmap32& dst, const Bitmap32& first, const Bitmap32& second, int alpha,
                WorkerPool* pool = nullptr);

// One step of the slideshow fade, written straight into the pixels being shown: every colour
// byte of dst becomes out + ((in - out) * alpha) >> 8 as in AlphaBlend (opaque), where
// out is the screen before the change (outgoing, dst's size) and in is the incoming picture
// placed at (x, y) on black (it may be larger than the screen or lie partly off it). dst is
// width x height pixels of 4 bytes, rows stride bytes apart (a multiple of 4: a window
// system's image, or a Bitmap32); the area outside outgoing is left alone. The rows are shared
// among the pool's threads.
void FadeStepInto(uint8_t* dst, size_t stride, int width, int height, const Bitmap32& outgoing,
                  const Bitmap32& incoming, int x, int y, int alpha, WorkerPool* pool = nullptr);

// The same step where the screen before the change is itself a picture placed on black:
// outgoing at (outX, outY), incoming at (inX, inY), either of them larger than the screen or
// partly off it. Every pixel of the width x height area is written, exactly as the step above
// writes it with an outgoing screen composed of the outgoing picture on black, so the fade needs
// no full-screen copy of the old screen.
void FadeStepInto(uint8_t* dst, size_t stride, int width, int height, const Bitmap32& outgoing, int outX,
                  int outY, const Bitmap32& incoming, int inX, int inY, int alpha, WorkerPool* pool = nullptr);

}  // namespace cv
