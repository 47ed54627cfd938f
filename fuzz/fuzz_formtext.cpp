// Feeds arbitrary bytes to the form text reader: any input must parse or raise FormTextError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "forms/FormText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  try {
    cv::ParseFormText(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const cv::FormTextError&) {
  }
  return 0;
}
