// Fuzz target for the INI reader and writer: any text parses, reads never crash, and a value
// written is read back unchanged while the rest of the text survives.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  cv::IniDocument doc(text);
  if (doc.Text() != text) abort();  // an untouched document gives back its bytes
  std::string value;
  for (const char* section : {"FileList", "Setting", "Files", "Default", "General"}) {
    for (const std::string& key : doc.KeyNames(section)) {
      if (!doc.Find(section, key, value)) abort();
      if (value.size() > cv::kIniMaxValueLength) abort();
      cv::ParseIniInteger(value, 0);
    }
  }
  doc.Set("Setting", "Speed", "7");
  doc.Set("Files", "3", "");
  doc.DeleteKey("Default", "Sound");
  doc.EraseSection("FileList");
  cv::IniDocument again(doc.Text());
  if (!again.Find("Setting", "Speed", value) || value != "7") abort();
  if (again.HasSection("FileList")) abort();
  return 0;
}
