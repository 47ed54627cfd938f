// cvtool unpack: extracts all of a content package, under the names the screensaver uses.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cvtool.h"
#include "platform/Error.h"
#include "shell/ContentPackage.h"
#include "shell/WorkFolder.h"

namespace cvtool {
namespace {

const char kUsage[] =
    "usage: cvtool unpack FILE DIR\n"
    "\n"
    "Finds the content package in FILE (a screensaver or a bare package) and extracts it into\n"
    "DIR, all of it, under the names the screensaver uses: CVM.res, CVFilenames.res, CVFiles.res,\n"
    "CVGUI.cvu and every content file under its bare name. DIR is created when missing.\n";

int Unpack(const std::vector<std::string>& args) {
  // Help counts only as the first argument, and is tested before the count so that a lone --help
  // is not rejected.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() != 2) throw cv::Error(std::string("expected FILE and DIR\n") + kUsage);
  // An existing folder is fine; a failure throws before anything is extracted. DIR is made before
  // FILE is looked at, so a bad FILE can leave it behind empty.
  std::filesystem::create_directories(args[1]);
  std::string folder = args[1];
  // Turns out into out/ and leaves out/ alone.
  if (folder.back() != '/') folder += '/';
  std::string file = cv::ExpandLongPath(args[0]);
  // An empty expansion falls back to the path as typed.
  cv::ExtractContentFiles(file.empty() ? args[0] : file, folder);
  return 0;
}

}  // namespace

CVTOOL_COMMAND("unpack", "extract a content package into a folder", Unpack);

}  // namespace cvtool
