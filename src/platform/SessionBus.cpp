/*
 * Judges from environment values and the file system whether a session bus runs or could be
 * launched, and if not, disables the address for this process.
 */
#include "platform/SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace cv {
namespace {

bool IsExecutableFile(const std::string& file) {
  struct stat st {};
  // A folder can pass X_OK too, so only regular files count; stat follows symbolic links to them.
  return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
}

}  // namespace

bool SessionBusRunning(const char* address, const char* runtimeDir) {
  if (address != nullptr) return true;
  struct stat st {};
  return runtimeDir != nullptr && *runtimeDir != '\0' &&
         stat((std::string(runtimeDir) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SessionBusReachable(const char* address, const char* runtimeDir, const char* path,
                         const std::string& fallbackDir) {
  if (SessionBusRunning(address, runtimeDir)) return true;
  const std::string launcher = "dbus-launch";
  // Without PATH the search covers the C library's default folders.
  const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
  size_t start = 0;
  // The <= keeps a trailing empty entry: for "/bin:" start reaches 5, the size, and the current
  // folder is searched.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry of PATH is the current folder.
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    if (IsExecutableFile(folder + "/" + launcher)) return true;
    start = end + 1;
  }
  // An empty fallbackDir is skipped, as it would otherwise name a launcher in the root folder.
  return !fallbackDir.empty() && IsExecutableFile(fallbackDir + "/" + launcher);
}

bool MarkSessionBusUnreachable(bool startOne) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (startOne ? SessionBusReachable(address, runtimeDir, std::getenv("PATH")) : SessionBusRunning(address, runtimeDir))
    return false;
  // Reached only while the variable is unset, since both checks accept any address, so no existing
  // value is overwritten.
  return setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
}

}  // namespace cv
