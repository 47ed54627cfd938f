/*
 * Checks integer parsing and INI reading and writing against real files in a temporary folder.
 * Reads run over one shared sample text. Writes are judged by comparing the complete file with an
 * expected string, so a lost line or a changed line break shows up. In the longest write test the
 * same object and file carry through four edits, and each expected text builds on the last, so
 * their order matters. The closing tests cover file modes and failed writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/TestUtil.h"
#include "platform/Error.h"
#include "shell/IniFile.h"

namespace {

// 99 is the fallback, returned when the text as a whole is not a number in range. Decimal must fit
// a signed 32-bit value, so 2147483648 falls back, while hex may fill all 32 bits and wraps:
// 0xFFFFFFFF gives -1.
TEST(IniFileTest, ParseIniInteger) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"42", 42},           {"-7", -7},         {"+5", 5},
      {"0x1E", 30},         {"0X1e", 30},       {"0xFFFFFFFF", -1},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", 99},   {"0x100000000", 99}, {"abc", 99},
      {"12abc", 99},        {"", 99},           {"0x", 99},
      {"-", 99},            {"1.5", 99},        {"0xG", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(cv::ParseIniInteger(c.text, 99), c.expected) << c.text;
}

// [general] repeats [General] in another case, so a lookup has to settle on the first one:
// ProductName reads as "Ocean Dreams", without its trailing space, and not as "shadowed".
const char kSample[] =
    "; comment line\r\n"
    "[General]\r\n"
    "ProductName = Ocean Dreams \r\n"
    "Count=0x10\r\n"
    "Letters=abc\r\n"
    "Flag2=2\r\n"
    "Flag0=0\r\n"
    "\r\n"
    "[FileList]\r\n"
    "zeta.cvp=1\r\n"
    "Alpha.jpg=0\r\n"
    "mid.gif=1\r\n"
    "noequals\r\n"
    "[general]\r\n"
    "ProductName=shadowed\r\n"
    "[Other]\r\n"
    "Key=value\r\n";

TEST(IniFileTest, ReadsWithCaseInsensitiveNamesDefaultsAndFileOrder) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("a.ini"), std::string(kSample));
  cv::IniFile ini(dir.file("a.ini"));
  EXPECT_EQ(ini.ReadString("GENERAL", "productname", "x"), "Ocean Dreams");
  EXPECT_EQ(ini.ReadString("General", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("NoSection", "Key", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("general", "COUNT", 5), 16);
  EXPECT_EQ(ini.ReadInteger("General", "Letters", 5), 5);
  EXPECT_EQ(ini.ReadInteger("General", "Missing", -3), -3);
  // A nonzero number counts as true, so 2 does. "abc" is no number, so the two Letters checks
  // below get back whichever default they pass.
  EXPECT_TRUE(ini.ReadBool("General", "Flag2", false));
  EXPECT_FALSE(ini.ReadBool("General", "Flag0", true));
  EXPECT_TRUE(ini.ReadBool("General", "Letters", true));
  EXPECT_FALSE(ini.ReadBool("General", "Letters", false));
  // Keys come in file order with their stored spelling, and a line without an equals sign is
  // listed as a key too.
  EXPECT_EQ(ini.ReadSection("filelist"),
            (std::vector<std::string>{"zeta.cvp", "Alpha.jpg", "mid.gif", "noequals"}));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_FALSE(ini.SectionExists("Absent"));
  EXPECT_TRUE(ini.ReadSection("Absent").empty());
  // A missing file reads as empty.
  cv::IniFile missing(dir.file("none.ini"));
  EXPECT_EQ(missing.ReadInteger("General", "Count", 7), 7);
}

TEST(IniFileTest, LongValuesAreCutTo2047Characters) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("a.ini"), "[S]\nK=" + std::string(5000, 'v') + "\n");
  EXPECT_EQ(cv::IniFile(dir.file("a.ini")).ReadString("S", "K", "").size(), 2047u);
}

TEST(IniFileTest, WritesKeepEveryOtherLineByteForByte) {
  cvtest::TempDir dir;
  const std::string path = dir.file("a.ini");
  cvtest::WriteFile(path, std::string(kSample));
  cv::IniFile ini(path);

  ini.WriteInteger("GENERAL", "count", 7);  // replaces in place, keeps the stored spelling
  std::string expected = kSample;
  // 10 is the length of "Count=0x10"; the section and key match despite their case.
  expected.replace(expected.find("Count=0x10"), 10, "Count=7");
  EXPECT_EQ(cvtest::ReadFile(path), expected);

  ini.WriteBool("General", "NewFlag", true);  // after the section's last line, before the gap
  // 9 is the length of "Flag0=0" plus its CR LF, which puts the new key ahead of the blank line.
  expected.insert(expected.find("Flag0=0\r\n") + 9, "NewFlag=1\r\n");
  EXPECT_EQ(cvtest::ReadFile(path), expected);

  ini.WriteString("Added", "Name", "text");  // a new section at the end
  expected += "[Added]\r\nName=text\r\n";
  EXPECT_EQ(cvtest::ReadFile(path), expected);

  ini.EraseSection("filelist");
  // The search is case-sensitive, so it skips [General] at the top and ends the cut at the next
  // header after [FileList].
  expected.erase(expected.find("[FileList]"), expected.find("[general]") - expected.find("[FileList]"));
  EXPECT_EQ(cvtest::ReadFile(path), expected);
  EXPECT_TRUE(ini.ReadSection("FileList").empty());
}

TEST(IniFileTest, WritesCreateTheFileAndFollowItsLineBreaks) {
  cvtest::TempDir dir;
  cv::IniFile created(dir.file("new.ini"));
  created.WriteInteger("Setting", "Speed", 3);
  // With no existing breaks to follow, a new file gets CR LF.
  EXPECT_EQ(cvtest::ReadFile(dir.file("new.ini")), "[Setting]\r\nSpeed=3\r\n");

  cvtest::WriteFile(dir.file("unix.ini"), std::string("[Setting]\nA=1"));  // no final break
  cv::IniFile unix(dir.file("unix.ini"));
  unix.WriteInteger("Setting", "B", 2);
  // The missing break after A=1 must be supplied first, or the result would be "A=1B=2".
  EXPECT_EQ(cvtest::ReadFile(dir.file("unix.ini")), "[Setting]\nA=1\nB=2\n");
}

// A new file gets the mode the umask gives new files; a file that exists keeps its own.
TEST(IniFileTest, WriteSetsTheModeOfANewFileAndKeepsAnExistingOne) {
  const struct {
    mode_t mask;
    int existing;  // -1: no file yet
    mode_t expected;
  } cases[] = {
      {022, -1, 0644},
      {002, -1, 0664},
      {077, -1, 0600},
      {022, 0600, 0600},
      {077, 0664, 0664},
  };
  for (const auto& c : cases) {
    cvtest::TempDir dir;
    const std::string path = dir.file("user.ini");
    if (c.existing >= 0) {
      cvtest::WriteFile(path, std::string("[Setting]\r\n"));
      // Set explicitly, since the mode at creation depends on the umask then in force.
      chmod(path.c_str(), mode_t(c.existing));
    }
    const mode_t old = umask(c.mask);
    cv::IniFile(path).WriteInteger("Setting", "Index", 1);
    // The umask belongs to the whole process, so it goes back before the ASSERT below can leave
    // the test early.
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << c.mask << " " << c.existing;
  }
}

// Write failures: a read-only folder (for root, which ignores permissions, /proc serves
// as one) and a folder that does not exist. The old file must survive a failed write.
TEST(IniFileTest, FailedWriteRaisesUnableToWriteAndKeepsTheFile) {
  cvtest::TempDir dir;
  const std::string readOnly = dir.file("ro");
  std::filesystem::create_directory(readOnly);
  cvtest::WriteFile(readOnly + "/user.ini", std::string("[Setting]\r\nSpeed=1\r\n"));
  // Entries can still be listed and read, but none can be created, replaced or removed.
  chmod(readOnly.c_str(), 0500);
  ASSERT_EQ(mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {geteuid() == 0 ? std::string("/proc/cvtest-user.ini") : readOnly + "/user.ini",
       geteuid() == 0 ? "No such file or directory" : "Permission denied"},
      {dir.file("missing/user.ini"), "No such file or directory"},
      // Not a settings file to replace, nor one to wait on for a writer.
      {dir.file("fifo.ini"), "not a regular file"},
  };
  for (const auto& c : cases) {
    // Built outside the try, so a constructor that throws on a missing file or a FIFO fails the
    // test.
    cv::IniFile ini(c.path);
    try {
      ini.WriteInteger("Setting", "Speed", 2);
      ADD_FAILURE() << "write succeeded: " << c.path;
    } catch (const cv::Error& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + c.path + ": " + c.reason);
    }
  }
  EXPECT_EQ(cvtest::ReadFile(readOnly + "/user.ini"), "[Setting]\r\nSpeed=1\r\n");
}

}  // namespace
