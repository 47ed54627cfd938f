// Turning decoded RGBA bytes into Bitmap32 pixels, shared by the decoders of formats with alpha.
#pragma once

#include <cstdint>

#include "image/Bitmap32.h"

namespace cv {

// The bitmap's storage holds R, G, B, A bytes per pixel (as PNG and WebP decoders write them);
// rewrites every pixel in place as opaque 0xFFRRGGBB, the alpha composited over background:
// each channel becomes (c * a + b * (255 - a)) / 255, rounded.
void CompositeRgbaInPlace(Bitmap32& bmp, uint32_t background);

}  // namespace cv
