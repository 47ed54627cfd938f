// WebP decoding through libwebp: lossy, lossless, with or without alpha, and the first frame
// of an animation.
#pragma once

#include <cstdint>
#include <span>

#include "image/Bitmap32.h"

namespace cv {

// True when data starts with a RIFF header of form type "WEBP".
bool IsWebp(std::span<const uint8_t> data);

// Decodes a WebP picture (of an animation, its first frame on the full canvas) into
// 0xFFRRGGBB pixels with alpha composited over black. Throws cv::Error "WebP error: <libwebp's
// status>" on damaged data and for pictures of more than kMaxImagePixels pixels.
Bitmap32 DecodeWebp(std::span<const uint8_t> data);
// Same, composited over background (its alpha byte ignored), refusing more than maxPixels
// pixels.
Bitmap32 DecodeWebpOver(std::span<const uint8_t> data, uint32_t background, int64_t maxPixels);

}  // namespace cv
