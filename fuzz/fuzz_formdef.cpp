// Feeds arbitrary bytes to the form definition file loader and prepares every form it loads:
// any input must load or raise cv::Error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "forms/FormDefinitionFile.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  cv::FormDefinitionFile forms;
  try {
    forms.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [name, form] : forms.FormsByName) {
      std::string text = cv::PrepareFormText(*form);
      cv::ReplacePlaceholders(text, "<CompanyName>", "x", "y");
      forms.FindForm(name);
    }
  } catch (const cv::Error&) {
  }
  return 0;
}
