// JPEG decoding and encoding through libjpeg-turbo's TurboJPEG API.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

struct JpegInfo {
  int width = 0;
  int height = 0;
};

// Reads the size from the stream's header. Throws cv::Error "JPEG error #N: ...".
JpegInfo ReadJpegInfo(std::span<const uint8_t> data);
// The checks every decode makes before any pixel memory exists: a picture header, a size of at
// most maxPixels, no more scans than encoders write, and data enough for the picture's blocks.
// Throws the decode's own error; returns the size.
JpegInfo CheckJpegStream(std::span<const uint8_t> data, int64_t maxPixels);

// Decodes a JPEG stream into a 32-bit bitmap, scaled by 1/scaleDenom (1, 2, 4 or 8; the
// DCT does the scaling, so smaller scales decode faster). Pictures of more than maxPixels
// (at full size) are refused. Recoverable damage (a truncated scan) still gives a picture,
// as libjpeg fills the rest; fatal errors throw cv::Error "JPEG error #N: message".
Bitmap32 DecodeJpeg(std::span<const uint8_t> data, int scaleDenom = 1,
                    int64_t maxPixels = kMaxImagePixels);

// Same as DecodeJpeg, writing into an existing bitmap (reusing its storage when it fits).
void DecodeJpegInto(std::span<const uint8_t> data, Bitmap32& out, int scaleDenom = 1,
                    int64_t maxPixels = kMaxImagePixels);

// The largest denominator of 1, 2, 4, 8 whose scaled size still covers minWidth x minHeight
// (so a thumbnail can be shrunk from it without upscaling).
int JpegScaleFor(const JpegInfo& info, int minWidth, int minHeight);

// Encodes a bitmap as a baseline JPEG (4:2:0) of the given quality (1..100).
std::vector<uint8_t> EncodeJpeg(const Bitmap32& bmp, int quality = 90);

}  // namespace cv
