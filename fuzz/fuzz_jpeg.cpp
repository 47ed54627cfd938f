// JPEG decoder: header, Exif orientation and thumbnail, full and scaled decodes of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "image/ExifOrientation.h"
#include "image/JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  std::span<const uint8_t> bytes(data, size);
  // The orientation reader never throws; the turn is applied to whatever decodes.
  const int orientation = cv::ReadJpegOrientation(bytes);
  try {
    const cv::JpegInfo info = cv::ReadJpegInfo(bytes);
    // The scale comes from the size so both paths get exercised.
    const int denom = 1 << (size % 4);
    cv::Bitmap32 out = cv::DecodeJpeg(bytes, denom, cv::kMaxImagePixels);
    cv::ApplyOrientation(out, orientation);
    (void)info;
  } catch (const std::exception&) {
  }
  // The Exif thumbnail is a view inside the bytes (or empty) and decodes like any JPEG.
  const std::span<const uint8_t> thumb = cv::FindExifThumbnail(bytes);
  if (!thumb.empty()) {
    if (thumb.data() < data || thumb.data() + thumb.size() > data + size) __builtin_trap();
    try {
      cv::Bitmap32 small = cv::DecodeJpeg(thumb, 1, int64_t{1} << 20);
      cv::ApplyOrientation(small, orientation);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
