#include "shell/WorkFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace cv {

std::string ExpandLongPath(const std::string& path) {
  if (path.empty()) return {};
  // With a null buffer realpath allocates the result, which must be released with free. It returns
  // null on any failure, not only for a missing path.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string WorkFolderName(const std::string& programPath) {
  const std::string canonical = ExpandLongPath(programPath);
  std::string name = FileNamePart(canonical.empty() ? StripDeletedMark(programPath) : canonical);
  // Cuts at the first dot, so "show.v2.scr" gives "show"; without a dot, find returns npos and
  // substr keeps the whole name.
  return name.substr(0, name.find('.'));
}

std::string GetWorkFolder(const std::string& programPath, pid_t pid) {
  const std::string name = WorkFolderName(programPath) + "-" + std::to_string(pid) + "/";
  std::string folder = TempFolder() + name;
  // A process that ended just now may have removed the then empty temporary folder
  // (RemoveEmptyTempFolder) between the two steps: it is made again. Any other failure
  // surfaces when the first file in the folder is opened.
  for (int attempt = 0; mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT && attempt < 3; ++attempt)
    folder = TempFolder() + name;
  return folder;
}

std::string GetWorkFolder(const std::string& programPath) { return GetWorkFolder(programPath, getpid()); }

int RemoveStaleWorkFolders(const std::string& programPath) {
  int removed = 0;
  const std::string prefix = WorkFolderName(programPath) + "-";
  // The fallback folders too: a run that had to use one left its work folder there.
  for (const std::string& base : PrivateTempFolders()) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string digits = name.substr(prefix.size());
      if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = static_cast<pid_t>(std::stol(digits));
      // EPERM means a process of another user runs under that pid: not ours to judge.
      if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
      std::error_code removeError;
      if (it->is_directory(removeError) && !it->is_symlink(removeError) &&
          fs::remove_all(it->path(), removeError) > 0 && !removeError)
        ++removed;
    }
  }
  return removed;
}

int RemoveStaleThumbnailFolders() {
  int removed = 0;
  const time_t now = time(nullptr);
  for (const std::string& base : PrivateTempFolders()) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() != 16 || name.compare(0, 10, "thumbnail-") != 0) continue;
      struct stat st {};
      if (lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      if (now - st.st_mtime < kStaleThumbnailSeconds) continue;
      std::error_code removeError;
      if (fs::remove_all(it->path(), removeError) > 0 && !removeError) ++removed;
    }
  }
  return removed;
}

}  // namespace cv
