// GIF decoding through giflib: the first frame of the file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

// Decodes the first frame of a GIF onto a bitmap of the logical screen's size. Pixels the
// frame does not cover, and pixels of the transparent colour, show background (its alpha
// byte is ignored: every pixel comes opaque, 0xFFRRGGBB).
// Throws cv::Error "GIF error: <giflib's message>".
Bitmap32 DecodeGif(std::span<const uint8_t> data, uint32_t background = 0,
                   int64_t maxPixels = kMaxImagePixels);

// Encodes a bitmap of at most 256 distinct colours as a GIF89a with one frame; pixels of
// the colour transparentColor (when given; its alpha byte is ignored) are marked transparent. Throws
// cv::Error when the picture has too many colours or giflib fails.
std::vector<uint8_t> EncodeGif(const Bitmap32& bmp, int64_t transparentColor = -1);

}  // namespace cv
