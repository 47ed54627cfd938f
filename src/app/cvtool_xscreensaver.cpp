// cvtool install and cvtool xscreensaver: install a screensaver for the current user so that
// the screensaver daemons of Linux desktops run it. XScreenSaver: the program in a per-user
// folder, its settings description beside it, and its entry in the "programs:" list of
// ~/.xscreensaver. xfce4-screensaver and mate-screensaver (install only) run programs from
// their fixed system folders alone: a theme file for that place beside the program, and the
// commands that install both there as root. --uninstall takes all of it away again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/cvtool.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/OptionTable.h"
#include "platform/Platform.h"
#include "shell/ScreensaverProject.h"
#include "shell/ContentPackage.h"
#include "shell/WorkFolder.h"
#include "shell/XScreenSaverFiles.h"

namespace fs = std::filesystem;

namespace cvtool {
namespace {

constexpr cv::OptionRow kXScreenSaverRows[] = {
    {"--uninstall", "", "removes the program, its description and its programs: entry"},
    {"--xml", "OUT",
     "writes only the settings description, for a program installed as NAME,\n"
     "to OUT and installs nothing (packages install it system-wide as\n"
     "/usr/share/xscreensaver/config/NAME.xml)"},
};

const std::string kXScreenSaverUsage =
    "usage: cvtool xscreensaver FILE.scr [--uninstall]\n"
    "\n"
    "Installs the screensaver FILE.scr (built with cvtool pack) for XScreenSaver, for the\n"
    "current user. NAME is FILE's name without extension, lower-case, with '-' between words.\n"
    "  ~/.local/lib/cvsaver/NAME      a copy of the screensaver (its user settings file\n"
    "                                 FILE.ini comes along when there is one)\n"
    "  ~/.local/lib/cvsaver/NAME.xml  its settings description for XScreenSaver's dialog\n"
    "  ~/.xscreensaver                its entry in the programs: list (NAME --root)\n"
    "Running it again updates the installation in place: the entry keeps its place in the\n"
    "list, its disabled mark and the options saved after the program; it is never doubled.\n"
    "cvtool install does this and installs for XFCE and MATE as well.\n" +
    cv::FormatOptionRows(kXScreenSaverRows, 15);

constexpr cv::OptionRow kInstallRows[] = {
    {"--uninstall", "",
     "removes everything it added, and names the system-wide copies (in\n"
     "/usr/share and the other XDG data folders) it cannot remove"},
    {"--theme", "OUT",
     "writes only the theme file, for a program installed as\n"
     "/usr/libexec/xscreensaver/NAME, to OUT and installs nothing"},
    {"--wayland", "",
     "prints the lines that start FILE on the Wayland desktop that runs\n"
     "(swayidle on idle, the wallpaper) and installs nothing"},
};

// The only folders xfce4-screensaver and mate-screensaver run a theme's program from.
constexpr const char* kSystemHackFolder = "/usr/libexec/xscreensaver";
constexpr const char* kSystemThemeFolder = "/usr/share/applications/screensavers";

const std::string kInstallUsage =
    "usage: cvtool install FILE.scr [--uninstall]\n"
    "       cvtool install FILE.scr --theme OUT\n"
    "       cvtool install FILE.scr --wayland\n"
    "\n"
    "Installs the screensaver FILE.scr (built with cvtool pack) for the current user, for\n"
    "every screensaver daemon at once. NAME is FILE's name without extension, lower-case,\n"
    "with '-' between words.\n"
    "  XScreenSaver       as cvtool xscreensaver: ~/.local/lib/cvsaver/NAME, NAME.xml beside\n"
    "                     it, and the programs: entry in ~/.xscreensaver\n"
    "  xfce4-screensaver  run only programs in /usr/libexec/xscreensaver, /usr/lib/xscreensaver\n"
    "  mate-screensaver   and /usr/libexec/mate-screensaver: the theme file NAME.desktop for\n"
    "                     /usr/share/applications/screensavers is written beside the program,\n"
    "                     and the commands that install both there (as root) are printed\n"
    "Running it again updates the installation in place.\n" +
    cv::FormatOptionRows(kInstallRows, 15);

// A path as one word for the shell: single-quoted unless it is plain.
std::string ShellWord(const std::string& path) {
  if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
      std::string::npos)
    return path;
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Home() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') throw cv::Error("HOME is not set to an absolute path");
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

// $XDG_DATA_HOME, else ~/.local/share.
fs::path DataHome(const std::string& home) {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  return fs::path(home) / ".local/share";
}

// The system's data folders: $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<fs::path> SystemDataFolders() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::vector<fs::path> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    const std::string d = list.substr(start, colon - start);
    if (!d.empty() && d[0] == '/') out.emplace_back(d);
    start = colon + 1;
  }
  return out;
}

std::string ReadText(const fs::path& path) { return cv::ReadFile(path.string()); }

// Writes through a temporary file in the same folder and a rename, so a reader (the
// XScreenSaver daemon watches ~/.xscreensaver) never sees half a file. Installed files get
// exactly the mode asked for, as install(1) gives them.
void WriteAtomically(const fs::path& path, const std::string& bytes, fs::perms mode) {
  cv::WriteFileAtomically(path.string(), bytes, static_cast<mode_t>(mode), cv::FileModeRule::Exact);
}

void CopyAtomically(const fs::path& from, const fs::path& to, fs::perms mode) {
  const std::string bytes = ReadText(from);
  WriteAtomically(to, bytes, mode);
}

// Rewrites ~/.xscreensaver with the programs entry of the executable set to entry (removed
// when empty). A file that is left with nothing in it is removed.
void UpdateProgramsList(const fs::path& rc, const std::string& executable, const std::string& entry) {
  std::error_code ec;
  const bool existed = fs::exists(rc, ec);
  const std::string before = existed ? ReadText(rc) : std::string();
  const std::string after = cv::WithProgramsEntry(before, executable, entry);
  if (existed && after == before) return;
  if (after.find_first_not_of(" \t\r\n") == std::string::npos) {
    if (existed) fs::remove(rc, ec);
    return;
  }
  const fs::perms mode = existed ? fs::status(rc, ec).permissions() : fs::perms(0644);
  WriteAtomically(rc, after, mode);
}

bool IsProgram(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The project of the package (its settings and its pictures), read as the screensaver reads it.
cv::ScreensaverProject PackageProject(const std::string& file) {
  const std::string package = cv::ExpandLongPath(file);
  cv::ScreensaverProject project;
  try {
    cv::ExtractContentPackage(project, package.empty() ? file : package);
  } catch (...) {
    cv::RemoveExtractedFiles(file);
    throw;
  }
  cv::RemoveExtractedFiles(file);
  return project;
}

// The name XScreenSaver lists the screensaver under: the product name, else the file's.
std::string Label(const std::string& file, const cv::ProductSettings& settings) {
  const std::string name = cv::PlainText(settings.ProductName);
  return name.empty() ? fs::path(file).stem().string() : name;
}

// The year the description's "Written by" line carries: the package file's.
int FileYear(const std::string& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return 1970;
  std::tm tm{};
  const time_t t = st.st_mtime;
  gmtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

struct Target {
  bool themes = false;  // also the XFCE and MATE theme file
  const std::string& usage;
};

int InstallCommand(const std::vector<std::string>& args, const Target& target) {
  std::string file, xmlOut, themeOut;
  bool uninstall = false, wayland = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(target.usage.c_str(), stdout);
      return 0;
    } else if (a == "--uninstall") {
      uninstall = true;
    } else if (a == "--xml") {
      if (i + 1 >= args.size()) throw cv::Error("--xml needs a value");
      xmlOut = args[++i];
    } else if (a == "--wayland" && target.themes) {
      wayland = true;
    } else if (a == "--theme" && target.themes) {
      if (i + 1 >= args.size()) throw cv::Error("--theme needs a value");
      themeOut = args[++i];
    } else if (file.empty() && !(a.size() > 1 && a[0] == '-')) {
      file = a;
    } else {
      throw cv::Error("unexpected argument " + a + "\n" + target.usage);
    }
  }
  if (file.empty()) throw cv::Error(std::string("expected FILE.scr\n") + target.usage);
  if (uninstall && !xmlOut.empty()) throw cv::Error("--xml and --uninstall exclude each other");
  if (uninstall && !themeOut.empty()) throw cv::Error("--theme and --uninstall exclude each other");
  if (wayland && (uninstall || !themeOut.empty() || !xmlOut.empty()))
    throw cv::Error("--wayland installs nothing: it goes with no other option");

  if (wayland) {
    // Wayland desktops start programs from their own configuration: the lines for it, with
    // the program where it is now.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw cv::Error("cannot read " + file);
    if (!IsProgram(file))
      throw cv::Error(file + " is not a screensaver program; build it with cvtool pack (with its engine)");
    const cv::ScreensaverProject project = PackageProject(file);
    return PrintWaylandSetup(fs::absolute(file).lexically_normal().string(),
                             cv::ToUtf8Text(Label(file, project.Setting)));
  }

  if (!xmlOut.empty() || !themeOut.empty()) {
    // Only the settings and the pictures matter here, so a bare package serves as well as a program.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw cv::Error("cannot read " + file);
    const cv::ScreensaverProject project = PackageProject(file);
    const cv::ProductSettings& settings = project.Setting;
    const bool water = cv::HasWater(project.FileList);
    if (!xmlOut.empty())
      WriteAtomically(xmlOut, cv::HackXml(cv::HackName(file), Label(file, settings), settings, FileYear(file), water),
                      fs::perms(0644));
    if (!themeOut.empty())
      WriteAtomically(themeOut,
                      cv::ThemeDesktopFile(Label(file, settings), settings,
                                           std::string(kSystemHackFolder) + "/" + cv::HackName(file), water),
                      fs::perms(0644));
    return 0;
  }

  const std::string home = Home();
  const std::string name = cv::HackName(file);
  const fs::path folder = fs::path(home) / ".local/lib/cvsaver";
  const fs::path executable = folder / name;
  const fs::path xml = folder / (name + ".xml");
  const fs::path rc = fs::path(home) / ".xscreensaver";
  // The theme for the system folder waits beside the program. One in the user's data folder
  // (an earlier version wrote it there) can never run, and would hide the system-wide one.
  const fs::path theme = folder / (name + ".desktop");
  const fs::path themeFolder = DataHome(home) / "applications/screensavers";
  const fs::path userTheme = themeFolder / (name + ".desktop");
  std::error_code ec;

  if (uninstall) {
    UpdateProgramsList(rc, executable.string(), "");
    fs::remove(executable, ec);
    fs::remove(xml, ec);
    fs::remove(theme, ec);
    // The user settings file stays: it holds the person's choices, kept for a reinstall.
    fs::remove(folder, ec);  // only when empty
    if (target.themes && fs::remove(userTheme, ec))
      fs::remove(themeFolder, ec);  // only when no other theme is left in it
    std::printf("Removed %s from %s.\n", name.c_str(), target.themes ? "every screensaver" : "XScreenSaver");
    if (target.themes) {
      // Copies an administrator put in the system's folders are out of reach here.
      std::vector<fs::path> system;
      for (const fs::path& d : SystemDataFolders()) system.push_back(d / "applications/screensavers" / (name + ".desktop"));
      system.push_back(fs::path("/usr/share/xscreensaver/config") / (name + ".xml"));
      system.push_back(fs::path(kSystemHackFolder) / name);
      for (const fs::path& p : system)
        if (fs::exists(p, ec)) std::printf("Cannot remove the system-wide copy %s (ask an administrator).\n", p.c_str());
    }
    return 0;
  }

  if (!fs::is_regular_file(file, ec)) throw cv::Error("cannot read " + file);
  if (!IsProgram(file))
    throw cv::Error(file + " is not a screensaver program; build it with cvtool pack (with its engine)");
  const cv::ScreensaverProject project = PackageProject(file);
  const cv::ProductSettings& settings = project.Setting;
  const bool water = cv::HasWater(project.FileList);
  const std::string label = Label(file, settings);

  fs::create_directories(folder, ec);
  if (ec) throw cv::UnableToWrite(folder.string());
  CopyAtomically(file, executable, fs::perms(0755));
  WriteAtomically(xml, cv::HackXml(name, label, settings, FileYear(file), water), fs::perms(0644));
  // The choices made in the screensaver's own configuration come along the first time.
  std::string ini = file;
  const size_t slash = ini.rfind('/');
  const size_t dot = ini.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ini.resize(dot);
  ini += ".ini";
  const fs::path installedIni = executable.string() + ".ini";
  if (fs::is_regular_file(ini, ec) && !fs::exists(installedIni, ec))
    CopyAtomically(ini, installedIni, fs::perms(0644));
  UpdateProgramsList(rc, executable.string(), cv::ProgramsEntry(label, executable.string()));
  std::printf("Installed %s for XScreenSaver:\n  %s\n  %s\n  programs: entry in %s\n",
              cv::ToUtf8Text(label).c_str(), executable.c_str(), xml.c_str(), rc.c_str());
  if (target.themes) {
    const std::string systemHack = std::string(kSystemHackFolder) + "/" + name;
    WriteAtomically(theme, cv::ThemeDesktopFile(label, settings, systemHack, water), fs::perms(0644));
    if (fs::remove(userTheme, ec)) fs::remove(themeFolder, ec);
    std::printf("xfce4-screensaver and mate-screensaver run only programs in /usr/libexec/xscreensaver,\n"
                "/usr/lib/xscreensaver and /usr/libexec/mate-screensaver, never from a home folder.\n"
                "To install %s for them, run as root:\n"
                "  install -D -m 0755 %s %s\n"
                "  install -D -m 0644 %s %s/%s.desktop\n",
                cv::ToUtf8Text(label).c_str(), ShellWord(executable.string()).c_str(), systemHack.c_str(),
                ShellWord(theme.string()).c_str(), kSystemThemeFolder, name.c_str());
  }
  return 0;
}

int XScreenSaver(const std::vector<std::string>& args) {
  return InstallCommand(args, Target{false, kXScreenSaverUsage});
}

int Install(const std::vector<std::string>& args) { return InstallCommand(args, Target{true, kInstallUsage}); }

}  // namespace

CVTOOL_COMMAND("xscreensaver", "install a screensaver for XScreenSaver only (or --uninstall it)",
               XScreenSaver);
CVTOOL_COMMAND("install", "install a screensaver for XScreenSaver, XFCE and MATE (or --uninstall it)",
               Install);

}  // namespace cvtool
