#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTestUtil.h"
#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "platform/Platform.h"
#include "shell/ScreensaverProject.h"
#include "shell/InstallConfig.h"

namespace fs = std::filesystem;

namespace {

// Off.jpg has the value 0, yet the load test expects the flag TRUE for it as for the other two.
const std::string kFileListIni =
    "[FileListHeader]\r\nHeader=1\r\n[FileList]\r\nsea.cvp=1\r\nOff.jpg=0\r\nlake.cvp=1\r\n";

struct SettingCase {
  const char* name;
  std::string settingsIni;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*check)(const cv::ProductSettings&);
};

TEST(CVMProjectTest, LoadFromPackReadsEveryPartAndRemovesItsTemporaryFiles) {
  const SettingCase cases[] = {
      {"music without key stays on", "[Default]\r\nSound=0\r\n",
       [](const cv::ProductSettings& s) {
         EXPECT_FALSE(s.Sound);
         EXPECT_TRUE(s.Music);
       }},
      {"sound off music on", "[Default]\r\nSound=0\r\nMusic=1\r\n",
       [](const cv::ProductSettings& s) {
         EXPECT_FALSE(s.Sound);
         EXPECT_TRUE(s.Music);
       }},
      {"flag 2, hex and letters",
       "[Default]\r\nProportional=2\r\nDuration=0x1E\r\nSpeed=fast\r\nStretch=0\r\n",
       [](const cv::ProductSettings& s) {
         // A flag of 2 counts as true. 0x1E is hexadecimal, 1 * 16 + 14 = 30, and "fast" is no
         // number, so Speed has its default of 100.
         EXPECT_TRUE(s.Proportional);
         EXPECT_FALSE(s.Stretch);
         EXPECT_EQ(s.Duration, 30);
         EXPECT_EQ(s.Speed, 100);
       }},
      {"only General keeps defaults", "[General]\r\nProductName=Sea\r\nWebsite=http://x\r\n",
       [](const cv::ProductSettings& s) {
         EXPECT_EQ(s.ProductName, "Sea");
         EXPECT_EQ(s.Website, "http://x");
         EXPECT_EQ(s.Duration, 30);
         EXPECT_EQ(s.Speed, 100);
         EXPECT_EQ(s.ShowImageMode, 0);
         EXPECT_EQ(s.BuildMethod, 1);
         EXPECT_TRUE(s.BuildSmallThumbs && s.Random && s.Transition && s.Animation);
         EXPECT_FALSE(s.Zoom || s.LivingZoom || s.AutoWallpaper);
       }},
      {"every section",
       "[default]\r\nshowimagemode=3\r\nZoomDuration=9\r\n[ADVANCE]\r\nPreviewFile=C:\\p\\a.jpg\r\n"
       "MusicFile=a.mp3;b.ogg;\r\nMusicMode=1\r\n[Build]\r\nBuildIcon=i.ico\r\n",
       [](const cv::ProductSettings& s) {
         // The text spells [default], showimagemode and [ADVANCE] in other letter case than
         // Fields() does, so these values arrive only if sections and keys match regardless of
         // case.
         EXPECT_EQ(s.ShowImageMode, 3);
         EXPECT_EQ(s.ZoomDuration, 9);
         EXPECT_EQ(s.PreviewFile, "C:\\p\\a.jpg");
         // The list stays one string, closing semicolon included; loading does not split it.
         EXPECT_EQ(s.MusicFile, "a.mp3;b.ogg;");
         EXPECT_EQ(s.MusicMode, 1);
         EXPECT_EQ(s.BuildIcon, "i.ico");
       }},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so a file left by one cannot show up in the emptiness check of
    // the next.
    shelltest::IsolatedProgram env;
    const std::string pack = env.dir.file("CVM.res");
    cvtest::WriteFile(pack, shelltest::Pack({kFileListIni, c.settingsIni, std::string(80, '\x07')}));
    cv::ScreensaverProject project;
    project.LoadFromPack(pack);
    c.check(project.Setting);
    EXPECT_EQ(project.FileList.Names, (std::vector<std::string>{"sea.cvp", "Off.jpg", "lake.cvp"}));
    EXPECT_EQ(project.FileList.Flags, (std::vector<std::string>{"TRUE", "TRUE", "TRUE"}));
    EXPECT_EQ(project.UISetting.UIFile, "");  // the 80-byte block holds no INI text
    // The pack and the program file lie directly in env.dir, so TempFolder() must be another
    // folder than that one for this to hold.
    EXPECT_TRUE(fs::is_empty(cv::TempFolder()));
  }
}

TEST(CVMProjectTest, EmptyOrMissingPackGivesDefaultsAndLeavesNoTemporaryFiles) {
  shelltest::IsolatedProgram env;
  const std::string empty = env.dir.file("CVM.res");
  cvtest::WriteFile(empty, shelltest::Pack({"", "", "[UI]\r\nUIFile=forms.cvu\r\n"}));
  for (const std::string& pack : {empty, env.dir.file("absent.res")}) {
    cv::ScreensaverProject project;
    project.LoadFromPack(pack);
    EXPECT_EQ(project.FileList.Count(), 0);
    EXPECT_EQ(project.Setting.Duration, 30);
    EXPECT_TRUE(fs::is_empty(cv::TempFolder())) << pack;
  }
  // Empty first and second entries do not stop the load: the third is still read.
  cv::ScreensaverProject project;
  project.LoadFromPack(empty);
  EXPECT_EQ(project.UISetting.UIFile, "forms.cvu");
}

TEST(CVMProjectTest, SettingFieldsAreListedInDeclaredOrder) {
  const auto& fields = cv::ProductSettings::Fields();
  ASSERT_EQ(fields.size(), 26u);
  EXPECT_STREQ(fields.front().key, "ProductName");
  EXPECT_STREQ(fields[16].key, "PreviewFile");
  EXPECT_STREQ(fields[16].section, "Advance");
  EXPECT_STREQ(fields[17].key, "ShowImageMode");
  EXPECT_STREQ(fields[17].section, "Default");
  EXPECT_STREQ(fields[18].key, "WaterQuality");
  EXPECT_STREQ(fields[18].section, "Default");
  EXPECT_STREQ(fields.back().key, "BuildIcon");
  cv::ProductSettings s;
  EXPECT_EQ(s.ValueText(fields[3]), "1");   // Stretch
  EXPECT_EQ(s.ValueText(fields[4]), "0");   // Proportional
  EXPECT_EQ(s.ValueText(fields[9]), "30");  // Duration
  EXPECT_EQ(s.ValueText(fields[18]), "0");  // WaterQuality: classic without the key
}

TEST(CVMProjectTest, ConfigReadsInstallPathOrDefault) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("Corvane.ini"), std::string("[config]\r\npath=D:\\Tools\\Corvane\\\r\n"));
  // Backslashes come back as forward slashes, and the closing separator is kept.
  EXPECT_EQ(cv::InstallConfig(dir.file("Corvane.ini")).ReadInstallPath(), "D:/Tools/Corvane/");
  EXPECT_EQ(cv::InstallConfig(dir.file("missing.ini")).ReadInstallPath(),
            "c:/program files/Ombrel/Corvane/");
}

// The tool's configuration lives in the program's configuration folder; the file directly in
// the configuration folder, where it used to be, is read while only it exists.
TEST(CVMProjectTest, ConfigFileMovedUnderTheProgramsFolder) {
  cvtest::TempDir dir;
  cvtest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
  const std::string moved = dir.file("cvsaver/Corvane.ini"), old = dir.file("Corvane.ini");
  const struct {
    bool hasMoved, hasOld;
    std::string read;
  } cases[] = {{false, false, moved}, {false, true, old}, {true, true, moved}, {true, false, moved}};
  for (const auto& c : cases) {
    fs::remove_all(dir.path() / "cvsaver");
    fs::remove(old);
    if (c.hasMoved) {
      fs::create_directory(dir.path() / "cvsaver");
      cvtest::WriteFile(moved, std::string("[CONFIG]\r\nPATH=/moved/\r\n"));
    }
    if (c.hasOld) cvtest::WriteFile(old, std::string("[CONFIG]\r\nPATH=/old/\r\n"));
    EXPECT_EQ(cv::InstallConfigPath(), c.read) << c.hasMoved << c.hasOld;
    if (c.hasMoved || c.hasOld) EXPECT_EQ(cv::InstallConfig().ReadInstallPath(), c.read == moved ? "/moved/" : "/old/");
  }
}

}  // namespace
