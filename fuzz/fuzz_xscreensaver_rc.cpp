// Fuzz target for the reader and editor of the user's ~/.xscreensaver: any text is read
// without a crash, and installing or removing a screensaver's entry twice gives the text of
// doing it once.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Error.h"
#include "shell/XScreenSaverFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    cv::ProgramsEntries(text);
    const std::string exe = "/home/u/.local/lib/cvsaver/lake";
    const std::string entry = cv::ProgramsEntry("Lake", exe);
    const std::string added = cv::WithProgramsEntry(text, exe, entry);
    if (cv::WithProgramsEntry(added, exe, entry) != added) abort();
    const std::string removed = cv::WithProgramsEntry(added, exe, "");
    if (cv::WithProgramsEntry(removed, exe, "") != removed) abort();
    cv::ProgramsEntries(added);
    cv::ProgramsEntries(removed);
  } catch (const cv::Error&) {
    // A clear refusal is an allowed answer to malformed input.
  }
  return 0;
}
