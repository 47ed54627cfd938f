// The user settings file: the choices of the person who installed the screensaver, laid over
// the author's project settings. It lives in the user's configuration folder, as the program
// itself usually sits in a folder its users cannot write; the file that earlier versions kept
// beside the program is read until the first write.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "picture/SpeedTable.h"

namespace cv {

class ProductSettings;
class ScreensaverProject;

// Where the program at programPath keeps its user settings: ProgramConfigFolder() (that is
// $XDG_CONFIG_HOME/cvsaver/) plus the program's name up to its first "." plus ".ini"; the
// empty text when the program does not exist.
std::string UserSettingsPath(const std::string& programPath);

// The file beside the program: its canonical path cut before the last "." of its file name,
// plus ".ini"; the empty text when the program does not exist.
std::string BesideProgramSettingsPath(const std::string& programPath);

// A user settings file and the file read in its place while it does not exist. Every write
// goes to Path, starting from what ReadPath() holds, so the first write carries the old
// file's values over.
struct UserSettingsLocation {
  UserSettingsLocation(std::string path = {}, std::string fallback = {})
      : Path(std::move(path)), Fallback(std::move(fallback)) {}
  UserSettingsLocation(const char* path) : Path(path) {}
  std::string Path;
  std::string Fallback;
  // Path when that file exists, else Fallback when that one exists, else Path.
  std::string ReadPath() const;
};

// UserSettingsPath of the program, read from BesideProgramSettingsPath until it exists.
UserSettingsLocation UserSettingsLocationOf(const std::string& programPath);

// Removes what interrupted writes of the program's user settings left behind: files named
// like the settings file plus "." and six characters, beside either file, older than a
// minute (a younger one may be another process's write in progress). Returns how many were
// removed; never throws.
int RemoveStaleSettingsTemporaries(const std::string& programPath);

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
  // The water's rendering quality: -1 as the screensaver was made, 0 classic, 1 smooth.
  // "As made" is stored as no key.
  int32_t WaterQuality = -1;

  // One [Setting] key and the member it holds, for code that reads or writes them all.
  // Optional: a number whose negative value is stored by leaving the key out.
  struct Field {
    enum class Kind { Flag, Number, Optional };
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
void ApplyUserSettings(ScreensaverProject& project, const UserSettingsLocation& file);
// Lays the user's values over the author's settings: picture choice, duration, sound,
// music, transition; the speed of a position in the table (another keeps the speed); the
// fitting from ImageSize (-1 keeps it); the water quality when it is 0 or 1 (any other
// value keeps the author's).
void ApplyUserSettings(ProductSettings& settings, const UserSettings& user);

// The values of the file at iniPath (Available true); a missing file or key gives the
// project's value.
UserSettings ReadUserSettings(const ScreensaverProject& project, const UserSettingsLocation& file);
// The project's own values with Available false: what a run without a user settings file
// (UserSettingsEnabled false) shows.
UserSettings ProjectUserSettings(const ScreensaverProject& project);

// Writes the [Setting] keys of the settings dialog, in the order of UserSettings::Fields
// (Available is not stored); other keys stay. Creates the file's folder when missing.
// Throws cv::Error "Unable to write to <path>: <reason>".
void WriteUserSettings(const UserSettingsLocation& file, const UserSettings& settings);
// Writes what one window changed between opened (the values it read) and chosen: a key whose
// value differs takes the chosen value; any other keeps the value the file holds now, which
// another window may have written meanwhile (a key the file lacks gets the chosen value).
void UpdateUserSettings(const UserSettingsLocation& file, const UserSettings& opened, const UserSettings& chosen);

// The configuration window's selection: [Setting] "Index" (default 0) and the excluded
// pictures ([Files] keys that are decimal numbers, ascending).
struct UserSelection {
  int32_t Index = 0;
  std::vector<int32_t> Excluded;
  // False leaves [Files] as it is: a window without a thumbnail grid has no ticks to store.
  bool WithExcluded = true;
};
UserSelection ReadUserSelection(const UserSettingsLocation& file);
// Writes "Index" and rewrites [Files] (one "<index>=" line per excluded picture, ascending),
// in one replacement of the file. Throws cv::Error "Unable to write to <path>: <reason>".
void WriteUserSelection(const UserSettingsLocation& file, const UserSelection& selection);
// Writes what one window changed between opened (the selection it read when it was shown)
// and chosen, over the file as it is now, in one replacement: "Index" when the window
// changed it (else the file's, or chosen's when the file has none); under [Files] each
// picture the window ticked or unticked, every other picture as the file has it now. So two
// windows open at once both keep their changes.
void UpdateUserSelection(const UserSettingsLocation& file, const UserSelection& opened, const UserSelection& chosen);

}  // namespace cv
