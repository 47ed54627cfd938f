// One process per monitor: the screensaver framework starts the same screensaver once on
// every screen, and only one of them should play water sounds and music. The processes
// agree through an advisory lock on a file in the user's runtime folder, named after the
// screensaver's path. The kernel drops the lock when its holder ends in any way, so a
// crashed or killed process never leaves a lock that silences the next show. The holder
// removes the file as it gives the lock up; only a killed process leaves it (empty) behind.
#pragma once

#include <string>

namespace cv {

class SoundLock {
 public:
  SoundLock() = default;
  ~SoundLock() { Release(); }
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;

  // Tries to take the lock of the screensaver at packagePath, without waiting. True when
  // this process may play: it now holds the lock, or no lock file could be made (then
  // nothing coordinates and every process plays, as without the lock). False when another
  // process holds it. Never throws.
  bool TryAcquire(const std::string& packagePath);
  bool Held() const { return fd_ >= 0; }
  // Gives the lock up (also done by the destructor and by the end of the process).
  void Release();

  // The lock file of a screensaver: $XDG_RUNTIME_DIR (or the private temporary folder when
  // that is unset) + "cvsaver-sound-<file name>-<hash of the path>.lock".
  static std::string LockPath(const std::string& packagePath);

 private:
  int fd_ = -1;
  std::string path_;  // of the file locked, removed on release
};

}  // namespace cv
