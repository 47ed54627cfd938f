// Names the saver takes from a content package: the music list setting, a picture project's
// water sound name and the preview window id. The sound lookup may only ever name the stored
// path itself or a bare file directly inside one of its folders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "saver/PreviewWindow.h"
#include "saver/SaverAudio.h"

namespace {
bool Inside(const std::string& path, const std::string& folder) {
  if (path.rfind(folder, 0) != 0) return false;
  const std::string rest = path.substr(folder.size());
  return !rest.empty() && rest != "." && rest != ".." && rest.find('/') == std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string work = "/nonexistent-work/";
  for (const std::string& track : cv::BuildMusicList(text, work)) {
    if (track.empty()) std::abort();
    if (track.find_first_of("\\/:") == std::string::npos) std::abort();
  }
  const std::string sound = cv::ResolveWaterSound(text, work, "/nonexistent-tool/", "/nonexistent-prog/");
  if (!sound.empty() && sound != text && !Inside(sound, work) &&
      !Inside(sound, "/nonexistent-tool/sounds/") && !Inside(sound, "/nonexistent-prog/sounds/")) {
    std::abort();
  }
  try {
    const unsigned long id = cv::ParseWindowId(text);
    if (id == 0) std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
