// Packing as a function: natural name order, what a folder offers a screensaver, the
// slideshow settings and their INI text, the requests PackScreensaver refuses and the mode
// of what it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "shell/PackScreensaver.h"
#include "shell/ScreensaverProject.h"

namespace fs = std::filesystem;

namespace {

// Runs of digits compare by value, other characters without regard to case, and plain byte order
// breaks ties. The tie-break keeps names such as "x01" and "x1" from counting as equal. The
// 20-digit numbers exceed 64 bits, so comparing them by conversion to an integer would not do.
TEST(NaturalLess, PairsOfNames) {
  const struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"IMG_2.jpg", "IMG_10.jpg", true},
      {"IMG_10.jpg", "IMG_2.jpg", false},
      {"9.jpg", "10.jpg", true},
      {"img_3.jpg", "IMG_10.jpg", true},      // letter case does not matter
      {"a.jpg", "B.jpg", true},
      {"B.jpg", "a.jpg", false},
      {"photo 007.jpg", "photo 8.jpg", true},  // leading zeros do not count
      {"x01", "x1", true},                     // equal value: byte order decides
      {"x1", "x01", false},
      {"A.jpg", "a.jpg", true},                // equal apart from case: byte order decides
      {"a", "a1", true},                       // a prefix first
      {"a1", "a", false},
      {"abc", "abc", false},
      {"2024-1-5 beach", "2024-1-12 beach", true},
      {"f99999999999999999999", "f100000000000000000000", true},  // past 64 bits
      {"f100000000000000000000", "f99999999999999999999", false},
      {"z.jpg", "\xc3\xa9t\xc3\xa9.jpg", true},  // UTF-8 bytes after ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cv::NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

// std::sort needs a strict weak ordering, which single pairs cannot show; sorting many shuffles of
// one list exercises it. No two names are equal, so one result is right. "1.jpg" precedes
// "01b.jpg" because both numbers are 1 and '.' sorts before 'b'; the leading zero would matter
// only if all else matched.
TEST(NaturalLess, SortsAShuffledListIntoOneOrder) {
  const std::vector<std::string> ordered = {"1.jpg", "01b.jpg", "2.jpg", "IMG_0009.jpg", "img_10.jpg",
                                            "IMG_11.jpg", "img_100.jpg", "Lake.cvp", "lake2.cvp",
                                            "lake10.cvp", "zz.gif"};
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> names = ordered;
    std::shuffle(names.begin(), names.end(), random);
    std::sort(names.begin(), names.end(), cv::NaturalLess);
    EXPECT_EQ(names, ordered);
  }
}

class Folder : public testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path() / "Summer 2024";
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / "music");
    fs::create_directories(folder / "album.jpg");  // a folder, whatever its name says
    for (const char* name : {"IMG_10.jpg", "IMG_2.JPG", "img_1.jpeg", "b.bmp", "c.gif", "lake.cvp",
                             "music/song.mp3", "music/Intro.ogg", "music/rain.WAV", "music/theme.mid",
                             "music/live.flac", "music/cover.jpg", "music/.hidden.ogg", "water.wav",
                             "notes.txt", "Thumbs.db", "IMG_3.jpg~", ".hidden.jpg", "sub/inner.jpg",
                             "sub/more.mp3"})
      cvtest::WriteFile(folder / name, std::string("x"));
  }
  std::vector<std::string> Names(const std::vector<std::string>& paths, const fs::path& in) {
    std::vector<std::string> names;
    for (const auto& p : paths) {
      EXPECT_EQ(fs::path(p).parent_path(), in) << p;
      names.push_back(cv::FileNamePart(p));
    }
    return names;
  }
  cvtest::TempDir dir;
  fs::path folder;
};

// Music comes from the folder's "music" subfolder; a sound beside the pictures (a project's
// water sound) is no track.
TEST_F(Folder, PicturesAndMusicInNameOrderOthersLeftOut) {
  for (const std::string& given : {folder.string(), folder.string() + "/"}) {
    SCOPED_TRACE(given);
    const cv::FolderContents c = cv::ScanFolder(given);
    EXPECT_EQ(c.name, "Summer 2024");
    EXPECT_EQ(Names(c.pictures, folder), (std::vector<std::string>{"b.bmp", "c.gif", "img_1.jpeg", "IMG_2.JPG",
                                                           "IMG_10.jpg", "lake.cvp"}));
    EXPECT_EQ(Names(c.music, folder / "music"), (std::vector<std::string>{"Intro.ogg", "live.flac", "rain.WAV",
                                                        "song.mp3", "theme.mid"}));
  }
}

// A plain file and a missing path both raise an error instead of giving empty contents, which
// would look like a folder with nothing to show.
TEST_F(Folder, NotAFolderIsAnError) {
  EXPECT_THROW(cv::ScanFolder((folder / "b.bmp").string()), cv::Error);
  EXPECT_THROW(cv::ScanFolder((folder / "missing").string()), cv::Error);
}

TEST_F(Folder, SlideshowSettingsWriteAndReadBack) {
  const cv::ProductSettings s = cv::SlideshowSettings(cv::ScanFolder(folder.string()));
  EXPECT_EQ(s.ProductName, "Summer 2024");
  // Each name is followed by ';', the last one included.
  EXPECT_EQ(s.MusicFile, "Intro.ogg;live.flac;rain.WAV;song.mp3;theme.mid;");
  EXPECT_TRUE(s.Music);
  EXPECT_EQ(s.MusicMode, 1);
  EXPECT_EQ(s.ShowImageMode, 1);
  EXPECT_TRUE(s.Random);  // false would keep the first picture for ever
  EXPECT_TRUE(s.Stretch);
  EXPECT_TRUE(s.Proportional);
  EXPECT_TRUE(s.Transition);
  EXPECT_EQ(s.Duration, 10);
  EXPECT_EQ(s.PreviewFile, "b.bmp");

  // Every field survives the INI text the package stores.
  cvtest::WriteFile(dir.file("settings.ini"), cv::SettingsText(s));
  // Duration and Proportional are first set to values other than those saved (10 and true), so a
  // load that left them alone would be noticed.
  cv::ProductSettings back;
  back.Duration = 99;
  back.Proportional = false;
  back.LoadFromFile(dir.file("settings.ini"));
  // The loop goes over the field table, so a field added there is checked without a change to this
  // test.
  for (const cv::ProductSettings::Field& f : cv::ProductSettings::Fields())
    EXPECT_EQ(back.ValueText(f), s.ValueText(f)) << f.section << "/" << f.key;

  // No music: music off, an empty list; the preview skips projects.
  cv::FolderContents quiet{"Quiet", {(folder / "lake.cvp").string(), (folder / "c.gif").string()}, {}};
  const cv::ProductSettings q = cv::SlideshowSettings(quiet);
  EXPECT_FALSE(q.Music);
  EXPECT_EQ(q.MusicFile, "");
  // lake.cvp comes first in the list, but the first real image is chosen.
  EXPECT_EQ(q.PreviewFile, "c.gif");
}

TEST_F(Folder, RefusedRequestsLeaveNoOutput) {
  const std::string out = dir.file("out.pkg");
  // Builds a request that is valid as it stands. packageOnly lets it do without an engine, so each
  // refused variant below differs from a working request in one respect.
  auto request = [&] {
    cv::PackRequest r;
    r.pictures = {(folder / "b.bmp").string()};
    r.settingsText = "[General]\r\nProductName=X\r\n";
    r.output = out;
    r.packageOnly = true;
    return r;
  };
  // This second b.bmp has to exist, or the request with two equal names would be refused for a
  // missing file instead.
  cvtest::WriteFile(folder / "sub" / "b.bmp", std::string("y"));
  std::vector<cv::PackRequest> refused(6, request());
  refused[0].pictures.clear();                                           // nothing to show
  refused[1].pictures.push_back((folder / "sub" / "b.bmp").string());    // two files named b.bmp
  refused[2].extras.push_back((folder / "B.BMP").string());              // missing (and same name)
  refused[3].formFile = (folder / "missing.cvu").string();
  refused[4].pictures.push_back((folder / "sub").string());              // a folder
  refused[5].packageOnly = false;                                        // no engine
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_THROW(cv::PackScreensaver(refused[i]), cv::Error) << i;
    // The output is checked after each refusal, so a half-written file cannot be hidden by a later
    // step.
    EXPECT_FALSE(fs::exists(out)) << i;
  }
  // The unchanged request succeeds, which shows that the refusals came from the single changes and
  // not from the common part.
  cv::PackScreensaver(request());
  EXPECT_TRUE(fs::exists(out));
  // Looks for leftovers whose names go on after "out.pkg."; the finished out.pkg has no second dot
  // there and does not match.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("out.pkg."), std::string::npos) << "left behind: " << e.path();
}

// A program is executable and a bare package a document, each with the mode the umask gives
// new files of its kind.
TEST_F(Folder, OutputModeFollowsTheUmask) {
  const struct {
    bool packageOnly;
    mode_t mask;
    mode_t expected;
  } cases[] = {
      {false, 022, 0755}, {false, 077, 0700}, {false, 002, 0775},
      {true, 022, 0644},  {true, 077, 0600},  {true, 002, 0664},
  };
  cvtest::WriteFile(folder / "engine", std::string("not a real engine"));
  for (const auto& c : cases) {
    cv::PackRequest r;
    r.pictures = {(folder / "b.bmp").string()};
    r.settingsText = "[General]\r\nProductName=X\r\n";
    r.output = dir.file("out.scr");
    r.engine = (folder / "engine").string();
    r.packageOnly = c.packageOnly;
    const mode_t old = umask(c.mask);
    cv::PackScreensaver(r);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(r.output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << c.packageOnly << " " << std::oct << c.mask;
    if (!c.packageOnly) EXPECT_EQ(cvtest::ReadFile(r.output).rfind("not a real engine", 0), 0u);
  }
}

}  // namespace
