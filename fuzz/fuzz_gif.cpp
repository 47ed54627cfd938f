// GIF decoder: first frame of arbitrary bytes; any input decodes or raises cv::Error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/GifCodec.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  try {
    cv::Bitmap32 out = cv::DecodeGif(std::span<const uint8_t>(data, size), 0x123456, cv::kMaxImagePixels);
    (void)out;
  } catch (const cv::Error&) {
  }
  return 0;
}
