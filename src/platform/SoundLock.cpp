#include "platform/SoundLock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Platform.h"

namespace cv {
namespace {

// FNV-1a: a stable name for a path of any length, so the lock file name stays short.
uint64_t HashPath(const std::string& path) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The file name part kept readable; characters outside a safe set become '_', and it is cut
// so the whole name stays far below NAME_MAX.
std::string SafeName(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (base.size() > 64) base.resize(64);
  for (char& c : base) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) c = '_';
  }
  return base;
}

}  // namespace

std::string SoundLock::LockPath(const std::string& packagePath) {
  std::string folder;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') {
    folder = run;
    if (folder.back() != '/') folder += '/';
  } else {
    try {
      folder = TempFolder();
    } catch (const std::exception&) {
      return "";
    }
  }
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashPath(packagePath)));
  return folder + "cvsaver-sound-" + SafeName(packagePath) + "-" + hash + ".lock";
}

bool SoundLock::TryAcquire(const std::string& packagePath) {
  if (Held()) return true;
  const std::string path = LockPath(packagePath);
  if (path.empty()) return true;
  // Close-on-exec: a program started from the show (a web page opened) must not inherit
  // the descriptor and keep the lock alive after this process has ended. No symlink is
  // followed, so the lock can never truncate or create a file elsewhere.
  // The holder removes the file before it lets go (Release): a lock taken on a file that is
  // no longer the one at the path is worth nothing, and the file at the path is tried again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = path;
      return true;
    }
    ::close(fd);
  }
  return true;
}

void SoundLock::Release() {
  if (fd_ < 0) return;
  // The file goes while the lock is still held, so no run leaves it behind: a process that
  // opened it meanwhile finds, once it has the lock, that the path names another file (or
  // none) and starts again there. Closing the descriptor drops the lock.
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace cv
