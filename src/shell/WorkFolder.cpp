#include "shell/WorkFolder.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/Platform.h"

namespace cv {

std::string ExpandLongPath(const std::string& path) {
  if (path.empty()) return {};
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string GetWorkFolder(const std::string& programPath) {
  std::string name = FileNamePart(ExpandLongPath(programPath));
  name = name.substr(0, name.find('.'));
  std::string folder = TempFolder() + name + "/";
  // A failure surfaces when the first file in the folder is opened.
  mkdir(folder.c_str(), 0700);
  return folder;
}

}  // namespace cv
