// End to end: build a screensaver with cvtool pack, run it, inspect what it left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"

namespace fs = std::filesystem;

namespace {

std::string Tool() { return (cvtest::BinaryDir() / "src/app/cvtool").string(); }
std::string Engine() { return (cvtest::BinaryDir() / "src/app/cvsaver").string(); }

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PackAndRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "tmp");
    fs::create_directories(dir.path() / "sub");
    cvtest::WriteFile(dir.file("settings.ini"),
                      std::string("[General]\r\nProductName=Harbour\r\n[Default]\r\nSpeed=140\r\n"
                                  "ShowImageMode=1\r\n"));
    cvtest::WriteFile(dir.file("form.cvu"),
                      std::string("1\r\n2\r\nobject MainWindow: TfmForm\r\nend\r\n0\r\n1\r\nDummy\r\n"));
    cvtest::WriteFile(dir.file("first.cvp"), std::string("CVP\0\1\2", 6));
    cvtest::WriteFile(dir.file("second.jpg"), std::string(5000, '\xd8'));
    cvtest::WriteFile(dir.file("third.gif"), std::string("GIF89a"));
    cvtest::WriteFile(dir.file("tune.mp3"), std::string("ID3"));
  }

  cvtest::RunResult Pack(const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {Tool(), "pack", "--settings", dir.file("settings.ini"),
                                     "--form", dir.file("form.cvu"), "--file", dir.file("tune.mp3"),
                                     "-o", out};
    argv.insert(argv.end(), extra.begin(), extra.end());
    for (const char* p : {"first.cvp", "second.jpg", "third.gif"}) argv.push_back(dir.file(p));
    return cvtest::Run(argv);
  }

  cvtest::RunResult Run(std::vector<std::string> argv) { return cvtest::Run(argv, {tmpEnv}); }

  fs::path Temp() const { return dir.path() / "tmp" / ("cvsaver-" + std::to_string(getuid())); }
  // The one work folder <name>-<pid> a process of the program left.
  fs::path LeftFolder(const std::string& name) const {
    const std::vector<std::string> names = FolderNames(Temp());
    EXPECT_EQ(names.size(), 1u);
    if (names.empty()) return {};
    EXPECT_TRUE(std::regex_match(names[0], std::regex(name + "-[0-9]+"))) << names[0];
    return Temp() / names[0];
  }

  void ExpectExtracted(const fs::path& folder) {
    EXPECT_EQ(FolderNames(folder),
              (std::vector<std::string>{"CVFilenames.res", "CVFiles.res", "CVGUI.cvu", "CVM.res",
                                        "first.cvp", "second.jpg", "third.gif", "tune.mp3"}));
    for (const char* name : {"first.cvp", "second.jpg", "third.gif", "tune.mp3"})
      EXPECT_EQ(cvtest::ReadFile(folder / name), cvtest::ReadFile(dir.file(name))) << name;
    EXPECT_EQ(cvtest::ReadFile(folder / "CVGUI.cvu"), cvtest::ReadFile(dir.file("form.cvu")));
    EXPECT_EQ(cvtest::ReadFile(folder / "CVFilenames.res"),
              "first.cvp\r\nsecond.jpg\r\nthird.gif\r\ntune.mp3\r\n");
  }

  cvtest::TempDir dir;
  std::string tmpEnv = "TMPDIR=" + dir.file("tmp");
};

TEST_F(PackAndRunTest, PreviewLeavesTheFilesAndOtherSwitchesExtractNothing) {
  const std::string saver = dir.file("Harbour.Nights.scr");
  cvtest::RunResult packed = Pack(saver, {"--engine", Engine()});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_TRUE((fs::status(saver).permissions() & fs::perms::owner_exec) != fs::perms::none);

  for (const char* arg : {"/X", "Q", "-Z", "/A"}) {
    cvtest::RunResult r = Run({saver, arg, "123"});
    EXPECT_EQ(r.exitCode, 0) << arg;
    EXPECT_EQ(r.err, "") << arg;
    EXPECT_TRUE(FolderNames(Temp()).empty()) << arg;
  }

  cvtest::RunResult preview = Run({saver, "/p", "0"});
  EXPECT_EQ(preview.exitCode, 0) << preview.err;
  ExpectExtracted(LeftFolder("Harbour"));
}

TEST_F(PackAndRunTest, PackageOptionDerivesTheWorkFolderFromTheFile) {
  const std::string package = dir.file("bare.pkg");
  cvtest::RunResult packed = Pack(package, {"--package-only"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  cvtest::RunResult preview = Run({Engine(), "--package", package, "-P", "0"});
  EXPECT_EQ(preview.exitCode, 0) << preview.err;
  ExpectExtracted(LeftFolder("bare"));

  cvtest::RunResult unpacked = cvtest::Run({Tool(), "unpack", package, dir.file("out")});
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
  ExpectExtracted(dir.file("out"));
}

TEST_F(PackAndRunTest, MissingPackageIsReported) {
  const std::string engineCopy = dir.file("engine-only");
  fs::copy_file(Engine(), engineCopy);
  fs::permissions(engineCopy, fs::perms::owner_all);
  const struct {
    std::vector<std::string> argv;
    std::string path;
  } cases[] = {
      {{engineCopy, "/s"}, engineCopy},
      {{engineCopy}, engineCopy},
      {{Engine(), "--package", dir.file("nothing-here"), "/c"}, dir.file("nothing-here")},
  };
  for (const auto& c : cases) {
    cvtest::RunResult r = Run(c.argv);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("No content package found in " + c.path + "."), std::string::npos) << r.err;
  }
}

// The configure mode prepares the project beside the toolkit's start only when the toolkit is
// sure to start; a toolkit that cannot reach its display ends the process, so a start-up
// error must be on stderr before it tries. Whatever the display, the error is the first thing
// the program prints.
TEST_F(PackAndRunTest, ConfigureModeStartupErrorsComeFirstWithAnyDisplay) {
  const std::string engineCopy = dir.file("engine-only");
  fs::copy_file(Engine(), engineCopy);
  fs::permissions(engineCopy, fs::perms::owner_all);
  // The form file announces nine lines of form text and holds two: the forms, read last in
  // the preparation, fail after the package was found and extracted.
  cvtest::WriteFile(dir.file("form.cvu"), std::string("1\r\n9\r\nobject MainWindow: TfmForm\r\nend\r\n"));
  const std::string damaged = dir.file("Damaged.scr");
  cvtest::RunResult packed = Pack(damaged, {"--engine", Engine()});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  const struct {
    const char* what;
    std::vector<std::string> env;
    bool exitsWithOne;  // else the toolkit ends the process when it tries to show the box
  } displays[] = {
      {"offscreen platform", {"QT_QPA_PLATFORM=offscreen"}, true},
      {"no display", {"QT_QPA_PLATFORM=xcb", "DISPLAY="}, true},
      {"a display nobody answers", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:9999"}, false},
  };
  const struct {
    std::string program;
    std::string message;
  } packages[] = {
      {engineCopy, "No content package found in " + engineCopy + "."},
      {damaged, "List index out of bounds (10)"},
  };
  for (const auto& d : displays) {
    for (const auto& p : packages) {
      std::vector<std::string> env = d.env;
      env.push_back(tmpEnv);
      cvtest::RunResult r = cvtest::Run({p.program, "/c"}, env);
      EXPECT_EQ(r.err.rfind(p.message + "\n", 0), 0u) << d.what << ": " << r.err;
      if (d.exitsWithOne) {
        EXPECT_EQ(r.exitCode, 1) << d.what << ": " << p.program;
      } else {
        EXPECT_NE(r.exitCode, 0) << d.what << ": " << p.program;
      }
    }
  }
}

TEST_F(PackAndRunTest, SettingsPrintsTheProjectWithAndWithoutUserSettings) {
  const std::string saver = dir.file("harbour.scr");
  ASSERT_EQ(Pack(saver, {"--engine", Engine()}).exitCode, 0);
  // The tool's own process extracts: its pid is in the folder's name.
  auto withoutPid = [](const std::string& text) {
    return std::regex_replace(text, std::regex("/harbour-[0-9]+/"), "/harbour-PID/");
  };
  auto expected = [&](const std::string& speed, const std::string& sound,
                      const std::string& stretch, const std::string& mode,
                      const std::string& flags) {
    std::string t = "ProductName=Harbour\nPublisher=\nWebsite=\nStretch=" + stretch +
                    "\nProportional=0\nSound=" + sound +
                    "\nMusic=1\nAnimation=1\nRandom=1\nDuration=30\nTransition=1\nZoom=0\n"
                    "LivingZoom=0\nZoomDuration=5\nAutoWallpaper=0\nSpeed=" + speed +
                    "\nPreviewFile=\nShowImageMode=" + mode +
                    "\nMusicFile=\nMusicMode=0\nBuildMethod=1\nBuildSmallThumbs=1\n"
                    "BuildFileName=\nBuildInstall=\nBuildIcon=\nUIFile=CVGUI.cvu\n[FileList]\n";
    const char* names[] = {"first.cvp", "second.jpg", "third.gif"};
    for (int i = 0; i < 3; ++i) t += std::string(names[i]) + (flags[i] == 'T' ? "=TRUE\n" : "=FALSE\n");
    return t;
  };
  cvtest::RunResult plain = Run({Tool(), "settings", saver});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(withoutPid(plain.out), expected("140", "1", "1", "1", "TTT"));
  EXPECT_TRUE(FolderNames(Temp()).empty());  // extracted as the runtime does, then removed

  cvtest::WriteFile(dir.file("user.ini"),
                    std::string("[Setting]\r\nImageMode=2\r\nSpeed=0\r\nSound=0\r\nImageSize=0\r\n"
                                "[Files]\r\n1=\r\n"));
  cvtest::RunResult applied = Run({Tool(), "settings", saver, "--apply-user", dir.file("user.ini")});
  EXPECT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(withoutPid(applied.out), expected("10", "0", "0", "2", "TFT"));
}

TEST_F(PackAndRunTest, ToolErrorsGoToStderrWithExitCode1) {
  cvtest::WriteFile(dir.file("sub/first.cvp"), std::string("other"));
  const std::vector<std::vector<std::string>> cases = {
      {Tool(), "pack", "-o", dir.file("x")},
      {Tool(), "pack", "--settings", dir.file("settings.ini"), "--form", dir.file("form.cvu"), "-o",
       dir.file("x"), "--package-only", dir.file("first.cvp"), dir.file("sub/first.cvp")},
      {Tool(), "pack", "--settings", dir.file("missing.ini"), "--form", dir.file("form.cvu"), "-o",
       dir.file("x"), "--package-only", dir.file("first.cvp")},
      {Tool(), "unpack", dir.file("settings.ini"), dir.file("out")},
      {Tool(), "settings"},
  };
  for (const auto& argv : cases) {
    cvtest::RunResult r = cvtest::Run(argv);
    EXPECT_EQ(r.exitCode, 1) << argv[1];
    EXPECT_FALSE(r.err.empty()) << argv[1];
  }
  EXPECT_FALSE(fs::exists(dir.file("x")));
  for (const char* command : {"pack", "unpack", "settings"}) {
    cvtest::RunResult help = cvtest::Run({Tool(), command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: cvtool " + std::string(command), 0), 0u) << help.out;
  }
}

// A folder of mixed files becomes a screensaver: its pictures and projects in name order, its
// music as music, the folder's name as the product name and slideshow settings; --settings and
// the options lay their values over those; without --form the standard windows travel.
TEST_F(PackAndRunTest, FromFolderListsPicturesAndMusicWithSlideshowSettings) {
  const fs::path photos = dir.path() / "Lake Days";
  fs::create_directories(photos / "originals");
  fs::create_directories(photos / "music");
  for (const char* name : {"IMG_10.jpg", "IMG_2.jpg", "img_1.bmp", "boat.gif", "lake.cvp", "music/waves.mp3",
                           "music/Birds.ogg", "readme.txt", ".hidden.jpg", "originals/IMG_99.jpg", "loose.wav"})
    cvtest::WriteFile(photos / name, std::string("x"));
  const std::string saver = dir.file("lake.scr");
  auto settingsOf = [&](std::vector<std::string> options) {
    std::vector<std::string> argv = {Tool(), "pack", "--from-folder", photos.string(), "-o", saver,
                                     "--engine", Engine()};
    argv.insert(argv.end(), options.begin(), options.end());
    cvtest::RunResult packed = cvtest::Run(argv);
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(packed.out.rfind("music \"Birds.ogg\" from " + (photos / "music" / "Birds.ogg").string() +
                               "\nmusic \"waves.mp3\" from ", 0), 0u) << packed.out;
    cvtest::RunResult shown = Run({Tool(), "settings", saver});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The tool's own process extracts: its pid is in the folder's name.
    return std::regex_replace(shown.out, std::regex("/lake-[0-9]+/"), "/lake-PID/");
  };
  auto expected = [&](const std::string& name, const std::string& publisher, const std::string& duration,
                      const std::string& speed, const std::string& music, const std::string& extraFiles) {
    return "ProductName=" + name + "\nPublisher=" + publisher +
           "\nWebsite=\nStretch=1\nProportional=1\nSound=1\nMusic=1\nAnimation=1\nRandom=1\nDuration=" +
           duration + "\nTransition=1\nZoom=0\nLivingZoom=0\nZoomDuration=5\nAutoWallpaper=0\nSpeed=" +
           speed + "\nPreviewFile=boat.gif\nShowImageMode=1\nMusicFile=" + music +
           "\nMusicMode=1\nBuildMethod=1\nBuildSmallThumbs=1\nBuildFileName=\nBuildInstall=\n"
           "BuildIcon=\nUIFile=CVGUI.cvu\n[FileList]\nboat.gif=TRUE\nimg_1.bmp=TRUE\n"
           "IMG_2.jpg=TRUE\nIMG_10.jpg=TRUE\nlake.cvp=TRUE\n" + extraFiles;
  };
  EXPECT_EQ(settingsOf({}), expected("Lake Days", "", "10", "100", "Birds.ogg;waves.mp3;", ""));

  // The settings file overrides the folder's defaults key by key, the options override both,
  // and pictures named on the command line follow the folder's.
  cvtest::WriteFile(dir.file("over.ini"), std::string("[General]\r\nPublisher=Ombrel\r\n"
                                                      "[Default]\r\nDuration=25\r\nSpeed=140\r\n"));
  EXPECT_EQ(settingsOf({"--settings", dir.file("over.ini"), "--name", "Lake", "--music",
                        dir.file("tune.mp3"), dir.file("second.jpg")}),
            expected("Lake", "Ombrel", "25", "140", "Birds.ogg;waves.mp3;tune.mp3;", "second.jpg=TRUE\n"));
  const std::string options =
      settingsOf({"--duration", "4", "--publisher", "P", "--website", "https://w.example/"});
  EXPECT_EQ(options.rfind("ProductName=Lake Days\nPublisher=P\nWebsite=https://w.example/\n", 0), 0u);
  EXPECT_NE(options.find("\nDuration=4\n"), std::string::npos);

  // The standard windows, with the About lines the settings call for.
  const std::string package = dir.file("lake.pkg");
  ASSERT_EQ(cvtest::Run({Tool(), "pack", "--from-folder", photos.string(), "--publisher", "P",
                         "--website", "W", "-o", package, "--package-only"}).exitCode, 0);
  ASSERT_EQ(cvtest::Run({Tool(), "unpack", package, dir.file("unpacked")}).exitCode, 0);
  EXPECT_EQ(cvtest::ReadFile(dir.file("unpacked/CVGUI.cvu")),
            cvtest::ReadFile(cvtest::SourceDir() / "data/forms/Standard.cvu"));
  EXPECT_EQ(FolderNames(dir.file("unpacked")),
            (std::vector<std::string>{"Birds.ogg", "CVFilenames.res", "CVFiles.res", "CVGUI.cvu", "CVM.res",
                                      "IMG_10.jpg", "IMG_2.jpg", "boat.gif", "img_1.bmp", "lake.cvp",
                                      "waves.mp3"}));
}

// The water sound a project names beside it travels as a water sound, not as a music track;
// the music is that of the music subfolder; the tool says which sound went where.
TEST_F(PackAndRunTest, FromFolderCarriesWaterSoundsApartFromMusic) {
  const fs::path lake = dir.path() / "Dusk";
  fs::create_directories(lake / "music");
  cvtest::WriteFile(lake / "water.wav", std::string("RIFF water"));
  cvtest::WriteFile(lake / "music" / "tune.ogg", std::string("OggS"));
  // A real project that names water.wav.
  cvtest::WriteFile(dir.file("dusk.bmp"), cv::EncodeBmp(cv::Bitmap32(16, 8, 0x203040)));
  cvtest::WriteFile(dir.file("v.ini"), std::string("[Project]\nSoundFile=water.wav\n"));
  const cvtest::RunResult made =
      cvtest::Run({Tool(), "cvp", "make", "--picture", dir.file("dusk.bmp"), "--ini", dir.file("v.ini"), "-o",
                   (lake / "dusk.cvp").string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string package = dir.file("dusk.scr");
  const cvtest::RunResult packed =
      cvtest::Run({Tool(), "pack", "--from-folder", lake.string(), "-o", package, "--engine", Engine()});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_EQ(packed.out, "music \"tune.ogg\" from " + (lake / "music" / "tune.ogg").string() +
                            "\nwater sound \"water.wav\" of dusk.cvp from " + (lake / "water.wav").string() + "\n");
  ASSERT_EQ(cvtest::Run({Tool(), "unpack", package, dir.file("unpacked")}).exitCode, 0);
  EXPECT_EQ(cvtest::ReadFile(dir.file("unpacked/water.wav")), "RIFF water");
  EXPECT_EQ(cvtest::ReadFile(dir.file("unpacked/tune.ogg")), "OggS");
  const std::string settings = Run({Tool(), "settings", package}).out;
  EXPECT_NE(settings.find("\nMusicFile=tune.ogg;\n"), std::string::npos) << settings;
}

TEST_F(PackAndRunTest, FromFolderRefusals) {
  fs::create_directories(dir.path() / "empty");
  cvtest::WriteFile(dir.file("empty/notes.txt"), std::string("x"));
  const std::vector<std::vector<std::string>> cases = {
      {Tool(), "pack", "--from-folder", dir.file("empty"), "-o", dir.file("x"), "--package-only"},
      {Tool(), "pack", "--from-folder", dir.file("settings.ini"), "-o", dir.file("x"), "--package-only"},
      {Tool(), "pack", "--from-folder", dir.file("sub"), "--duration", "0", "-o", dir.file("x"),
       "--package-only"},
      {Tool(), "pack", "--from-folder", dir.path().string(), "-o", dir.file("x"), "--package-only",
       dir.file("second.jpg")},  // second.jpg twice
      {Tool(), "pack", "--from-folder", dir.path().string(), "--package-only"},
  };
  for (const auto& argv : cases) {
    cvtest::RunResult r = cvtest::Run(argv);
    EXPECT_EQ(r.exitCode, 1) << argv[3];
    EXPECT_NE(r.err, "") << argv[3];
  }
  EXPECT_FALSE(fs::exists(dir.file("x")));
}

}  // namespace
