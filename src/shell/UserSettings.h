// The user settings file beside the program: the choices of the person who installed the
// screensaver, laid over the author's project settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cv {

class TCVMProject;

// Animation speed percentages; the user settings and the weather speed store an index.
inline constexpr std::array<int32_t, 21> SpeedTable = {
    10, 20, 30, 45, 50, 60, 70, 75, 80, 90, 100, 120, 140, 160, 180, 200, 220, 240, 360, 480, 500};
inline constexpr int kDefaultSpeedIndex = 10;

// Index of speed in SpeedTable, or -1 when it is not a table value.
int SpeedIndexOf(int32_t speed);
// The index the configuration offers for a project speed: its own index, or the nearest
// table value's when the author chose a speed outside the table.
int NearestSpeedIndex(int32_t speed);

// The program's canonical path cut before its last "." (in its file-name part), plus ".ini".
std::string UserSettingsPath();

// True when the program's path ends in ".SCR" (any case) or the first argument is "/C".
bool UserSettingsEnabled();

// Lays an existing user settings file over the project in memory (file-list flags and
// settings); no file, no change. Never writes. Throws nothing for bad values: a "Speed"
// outside 0..20, a negative "Index" (read as 0) and [Files] keys that are not indexes of
// the file list are ignored.
void ApplyUserSettings(TCVMProject& project);
// The same with an explicit file (cvtool, tests).
void ApplyUserSettings(TCVMProject& project, const std::string& iniPath);

// The [Setting] values the configuration shows, the project's values standing in.
struct TUserSettings {
  bool Available = false;
  int32_t ImageSize = 0;   // 0 own size, 1 fitted, 2 fitted keeping the aspect ratio
  int32_t ImageMode = 0;   // 0 random, 1 list order, 2 not excluded at random, 3 only Index
  int32_t SpeedPosition = kDefaultSpeedIndex;
  int32_t Duration = 30;
  bool Sound = true;
  bool Music = true;
  bool Transition = true;
};
// Available is false (and the project values returned) when UserSettingsEnabled is false.
TUserSettings ReadUserSettings(const TCVMProject& project);
TUserSettings ReadUserSettings(const TCVMProject& project, const std::string& iniPath);

// Writes the [Setting] keys of the settings dialog when UserSettingsEnabled; other keys
// stay. Throws cv::Error "Unable to write to <path>".
void WriteUserSettings(int32_t imageSize, int32_t imageMode, bool transition, bool music,
                       bool sound, int32_t duration, int32_t speedPosition);
void WriteUserSettings(const std::string& iniPath, int32_t imageSize, int32_t imageMode,
                       bool transition, bool music, bool sound, int32_t duration,
                       int32_t speedPosition);

// The configuration window's selection: [Setting] "Index" (default 0) and the excluded
// pictures ([Files] keys that are decimal numbers, ascending).
struct TUserSelection {
  int32_t Index = 0;
  std::vector<int32_t> Excluded;
};
TUserSelection ReadUserSelection(const std::string& iniPath);
// Writes "Index" and rewrites [Files] (one "<index>=" line per excluded picture, ascending).
// Throws cv::Error "Unable to write to <path>".
void WriteUserSelection(const std::string& iniPath, const TUserSelection& selection);

}  // namespace cv
