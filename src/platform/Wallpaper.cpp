/*
 * Picks the desktop wallpaper tool that fits the session and drives it to show a picture file.
 * ApplyWallpaper makes the path absolute and offers it to the portal callback as a file address;
 * if that is not taken, the detected service decides which commands run. Detection reads the
 * environment afresh at each call, matching desktop names first and then looking for the tool on
 * PATH. Commands go through Run, which turns a failure into an exception, except the XFCE property
 * listing, whose output is captured by RunForOutput.
 */
#include "platform/Wallpaper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/Error.h"
#include "platform/Platform.h"
#include "platform/Text.h"

extern char** environ;

namespace cv {
namespace {

// Walks PATH from left to right and stops at the first directory holding a regular file this
// process may execute. With PATH unset no program counts as found.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry, as in "/bin::/usr/bin", means the current directory.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + program;
    // The regular-file test matters because a directory of that name can pass the X_OK check too.
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The wanted name must be in upper case, because the variable is upper-cased before the search. It
// may match just part of an entry: "X-Cinnamon" becomes "X-CINNAMON" and matches "CINNAMON".
bool DesktopIs(const char* wanted) {
  for (const char* var : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::stringstream parts(Upper(value));
    std::string part;
    while (std::getline(parts, part, ':'))
      if (part.find(wanted) != std::string::npos) return true;
    return false;  // the first variable that is set decides
  }
  return false;
}

// Runs argv without a shell and returns what it printed on standard output (empty when it
// could not be started).
std::string RunForOutput(const std::vector<std::string>& argv) {
  int fds[2];
  // Close-on-exec keeps the child from inheriting the pipe's own descriptors; the duplicate made
  // on its standard output stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  // These pointers borrow the strings of argv, which must stay unchanged until the spawn returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would never report the end of
  // the output.
  close(fds[1]);
  std::string out;
  if (started) {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    // Reaps the child so no zombie stays behind; its exit status is ignored, and the caller judges
    // by the text alone.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(fds[0]);
  return out;
}

// Each reason is one whole marked message, so that it is translated with its beginning.
[[noreturn]] void Fail(const char* pattern, std::initializer_list<std::string> args) {
  throw Error::Format(pattern, args);
}

// Runs one call of a desktop tool; its failure is the wallpaper's.
void Run(const std::vector<std::string>& argv) {
  // A failure throws, so the commands after it in a sequence do not run and the settings already
  // made stay.
  const int status = RunProgram(argv);
  if (status == 0) return;
  if (status < 0) Fail(CV_TR_NOOP("Error", "Unable to set the wallpaper: %1 could not be run"), {argv[0]});
  Fail(CV_TR_NOOP("Error", "Unable to set the wallpaper: %1 failed (exit status %2)"), {argv[0], std::to_string(status)});
}

void SetXfceWallpaper(const std::string& path) {
  // Every monitor and workspace has its own backdrop properties; set all that exist.
  std::stringstream list(RunForOutput({"xfconf-query", "-c", "xfce4-desktop", "-l"}));
  std::string prop;
  bool any = false;
  const std::string image = "/last-image";
  while (std::getline(list, prop)) {
    // Keeps the properties that end in "/last-image" and have something before it.
    if (prop.size() <= image.size() || prop.compare(prop.size() - image.size(), image.size(), image) != 0) continue;
    any = true;
    Run({"xfconf-query", "-c", "xfce4-desktop", "-p", prop, "-s", path});
    // For "/backdrop/screen0/monitor0/workspace0/last-image" this gives
    // ".../workspace0/image-style" beside it.
    const std::string style = prop.substr(0, prop.size() - image.size()) + "/image-style";
    // The style property may not exist yet, so -n creates it, and creating needs the type.
    Run({"xfconf-query", "-c", "xfce4-desktop", "-p", style, "-n", "-t", "int", "-s", "1"});
  }
  // Reached when the listing failed or held no picture property; a first set is then created.
  if (!any) {
    Run({"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-n",
         "-t", "string", "-s", path});
    Run({"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/image-style", "-n",
         "-t", "int", "-s", "1"});
  }
}

}  // namespace

std::string FileUri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      uri += static_cast<char>(ch);
    } else {
      uri += '%';
      uri += hex[ch >> 4];
      uri += hex[ch & 15];
    }
  }
  return uri;
}

std::string WallpaperFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The slash at the end is kept, so both results end alike and a file name can be appended
  // directly.
  if (xdg && xdg[0] == '/') return (std::filesystem::path(xdg) / "backgrounds/").string();
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share/backgrounds/";
}

WallpaperService DetectWallpaperService() {
  if (DesktopIs("CINNAMON")) {
    if (OnPath("gsettings")) return WallpaperService::Cinnamon;
  } else if (DesktopIs("GNOME") || DesktopIs("UNITY") || DesktopIs("UBUNTU")) {
    if (OnPath("gsettings")) return WallpaperService::Gnome;
  } else if (DesktopIs("MATE")) {
    if (OnPath("gsettings")) return WallpaperService::Mate;
  } else if (DesktopIs("KDE")) {
    if (OnPath("plasma-apply-wallpaperimage")) return WallpaperService::Kde;
  } else if (DesktopIs("XFCE")) {
    if (OnPath("xfconf-query")) return WallpaperService::Xfce;
  }
  // A recognised desktop whose tool is missing also arrives here, since its branch returns
  // nothing.
  if (OnPath("feh")) return WallpaperService::Feh;
  return OnPath("xwallpaper") ? WallpaperService::Xwallpaper : WallpaperService::None;
}

void ApplyWallpaper(const std::string& fileName, const WallpaperPortal& portal) {
  std::error_code ec;
  std::string path = std::filesystem::absolute(fileName, ec).string();
  // If the current directory cannot be determined, the name is used as it was given.
  if (ec) path = fileName;
  // An empty portal is skipped; calling an empty std::function would throw.
  if (portal && portal(FileUri(path))) return;
  switch (DetectWallpaperService()) {
    case WallpaperService::Gnome: {
      const std::string uri = FileUri(path);
      Run({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri});
      // GNOME takes the picture for its dark style from this separate key, so both get the same
      // address.
      Run({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri});
      Run({"gsettings", "set", "org.gnome.desktop.background", "picture-options", "centered"});
      break;
    }
    case WallpaperService::Cinnamon: {
      // Cinnamon keeps its desktop in a schema of its own; its background has no separate
      // dark-style picture.
      const std::string uri = FileUri(path);
      Run({"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", uri});
      Run({"gsettings", "set", "org.cinnamon.desktop.background", "picture-options", "centered"});
      break;
    }
    case WallpaperService::Mate:
      // MATE's background takes a plain path, not an address.
      Run({"gsettings", "set", "org.mate.background", "picture-filename", path});
      Run({"gsettings", "set", "org.mate.background", "picture-options", "centered"});
      break;
    case WallpaperService::Kde:
      Run({"plasma-apply-wallpaperimage", path});
      break;
    case WallpaperService::Xfce:
      SetXfceWallpaper(path);
      break;
    case WallpaperService::Feh:
      Run({"feh", "--bg-center", path});
      break;
    case WallpaperService::Xwallpaper:
      Run({"xwallpaper", "--center", path});
      break;
    case WallpaperService::None:
      Fail(CV_TR_NOOP("Error", "Unable to set the wallpaper: no supported desktop was found (GNOME, Cinnamon, MATE, KDE "
                      "Plasma or XFCE, or feh or xwallpaper)"),
           {});
  }
}

}  // namespace cv
