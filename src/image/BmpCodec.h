// BMP reading (1, 4, 8, 16, 24, 32 bits; RLE4 and RLE8; bottom-up and top-down rows;
// BITMAPCOREHEADER and the BITMAPINFOHEADER family) and writing (24 and 32 bits).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

// Decodes a BMP file (starting with "BM"). Pixels an RLE stream skips are black.
// Throws cv::Error "BMP error: ...".
Bitmap32 DecodeBmp(std::span<const uint8_t> data, int64_t maxPixels = kMaxImagePixels);

// Encodes a bottom-up, uncompressed BMP of 24 or 32 bits per pixel.
std::vector<uint8_t> EncodeBmp(const Bitmap32& bmp, int bitsPerPixel = 24);

// Writes EncodeBmp's bytes to path. Throws cv::Error "Unable to write to <path>".
void SaveBmpFile(const std::string& path, const Bitmap32& bmp, int bitsPerPixel = 24);

}  // namespace cv
