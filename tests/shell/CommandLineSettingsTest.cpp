// Settings options of the command line, laid over the user settings file.
#include <map>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "shell/ScreensaverProject.h"
#include "shell/CommandLineSettings.h"
#include "shell/UserSettings.h"

namespace cv {
namespace {

// Runs fn and returns the message of the std::exception it threw, or the fixed text "(no error)".
// Tables can then compare success and failure as plain strings. An exception of another type is
// not caught here and fails the calling test.
std::string ErrorOf(auto&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Gives one letter per picture in list order, so a whole selection compares as one string: "FFTFF"
// means that only index 2 of five pictures is enabled.
std::string Flags(const ScreensaverProject& p) {
  std::string s;
  for (int i = 0; i < p.FileList.Count(); ++i) s += p.FileList.IsEnabled(i) ? 'T' : 'F';
  return s;
}

// Each case builds the state in two layers, first the settings file and then the command line. A
// field that the options don't name must therefore still hold the file's value, and the first row,
// without options, gives that baseline.
TEST(CommandLineSettings, OverrideTheUserSettingsFile) {
  // The user settings file says: proportional, single picture 2, excluded 0 and 3 (used in
  // favorites mode), speed index 5, sound on, music on, no fades, 20 s.
  const std::string userFile =
      "[Setting]\r\nImageSize=2\r\nImageMode=3\r\nSpeed=5\r\nSound=1\r\nMusic=1\r\n"
      "Transition=0\r\nDuration=20\r\nIndex=2\r\n[Files]\r\n0=\r\n3=\r\n";
  // Holds the arguments and the full state expected afterwards. The speed here is the stored
  // value, not the position given on the command line: the rows pair position 0 with 10, the
  // file's 5 with 60, and 20 with 500.
  struct Case {
    std::vector<std::string> args;
    std::string flags;
    int mode, duration, speed;
    bool stretch, proportional, sound, music, transition;
  };
  // The flags follow from the file's Index=2 and its excluded 0 and 3. Random and sequential
  // enable all five pictures, favorites drops 0 and 3 ("FTTFT"), and single keeps just index 2
  // ("FFTFF").
  const Case cases[] = {
      {{}, "FFTFF", 3, 20, 60, true, true, true, true, false},
      {{"--duration", "7", "--speed-position", "0"}, "FFTFF", 3, 7, 10, true, true, true, true, false},
      {{"--duration=9999", "--speed-position=20"}, "FFTFF", 3, 9999, 500, true, true, true, true, false},
      {{"--order", "random"}, "TTTTT", 0, 20, 60, true, true, true, true, false},
      {{"--order", "sequential"}, "TTTTT", 1, 20, 60, true, true, true, true, false},
      {{"--order", "favorites"}, "FTTFT", 2, 20, 60, true, true, true, true, false},
      {{"--order", "single"}, "FFTFF", 3, 20, 60, true, true, true, true, false},
      {{"--size", "original"}, "FFTFF", 3, 20, 60, false, false, true, true, false},
      {{"--size", "stretch"}, "FFTFF", 3, 20, 60, true, false, true, true, false},
      {{"--no-sound", "--no-music", "--transition"}, "FFTFF", 3, 20, 60, true, true, false, false, true},
      // The last of two contradicting options wins.
      {{"--no-music", "--music", "--size", "original", "--size=proportional"},
       "FFTFF", 3, 20, 60, true, true, true, true, false},
  };
  cvtest::TempDir dir;
  const std::string ini = dir.file("saver.ini");
  cvtest::WriteFile(ini, userFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A new project for each case, because both layers change the list and the settings in place
    // and one case would otherwise leak into the next.
    ScreensaverProject p;
    for (const char* name : {"a.cvp", "b.cvp", "c.jpg", "d.cvp", "e.gif"}) p.FileList.Add(name, true);
    ApplyUserSettings(p, ini);
    // TakeCommandLineSettings removes what it recognises from the vector it is given, so it works
    // on a copy and the table stays constant.
    std::vector<std::string> args = c.args;
    // The selection is read from the file a second time because the project no longer holds it.
    // After ApplyUserSettings the flags are "FFTFF", from which the favorites "FTTFT" could not be
    // recovered.
    ApplyCommandLineSettings(p, TakeCommandLineSettings(args), ReadUserSelection(ini));
    // The rows contain nothing but settings options, so both the names and their separate values
    // must have been taken out.
    EXPECT_TRUE(args.empty());
    EXPECT_EQ(Flags(p), c.flags);
    EXPECT_EQ(p.Setting.ShowImageMode, c.mode);
    EXPECT_EQ(p.Setting.Duration, c.duration);
    EXPECT_EQ(p.Setting.Speed, c.speed);
    EXPECT_EQ(p.Setting.Stretch, c.stretch);
    EXPECT_EQ(p.Setting.Proportional, c.proportional);
    EXPECT_EQ(p.Setting.Sound, c.sound);
    EXPECT_EQ(p.Setting.Music, c.music);
    EXPECT_EQ(p.Setting.Transition, c.transition);
  }
}

// The list has indexes 0 to 4. The three values cover a negative index, the first one past the end
// and one further out, and each must fall back to index 0 instead of leaving no picture enabled.
TEST(CommandLineSettings, SingleWithoutAUsableIndexShowsTheFirstPicture) {
  for (int32_t index : {-1, 5, 9}) {
    ScreensaverProject p;
    for (const char* name : {"a.cvp", "b.cvp", "c.jpg", "d.cvp", "e.gif"}) p.FileList.Add(name, true);
    CommandLineSettings s;
    // Set directly, without parsing: 3 is the mode the table above expects for "--order single".
    s.ImageMode = 3;
    ApplyCommandLineSettings(p, s, UserSelection{index, {}});
    EXPECT_EQ(Flags(p), "TFFFF") << index;
  }
}

// Picture 4 tells whether the file's selection was used. The project starts as "TFTTT" with only
// picture 1 off, while the file also excludes 4, so favorites gives "TFTTF" and a run without an
// order leaves "TFTTT".
TEST(CommandLineSettings, RunOverridesReadTheSelectionOnlyForAnOrderAndSilenceLast) {
  // The file excludes pictures 1 and 4 and selects picture 3.
  cvtest::TempDir dir;
  const std::string ini = dir.file("saver.ini");
  cvtest::WriteFile(ini, std::string("[Setting]\r\nIndex=3\r\n[Files]\r\n1=\r\n4=\r\n"));
  // The duration of 30, and the sound and music that are on, come from the untouched project. The
  // file is never applied as settings here, it only serves as a source for the selection.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool silenced;
    bool fileExists;
    std::string flags;
    bool sound, music;
    int duration;
  };
  // Without a file, an order still replaces the flags left in the list: favorites turns picture 1
  // back on ("TTTTT") and single falls back to the first picture. The last row pins the order of
  // steps, as silencing must come after the options to beat --sound and --music.
  const Case cases[] = {
      {"nothing given", {}, false, true, "TFTTT", true, true, 30},
      {"favorites from the file", {"--order", "favorites"}, false, true, "TFTTF", true, true, 30},
      {"single from the file", {"--order", "single"}, false, true, "FFFTF", true, true, 30},
      {"no file: every picture", {"--order", "favorites"}, false, false, "TTTTT", true, true, 30},
      {"no file: the first picture", {"--order", "single"}, false, false, "TFFFF", true, true, 30},
      {"no order keeps the list", {"--duration", "7"}, false, true, "TFTTT", true, true, 7},
      {"silence", {}, true, true, "TFTTT", false, false, 30},
      {"silence wins over the options", {"--sound", "--music"}, true, true, "TFTTT", false, false, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreensaverProject p;
    for (const char* name : {"a.cvp", "b.cvp", "c.jpg", "d.cvp", "e.gif"}) p.FileList.Add(name, true);
    p.FileList.SetEnabled(1, false);  // what the user settings file left
    std::vector<std::string> args = c.args;
    // Nothing creates none.ini in the temporary folder, so this path stands for a user without a
    // settings file.
    ApplyRunOverrides(p, TakeCommandLineSettings(args), c.silenced, c.fileExists ? ini : dir.file("none.ini"));
    EXPECT_EQ(Flags(p), c.flags);
    EXPECT_EQ(p.Setting.Sound, c.sound);
    EXPECT_EQ(p.Setting.Music, c.music);
    EXPECT_EQ(p.Setting.Duration, c.duration);
  }
}

// The parser shares the command line with other readers, so it must take out its own options
// together with their values and leave the rest in their original order.
TEST(CommandLineSettings, OtherArgumentsStayAndBadValuesFail) {
  std::vector<std::string> args = {"-root", "--duration", "5", "/S", "--no-music", "x"};
  const CommandLineSettings s = TakeCommandLineSettings(args);
  EXPECT_EQ(args, (std::vector<std::string>{"-root", "/S", "x"}));
  EXPECT_EQ(s.Duration, 5);
  EXPECT_EQ(s.Music, false);
  // An option that was not given stays unset, which differs from one given as off, like Music
  // above. This is what lets the lower layer's value show through.
  EXPECT_FALSE(s.Sound.has_value());

  struct Case { std::vector<std::string> args; const char* error; };
  // The message quotes both the value and the option. An option at the end of the line has a
  // missing value, while "--duration=" has one that is empty and so invalid. Trailing letters,
  // numbers too large and words in another case are refused, not trimmed, clamped or matched
  // loosely.
  const Case cases[] = {
      {{"--duration"}, "Missing value for --duration"},
      {{"/S", "--order"}, "Missing value for --order"},
      {{"--duration", "0"}, "Invalid value \"0\" for --duration"},
      {{"--duration", "5s"}, "Invalid value \"5s\" for --duration"},
      {{"--duration="}, "Invalid value \"\" for --duration"},
      {{"--duration", "99999999999"}, "Invalid value \"99999999999\" for --duration"},
      // The settings description offers up to 9999: one more is refused, not taken.
      {{"--duration", "10000"}, "Invalid value \"10000\" for --duration"},
      {{"--speed-position", "21"}, "Invalid value \"21\" for --speed-position"},
      {{"--speed-position", "-1"}, "Invalid value \"-1\" for --speed-position"},
      {{"--order", "shuffle"}, "Invalid value \"shuffle\" for --order"},
      {{"--size", "Stretch"}, "Invalid value \"Stretch\" for --size"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> a = c.args;
    EXPECT_EQ(ErrorOf([&] { TakeCommandLineSettings(a); }), c.error);
  }
}

}  // namespace
}  // namespace cv

#include "shell/HackOptions.h"

namespace cv {
namespace {

TEST(HackOptions, RecognisedBeforeTheSwitch) {
  using T = HackOptions::Target;
  // The fields after hack are compared only where hack is true. In the other rows they are
  // fillers, since those command lines are never parsed here.
  struct Case { std::vector<std::string> args; bool hack; T target; uint64_t id; bool fps, help; };
  // Between -root and -window the last one counts, but a window id beats both wherever it stands.
  // Options such as -install, -mono and -visual are accepted without changing any compared field,
  // and -visual must still consume its value, or "0x21" would be read as an unknown option.
  const Case cases[] = {
      {{"-root"}, true, T::Root, 0, false, false},
      {{"--root"}, true, T::Root, 0, false, false},
      {{"-root", "-fps", "-install", "-visual", "0x21", "-mono", "-noinstall"}, true, T::Root, 0, true, false},
      {{"--root", "--fps", "--install", "--visual", "0x21", "--mono", "--noinstall"}, true, T::Root, 0, true, false},
      // The last of -fps and -no-fps counts.
      {{"--root", "--fps", "--no-fps"}, true, T::Root, 0, false, false},
      {{"-no-fps", "-fps"}, true, T::Window, 0, true, false},
      {{"-window-id", "12345"}, true, T::WindowId, 12345, false, false},
      {{"--window-id", "0x1A0000f"}, true, T::WindowId, 0x1A0000F, false, false},
      // The settings dialog's preview: the window id wins over --root, in either order.
      {{"--root", "--window-id", "0x200E22"}, true, T::WindowId, 0x200E22, false, false},
      {{"-window-id", "7", "-root", "-window"}, true, T::WindowId, 7, false, false},
      {{"-root", "-window"}, true, T::Window, 0, false, false},
      {{"--window", "--root"}, true, T::Root, 0, false, false},
      {{"-window"}, true, T::Window, 0, false, false},
      {{"-fps"}, true, T::Window, 0, true, false},
      {{"-help"}, true, T::Window, 0, false, true},
      {{"--help"}, true, T::Window, 0, false, true},
      // The screensaver switches keep their meaning.
      {{"-s"}, false, T::Window, 0, false, false},
      {{"-C:123"}, false, T::Window, 0, false, false},
      {{"/S"}, false, T::Window, 0, false, false},
      {{"/S", "--root"}, false, T::Window, 0, false, false},
      // A lone unknown switch is no framework command line; nor are three dashes.
      {{"-Z"}, false, T::Window, 0, false, false},
      {{"---root"}, false, T::Window, 0, false, false},
      {{}, false, T::Window, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ASSERT_EQ(IsHackCommandLine(c.args), c.hack);
    // A command line that is not recognised belongs to the screensaver switches, and parsing it as
    // framework options would be meaningless.
    if (!c.hack) continue;
    const HackOptions o = ParseHackOptions(c.args);
    EXPECT_EQ(o.target, c.target);
    EXPECT_EQ(o.windowId, c.id);
    EXPECT_EQ(o.showFps, c.fps);
    EXPECT_EQ(o.help, c.help);
  }
  EXPECT_TRUE(ParseHackOptions({"--root", "--verbose"}).verbose);
  EXPECT_FALSE(ParseHackOptions({"--root"}).verbose);
  struct Bad { std::vector<std::string> args; const char* error; };
  // The whole text must be a number, with at least one digit after 0x, and it must not be zero.
  // Errors repeat the option as it was typed, with one dash or two.
  const Bad bad[] = {
      {{"-root", "-bogus"}, "Unknown option -bogus"},
      {{"-window-id"}, "Missing value for -window-id"},
      {{"-window-id", "12z"}, "Invalid window id \"12z\""},
      {{"-window-id", "0"}, "Invalid window id \"0\""},
      {{"-window-id", "0x"}, "Invalid window id \"0x\""},
      {{"-root", "/S"}, "Unknown option /S"},
      {{"--root", "--visual"}, "Missing value for --visual"},
      {{"--window-id", "0x200E22z"}, "Invalid window id \"0x200E22z\""},
  };
  // With an option of the framework's beside it, an unknown one is an error.
  EXPECT_TRUE(IsHackCommandLine({"-x", "-root"}));
  EXPECT_EQ(ErrorOf([] { ParseHackOptions({"-x", "-root"}); }), "Unknown option -x");
  for (const Bad& b : bad) EXPECT_EQ(ErrorOf([&] { ParseHackOptions(b.args); }), b.error);
}

// $XSCREENSAVER_WINDOW as the framework's programs read it: the daemons write hex with 0x,
// xsecurelock writes decimal; no id (empty, zero, garbage) means the root window.
TEST(HackOptions, ReadsTheHostWindowIdInHexOrDecimal) {
  // Surrounding blanks and a line end are tolerated, but blanks between digits are not. Hex needs
  // its prefix in either case, so "2a00007" fails instead of being read as hex or cut to 2.
  const struct { const char* text; bool ok; uint64_t id; } cases[] = {
      {"0xc0000c", true, 0xc0000c},  {"4194305", true, 4194305}, {" 0x1A ", true, 0x1a},
      {"0X2A00007\n", true, 0x2a00007}, {"", false, 0},          {"0", false, 0},
      {"  ", false, 0},               {"2a00007", false, 0},      {"0x", false, 0},
      {"-5", false, 0},               {"12 34", false, 0},
  };
  for (const auto& c : cases) {
    // None of the rows expects 77, so finding it afterwards proves that a failed parse leaves the
    // caller's variable untouched.
    uint64_t id = 77;
    EXPECT_EQ(ParseWindowIdText(c.text, id), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(id, c.ok ? c.id : 77u) << '"' << c.text << '"';
  }
}

// The wallpaper's options after --wallpaper: defaults, values in either form, the frame cap
// given before --wallpaper, and the errors.
TEST(WallpaperOptions, ReadTheirValuesAndNameWhatIsWrong) {
  // A maxFpsBefore of -1 means that no cap was given earlier. The cap is then 30, an earlier 15
  // replaces that default, and a --max-fps after --wallpaper beats both. Zero is a valid cap,
  // unlike a zero duration.
  struct Case {
    std::vector<std::string> args;
    int maxFpsBefore;
    bool root;
    int maxFps;
    bool animate;
    std::string error;
  };
  const Case cases[] = {
      {{"--wallpaper"}, -1, false, 30, false, ""},
      {{"--wallpaper", "--root"}, -1, true, 30, false, ""},
      {{"--wallpaper", "--max-fps", "12", "--on-battery", "animate"}, -1, false, 12, true, ""},
      {{"--wallpaper", "--max-fps=0", "--on-battery=still"}, -1, false, 0, false, ""},
      {{"--wallpaper"}, 15, false, 15, false, ""},
      {{"--wallpaper", "--max-fps", "20"}, 15, false, 20, false, ""},
      {{"--wallpaper", "--on-battery", "animate", "--on-battery", "still"}, -1, false, 30, false, ""},
      {{"--wallpaper", "--max-fps"}, -1, false, 0, false, "Missing value for --max-fps"},
      {{"--wallpaper", "--max-fps", "-1"}, -1, false, 0, false, "Invalid value \"-1\" for --max-fps"},
      {{"--wallpaper", "--max-fps", "10001"}, -1, false, 0, false, "Invalid value \"10001\" for --max-fps"},
      {{"--wallpaper", "--on-battery", "pause"}, -1, false, 0, false, "Invalid value \"pause\" for --on-battery"},
      {{"--wallpaper", "/S"}, -1, false, 0, false, "Unknown option /S"},
      {{"--wallpaper", "--window-id", "7"}, -1, false, 0, false, "Unknown option --window-id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_TRUE(IsWallpaperCommandLine(c.args));
    // Rows with an error expect no options, so their remaining columns are fillers and must not be
    // compared.
    if (!c.error.empty()) {
      EXPECT_EQ(ErrorOf([&] { ParseWallpaperOptions(c.args, c.maxFpsBefore); }), c.error);
      continue;
    }
    const WallpaperOptions w = ParseWallpaperOptions(c.args, c.maxFpsBefore);
    EXPECT_EQ(w.Root, c.root);
    EXPECT_EQ(w.MaxFps, c.maxFps);
    EXPECT_EQ(w.AnimateOnBattery, c.animate);
  }
  EXPECT_FALSE(IsWallpaperCommandLine({"/S", "--wallpaper"})) << "only in place of the switch";
  EXPECT_FALSE(IsWallpaperCommandLine({}));
}

// Every option the usage tables show is one the parsers take, with a value where the table
// names one.
TEST(HackOptions, TheUsageTablesNameWhatTheParsersTake) {
  // One valid value for each option that takes one. A new table row with an argument needs an
  // entry here, or the test stops with "no sample value".
  const std::map<std::string, std::string> samples = {
      {"--duration", "5"}, {"--speed-position", "5"}, {"--order", "random"},
      {"--size", "stretch"}, {"--window-id", "7"},   {"--visual", "0x21"},
      {"--max-fps", "12"},   {"--on-battery", "animate"}};
  // Calls check once for every name in every row, with the sample value appended where the row
  // names an argument. Names in a row are separated by a comma and a blank.
  const auto eachName = [&samples](std::span<const OptionRow> rows, auto check) {
    for (const OptionRow& row : rows) {
      std::string names(row.names);
      // For "--a, --b" the comma is found at 3, so the first name is the three characters from 0
      // and the next search starts at 5. No further comma is found there, the rest becomes the
      // last name, and the npos then ends the loop.
      for (size_t at = 0; at != std::string::npos;) {
        const size_t comma = names.find(", ", at);
        std::vector<std::string> args{names.substr(at, comma - at)};
        at = comma == std::string::npos ? comma : comma + 2;
        if (!row.argument.empty()) {
          const auto sample = samples.find(args[0]);
          // This must be a fatal check, because the next line dereferences the iterator. It leaves
          // only this lambda, so the remaining rows of the same table go unchecked while the other
          // tables still run.
          ASSERT_NE(sample, samples.end()) << args[0] << " takes " << row.argument << ": no sample value";
          args.push_back(sample->second);
        }
        SCOPED_TRACE(::testing::PrintToString(args));
        check(args);
      }
    }
  };
  eachName(kCommandLineSettingsOptions, [](std::vector<std::string> args) {
    const CommandLineSettings s = TakeCommandLineSettings(args);
    EXPECT_FALSE(s.Empty());
    EXPECT_TRUE(args.empty());
  });
  eachName(kWallpaperOptions, [](std::vector<std::string> args) {
    // Wallpaper options are recognised only when --wallpaper comes first, so it is put in front of
    // every other name. The table's own --wallpaper row is tested alone.
    if (args[0] != "--wallpaper") args.insert(args.begin(), "--wallpaper");
    EXPECT_TRUE(IsWallpaperCommandLine(args));
    EXPECT_EQ(ErrorOf([&] { ParseWallpaperOptions(args); }), "(no error)");
  });
  // Each option is given alone, so every name in the table must be enough by itself to mark a
  // framework command line.
  eachName(kHackOptions, [](const std::vector<std::string>& args) {
    std::vector<std::string> oneDash = args;
    // Dropping the first character turns "--root" into "-root", which checks the one-dash spelling
    // as well. The value, if there is one, is in the next element and stays as it is.
    oneDash[0].erase(0, 1);
    for (const std::vector<std::string>& a : {args, oneDash}) {
      EXPECT_TRUE(IsHackCommandLine(a));
      EXPECT_EQ(ErrorOf([&] { ParseHackOptions(a); }), "(no error)");
    }
  });
}

}  // namespace
}  // namespace cv
