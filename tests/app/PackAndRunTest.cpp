// End to end: build a screensaver with cvtool pack, run it, inspect what it left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "picture/PictureProjectWriter.h"
#include "shell/ResourcePack.h"

namespace fs = std::filesystem;

namespace {

// Build tree paths of the two programs: cvtool packs and unpacks, cvsaver is the engine given to
// pack or run directly.
std::string Tool() { return (cvtest::BinaryDir() / "src/app/cvtool").string(); }
std::string Engine() { return (cvtest::BinaryDir() / "src/app/cvsaver").string(); }

// A missing folder gives an empty list, the same as an empty one, so "nothing extracted" holds in
// both cases. Directory order is unspecified, hence the sort; it goes by bytes, capitals before
// small letters, and the expected lists follow that order.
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
    // The second line is the number of form text lines that follow, here two.
    cvtest::WriteFile(dir.file("form.cvu"),
                      std::string("1\r\n2\r\nobject MainWindow: TfmForm\r\nend\r\n0\r\n1\r\nDummy\r\n"));
    // The explicit length of 6 keeps the zero byte and the two after it; without it the string
    // would end after "CVP".
    cvtest::WriteFile(dir.file("first.cvp"), std::string("CVP\0\1\2", 6));
    cvtest::WriteFile(dir.file("second.jpg"), std::string(5000, '\xd8'));
    cvtest::WriteFile(dir.file("third.gif"), std::string("GIF89a"));
    cvtest::WriteFile(dir.file("tune.mp3"), std::string("ID3"));
  }

  cvtest::RunResult Pack(const std::string& out, std::vector<std::string> extra = {}) {
    // The pictures are stand-ins that do not decode.
    std::vector<std::string> argv = {Tool(), "pack", "--settings", dir.file("settings.ini"),
                                     "--form", dir.file("form.cvu"), "--file", dir.file("tune.mp3"),
                                     "-o", out, "--allow-broken"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    for (const char* p : {"first.cvp", "second.jpg", "third.gif"}) argv.push_back(dir.file(p));
    return cvtest::Run(argv);
  }

  // Hides cvtest::Run inside the fixture and adds TMPDIR, which the checks on Temp() depend on.
  // Calls written as cvtest::Run go without it unless they pass tmpEnv themselves.
  cvtest::RunResult Run(std::vector<std::string> argv) { return cvtest::Run(argv, {tmpEnv}); }

  // For user id 1000 this is tmp/cvsaver-1000. getuid gives the right number because the child
  // runs as the test's own user.
  fs::path Temp() const { return dir.path() / "tmp" / ("cvsaver-" + std::to_string(getuid())); }
  // The one work folder <name>-<pid> a process of the program left.
  fs::path LeftFolder(const std::string& name) const {
    const std::vector<std::string> names = FolderNames(Temp());
    // ASSERT works only in functions returning void, so the check is an EXPECT and the empty list
    // is caught by hand before names[0] is read.
    EXPECT_EQ(names.size(), 1u);
    if (names.empty()) return {};
    // The whole name has to match: for "Harbour", Harbour-4711 passes and Harbour.Nights-4711 does
    // not.
    EXPECT_TRUE(std::regex_match(names[0], std::regex(name + "-[0-9]+"))) << names[0];
    return Temp() / names[0];
  }

  // Everything as cvtool unpack writes it, or only what a start reads first (the content
  // files are written when first used).
  void ExpectExtracted(const fs::path& folder, bool everything = true) {
    if (!everything) {
      EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"CVFilenames.res", "CVGUI.cvu", "CVM.res"}));
    } else {
      EXPECT_EQ(FolderNames(folder),
                (std::vector<std::string>{"CVFilenames.res", "CVFiles.res", "CVGUI.cvu", "CVM.res",
                                          "first.cvp", "second.jpg", "third.gif", "tune.mp3"}));
      for (const char* name : {"first.cvp", "second.jpg", "third.gif", "tune.mp3"})
        EXPECT_EQ(cvtest::ReadFile(folder / name), cvtest::ReadFile(dir.file(name))) << name;
    }
    EXPECT_EQ(cvtest::ReadFile(folder / "CVGUI.cvu"), cvtest::ReadFile(dir.file("form.cvu")));
    EXPECT_EQ(cvtest::ReadFile(folder / "CVFilenames.res"),
              "first.cvp\r\nsecond.jpg\r\nthird.gif\r\ntune.mp3\r\n");
  }

  cvtest::TempDir dir;
  // Initialised from dir, so it must stay declared after it.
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
  ExpectExtracted(LeftFolder("Harbour"), false);
}

TEST_F(PackAndRunTest, PackageOptionDerivesTheWorkFolderFromTheFile) {
  const std::string package = dir.file("bare.pkg");
  cvtest::RunResult packed = Pack(package, {"--package-only"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  cvtest::RunResult preview = Run({Engine(), "--package", package, "-P", "0"});
  EXPECT_EQ(preview.exitCode, 0) << preview.err;
  ExpectExtracted(LeftFolder("bare"), false);

  cvtest::RunResult unpacked = cvtest::Run({Tool(), "unpack", package, dir.file("out")});
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
  ExpectExtracted(dir.file("out"));
}

TEST_F(PackAndRunTest, MissingPackageIsReported) {
  const std::string engineCopy = dir.file("engine-only");
  fs::copy_file(Engine(), engineCopy);
  fs::permissions(engineCopy, fs::perms::owner_all);
  // path is the file the message has to name: the running program itself, or the one given with
  // --package.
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
      EXPECT_EQ(r.err.rfind("cvsaver: error: " + p.message + "\n", 0), 0u) << d.what << ": " << r.err;
      // A failed start leaves no work folder.
      EXPECT_EQ(FolderNames(Temp()), std::vector<std::string>{}) << d.what << ": " << p.program;
      if (d.exitsWithOne) {
        EXPECT_EQ(r.exitCode, 1) << d.what << ": " << p.program;
      } else {
        EXPECT_NE(r.exitCode, 0) << d.what << ": " << p.program;
      }
    }
  }
}

// Without a display the modes with windows say so in one line and end with 1, before the
// toolkit could abort the process, and leave nothing in the temporary folder.
TEST_F(PackAndRunTest, NoDisplayIsOneLineAndExitOne) {
  const std::string saver = dir.file("Harbour.scr");
  ASSERT_EQ(Pack(saver, {"--engine", Engine()}).exitCode, 0);
  for (const char* display : {"DISPLAY=", "DISPLAY=:9999"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/s"}, {"/c"}, {"-root"}, {"--max-fps", "5", "/S"}}) {
      std::vector<std::string> argv = {saver};
      argv.insert(argv.end(), args.begin(), args.end());
      cvtest::RunResult r =
          cvtest::Run(argv, {tmpEnv, display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=", "XDG_SESSION_TYPE="});
      // (A sanitizer build may add its own report after the line.)
      EXPECT_EQ(r.err.rfind("cvsaver: error: cannot open the display\n", 0), 0u) << display << " " << r.err;
      EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
      EXPECT_EQ(r.exitCode, 1) << display << " " << args[0];
      EXPECT_EQ(FolderNames(Temp()), std::vector<std::string>{}) << display << " " << args[0];
    }
  }
}

// A temporary folder too small for the content: the start says how much room it needs, where,
// and leaves no partial folder. The small folder is a tmpfs of 1 MB mounted in a mount
// namespace of the run's own, or, where mounting is not allowed, a file size limit.
TEST_F(PackAndRunTest, FullTemporaryFolderIsNamedAndLeavesNothing) {
  // What a start writes: the forms (3 MB here), the settings and the names.
  cvtest::WriteFile(dir.file("big.cvu"), cvtest::ReadFile(cvtest::SourceDir() / "data/forms/Standard.cvu") +
                                             std::string(3 << 20, ' '));
  const std::string saver = dir.file("Harbour.scr");
  ASSERT_EQ(Pack(saver, {"--engine", Engine(), "--form", dir.file("big.cvu")}).exitCode, 0);
  const std::string temp = Temp().string();
  const std::string small = dir.file("small");
  fs::create_directories(small);
  // The script runs the screensaver, then lists what is left in its temporary folder.
  const std::string script =
      "\"$@\"; code=$?; echo \"left:$(ls -A \"$TMPDIR/cvsaver-$(id -u)\" 2>/dev/null)\" >&2; exit $code";
  const bool canMount = cvtest::Run({"unshare", "--mount", "--propagation", "private", "mount", "-t", "tmpfs",
                                     "-o", "size=1m", "tmpfs", small})
                            .exitCode == 0;
  const struct {
    const char* how;
    std::vector<std::string> prefix;
    std::string tmpdir;
  } ways[] = {
      {"tmpfs",
       {"unshare", "--mount", "--propagation", "private", "sh", "-c",
        "mount -t tmpfs -o size=1m tmpfs \"$TMPDIR\" && sh -c '" + script + "' sh \"$@\"", "sh"},
       small},
      {"file size limit", {"sh", "-c", "trap '' XFSZ; ulimit -f 1024; " + script, "sh"}, dir.file("tmp")},
  };
  for (const auto& w : ways) {
    if (std::string(w.how) == "tmpfs" && !canMount) continue;
    for (const char* mode : {"/s", "/c"}) {
      std::vector<std::string> argv = w.prefix;
      argv.insert(argv.end(), {saver, mode});
      cvtest::RunResult r = cvtest::Run(argv, {"TMPDIR=" + w.tmpdir, "DISPLAY=", "QT_QPA_PLATFORM=xcb",
                                               "WAYLAND_DISPLAY=", "XDG_SESSION_TYPE="});
      const std::string folder = w.tmpdir + "/cvsaver-" + std::to_string(getuid());
      EXPECT_EQ(r.err.rfind("cvsaver: error: Not enough space in " + folder + " to unpack the screensaver (4 MB needed)\n", 0), 0u)
          << w.how << " " << mode << ": " << r.err;
      EXPECT_NE(r.err.find("left:\n"), std::string::npos) << w.how << " " << mode << ": " << r.err;
      EXPECT_EQ(r.exitCode, 1) << w.how << " " << mode;
    }
  }
}

// Anybody can plant the private folder's name in a shared /tmp first. The programs then run
// in a private folder beside it that they find again, and say so once per process.
TEST_F(PackAndRunTest, PlantedTemporaryFolderDoesNotStopThePrograms) {
  const std::string saver = dir.file("harbour.scr");
  ASSERT_EQ(Pack(saver, {"--engine", Engine()}).exitCode, 0);
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directory_symlink(dir.path() / "elsewhere", Temp());
  std::set<std::string> used;
  for (int run = 0; run < 2; ++run) {
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{Tool(), "settings", saver}, {saver, "/p", "0"}}) {
      cvtest::RunResult r = Run(argv);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      std::smatch m;
      ASSERT_TRUE(std::regex_match(r.err, m,
                                   std::regex("(cvtool|cvsaver): the temporary folder " + Temp().string() +
                                              " is refused \\(it is a symbolic link\\); using (" + Temp().string() +
                                              "-[A-Za-z0-9]{6}) instead\n")))
          << r.err;
      used.insert(m[2]);
    }
  }
  EXPECT_EQ(used.size(), 1u);
  EXPECT_TRUE(FolderNames(dir.path() / "elsewhere").empty());
  // The preview left its work folder in the fallback folder, as it does in the usual one.
  EXPECT_EQ(FolderNames(*used.begin()).size(), 1u);
}

// Two screensavers starting at once (one per monitor, or two installed ones) share the
// temporary folder: each must load its own settings.
TEST_F(PackAndRunTest, ConcurrentStartsEachLoadTheirOwnSettings) {
  const std::string harbour = dir.file("harbour.pkg");
  ASSERT_EQ(Pack(harbour, {"--package-only"}).exitCode, 0);
  cvtest::WriteFile(dir.file("settings.ini"), std::string("[General]\r\nProductName=Lagoon\r\n"));
  const std::string lagoon = dir.file("lagoon.pkg");
  std::vector<std::string> argv = {Tool(), "pack", "--settings", dir.file("settings.ini"), "--form",
                                   dir.file("form.cvu"), "-o", lagoon, "--package-only", "--allow-broken", dir.file("third.gif")};
  ASSERT_EQ(cvtest::Run(argv).exitCode, 0);
  for (int round = 0; round < 50; ++round) {
    cvtest::RunResult a, b;
    std::thread other([&] { b = Run({Tool(), "settings", lagoon}); });
    a = Run({Tool(), "settings", harbour});
    other.join();
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(a.out.rfind("ProductName=Harbour\n", 0), 0u) << "round " << round << ": " << a.out;
    EXPECT_NE(a.out.find("[FileList]\nfirst.cvp=TRUE\nsecond.jpg=TRUE\nthird.gif=TRUE\n"), std::string::npos)
        << "round " << round << ": " << a.out;
    EXPECT_EQ(b.out.rfind("ProductName=Lagoon\n", 0), 0u) << "round " << round << ": " << b.out;
    EXPECT_NE(b.out.find("[FileList]\nthird.gif=TRUE\n"), std::string::npos) << "round " << round << ": " << b.out;
    if (HasFailure()) break;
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
                    "\nWaterQuality=1\nMusicFile=\nMusicMode=0\nBuildMethod=1\nBuildSmallThumbs=1\n"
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

  // Without INI: the file the screensaver itself reads, the one in the configuration folder
  // once it exists, else the one beside the program.
  const std::string config = dir.file("config");
  const struct {
    const char* beside;  // harbour.ini beside the program, or nothing
    const char* own;     // config/cvsaver/harbour.ini, or nothing
    std::string out;
  } cases[] = {
      {nullptr, nullptr, expected("140", "1", "1", "1", "TTT")},
      {"[Setting]\r\nSound=0\r\n", nullptr, expected("140", "0", "1", "1", "TTT")},
      {"[Setting]\r\nSound=0\r\n", "[Setting]\r\nSpeed=0\r\n", expected("10", "1", "1", "1", "TTT")},
  };
  for (const auto& c : cases) {
    fs::remove_all(config);
    fs::remove(dir.file("harbour.ini"));
    if (c.beside) cvtest::WriteFile(dir.file("harbour.ini"), std::string(c.beside));
    if (c.own) {
      fs::create_directories(config + "/cvsaver");
      cvtest::WriteFile(config + "/cvsaver/harbour.ini", std::string(c.own));
    }
    for (const std::vector<std::string>& argv : {std::vector<std::string>{Tool(), "settings", saver, "--apply-user"},
                                                 {Tool(), "settings", "--apply-user", saver}}) {
      cvtest::RunResult r = cvtest::Run(argv, {tmpEnv, "XDG_CONFIG_HOME=" + config});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(withoutPid(r.out), c.out) << (c.beside ? "beside" : "none") << (c.own ? " and own" : "");
    }
  }
}

// A new screensaver's water is smooth unless --water or its settings file says otherwise; the
// author's file stays byte for byte around the key, and a bad value makes nothing.
TEST_F(PackAndRunTest, WaterQualityOfANewScreensaver) {
  const std::string author = "[General]\r\nProductName=Harbour\r\n[Default]\r\nSpeed=140\r\nShowImageMode=1\r\n";
  const std::string out = dir.file("harbour.package");
  const struct {
    const char* fileKey;  // a WaterQuality line of the author's [Default], or none
    std::vector<std::string> options;
    std::string stored;  // the settings file as stored; empty: only its WaterQuality is checked
    const char* quality;
  } cases[] = {
      {nullptr, {}, author + "WaterQuality=1\r\n", "1"},
      {nullptr, {"--water", "classic"}, author + "WaterQuality=0\r\n", "0"},
      {nullptr, {"--water", "smooth"}, author + "WaterQuality=1\r\n", "1"},
      {"WaterQuality=0\r\n", {}, author + "WaterQuality=0\r\n", "0"},
      {"WaterQuality=0\r\n", {"--water", "smooth"}, author + "WaterQuality=1\r\n", "1"},
      // Options that rewrite the whole file.
      {nullptr, {"--duration", "7"}, "", "1"},
      {nullptr, {"--duration", "7", "--water", "classic"}, "", "0"},
      {"WaterQuality=0\r\n", {"--duration", "7"}, "", "0"},
  };
  for (const auto& c : cases) {
    cvtest::WriteFile(dir.file("settings.ini"), author + (c.fileKey ? c.fileKey : ""));
    std::vector<std::string> options = c.options;
    options.push_back("--package-only");
    fs::remove(out);
    const cvtest::RunResult packed = Pack(out, options);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    fs::remove_all(dir.file("unpacked"));
    ASSERT_EQ(cvtest::Run({Tool(), "unpack", out, dir.file("unpacked")}).exitCode, 0);
    const std::string stored = cv::ResourcePack::ReadEntries(dir.file("unpacked/CVM.res"), 3).at(1);
    if (!c.stored.empty()) EXPECT_EQ(stored, c.stored) << ::testing::PrintToString(c.options);
    const cvtest::RunResult shown = Run({Tool(), "settings", out});
    EXPECT_NE(shown.out.find(std::string("\nWaterQuality=") + c.quality + "\n"), std::string::npos)
        << ::testing::PrintToString(c.options) << shown.out;
  }
  fs::remove(out);
  const cvtest::RunResult bad = Pack(out, {"--water", "fine", "--package-only"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "cvtool pack: --water needs smooth or classic, not 'fine'\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(PackAndRunTest, ToolErrorsGoToStderrWithExitCode1) {
  // Only the folder differs from first.cvp; a package lists bare file names, so packing both has
  // to be refused.
  cvtest::WriteFile(dir.file("sub/first.cvp"), std::string("other"));
  // In turn: no settings, form or pictures; two pictures of one name; a settings file that does
  // not exist; a file that is no package; and no file to print settings from.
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
                                     "--engine", Engine(), "--allow-broken"};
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
           speed + "\nPreviewFile=boat.gif\nShowImageMode=1\nWaterQuality=1\nMusicFile=" + music +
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
                         "--website", "W", "-o", package, "--package-only", "--allow-broken"}).exitCode, 0);
  ASSERT_EQ(cvtest::Run({Tool(), "unpack", package, dir.file("unpacked")}).exitCode, 0);
  EXPECT_EQ(cvtest::ReadFile(dir.file("unpacked/CVGUI.cvu")),
            cvtest::ReadFile(cvtest::SourceDir() / "data/forms/Standard.cvu"));
  EXPECT_EQ(FolderNames(dir.file("unpacked")),
            (std::vector<std::string>{"Birds.ogg", "CVFilenames.res", "CVFiles.res", "CVGUI.cvu", "CVM.res",
                                      "IMG_10.jpg", "IMG_2.jpg", "boat.gif", "img_1.bmp", "lake.cvp",
                                      "waves.mp3"}));
}

// Every picture and project is decoded before it is packed: one that does not decode is
// refused, naming the file and why, unless --allow-broken lets it through.
TEST_F(PackAndRunTest, PicturesThatDoNotDecodeAreRefused) {
  const std::string good = dir.file("good.bmp"), project = dir.file("good.cvp");
  cv::SaveBmpFile(good, cv::Bitmap32(8, 6, 0x00336699));
  cv::WriteCvpFile(project, cv::MakeCvpContent(cv::Bitmap32(8, 6, 0x00336699), cv::Bitmap32(8, 6, 0), {}, {}));
  cvtest::WriteFile(dir.file("harbour.jpg"), std::string("ga ga, not a picture"));
  cvtest::WriteFile(dir.file("cut.cvp"), cvtest::ReadFile(project).substr(0, 40));
  struct Case {
    const char* what;
    std::vector<std::string> pictures;
    bool allowBroken;
    std::vector<std::string> refused;  // named on stderr, in order; none: packed
  };
  const Case cases[] = {
      {"pictures that decode", {good, project}, false, {}},
      {"a text file named .jpg", {good, dir.file("harbour.jpg")}, false, {dir.file("harbour.jpg")}},
      {"a cut project", {dir.file("cut.cvp"), good}, false, {dir.file("cut.cvp")}},
      {"both, each named", {dir.file("harbour.jpg"), dir.file("cut.cvp")}, false,
       {dir.file("harbour.jpg"), dir.file("cut.cvp")}},
      {"let through", {dir.file("harbour.jpg"), dir.file("cut.cvp"), good}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.file("out.pkg");
    std::filesystem::remove(out);
    std::vector<std::string> argv = {Tool(), "pack", "--settings", dir.file("settings.ini"), "-o", out,
                                     "--package-only"};
    if (c.allowBroken) argv.push_back("--allow-broken");
    argv.insert(argv.end(), c.pictures.begin(), c.pictures.end());
    const cvtest::RunResult r = cvtest::Run(argv);
    EXPECT_EQ(r.exitCode, c.refused.empty() ? 0 : 1) << r.err;
    EXPECT_EQ(fs::exists(out), c.refused.empty());
    std::istringstream lines(r.err);
    std::vector<std::string> named;
    for (std::string line; std::getline(lines, line);) {
      const std::string prefix = "cvtool: error: ";
      ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
      const size_t colon = line.find(": ", prefix.size());
      ASSERT_NE(colon, std::string::npos) << line;
      EXPECT_GT(line.size(), colon + 2) << "no reason: " << line;
      named.push_back(line.substr(prefix.size(), colon - prefix.size()));
    }
    EXPECT_EQ(named, c.refused);
  }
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
  // Among the refusals are a folder with no picture in it, a plain file in place of a folder, and
  // a missing -o.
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
