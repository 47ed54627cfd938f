// Settings given on the command line: the screensaver framework's settings dialog passes the
// user's choices as options, and they take precedence over the user settings file for the
// one run. Each maps onto the value of the user settings file's [Setting] key of the same
// meaning, and is laid over the project after that file has been applied.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/OptionTable.h"

namespace cv {

class ScreensaverProject;
struct UserSelection;

// The seconds per picture the program accepts.
inline constexpr int32_t kMinDurationSeconds = 1;
inline constexpr int32_t kMaxDurationSeconds = 9999;

struct CommandLineSettings {
  std::optional<int32_t> Duration;       // --duration N: seconds per picture, 1 to 9999
  std::optional<int32_t> SpeedPosition;  // --speed-position 0..20: index into SpeedTable
  std::optional<int32_t> ImageMode;      // --order random|sequential|favorites|single: 0..3
  std::optional<int32_t> ImageSize;      // --size original|stretch|proportional: 0..2
  std::optional<bool> Music;             // --music, --no-music
  std::optional<bool> Sound;             // --sound, --no-sound
  std::optional<bool> Transition;        // --transition, --no-transition

  bool Empty() const {
    return !Duration && !SpeedPosition && !ImageMode && !ImageSize && !Music && !Sound && !Transition;
  }
};

// The settings options, for usage texts.
extern const std::span<const OptionRow> kCommandLineSettingsOptions;
// Their lines in a usage text.
std::string CommandLineSettingsUsage();

// Takes the settings options out of args (wherever they stand; "--duration N" and
// "--duration=N" alike; a later option overrides an earlier one) and returns them; the other
// arguments keep their order. Throws cv::Error "Missing value for <option>" or
// "Invalid value "<value>" for <option>".
CommandLineSettings TakeCommandLineSettings(std::vector<std::string>& args);

// Lays the settings over a project to which the user settings file has been applied. An
// order re-selects the pictures as that file would have with its "ImageMode": all of them,
// all but the excluded ones of the selection (favorites), or only the one at its "Index"
// (single; an index outside the list means the first picture).
void ApplyCommandLineSettings(ScreensaverProject& project, const CommandLineSettings& settings,
                              const UserSelection& selection);

// What a run lays over the project right after ApplyUserSettings: the run's command-line
// settings (an order reads its selection from the user settings file at userSettingsPath,
// when that file exists), then silence (sound and music off) when another process of the
// same screensaver plays the sound.
void ApplyRunOverrides(ScreensaverProject& project, const CommandLineSettings& settings, bool silenced,
                       const std::string& userSettingsPath);

// The live wallpaper's command line: `--wallpaper` in place of the screensaver switch, then its
// options.
inline constexpr int kWallpaperDefaultFps = 30;
struct WallpaperOptions {
  bool Root = false;                  // --root: on the root window, for desktops without one
  int MaxFps = kWallpaperDefaultFps;  // --max-fps N: at most N frames a second (0: unpaced)
  bool AnimateOnBattery = false;      // --on-battery animate|still: the water on battery
  bool Help = false;                  // --help
};

// The wallpaper's options, for usage texts.
extern const std::span<const OptionRow> kWallpaperOptions;
// Their lines in a usage text, after the line that introduces them.
std::string WallpaperUsage();

// True when the arguments ask for the wallpaper: the first one is "--wallpaper".
bool IsWallpaperCommandLine(const std::vector<std::string>& args);
// Reads the arguments after "--wallpaper" ("--max-fps N" and "--max-fps=N" alike; the last one
// counts). maxFps: the frame cap given before "--wallpaper" (-1: none, the wallpaper's 30).
// Throws cv::Error "Missing value for <option>", "Invalid value "<value>" for <option>" or
// "Unknown option <argument>".
WallpaperOptions ParseWallpaperOptions(const std::vector<std::string>& args, int maxFps = -1);

}  // namespace cv
