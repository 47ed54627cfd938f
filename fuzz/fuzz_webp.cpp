// WebP decoder (stills and the first frame of animations) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/WebpCodec.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  cv::Bitmap32 picture;
  try {
    picture = cv::DecodeWebpOver(std::span<const uint8_t>(data, size), 0x123456, cv::kMaxImagePixels);
  } catch (const cv::Error&) {
    return 0;
  }
  if (picture.Empty()) std::abort();
  for (size_t i = 0; i < picture.PixelCount(); ++i)
    if (picture.Data()[i] >> 24 != 0xFF) std::abort();  // every pixel opaque
  return 0;
}
