// The user settings file beside the program: the choices of the person who installed the
// screensaver, laid over the author's project settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/SpeedTable.h"

namespace cv {

class ScreensaverProject;

// The canonical path of the program at programPath cut before its last "." (in its
// file-name part), plus ".ini"; the empty text when the program does not exist.
std::string UserSettingsPath(const std::string& programPath);

// True when the program's canonical path ends in ".SCR" (any case) or the first argument of
// its command line is "/C" (any case).
bool UserSettingsEnabled(const std::string& programPath, const std::string& firstArgument);

// Lays an existing user settings file over the project in memory (file-list flags and
// settings); no file, no change. Never writes. Throws nothing for bad values: a "Speed"
// outside 0..20, a negative "Index" (read as 0) and [Files] keys that are not indexes of
// the file list are ignored.
void ApplyUserSettings(ScreensaverProject& project, const std::string& iniPath);

// The [Setting] values the configuration shows, the project's values standing in.
struct UserSettings {
  bool Available = false;
  int32_t ImageSize = 0;   // 0 own size, 1 fitted, 2 fitted keeping the aspect ratio
  int32_t ImageMode = 0;   // 0 random, 1 list order, 2 not excluded at random, 3 only Index
  int32_t SpeedPosition = kDefaultSpeedIndex;
  int32_t Duration = 30;
  bool Sound = true;
  bool Music = true;
  bool Transition = true;
};
// The values of the file at iniPath (Available true); a missing file or key gives the
// project's value.
UserSettings ReadUserSettings(const ScreensaverProject& project, const std::string& iniPath);
// The project's own values with Available false: what a run without a user settings file
// (UserSettingsEnabled false) shows.
UserSettings ProjectUserSettings(const ScreensaverProject& project);

// Writes the [Setting] keys of the settings dialog; other keys stay. Throws cv::Error
// "Unable to write to <path>".
void WriteUserSettings(const std::string& iniPath, int32_t imageSize, int32_t imageMode,
                       bool transition, bool music, bool sound, int32_t duration,
                       int32_t speedPosition);

// The configuration window's selection: [Setting] "Index" (default 0) and the excluded
// pictures ([Files] keys that are decimal numbers, ascending).
struct UserSelection {
  int32_t Index = 0;
  std::vector<int32_t> Excluded;
};
UserSelection ReadUserSelection(const std::string& iniPath);
// Writes "Index" and rewrites [Files] (one "<index>=" line per excluded picture, ascending).
// Throws cv::Error "Unable to write to <path>".
void WriteUserSelection(const std::string& iniPath, const UserSelection& selection);

}  // namespace cv
