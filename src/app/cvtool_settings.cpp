// cvtool settings: loads the project of a content package as the screensaver does and prints
// every setting, the form file and the file list.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/cvtool.h"
#include "platform/Error.h"
#include "platform/OptionTable.h"
#include "platform/Platform.h"
#include "shell/ScreensaverProject.h"
#include "shell/ContentPackage.h"
#include "shell/UserSettings.h"
#include "shell/WorkFolder.h"

namespace cvtool {
namespace {

constexpr cv::OptionRow kRows[] = {
    {"--apply-user", "INI", "first apply INI as the screensaver applies its user settings file; without INI,\n"
                            "the user settings file the screensaver FILE reads\n"
                            "($XDG_CONFIG_HOME/cvsaver/NAME.ini, else NAME.ini beside FILE)"},
};

const std::string kUsage =
    "usage: cvtool settings FILE [--apply-user [INI]]\n"
    "\n"
    "Loads the project from the content package in FILE as the screensaver does and prints\n"
    "every setting as Key=value (flags as 1/0), then UIFile=..., then [FileList] with one\n"
    "name=TRUE|FALSE line per file. Files of the package (PreviewFile, UIFile) are named as\n"
    "stored, without the temporary folder they are extracted to (it is gone once this ends).\n"
    "Random=1 means the show goes on from picture to picture (the settings file's name for\n"
    "it); the order is ShowImageMode: 0 random, 1 as listed. WaterQuality is the water's\n"
    "rendering: 0 classic (also for a package without the key), 1 smooth.\n" +
    cv::FormatOptionRows(kRows, 20);

int Settings(const std::vector<std::string>& args) {
  std::string file, userIni;
  bool applyUser = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kUsage.c_str(), stdout);
      return 0;
    } else if (args[i] == "--apply-user") {
      applyUser = true;
      if (i + 1 < args.size() && !(args[i + 1].size() > 1 && args[i + 1][0] == '-')) userIni = args[++i];
    } else if (file.empty() && !(args[i].size() > 1 && args[i][0] == '-')) {
      file = args[i];
    } else {
      throw cv::Error("unexpected argument " + args[i] + "\n" + kUsage);
    }
  }
  // "--apply-user FILE" with FILE last: the value was the package, and the user settings are
  // the screensaver's own.
  if (file.empty() && !userIni.empty()) file = std::exchange(userIni, std::string());
  if (file.empty()) throw cv::Error(std::string("expected FILE\n") + kUsage);
  if (!userIni.empty() && !std::filesystem::is_regular_file(userIni)) throw cv::Error("cannot read " + userIni);

  // The work folder and every derived path come from FILE, as with cvsaver --package.
  std::string package = cv::ExpandLongPath(file);
  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, package.empty() ? file : package);
  std::string text;
  // The package's files are extracted into the work folder, which is removed before this
  // prints: name them as stored.
  const std::string work = cv::GetWorkFolder(file);
  auto stored = [&work](const std::string& value) {
    return !work.empty() && value.rfind(work, 0) == 0 ? value.substr(work.size()) : value;
  };
  try {
    if (!userIni.empty()) {
      cv::ApplyUserSettings(project, userIni);
    } else if (applyUser) {
      cv::ApplyUserSettings(project, cv::UserSettingsLocationOf(package.empty() ? file : package));
    }
    for (const cv::ProductSettings::Field& f : cv::ProductSettings::Fields())
      text += std::string(f.key) + "=" + stored(project.Setting.ValueText(f)) + "\n";
    text += "UIFile=" + stored(project.UISetting.UIFile) + "\n[FileList]\n";
    for (int i = 0; i < project.FileList.Count(); ++i)
      text += cv::FileNamePart(project.FileList.Names[static_cast<size_t>(i)]) + "=" +
              project.FileList.Flags[static_cast<size_t>(i)] + "\n";
  } catch (...) {
    cv::RemoveExtractedFiles(file);
    throw;
  }
  cv::RemoveExtractedFiles(file);
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace

CVTOOL_COMMAND("settings", "print the project settings of a content package", Settings);

}  // namespace cvtool
