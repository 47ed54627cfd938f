#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "ShellTestUtil.h"
#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"

namespace {

// The default speed of 77 is not in the speed table, so a case that ends with 77 shows that the
// file did not set the speed.
cv::ScreensaverProject FivePictures(int32_t speed = 77) {
  cv::ScreensaverProject project;
  for (const char* name : {"a.cvp", "b.cvp", "c.jpg", "d.cvp", "e.gif"}) project.FileList.Add(name);
  project.Setting.Speed = speed;
  return project;
}

// Gives one letter per picture in list order: with the first and fourth of five excluded the
// result is FTTFT.
std::string FlagString(const cv::PictureList& files) {
  std::string s;
  for (int i = 0; i < files.Count(); ++i) s += files.IsEnabled(i) ? 'T' : 'F';
  return s;
}

struct ApplyCase {
  const char* name;
  const char* ini;  // nullptr: no file
  const char* flags;
  int32_t speed;
  bool stretch, proportional;
  int32_t showImageMode;
};

// Each row starts from the same project, with stretch on, proportional off and mode 0, so a column
// that differs from these shows what the INI text changed.
TEST(UserSettingsTest, ApplyUserSettings) {
  const ApplyCase cases[] = {
      {"no file", nullptr, "TTTTT", 77, true, false, 0},
      {"only picture 3", "[Setting]\nImageMode=3\nIndex=2\n", "FFTFF", 77, true, false, 3},
      {"index past the end", "[Setting]\nImageMode=3\nIndex=7\n", "TFFFF", 77, true, false, 3},
      {"negative index", "[Setting]\nImageMode=3\nIndex=-4\n", "TFFFF", 77, true, false, 3},
      {"excluded pictures", "[Setting]\nImageMode=2\n[Files]\n0=\n3=\n", "FTTFT", 77, true, false, 2},
      {"bad exclusions ignored", "[Setting]\nImageMode=2\n[Files]\nabc=\n9=\n-1=\n4=\n", "TTTTF", 77,
       true, false, 2},
      {"exclusions need mode 2", "[Setting]\nImageMode=0\n[Files]\n0=\n3=\n", "TTTTT", 77, true,
       false, 0},
      {"mode outside 0..3 passes", "[Setting]\nImageMode=9\n[Files]\n0=\n", "TTTTT", 77, true, false, 9},
      {"slowest speed", "[Setting]\nSpeed=0\n", "TTTTT", 10, true, false, 0},
      {"fastest speed", "[Setting]\nSpeed=20\n", "TTTTT", 500, true, false, 0},
      {"speed past the table", "[Setting]\nSpeed=21\n", "TTTTT", 77, true, false, 0},
      {"negative speed", "[Setting]\nSpeed=-5\n", "TTTTT", 77, true, false, 0},
      {"own size", "[Setting]\nImageSize=0\n", "TTTTT", 77, false, false, 0},
      {"fitted", "[Setting]\nImageSize=1\n", "TTTTT", 77, true, false, 0},
      {"fitted in proportion", "[Setting]\nImageSize=2\n", "TTTTT", 77, true, true, 0},
      {"size above 2 acts as 1", "[Setting]\nImageSize=5\n", "TTTTT", 77, true, false, 0},
      {"negative size acts as 0", "[Setting]\nImageSize=-3\n", "TTTTT", 77, false, false, 0},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    cvtest::TempDir dir;
    const std::string ini = dir.file("saver.ini");
    // Without text no file is created, and applying the missing file must leave the project as it
    // was.
    if (c.ini) cvtest::WriteFile(ini, std::string(c.ini));
    cv::ScreensaverProject project = FivePictures();
    cv::ApplyUserSettings(project, ini);
    // Mode 3 leaves one picture enabled: Index 2 gives FFTFF, while 7 and -4 lie outside the list
    // and select the first. Mode 2 switches off the positions named as keys in [Files]; abc, 9 and
    // -1 name no picture and are skipped, so only 4 takes effect.
    EXPECT_EQ(FlagString(project.FileList), c.flags);
    // The file's Speed is a table position from 0 to 20: 0 gives 10 and 20 gives 500. Positions 21
    // and -5 are outside, so 77 stays.
    EXPECT_EQ(project.Setting.Speed, c.speed);
    EXPECT_EQ(project.Setting.Stretch, c.stretch);
    // ImageSize sets both flags together: 0 clears them, 1 sets only Stretch, 2 sets both.
    EXPECT_EQ(project.Setting.Proportional, c.proportional);
    EXPECT_EQ(project.Setting.ShowImageMode, c.showImageMode);
  }
}

TEST(UserSettingsTest, ApplyOverridesSwitchesAndDuration) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("u.ini"),
                    std::string("[Setting]\nSound=0\nMusic=1\nTransition=0\nDuration=12\n"));
  cv::ScreensaverProject project = FivePictures();
  // Music is on by default, so it is switched off first; otherwise Music=1 in the file would prove
  // nothing.
  project.Setting.Music = false;
  cv::ApplyUserSettings(project, dir.file("u.ini"));
  EXPECT_FALSE(project.Setting.Sound);
  EXPECT_TRUE(project.Setting.Music);
  EXPECT_FALSE(project.Setting.Transition);
  EXPECT_EQ(project.Setting.Duration, 12);
}

TEST(UserSettingsTest, ReadUserSettingsUsesProjectValuesWhereKeysAreMissing) {
  shelltest::IsolatedProgram env("saver.scr");
  cv::ScreensaverProject project = FivePictures(140);
  // Stretch is on by default, so together with this flag the project corresponds to ImageSize 2.
  project.Setting.Proportional = true;
  project.Setting.Duration = 45;

  const std::string ini = cv::UserSettingsPath(env.program);
  cv::UserSettings r = cv::ReadUserSettings(project, ini);  // no file yet
  // Available is true although the file does not exist yet; the values then come from the project.
  EXPECT_TRUE(r.Available);
  EXPECT_EQ(r.ImageSize, 2);
  EXPECT_EQ(r.SpeedPosition, 12);
  EXPECT_EQ(r.Duration, 45);

  cvtest::WriteFile(ini, std::string("[Setting]\r\nImageSize=0\r\nSound=0\r\n"));
  r = cv::ReadUserSettings(project, ini);
  EXPECT_EQ(r.ImageSize, 0);
  EXPECT_FALSE(r.Sound);
  // The file now exists but has no Speed key, so the position still comes from the project's 140.
  EXPECT_EQ(r.SpeedPosition, 12);
  EXPECT_EQ(r.ImageMode, 0);

  // Without a user settings file the project's own values are offered, and not as available.
  project.Setting.Stretch = false;
  project.Setting.Speed = 135;  // not in the table: the nearest entry (140) is offered
  r = cv::ProjectUserSettings(project);
  EXPECT_FALSE(r.Available);
  // Proportional is still true here, but with Stretch off it has no effect on the size.
  EXPECT_EQ(r.ImageSize, 0);
  EXPECT_EQ(r.SpeedPosition, 12);
}

TEST(UserSettingsTest, WriteUserSettingsKeepsOtherKeys) {
  shelltest::IsolatedProgram env("plain-engine");
  const std::string path = cv::UserSettingsPath(env.program);
  EXPECT_EQ(path, env.dir.file("config/cvsaver/plain-engine.ini"));
  cvtest::WriteFile(path, std::string("[Setting]\r\nIndex=3\r\n[Files]\r\n1=\r\n"));
  cv::WriteUserSettings(path, {.ImageSize = 2, .ImageMode = 1, .SpeedPosition = 4, .Duration = 15,
                               .Sound = true, .Music = false, .Transition = true});
  EXPECT_EQ(cvtest::ReadFile(path),
            "[Setting]\r\nIndex=3\r\nImageSize=2\r\nImageMode=1\r\nSpeed=4\r\nSound=1\r\n"
            "Music=0\r\nTransition=1\r\nDuration=15\r\n[Files]\r\n1=\r\n");
}

// The water quality: the user's classic or smooth over the screensaver's, anything else (no
// key, "as made" -1, a value that is no choice) keeps the screensaver's; "as made" is written
// as no key, and a close that did not change it keeps what another window stored.
TEST(UserSettingsTest, WaterQualityIsTheUsersChoiceOrAsMade) {
  const struct {
    const char* ini;
    int32_t package, shown, read;
  } applied[] = {
      {"[Setting]\r\nSound=1\r\n", 1, 1, -1},       {"[Setting]\r\nSound=1\r\n", 0, 0, -1},
      {"[Setting]\r\nWaterQuality=0\r\n", 1, 0, 0}, {"[Setting]\r\nWaterQuality=1\r\n", 0, 1, 1},
      {"[Setting]\r\nWaterQuality=-1\r\n", 1, 1, -1}, {"[Setting]\r\nWaterQuality=2\r\n", 0, 0, 2},
      {"[Setting]\r\nWaterQuality=smooth\r\n", 0, 0, -1},
  };
  cvtest::TempDir dir;
  const std::string path = dir.file("u.ini");
  for (const auto& c : applied) {
    SCOPED_TRACE(std::string(c.ini) + " over " + std::to_string(c.package));
    cvtest::WriteFile(path, std::string(c.ini));
    cv::ScreensaverProject project = FivePictures();
    project.Setting.WaterQuality = c.package;
    EXPECT_EQ(cv::ReadUserSettings(project, path).WaterQuality, c.read);
    cv::ApplyUserSettings(project, path);
    EXPECT_EQ(project.Setting.WaterQuality, c.shown);
  }
  EXPECT_EQ(cv::ProjectUserSettings(FivePictures()).WaterQuality, -1);

  const cv::UserSettings base{.ImageSize = 1, .ImageMode = 0, .SpeedPosition = 10, .Duration = 20,
                              .Sound = true, .Music = true, .Transition = true};
  const std::string keys = "ImageSize=1\r\nImageMode=0\r\nSpeed=10\r\nSound=1\r\nMusic=1\r\nTransition=1\r\nDuration=20\r\n";
  cv::UserSettings smooth = base, classic = base;
  smooth.WaterQuality = 1;
  classic.WaterQuality = 0;
  cvtest::WriteFile(path, std::string("[Setting]\r\nWaterQuality=1\r\n"));
  cv::WriteUserSettings(path, base);
  EXPECT_EQ(cvtest::ReadFile(path), "[Setting]\r\n" + keys);
  cv::WriteUserSettings(path, classic);
  EXPECT_EQ(cvtest::ReadFile(path), "[Setting]\r\n" + keys + "WaterQuality=0\r\n");

  const struct {
    const char* name;
    const char* file;  // when the window closes
    cv::UserSettings opened, chosen;
    const char* after;  // the WaterQuality line, or "" for none
  } updates[] = {
      {"as made to smooth", "", base, smooth, "WaterQuality=1\r\n"},
      {"smooth to as made", "WaterQuality=1\r\n", smooth, base, ""},
      {"unchanged keeps another window's", "WaterQuality=0\r\n", base, base, "WaterQuality=0\r\n"},
      {"unchanged as made writes none", "", base, base, ""},
  };
  for (const auto& c : updates) {
    cvtest::WriteFile(path, "[Setting]\r\n" + keys + c.file);
    cv::UpdateUserSettings(path, c.opened, c.chosen);
    EXPECT_EQ(cvtest::ReadFile(path), "[Setting]\r\n" + keys + c.after) << c.name;
  }
}

TEST(UserSettingsTest, PathAndEnabledFollowTheProgramName) {
  const struct {
    const char* program;
    const char* ini;     // in the configuration folder: the name up to its first "."
    const char* beside;  // the old file beside the program: cut before the last "."
    bool enabled;
  } cases[] = {
      {"my.saver.v2.scr", "my.ini", "my.saver.v2.ini", true},
      {"Ocean.SCR", "Ocean.ini", "Ocean.ini", true},
      {"ocean", "ocean.ini", "ocean.ini", false},
      {"ocean.scr.bak", "ocean.ini", "ocean.scr.ini", false},
  };
  for (const auto& c : cases) {
    shelltest::IsolatedProgram env(c.program);
    EXPECT_EQ(cv::UserSettingsPath(env.program), env.dir.file(std::string("config/cvsaver/") + c.ini)) << c.program;
    EXPECT_EQ(cv::BesideProgramSettingsPath(env.program), env.dir.file(c.beside)) << c.program;
    EXPECT_EQ(cv::UserSettingsEnabled(env.program, ""), c.enabled) << c.program;
    // "/C" (any case) as the first argument turns the file on for any program name.
    EXPECT_TRUE(cv::UserSettingsEnabled(env.program, "/c")) << c.program;
    EXPECT_EQ(cv::UserSettingsEnabled(env.program, "/S"), c.enabled) << c.program;
  }
  // A dot in the folder name does not count.
  shelltest::IsolatedProgram env;
  std::filesystem::create_directory(env.dir.path() / "v1.2");
  const std::string program = (env.dir.path() / "v1.2" / "saver").string();
  cvtest::WriteFile(program, std::string("x"));
  EXPECT_EQ(cv::BesideProgramSettingsPath(program), (env.dir.path() / "v1.2" / "saver.ini").string());
  EXPECT_EQ(cv::UserSettingsPath(program), env.dir.file("config/cvsaver/saver.ini"));
  // A program that does not exist has no user settings file.
  EXPECT_EQ(cv::UserSettingsPath(env.dir.file("missing.scr")), "");
  EXPECT_EQ(cv::BesideProgramSettingsPath(env.dir.file("missing.scr")), "");
  EXPECT_FALSE(cv::UserSettingsEnabled(env.dir.file("missing.scr"), ""));
  // A relative configuration folder is ignored, as the XDG rules say: ~/.config instead.
  cvtest::ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
  cvtest::ScopedEnv home("HOME", env.dir.file("home"));
  EXPECT_EQ(cv::UserSettingsPath(env.program), env.dir.file("home/.config/cvsaver/saver.ini"));
}

// An installed screensaver cannot write beside itself: the file beside it (what earlier
// versions wrote) is read until the first write, which goes to the configuration folder,
// made when missing, and carries the old file's other values over. From then on the old file
// is not read.
TEST(UserSettingsTest, TheOldFileBesideTheProgramIsReadUntilTheFirstWrite) {
  shelltest::IsolatedProgram env("Harbour.scr");
  std::filesystem::remove_all(env.dir.path() / "config");
  const cv::UserSettingsLocation file = cv::UserSettingsLocationOf(env.program);
  const std::string old = env.dir.file("Harbour.ini");
  EXPECT_EQ(file.Path, env.dir.file("config/cvsaver/Harbour.ini"));
  EXPECT_EQ(file.Fallback, old);
  cvtest::WriteFile(old, std::string("[Setting]\r\nIndex=3\r\nDuration=12\r\n[Files]\r\n1=\r\n"));

  cv::ScreensaverProject project = FivePictures(100);
  EXPECT_EQ(file.ReadPath(), old);
  EXPECT_EQ(cv::ReadUserSettings(project, file).Duration, 12);
  EXPECT_EQ(cv::ReadUserSelection(file).Index, 3);
  cv::ScreensaverProject applied = FivePictures(100);
  cv::ApplyUserSettings(applied, file);
  EXPECT_EQ(applied.Setting.Duration, 12);

  cv::UserSelection chosen = cv::ReadUserSelection(file);
  chosen.Index = 4;
  cv::UpdateUserSelection(file, cv::ReadUserSelection(file), chosen);
  EXPECT_EQ(cvtest::ReadFile(file.Path), "[Setting]\r\nIndex=4\r\nDuration=12\r\n[Files]\r\n1=\r\n");
  struct stat st {};
  ASSERT_EQ(stat((env.dir.path() / "config" / "cvsaver").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(file.ReadPath(), file.Path);
  // The old file is left as it was, and no longer read.
  cvtest::WriteFile(old, std::string("[Setting]\r\nIndex=1\r\n"));
  EXPECT_EQ(cv::ReadUserSelection(file).Index, 4);
}

// Two configuration windows open at once each write only what they changed over what the
// file holds at their close.
TEST(UserSettingsTest, UpdatesKeepWhatAnotherWindowChanged) {
  cvtest::TempDir dir;
  const std::string path = dir.file("u.ini");
  const struct {
    const char* name;
    const char* file;  // when the window closes
    cv::UserSelection opened, chosen;
    const char* after;
  } cases[] = {
      {"nothing changed keeps the file", "[Setting]\r\nIndex=2\r\n[Files]\r\n1=\r\n4=\r\n", {0, {}}, {0, {}},
       "[Setting]\r\nIndex=2\r\n[Files]\r\n1=\r\n4=\r\n"},
      {"an untick joins the other window's", "[Setting]\r\nIndex=0\r\n[Files]\r\n1=\r\n", {0, {}}, {0, {3}},
       "[Setting]\r\nIndex=0\r\n[Files]\r\n1=\r\n3=\r\n"},
      {"a tick removes only its own picture", "[Files]\r\n1=\r\n2=\r\n", {0, {2}}, {0, {}},
       "[Setting]\r\nIndex=0\r\n[Files]\r\n1=\r\n"},
      {"a changed index wins", "[Setting]\r\nIndex=2\r\n", {0, {}}, {5, {}}, "[Setting]\r\nIndex=5\r\n"},
      {"without a grid the ticks stay", "[Files]\r\n1=\r\n", {0, {}}, {0, {3}, false},
       "[Files]\r\n1=\r\n[Setting]\r\nIndex=0\r\n"},
  };
  for (const auto& c : cases) {
    cvtest::WriteFile(path, std::string(c.file));
    cv::UpdateUserSelection(path, c.opened, c.chosen);
    EXPECT_EQ(cvtest::ReadFile(path), c.after) << c.name;
  }

  // The settings dialog likewise: the other window's speed stays, this one's duration is
  // written, and a key the file lacks gets the shown value.
  cvtest::WriteFile(path, std::string("[Setting]\r\nSpeed=3\r\nDuration=20\r\n"));
  cv::UserSettings opened{.ImageSize = 1, .ImageMode = 0, .SpeedPosition = 10, .Duration = 20,
                          .Sound = true, .Music = true, .Transition = true};
  cv::UserSettings chosen = opened;
  chosen.Duration = 45;
  cv::UpdateUserSettings(path, opened, chosen);
  EXPECT_EQ(cvtest::ReadFile(path),
            "[Setting]\r\nSpeed=3\r\nDuration=45\r\nImageSize=1\r\nImageMode=0\r\nSound=1\r\nMusic=1\r\n"
            "Transition=1\r\n");
}

// Windows closed at the same moment (a session's end closes them all) take turns: each
// reads the file after the one before it wrote, so every window's untick is kept.
TEST(UserSettingsTest, SimultaneousClosesAllKeepTheirChanges) {
  cvtest::TempDir dir;
  const std::string path = dir.file("Demo.ini");
  cvtest::WriteFile(path, std::string("[Setting]\r\nIndex=0\r\n"));
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  constexpr int kWindows = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kWindows; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      close(start[1]);
      char c;
      // Every window waits until the test lets them all go at once.
      while (read(start[0], &c, 1) < 0 && errno == EINTR) {
      }
      cv::UpdateUserSelection(path, cv::UserSelection{0, {}}, cv::UserSelection{0, {i}});
      _exit(0);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(cv::ReadUserSelection(path).Excluded, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// The close writes its selection in one replacement of the file: a kill at any moment of it
// leaves the old file or the new one, never a mix.
TEST(UserSettingsTest, AKilledCloseLeavesTheOldFileOrTheNewOne) {
  cvtest::TempDir dir;
  const std::string path = dir.file("Demo.ini");
  cv::UserSelection before{1, {}}, after{2, {}};
  for (int32_t i = 0; i < 3000; ++i) (i % 2 ? before : after).Excluded.push_back(i);
  cv::WriteUserSelection(path, after);
  const std::string newText = cvtest::ReadFile(path);
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 50; ++round) {
    cv::WriteUserSelection(path, before);
    const std::string oldText = cvtest::ReadFile(path);
    const pid_t child = fork();
    if (child == 0) {
      cv::UpdateUserSelection(path, before, after);
      _exit(0);
    }
    // From at once to well after the end, over the rounds.
    std::this_thread::sleep_for(std::chrono::microseconds(round * round * round));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string text = cvtest::ReadFile(path);
    ASSERT_TRUE(text == oldText || text == newText) << "round " << round << ": " << text.size() << " bytes";
    (text == oldText ? sawOld : sawNew)++;
  }
  // Both ends were reached, so the kills did fall before and after the replacement.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

// A kill during a write leaves the writer's temporary file; the next start removes those
// older than a minute, and nothing else.
TEST(UserSettingsTest, StaleTemporaryFilesOfInterruptedWritesAreRemoved) {
  shelltest::IsolatedProgram env("Harbour.scr");
  const std::string config = env.dir.file("config/cvsaver/");
  const std::string beside = env.dir.file("");
  const struct {
    std::string path;
    bool old;
    bool removed;
  } files[] = {
      {config + "Harbour.ini.a1B2c3", true, true},  {beside + "Harbour.ini.Zz9yX8", true, true},
      {config + "Harbour.ini.q1w2e3", false, false}, {config + "Harbour.ini", true, false},
      {config + "Harbour.ini.toolong7", true, false}, {config + "Other.ini.a1B2c3", true, false},
  };
  for (const auto& f : files) {
    cvtest::WriteFile(f.path, std::string("x"));
    if (f.old) {
      const timespec times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, f.path.c_str(), times, 0), 0);
    }
  }
  EXPECT_EQ(cv::RemoveStaleSettingsTemporaries(env.program), 2);
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(f.path), !f.removed) << f.path;
}

TEST(UserSettingsTest, SelectionRoundTrip) {
  cvtest::TempDir dir;
  const std::string path = dir.file("u.ini");
  cvtest::WriteFile(path, std::string("[Setting]\r\nSpeed=4\r\n[Files]\r\n9=\r\n"));
  // The exclusions are unsorted and hold 3 twice; they are written once each in ascending order.
  // The old 9= disappears because [Files] is replaced as a whole, while Speed in [Setting]
  // survives.
  cv::WriteUserSelection(path, {2, {3, 0, 3}});
  EXPECT_EQ(cvtest::ReadFile(path), "[Setting]\r\nSpeed=4\r\nIndex=2\r\n[Files]\r\n0=\r\n3=\r\n");
  cv::UserSelection s = cv::ReadUserSelection(path);
  EXPECT_EQ(s.Index, 2);
  EXPECT_EQ(s.Excluded, (std::vector<int32_t>{0, 3}));
}

TEST(UserSettingsTest, SpeedIndexes) {
  EXPECT_EQ(cv::SpeedIndexOf(100), cv::kDefaultSpeedIndex);
  // The exact lookup answers -1 for a speed outside the table, whereas NearestSpeedIndex gives a
  // usable position for any of the values below, those beyond either end included.
  EXPECT_EQ(cv::SpeedIndexOf(77), -1);
  EXPECT_EQ(cv::NearestSpeedIndex(500), 20);
  EXPECT_EQ(cv::NearestSpeedIndex(100000), 20);
  EXPECT_EQ(cv::NearestSpeedIndex(-5), 0);
  EXPECT_EQ(cv::NearestSpeedIndex(300), 17);  // between 240 and 360: a tie goes to the slower
  // 350 is 10 away from 360 and 110 away from 240, so the faster entry wins.
  EXPECT_EQ(cv::NearestSpeedIndex(350), 18);
}

}  // namespace
