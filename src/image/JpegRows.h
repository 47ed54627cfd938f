// JPEG decoding one row at a time, for callers that reduce the picture as it comes (the fitted
// still of a picture project) and so never hold it at full size.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "image/Bitmap32.h"

namespace cv {

// Decodes the stream at full size, top row first: size(w, h) once the header is read, then
// row(pixels) for each of the h rows (w pixels in the bitmap's layout, padding byte 0; the
// pixels are valid during the call only). The pixels are those DecodeJpeg gives. Pictures of
// more than maxPixels are refused; recoverable damage still gives every row, as DecodeJpeg
// does; fatal errors throw cv::Error "JPEG error #N: message" (after some rows may have come).
void DecodeJpegRows(std::span<const uint8_t> data, const std::function<void(int w, int h)>& size,
                    const std::function<void(const uint32_t* row)>& row, int64_t maxPixels = kMaxImagePixels);

}  // namespace cv
