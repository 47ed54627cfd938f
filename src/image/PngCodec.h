// PNG decoding and encoding through libspng.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

// True when data starts with the PNG signature.
bool IsPng(std::span<const uint8_t> data);

// Decodes a PNG of any colour type, bit depth and interlacing into 0xFFRRGGBB pixels: 16-bit
// samples are rounded to 8 bits, palette and tRNS transparency apply, and alpha is composited
// over black. Samples are taken as stored (no gamma correction). Throws cv::Error
// "PNG error: <libspng's message>" on damaged data and for pictures of more than
// kMaxImagePixels pixels.
Bitmap32 DecodePng(std::span<const uint8_t> data);
// Same, composited over background (its alpha byte ignored), refusing more than maxPixels
// pixels.
Bitmap32 DecodePngOver(std::span<const uint8_t> data, uint32_t background, int64_t maxPixels);

// Encodes a bitmap as an 8-bit RGB PNG (no alpha). Throws cv::Error "PNG error: ..." for an
// empty bitmap.
std::vector<uint8_t> EncodePng(const Bitmap32& bmp);
// Encodes width x height 8-bit samples (row by row) as a greyscale PNG; DecodePng reads each
// sample back as the grey 0x00VVVVVV. Throws cv::Error "PNG error: ..." for an empty image or
// a sample count that is not width * height.
std::vector<uint8_t> EncodeGreyPng(std::span<const uint8_t> samples, int width, int height);
// Writes EncodePng's bytes to path. Throws cv::Error "Unable to write to <path>".
void SavePngFile(const std::string& path, const Bitmap32& bmp);

}  // namespace cv
