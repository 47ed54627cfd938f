// Feeds arbitrary bytes to the form text reader: any input must parse or raise FormTextError.
// Every string of a parsed text is also read in a single-byte and a double-byte code page, and
// every value is taken as a character set, as the window builder does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "forms/FormText.h"

namespace {

void ReadStrings(const cv::FormObject& obj) {
  for (const cv::FormProperty& p : obj.properties) {
    (void)p.value.InCodePage(1251);
    (void)p.value.InCodePage(932);
    (void)cv::CodePageOfCharset(p.value);
  }
  for (const auto& child : obj.children) ReadStrings(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  try {
    auto root = cv::ParseFormText(std::string_view(reinterpret_cast<const char*>(data), size));
    ReadStrings(*root);
  } catch (const cv::FormTextError&) {
  }
  return 0;
}
