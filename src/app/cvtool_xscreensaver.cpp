// cvtool xscreensaver: installs a screensaver for the current user so that XScreenSaver can
// run it: the program in a per-user folder, its settings description beside it, and its
// entry in the "programs:" list of ~/.xscreensaver. --uninstall takes all of it away again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/cvtool.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "shell/ScreensaverProject.h"
#include "shell/ContentPackage.h"
#include "shell/WorkFolder.h"
#include "shell/XScreenSaverFiles.h"

namespace fs = std::filesystem;

namespace cvtool {
namespace {

const char kUsage[] =
    "usage: cvtool xscreensaver FILE.scr [--uninstall]\n"
    "\n"
    "Installs the screensaver FILE.scr (built with cvtool pack) for XScreenSaver, for the\n"
    "current user. NAME is FILE's name without extension, lower-case, with '-' between words.\n"
    "  ~/.local/lib/cvsaver/NAME      a copy of the screensaver (its user settings file\n"
    "                                 FILE.ini comes along when there is one)\n"
    "  ~/.local/lib/cvsaver/NAME.xml  its settings description for XScreenSaver's dialog\n"
    "  ~/.xscreensaver                its entry in the programs: list (NAME -root)\n"
    "Running it again updates the installation; the programs: entry is never doubled.\n"
    "  --uninstall  removes the program, its description and its programs: entry\n"
    "  --xml OUT    writes only the settings description, for a program installed as NAME,\n"
    "               to OUT and installs nothing (packages install it system-wide as\n"
    "               /usr/share/xscreensaver/config/NAME.xml)\n";

std::string Home() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') throw cv::Error("HOME is not set to an absolute path");
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes through a temporary file in the same folder and a rename, so a reader (the
// XScreenSaver daemon watches ~/.xscreensaver) never sees half a file.
void WriteAtomically(const fs::path& path, const std::string& bytes, fs::perms mode) {
  const fs::path temp = path.string() + ".cvtool-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      throw cv::UnableToWrite(path.string());
    }
  }
  std::error_code ec;
  fs::permissions(temp, mode, ec);
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw cv::UnableToWrite(path.string());
  }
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

// The project settings of the package, read as the screensaver reads them.
cv::ProductSettings PackageSettings(const std::string& file) {
  const std::string package = cv::ExpandLongPath(file);
  cv::ScreensaverProject project;
  try {
    cv::ExtractContentPackage(project, package.empty() ? file : package);
  } catch (...) {
    cv::RemoveExtractedFiles(file);
    throw;
  }
  cv::RemoveExtractedFiles(file);
  return project.Setting;
}

// The name XScreenSaver lists the screensaver under: the product name, else the file's.
std::string Label(const std::string& file, const cv::ProductSettings& settings) {
  return cv::ToUtf8Text(settings.ProductName).empty() ? fs::path(file).stem().string()
                                                      : settings.ProductName;
}

int XScreenSaver(const std::vector<std::string>& args) {
  std::string file, xmlOut;
  bool uninstall = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--uninstall") {
      uninstall = true;
    } else if (a == "--xml") {
      if (i + 1 >= args.size()) throw cv::Error("--xml needs a value");
      xmlOut = args[++i];
    } else if (file.empty() && !(a.size() > 1 && a[0] == '-')) {
      file = a;
    } else {
      throw cv::Error("unexpected argument " + a + "\n" + kUsage);
    }
  }
  if (file.empty()) throw cv::Error(std::string("expected FILE.scr\n") + kUsage);
  if (uninstall && !xmlOut.empty()) throw cv::Error("--xml and --uninstall exclude each other");
  std::error_code ec;

  if (!xmlOut.empty()) {
    // Only the settings matter here, so a bare package serves as well as a program.
    if (!fs::is_regular_file(file, ec)) throw cv::Error("cannot read " + file);
    const cv::ProductSettings settings = PackageSettings(file);
    WriteAtomically(xmlOut, cv::HackXml(cv::HackName(file), Label(file, settings), settings),
                    fs::perms(0644));
    return 0;
  }

  const std::string home = Home();
  const std::string name = cv::HackName(file);
  const fs::path folder = fs::path(home) / ".local/lib/cvsaver";
  const fs::path executable = folder / name;
  const fs::path xml = folder / (name + ".xml");
  const fs::path rc = fs::path(home) / ".xscreensaver";

  if (uninstall) {
    UpdateProgramsList(rc, executable.string(), "");
    fs::remove(executable, ec);
    fs::remove(xml, ec);
    // The user settings file stays: it holds the person's choices, kept for a reinstall.
    fs::remove(folder, ec);  // only when empty
    std::printf("Removed %s from XScreenSaver.\n", name.c_str());
    return 0;
  }

  if (!fs::is_regular_file(file, ec)) throw cv::Error("cannot read " + file);
  if (!IsProgram(file))
    throw cv::Error(file + " is not a screensaver program; build it with cvtool pack (with its engine)");
  const cv::ProductSettings settings = PackageSettings(file);
  const std::string label = Label(file, settings);

  fs::create_directories(folder, ec);
  if (ec) throw cv::UnableToWrite(folder.string());
  CopyAtomically(file, executable, fs::perms(0755));
  WriteAtomically(xml, cv::HackXml(name, label, settings), fs::perms(0644));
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
  return 0;
}

}  // namespace

CVTOOL_COMMAND("xscreensaver", "install a screensaver for XScreenSaver (or --uninstall it)",
               XScreenSaver);

}  // namespace cvtool
