// The user settings file beside the program: the choices of the person who installed the
// screensaver, laid over the author's project settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/SpeedTable.h"

namespace cv {

class ProductSettings;
class ScreensaverProject;

// The canonical path of the program at programPath cut before its last "." (in its
// file-name part), plus ".ini"; the empty text when the program does not exist.
std::string UserSettingsPath(const std::string& programPath);

// True when the program's canonical path ends in ".SCR" (any case) or the first argument of
// its command line is "/C" (any case).
bool UserSettingsEnabled(const std::string& programPath, const std::string& firstArgument);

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

  // One [Setting] key and the member it holds, for code that reads or writes them all.
  struct Field {
    enum class Kind { Flag, Number };
    const char* key;
    Kind kind;
    bool UserSettings::*flag;
    int32_t UserSettings::*number;
  };
  // Every key, in the order the file is written and read.
  static const std::vector<Field>& Fields();
};

// Lays an existing user settings file over the project in memory (file-list flags and
// settings); no file, no change. Never writes. Throws nothing for bad values: a "Speed"
// outside 0..20, a negative "Index" (read as 0) and [Files] keys that are not indexes of
// the file list are ignored.
void ApplyUserSettings(ScreensaverProject& project, const std::string& iniPath);
// Lays the user's values over the author's settings: picture choice, duration, sound,
// music, transition; the speed of a position in the table (another keeps the speed); the
// fitting from ImageSize (-1 keeps it).
void ApplyUserSettings(ProductSettings& settings, const UserSettings& user);

// The values of the file at iniPath (Available true); a missing file or key gives the
// project's value.
UserSettings ReadUserSettings(const ScreensaverProject& project, const std::string& iniPath);
// The project's own values with Available false: what a run without a user settings file
// (UserSettingsEnabled false) shows.
UserSettings ProjectUserSettings(const ScreensaverProject& project);

// Writes the [Setting] keys of the settings dialog, in the order of UserSettings::Fields
// (Available is not stored); other keys stay. Throws cv::Error "Unable to write to <path>".
void WriteUserSettings(const std::string& iniPath, const UserSettings& settings);

// The configuration window's selection: [Setting] "Index" (default 0) and the excluded
// pictures ([Files] keys that are decimal numbers, ascending).
struct UserSelection {
  int32_t Index = 0;
  std::vector<int32_t> Excluded;
  // False leaves [Files] as it is: a window without a thumbnail grid has no ticks to store.
  bool WithExcluded = true;
};
UserSelection ReadUserSelection(const std::string& iniPath);
// Writes "Index" and rewrites [Files] (one "<index>=" line per excluded picture, ascending),
// in one replacement of the file. Throws cv::Error "Unable to write to <path>".
void WriteUserSelection(const std::string& iniPath, const UserSelection& selection);

}  // namespace cv
