// BMP decoder on arbitrary bytes: any input decodes or raises cv::Error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/BmpCodec.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  std::span<const uint8_t> bytes(data, size);
  try {
    cv::Bitmap32 out = cv::DecodeBmp(bytes, cv::kMaxImagePixels);
    (void)out;
  } catch (const cv::Error&) {
  }
  return 0;
}
