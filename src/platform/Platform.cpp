#include "platform/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include "platform/Error.h"
#include "platform/Text.h"

extern char** environ;

namespace cv {
namespace {

// An empty folder becomes "/", the root.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The pointers borrow the strings of argv, which must outlive the result and stay unmodified; the
// exec functions need the closing null.
std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

std::string ExecutablePath() {
  std::string buf(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long path silently, so a completely filled buffer is treated as a failure
  // rather than as a shortened path.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return StripDeletedMark(buf);
}

std::string RunningImagePath() { return "/proc/self/exe"; }

std::string StripDeletedMark(const std::string& path) {
  static const std::string kMark = " (deleted)";
  // A path that consists of the mark alone is kept, so the result is never emptied.
  if (path.size() > kMark.size() && path.compare(path.size() - kMark.size(), kMark.size(), kMark) == 0)
    return path.substr(0, path.size() - kMark.size());
  return path;
}

namespace {

// Why a folder may not serve as a private temporary folder, or the empty text when it may.
std::string Refusal(const std::string& folder, int& error) {
  struct stat st {};
  error = 0;
  if (lstat(folder.c_str(), &st) != 0) {
    error = errno;
    return std::strerror(errno);
  }
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != getuid()) return "it is owned by another user";
  if ((st.st_mode & 077) != 0) return "it is open to group or others";
  return {};
}

std::string TempBase() {
  const char* env = std::getenv("TMPDIR");
  return WithSlash((env && *env) ? env : "/tmp");
}

std::string UsualTempFolder(const std::string& base) { return base + "cvsaver-" + std::to_string(getuid()); }

// The safe fallback folders cvsaver-<uid>-XXXXXX in base, sorted by name.
std::vector<std::string> FallbackFolders(const std::string& base) {
  const std::string prefix = "cvsaver-" + std::to_string(getuid()) + "-";
  std::vector<std::string> found;
  DIR* dir = opendir(base.c_str());
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    int error = 0;
    if (Refusal(base + name, error).empty()) found.push_back(base + name);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

// Says once per process and folder that the usual folder was refused.
void AnnounceFallback(const std::string& refused, const std::string& reason, const std::string& used) {
  static std::mutex mutex;
  static std::set<std::string> announced;
  std::lock_guard<std::mutex> lock(mutex);
  if (!announced.insert(refused + "\n" + used).second) return;
  // A screensaver is the engine under a name of its own: its messages are cvsaver's.
  const std::string program = program_invocation_short_name;
  const char* name = program == "cvtool" || program == "cvstudio" ? program.c_str() : "cvsaver";
  std::fprintf(stderr, "%s: the temporary folder %s is refused (%s); using %s instead\n", name, refused.c_str(),
               reason.c_str(), used.c_str());
}

}  // namespace

std::string TempFolder() {
  const std::string base = TempBase();
  const std::string folder = UsualTempFolder(base);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw Error::Format(CV_TR_NOOP("Error", "Cannot create the temporary folder %1: %2"), {folder, std::strerror(errno)});
  // Another user could have planted the folder (or a symlink) in a shared /tmp; extracted
  // content must not land where someone else can read or replace it, and the planted
  // folder, which its owner alone can remove from a sticky /tmp, must not stop the program.
  int error = 0;
  const std::string reason = Refusal(folder, error);
  if (reason.empty()) return folder + '/';
  if (error != 0) throw Error::Format(CV_TR_NOOP("Error", "Cannot inspect the temporary folder %1: %2"), {folder, reason});
  std::vector<std::string> fallbacks = FallbackFolders(base);
  std::string used = fallbacks.empty() ? std::string() : fallbacks.front();
  if (used.empty()) {
    std::string pattern = folder + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
      throw Error::Format(CV_TR_NOOP("Error", "Cannot create the temporary folder %1: %2"), {pattern, std::strerror(errno)});
    used = pattern;
  }
  AnnounceFallback(folder, reason, used);
  return used + '/';
}

std::vector<std::string> PrivateTempFolders() {
  const std::string base = TempBase();
  std::vector<std::string> folders;
  int error = 0;
  if (Refusal(UsualTempFolder(base), error).empty()) folders.push_back(UsualTempFolder(base) + '/');
  for (const std::string& f : FallbackFolders(base)) folders.push_back(f + '/');
  return folders;
}

void RemoveEmptyTempFolder() {
  const std::string folder = UsualTempFolder(TempBase());
  int error = 0;
  if (!Refusal(folder, error).empty()) return;
  // rmdir removes only an empty folder: what another process still uses stays.
  rmdir((folder + "/pulse").c_str());
  rmdir(folder.c_str());
}

uint32_t GetTickCount() {
  timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // The cast keeps the low 32 bits, so elapsed time must be taken by unsigned subtraction to stay
  // right across a wrap.
  return static_cast<uint32_t>(ms);
}

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return WithSlash(xdg);
  const char* home = std::getenv("HOME");
  return WithSlash(std::string(home ? home : "") + "/.config");
}

std::string ProgramConfigFolder() { return ConfigFolder() + "cvsaver/"; }

bool MakeFolders(const std::string& folder) {
  std::string path;
  size_t start = 0;
  while (start < folder.size()) {
    size_t slash = folder.find('/', start);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    start = slash + 1;
    if (!path.empty()) mkdir(path.c_str(), 0700);
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileNamePart(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name == "." || name == "..") return {};
  return name;
}

std::string UpperExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  const size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Upper(path.substr(dot));
}

int RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args = ArgPointers(argv);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // Built before the fork, since in a multithreaded process the child may not safely allocate
  // memory.
  std::vector<char*> args = ArgPointers(argv);
  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The intermediate child exits at once, so the program is reparented to init and never
    // becomes a zombie of this process.
    close(report[0]);
    pid_t grandchild = fork();
    if (grandchild == 0) {
      // A session of its own detaches the program from this process's controlling terminal.
      setsid();
      execvp(args[0], args.data());
      int err = errno;
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
      // _exit skips the exit handlers and stdio buffers copied from the parent, which would
      // otherwise run or be flushed twice.
      _exit(127);
    }
    if (grandchild < 0) {
      int err = errno;
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
    }
    _exit(0);
  }
  // The parent must drop its own write end first, or the read below would never see end of file.
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // End of file means the exec closed the pipe; received bytes are the errno of a failed fork or
  // exec.
  return n == 0;
}

int LowerThreadPriority(int increment) {
  // On Linux a thread has a nice value of its own, named by its thread id.
  const id_t thread = static_cast<id_t>(gettid());
  // -1 is also a valid nice value, so only errno can tell a failure apart.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return 0;
  // Negative increments count as 0, and 19 is the weakest priority: 15 raised by 10 gives 19.
  const int wanted = std::min(current + std::max(increment, 0), 19);
  if (setpriority(PRIO_PROCESS, thread, wanted) != 0) return current;
  return wanted;
}

}  // namespace cv
