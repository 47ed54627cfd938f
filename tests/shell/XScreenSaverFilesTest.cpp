// The programs list of ~/.xscreensaver and the names and texts of an installed screensaver.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/ScreensaverProject.h"
#include "shell/XScreenSaverFiles.h"

namespace cv {
namespace {

const std::string kExe = "/home/u/.local/lib/cvsaver/my-lake";
const std::string kEntry = "\"My Lake\"  " + kExe + " --root";

// A file as the framework writes it: other resources around the list, a disabled entry, a
// visual, a quoted name, and a hack whose path starts like ours.
const std::string kTypical =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "- GL:\t\t\t\tsuperquadrics -root\t\t    \\n\\\n"
    "  \"Qix (solid)\" qix -root -solid -segments 100 \\n\\\n"
    "\t\t\t\t/home/u/.local/lib/cvsaver/my-lake2 -root \\n\n"
    "\n"
    "pointerPollTime:\t0:00:05\n";

TEST(XScreenSaverFiles, ProgramsEntryIsAddedOnceAndRemovedAgain) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> others;  // the entries that are not ours, in order
  };
  const Case cases[] = {
      {"no file", "", {}},
      {"no programs resource", "timeout: 0:10:00", {}},
      {"typical",
       kTypical,
       {"maze -root", "- GL:\t\t\t\tsuperquadrics -root", "\"Qix (solid)\" qix -root -solid -segments 100",
        "/home/u/.local/lib/cvsaver/my-lake2 -root"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string installed = WithProgramsEntry(c.before, kExe, kEntry);
    std::vector<std::string> want = c.others;
    want.push_back(kEntry);
    EXPECT_EQ(ProgramsEntries(installed), want);
    // Installing again changes nothing.
    EXPECT_EQ(WithProgramsEntry(installed, kExe, kEntry), installed);
    // Resources around the list stay as they were.
    for (const char* line : {"timeout:\t0:10:00\n", "pointerPollTime:\t0:00:05\n", "# XScreenSaver"})
      if (c.before.find(line) != std::string::npos) EXPECT_NE(installed.find(line), std::string::npos) << line;

    const std::string removed = WithProgramsEntry(installed, kExe, "");
    EXPECT_EQ(ProgramsEntries(removed), c.others);
    if (c.others.empty()) EXPECT_EQ(removed.find("programs:"), std::string::npos);
    // The list keeps the framework's layout: every line but the last continues.
    const size_t start = installed.find("programs:");
    ASSERT_NE(start, std::string::npos);
    const std::string tail = installed.substr(start);
    EXPECT_NE(tail.find(kEntry + "\t\t\t    \\n\n"), std::string::npos) << tail;
  }
}

// An entry already there is updated in place: its place, disabled mark, visual, name and
// saved options stay, only the path changes; doubles go; "selected:" follows its entry.
TEST(XScreenSaverFiles, ExistingEntryIsUpdatedInPlace) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> after;
    const char* selectedBefore;
    const char* selectedAfter;
  };
  const std::string old = "/home/old/.local/lib/cvsaver/my-lake";
  const Case cases[] = {
      {"disabled, with options, the home moved",
       "selected: 2\nprograms: \\\n  maze --root \\n\\\n  - GL: \"Old Name\" " + old +
           " -root --no-music \\n\\\n  xmatrix --root \\n\n",
       {"maze --root", "- GL: \"Old Name\" " + kExe + " -root --no-music", "xmatrix --root"}, "selected: 2",
       "selected: 2"},
      {"quoted, last line without \\n",
       "programs: xmatrix -root \\n\\\n  '" + kExe + "' --root --duration 9\n",
       {"xmatrix -root", "'" + kExe + "' --root --duration 9"}, nullptr, nullptr},
      {"a double goes and the selection moves up",
       "selected: 3\nprograms: \\\n  \"A\" " + kExe + " --root \\n\\\n  " + kExe +
           " --root --sound \\n\\\n  maze --root \\n\\\n  qix --root \\n\n",
       {"\"A\" " + kExe + " --root", "maze --root", "qix --root"}, "selected: 3", "selected: 2"},
      {"the selected double now names the entry kept",
       "selected: 2\nprograms: \\\n  maze --root \\n\\\n  " + kExe + " --root \\n\\\n  " + kExe +
           " --root --sound \\n\n",
       {"maze --root", kExe + " --root"}, "selected: 2", "selected: 1"},
      {"the home moved, enabled, no options",
       "programs: \\\n  \"L\" /home/old/.local/lib/cvsaver/my-lake --root \\n\n",
       {"\"L\" " + kExe + " --root"}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string updated = WithProgramsEntry(c.before, kExe, kEntry);
    EXPECT_EQ(ProgramsEntries(updated), c.after) << updated;
    if (c.selectedAfter) EXPECT_NE(updated.find(c.selectedAfter), std::string::npos) << updated;
    EXPECT_EQ(WithProgramsEntry(updated, kExe, kEntry), updated);
  }
  // A new path that needs quoting replaces the old one quoted.
  const std::string spaced = "/home/new user/.local/lib/cvsaver/my-lake";
  const std::string moved = WithProgramsEntry("programs: \\\n  - \"L\" " + old + " --root --sound \\n\n", spaced, "x");
  EXPECT_EQ(ProgramsEntries(moved), std::vector<std::string>{"- \"L\" '" + spaced + "' --root --sound"});

  // Removing: entries after ours move up, and so does a selection past the list (the
  // framework's own entries, merged after the user's).
  struct Removal { const char* before; const char* after; };
  const std::string list = "programs: \\\n  maze --root \\n\\\n  " + kExe + " --root \\n\\\n  qix --root \\n\n";
  for (const Removal r : {Removal{"selected: 0\n", "selected: 0\n"}, Removal{"selected: 2\n", "selected: 1\n"},
                          Removal{"selected: 1\n", "selected: 0\n"}, Removal{"selected: 40\n", "selected: 39\n"}}) {
    const std::string removed = WithProgramsEntry(r.before + list, kExe, "");
    EXPECT_EQ(removed.substr(0, removed.find('\n') + 1), r.after) << r.before;
  }
  // Adding one to the user's list moves the framework's entries down by one.
  const std::string added = WithProgramsEntry("selected: 5\nprograms: maze --root\n", kExe, kEntry);
  EXPECT_EQ(added.substr(0, added.find('\n')), "selected: 6");
}

// A file with the list given twice (edited by hand): the framework reads the last one, so
// that one is updated; the earlier one loses our entry too, so a removal brings no old
// entry back into effect. The last "selected:" counts as well.
TEST(XScreenSaverFiles, ListGivenTwiceTheLastCounts) {
  const std::string earlier = "programs: \\\n  maze --root \\n\\\n  " + kExe + " --root \\n\n";
  const std::string before = "selected: 1\n" + earlier +
                             "programs: \\\n  qix --root \\n\\\n  - \"L\" " + kExe +
                             " --root --no-music \\n\\\n  xmatrix --root \\n\nselected: 2\n";
  const std::string installed = WithProgramsEntry(before, kExe, kEntry);
  EXPECT_EQ(ProgramsEntries(installed),
            (std::vector<std::string>{"qix --root", "- \"L\" " + kExe + " --root --no-music", "xmatrix --root"}));
  const std::string head = installed.substr(0, installed.rfind("programs:"));
  EXPECT_NE(head.find("maze --root"), std::string::npos) << installed;
  EXPECT_EQ(head.find(kExe), std::string::npos) << "our entry left in the list read before\n" << installed;
  EXPECT_EQ(WithProgramsEntry(installed, kExe, kEntry), installed);

  const std::string removed = WithProgramsEntry(installed, kExe, "");
  EXPECT_EQ(ProgramsEntries(removed), (std::vector<std::string>{"qix --root", "xmatrix --root"}));
  EXPECT_EQ(removed.find(kExe), std::string::npos) << removed;
  EXPECT_EQ(removed.rfind("selected: 1\n"), removed.size() - 12) << "the last selection follows xmatrix\n" << removed;
  EXPECT_EQ(WithProgramsEntry(removed, kExe, ""), removed);
}

TEST(XScreenSaverFiles, NamesAndTexts) {
  struct NameCase { const char* path; const char* name; };
  for (NameCase c : {NameCase{"/a/My Lake.scr", "my-lake"}, NameCase{"Harbour_Night v2.SCR", "harbour-night-v2"},
                     NameCase{"/x.y/plain", "plain"}, NameCase{"/a/...scr", "cvsaver"},
                     NameCase{"--Éte--.scr", "te"}}) {
    EXPECT_EQ(HackName(c.path), c.name) << c.path;
  }
  struct TextCase { std::string in, out; };
  const TextCase texts[] = {
      {"caf\xc3\xa9", "caf\xc3\xa9"},                 // UTF-8 stays
      {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},   // Windows-1252 é and the euro sign
      {"a\x01\x1f\nb\tc", "ab c"},                    // control characters go, a tab is a space
      {"\xc3\x28", "\xc3\x83("},                      // a broken sequence is read byte by byte
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // an encoded surrogate is not UTF-8
  };
  for (const TextCase& t : texts) EXPECT_EQ(ToUtf8Text(t.in), t.out);
  // Quotes and backslashes would end the name or the entry early.
  EXPECT_EQ(ProgramsEntry("A \"B\" \\n", "/h/x"), "\"A B n\"  /h/x --root");
  EXPECT_EQ(ProgramsEntry("L", "/home/o'neil/x y"), "\"L\"  '/home/o'\\''neil/x y' --root");
  const std::string quoted = WithProgramsEntry("", "/home/o'neil/x y", ProgramsEntry("L", "/home/o'neil/x y"));
  EXPECT_EQ(ProgramsEntries(WithProgramsEntry(quoted, "/home/o'neil/x y", "")).size(), 0u);
}

// The settings dialog's description and the theme's comment promise water only when a picture
// project is among the pictures: plain pictures are shown still.
TEST(XScreenSaverFiles, DescriptionsSayWhetherTheShowHasWater) {
  const struct { std::vector<std::string> names; bool water; } cases[] = {
      {{"a.jpg", "b.png"}, false}, {{"a.jpg", "lake.CVP"}, true}, {{"lake.cvp"}, true}, {{}, false}};
  ProductSettings settings;
  settings.Publisher = "Corvane";
  for (const auto& c : cases) {
    PictureList pictures;
    for (const std::string& n : c.names) pictures.Add(n);
    ASSERT_EQ(HasWater(pictures), c.water) << ::testing::PrintToString(c.names);
    const std::string xml = HackXml("lake", "Lake", settings, 2026, c.water);
    const std::string theme = ThemeDesktopFile("Lake", settings, "/usr/libexec/xscreensaver/lake", c.water);
    const std::string says = c.water ? "Lake: a slideshow of pictures with animated water." : "Lake: a slideshow of pictures.";
    EXPECT_NE(xml.find("\n" + says + "\n"), std::string::npos) << xml;
    EXPECT_NE(theme.find("\nComment=" + says + " Written by Corvane.\n"), std::string::npos) << theme;
  }
}

}  // namespace
}  // namespace cv
