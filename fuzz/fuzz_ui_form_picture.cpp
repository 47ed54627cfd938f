// The picture data of form texts (Picture.Data: a class name, then the graphic; Glyph.Data
// and other bitmaps: a 32-bit length, then the file): any bytes decode or raise cv::Error.
// Icons go to Qt's own reader, which is not this project's code, so they are left out.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/FormBuilder.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    (void)cv::DecodeFormBitmap(bytes);
  } catch (const cv::Error&) {
  }
  if (size >= 1 && size_t{data[0]} + 1 <= size &&
      cv::SameText(std::string_view(reinterpret_cast<const char*>(data) + 1, data[0]), "TIcon")) {
    return 0;
  }
  try {
    (void)cv::DecodeFormPicture(bytes);
  } catch (const cv::Error&) {
  }
  return 0;
}
