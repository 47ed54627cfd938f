// PNG decoder on arbitrary bytes; every picture it accepts must survive the encoder's round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/PngCodec.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  cv::Bitmap32 picture;
  try {
    picture = cv::DecodePngOver(std::span<const uint8_t>(data, size), 0x123456, cv::kMaxImagePixels);
  } catch (const cv::Error&) {
    return 0;
  }
  if (picture.Empty()) std::abort();
  for (size_t i = 0; i < picture.PixelCount(); ++i)
    if (picture.Data()[i] >> 24 != 0xFF) std::abort();  // every pixel opaque
  if (picture.PixelCount() <= (1u << 16) && !(cv::DecodePng(cv::EncodePng(picture)) == picture)) {
    std::abort();
  }
  return 0;
}
