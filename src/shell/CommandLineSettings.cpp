/*
 * Turns arguments into optional settings and lays them over a loaded project, and reads the
 * separate option set of the wallpaper. TakeCommandLineSettings removes the options it knows and
 * leaves the rest to the caller. ApplyRunOverrides then fetches the stored picture selection if an
 * order needs it and hands both to ApplyCommandLineSettings, where an unset optional leaves the
 * project's value alone. Both parsers share ParseNumber and ParseKeyword, so bad values raise the
 * same error from either.
 */
#include "shell/CommandLineSettings.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/Error.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"

namespace cv {

namespace {

// Help text only: the parser matches against kFlags and kValued below, so a new option or a
// changed range has to be entered in both places.
constexpr OptionRow kSettingsRows[] = {
    {"--duration", "N", "seconds each picture stays (1 to 9999)"},
    {"--speed-position", "N", "animation speed, 0 (slowest) to 20 (fastest), 10 = 100%"},
    {"--order", "MODE", "random, sequential, favorites or single"},
    {"--size", "MODE", "original, stretch or proportional"},
    {"--music, --no-music", "", "background music on or off"},
    {"--sound, --no-sound", "", "water sounds on or off"},
    {"--transition, --no-transition", "", "\nfades between pictures on or off"},
};

}  // namespace

const std::span<const OptionRow> kCommandLineSettingsOptions = kSettingsRows;

std::string CommandLineSettingsUsage() { return FormatOptionRows(kSettingsRows, 26); }

namespace {

struct Keyword {
  const char* name;
  int32_t value;
};
// ApplyCommandLineSettings tests for these numbers, 2 for favorites and 3 for single, so they
// can't be renumbered here alone.
constexpr Keyword kOrders[] = {{"random", 0}, {"sequential", 1}, {"favorites", 2}, {"single", 3}};
constexpr Keyword kSizes[] = {{"original", 0}, {"stretch", 1}, {"proportional", 2}};

[[noreturn]] void Invalid(const std::string& option, const std::string& value) {
  throw Error::Format(CV_TR_NOOP("Error", "Invalid value \"%1\" for %2"), {value, option});
}

// The whole text must be one number: "12x" stops short of the end, and from_chars itself refuses a
// leading blank or plus sign and reports a number too big for int32_t.
int32_t ParseNumber(const std::string& option, const std::string& value, int32_t lo, int32_t hi) {
  int32_t v = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, v);
  if (value.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) Invalid(option, value);
  return v;
}

template <size_t N>
int32_t ParseKeyword(const std::string& option, const std::string& value, const Keyword (&table)[N]) {
  for (const Keyword& k : table)
    if (value == k.name) return k.value;
  Invalid(option, value);
}

}  // namespace

CommandLineSettings TakeCommandLineSettings(std::vector<std::string>& args) {
  CommandLineSettings s;
  // Arguments not recognised gather here and replace args only at the end, so a throw on the way
  // leaves the caller's list as it was.
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Flags.
    struct Flag {
      const char* on;
      const char* off;
      std::optional<bool> CommandLineSettings::*field;
    };
    static constexpr Flag kFlags[] = {{"--music", "--no-music", &CommandLineSettings::Music},
                                      {"--sound", "--no-sound", &CommandLineSettings::Sound},
                                      {"--transition", "--no-transition", &CommandLineSettings::Transition}};
    bool taken = false;
    for (const Flag& f : kFlags) {
      if (arg == f.on || arg == f.off) {
        s.*f.field = arg == f.on;
        taken = true;
      }
    }
    if (taken) continue;
    // Options with a value, as the next argument or after "=".
    static constexpr const char* kValued[] = {"--duration", "--speed-position", "--order", "--size"};
    std::string option, value;
    for (const char* name : kValued) {
      const std::string n = name;
      if (arg == n) {
        // The next argument is taken whatever it looks like, so "--duration --music" fails as an
        // invalid number, not as a missing value.
        if (i + 1 >= args.size()) throw Error::Format(CV_TR_NOOP("Error", "Missing value for %1"), {n});
        option = n;
        value = args[++i];
      } else if (arg.rfind(n + "=", 0) == 0) {
        // For "--duration=30" n has 10 characters, so the value starts at 11 and is "30".
        // "--duration=" still sets option, and ParseNumber refuses the empty value.
        option = n;
        value = arg.substr(n.size() + 1);
      }
    }
    if (option.empty()) {
      rest.push_back(arg);
    } else if (option == "--duration") {
      s.Duration = ParseNumber(option, value, kMinDurationSeconds, kMaxDurationSeconds);
    } else if (option == "--speed-position") {
      // The upper bound follows the table's length, which keeps the SpeedTable.at call in
      // ApplyCommandLineSettings in range.
      s.SpeedPosition = ParseNumber(option, value, 0, static_cast<int32_t>(SpeedTable.size()) - 1);
    } else if (option == "--order") {
      s.ImageMode = ParseKeyword(option, value, kOrders);
    } else {
      // Only --size is left here; another name added to kValued needs its own branch above or
      // would be read as a size.
      s.ImageSize = ParseKeyword(option, value, kSizes);
    }
  }
  args = std::move(rest);
  return s;
}

void ApplyCommandLineSettings(ScreensaverProject& project, const CommandLineSettings& c,
                              const UserSelection& selection) {
  ProductSettings& s = project.Setting;
  if (c.Duration) s.Duration = *c.Duration;
  if (c.SpeedPosition) s.Speed = SpeedTable.at(static_cast<size_t>(*c.SpeedPosition));
  if (c.Sound) s.Sound = *c.Sound;
  if (c.Music) s.Music = *c.Music;
  if (c.Transition) s.Transition = *c.Transition;
  if (c.ImageSize) {
    // Both flags are written for every size: 0 clears them, 1 sets Stretch alone, 2 sets both.
    s.Stretch = *c.ImageSize > 0;
    s.Proportional = *c.ImageSize == 2;
  }
  if (c.ImageMode) {
    // The run starts from every picture selected; the file's own mode may have narrowed
    // that, so the choice is made again for the mode given here.
    PictureList& files = project.FileList;
    const int count = files.Count();
    for (int i = 0; i < count; ++i) files.SetEnabled(i, true);
    // Modes 0 and 1 need no branch, as every picture is enabled by now. The selection's indexes
    // are checked against count before use: with 5 pictures, an Index of 7 becomes 0.
    if (*c.ImageMode == 2) {
      for (int32_t excluded : selection.Excluded)
        if (excluded >= 0 && excluded < count) files.SetEnabled(excluded, false);
    } else if (*c.ImageMode == 3 && count > 0) {
      const int index = selection.Index >= 0 && selection.Index < count ? selection.Index : 0;
      for (int i = 0; i < count; ++i) files.SetEnabled(i, i == index);
    }
    s.ShowImageMode = *c.ImageMode;
  }
}

void ApplyRunOverrides(ScreensaverProject& project, const CommandLineSettings& settings, bool silenced,
                       const std::string& userSettingsPath) {
  if (!settings.Empty()) {
    UserSelection selection;
    std::error_code ec;
    // Only an order uses the selection, so the file is left unread otherwise. Given ec, exists
    // returns false on an error instead of throwing.
    if (settings.ImageMode && std::filesystem::exists(userSettingsPath, ec))
      selection = ReadUserSelection(userSettingsPath);
    ApplyCommandLineSettings(project, settings, selection);
  }
  // Silence comes last so that it overrides a --sound or --music given for this run.
  if (silenced) {
    project.Setting.Sound = false;
    project.Setting.Music = false;
  }
}

namespace {

constexpr OptionRow kWallpaperRows[] = {
    {"--wallpaper", "", "the show as the desktop's moving background, without sound"},
    {"--root", "", "draw on the root window (window managers without a desktop)"},
    {"--max-fps", "N", "at most N frames per second (default 30; 0: unpaced)"},
    {"--on-battery", "MODE", "still (the default: the still picture on battery and in\n"
                             "power-saver mode) or animate"},
};

}  // namespace

const std::span<const OptionRow> kWallpaperOptions = kWallpaperRows;

std::string WallpaperUsage() { return FormatOptionRows(kWallpaperRows, 22); }

bool IsWallpaperCommandLine(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "--wallpaper";
}

WallpaperOptions ParseWallpaperOptions(const std::vector<std::string>& args, int maxFps) {
  WallpaperOptions w;
  if (maxFps >= 0) w.MaxFps = maxFps;
  for (size_t i = IsWallpaperCommandLine(args) ? 1 : 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--root") {
      w.Root = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      w.Help = true;
      continue;
    }
    std::string option, value;
    for (const std::string n : {"--max-fps", "--on-battery"}) {
      if (arg == n) {
        if (i + 1 >= args.size()) throw Error::Format(CV_TR_NOOP("Error", "Missing value for %1"), {n});
        option = n;
        value = args[++i];
      } else if (arg.rfind(n + "=", 0) == 0) {
        option = n;
        value = arg.substr(n.size() + 1);
      }
    }
    if (option == "--max-fps") {
      w.MaxFps = ParseNumber(option, value, 0, 10000);
    } else if (option == "--on-battery") {
      static constexpr Keyword kModes[] = {{"still", 0}, {"animate", 1}};
      w.AnimateOnBattery = ParseKeyword(option, value, kModes) == 1;
    } else {
      // Nothing is passed on from here, so settings options have to be taken out by
      // TakeCommandLineSettings beforehand.
      throw Error::Format(CV_TR_NOOP("Error", "Unknown option %1"), {arg});
    }
  }
  return w;
}

}  // namespace cv
