/*
 * Exercises the start of a screensaver program: decoding its command line, splitting a name list,
 * and unpacking the content appended to the program file into a work folder of the process. In the
 * extraction tests, ContentPackage builds the bytes written to the path that IsolatedProgram
 * supplies, ExtractContentPackage unpacks them and fills a ScreensaverProject, and
 * RemoveExtractedFiles clears the folder again. The order matters, because the project then holds
 * paths into the work folder. Expected folder names contain process or user ids, so they are
 * computed at run time.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ShellTestUtil.h"
#include "common/TestUtil.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "shell/ScreensaverProject.h"
#include "shell/ContentPackage.h"
#include "shell/WorkFolder.h"

namespace fs = std::filesystem;

namespace {

// One leading '/' or '-' is optional and letter case is ignored. After the letter only the end of
// the text or a ':' may follow, so "/s:123" runs while "Settings" and "SX" give None. An empty
// argument configures, but a lone "/" does not.
TEST(CVMSaverTest, DecodeMode) {
  using M = cv::SaverMode;
  const struct {
    const char* arg;
    M mode;
  } cases[] = {
      {"/S", M::Run},       {"-s", M::Run},          {"S", M::Run},        {"/s:123", M::Run},
      {"", M::Configure},   {"/C", M::Configure},    {"c", M::Configure},  {"/c:4711", M::Configure},
      {"-C", M::Configure}, {"/P", M::Preview},      {"p", M::Preview},    {"-p", M::Preview},
      {"/A", M::ChangePassword}, {"a", M::ChangePassword}, {"/X", M::None}, {"X", M::None},
      {"SX", M::None},      {"Settings", M::None},   {"--S", M::None},     {"/", M::None},
  };
  // The argument is streamed into the message because a failing row would otherwise not show which
  // text it tested.
  for (const auto& c : cases) EXPECT_EQ(cv::DecodeMode(c.arg), c.mode) << c.arg;
}

// "\r\n" counts as one break, and a lone '\r' or '\n' as one each. A break ends a line rather than
// opening another, so "a\r\rb\n\n" gives a, empty, b, empty, with no fifth line after the last
// break.
TEST(CVMSaverTest, SplitLines) {
  using V = std::vector<std::string>;
  EXPECT_EQ(cv::SplitLines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(cv::SplitLines("a\nb"), (V{"a", "b"}));
  EXPECT_EQ(cv::SplitLines("a\r\rb\n\n"), (V{"a", "", "b", ""}));
  EXPECT_EQ(cv::SplitLines(""), V{});
}

// A content package: settings pack, file-name list, files pack, form file.
std::string ContentPackage(const std::vector<std::string>& lines,
                           const std::vector<std::string>& files, const std::string& settingsIni,
                           const std::string& fileListIni) {
  // Each name gets its own line break, so an empty name still takes up a line and line i keeps
  // belonging to entry i of the files pack.
  std::string list;
  for (const std::string& l : lines) list += l + "\r\n";
  // The leading text stands for the program in front of the package, so extraction has to search
  // for the pack. The reader goes by position: inside the settings pack the file list comes before
  // the settings, and swapping the two arguments would feed each INI text to the wrong consumer.
  return "ENGINE BYTES |DW" +
         shelltest::Pack({shelltest::Pack({fileListIni, settingsIni, std::string(80, '\0')}), list,
                          shelltest::Pack(files), "object MainWindow\r\nend\r\n"});
}

// Directory iteration has no defined order, so the names are sorted to compare with a fixed list.
// Subfolders are listed by name but not entered, and a missing folder throws.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CVMSaverTest, ExtractionKeepsEveryFileInsideTheWorkFolder) {
  shelltest::IsolatedProgram env("ocean.dreams.scr");
  // Only the part after the last '\\', '/' or ':' may name a file: "..\\..\\escape.txt" becomes
  // escape.txt and "/etc/passwd:lake.jpg" becomes lake.jpg. "..", "pics\\.." and the empty line
  // leave no name and are skipped. "CVFiles.res" coincides with a file that extraction itself
  // keeps in the folder.
  const std::vector<std::string> lines = {
      "C:\\Authoring\\pics\\sea.cvp", "..\\..\\escape.txt", "..", "pics\\..", "", "CVFiles.res",
      "/etc/passwd:lake.jpg",        "music/song.mp3"};
  // Parallel to lines: the content at index i belongs to the name at index i. Skipped names still
  // use up their entry, which is why LAKE at index 6 must reach lake.jpg.
  const std::vector<std::string> files = {"SEA", "ESCAPE", "DOTDOT", "UP", "EMPTY", "CLOBBER",
                                          "LAKE", "SONG"};
  cvtest::WriteFile(env.program,
                    ContentPackage(lines, files,
                                   "[Advance]\r\nPreviewFile=C:\\pics\\lake.jpg\r\n",
                                   "[FileList]\r\nsea.cvp=1\r\n..=1\r\nlake.jpg=0\r\n"));
  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, cv::ExpandLongPath(env.program));

  const std::string work = cv::GetWorkFolder(env.program);
  // The folder name is the program name up to its first dot plus the process id, so
  // "ocean.dreams.scr" gives "ocean-<pid>/".
  EXPECT_EQ(work, cv::TempFolder() + "ocean-" + std::to_string(getpid()) + "/");
  // The whole listing is compared, so a stray file fails the test as much as a missing one.
  // Besides the four unpacked content files, it holds the package's own parts and the form file.
  EXPECT_EQ(FolderNames(work),
            (std::vector<std::string>{"CVFilenames.res", "CVFiles.res", "CVGUI.cvu", "CVM.res",
                                      "escape.txt", "lake.jpg", "sea.cvp", "song.mp3"}));
  EXPECT_EQ(cvtest::ReadFile(work + "sea.cvp"), "SEA");
  EXPECT_EQ(cvtest::ReadFile(work + "escape.txt"), "ESCAPE");
  EXPECT_EQ(cvtest::ReadFile(work + "lake.jpg"), "LAKE");  // after skipped entries
  EXPECT_EQ(cvtest::ReadFile(work + "song.mp3"), "SONG");
  EXPECT_EQ(cvtest::ReadFile(work + "CVGUI.cvu"), "object MainWindow\r\nend\r\n");
  // Nothing landed beside the work folder or the program.
  EXPECT_EQ(FolderNames(cv::TempFolder()), std::vector<std::string>{"ocean-" + std::to_string(getpid())});
  // The temp folder, named after the user id, lies beside the program in this environment, so
  // these two names are all that may exist here.
  EXPECT_EQ(FolderNames(env.dir.path()),
            (std::vector<std::string>{"cvsaver-" + std::to_string(getuid()), "ocean.dreams.scr"}));

  // The list follows [FileList], not the name list: escape.txt and song.mp3 were unpacked but are
  // not listed there. The ".." key yields no file name and is dropped, and the rest become full
  // paths in the work folder.
  EXPECT_EQ(project.FileList.Names, (std::vector<std::string>{work + "sea.cvp", work + "lake.jpg"}));
  // Both flags read "TRUE", including that of lake.jpg, whose stored value is 0.
  EXPECT_EQ(project.FileList.Flags, (std::vector<std::string>{"TRUE", "TRUE"}));
  // The stored path comes from another machine; only its file name is kept and joined to the work
  // folder.
  EXPECT_EQ(project.Setting.PreviewFile, work + "lake.jpg");
  EXPECT_EQ(project.UISetting.UIFile, work + "CVGUI.cvu");

  cv::RemoveExtractedFiles(env.program);
  EXPECT_FALSE(fs::exists(work));
}

// Each process extracts into a folder of its own and removes all of it; at start, the
// folders of the same screensaver whose process has ended go, those of running processes and
// of other screensavers stay.
TEST(CVMSaverTest, WorkFolderPerProcessAndFoldersOfEndedProcessesRemoved) {
  shelltest::IsolatedProgram env("saver.scr");
  cvtest::WriteFile(env.program, ContentPackage({"a.jpg"}, {"A"}, "", "[FileList]\r\na.jpg=1\r\n"));
  // A process that has ended, and one that runs until the test ends it.
  const pid_t ended = fork();
  // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
  // test process.
  if (ended == 0) _exit(0);
  // The child must be reaped here: until then it remains as a zombie that still holds its process
  // id, and would not count as gone.
  waitpid(ended, nullptr, 0);
  const pid_t running = fork();
  if (running == 0) {
    // Not holding the test's output open: a runner waits for it to close.
    close(1);
    close(2);
    pause();
    _exit(0);
  }
  // Ends and reaps the running child when the test is left early, for example through an
  // exception. The check for pid <= 0 matters twice: fork returns -1 on failure, and kill with -1
  // would signal every process the user may signal.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{running};
  const std::string temp = cv::TempFolder();
  // One folder per rule: another screensaver, an ended process, a running process, a suffix that
  // is no process id, and no suffix at all. Only "saver-<ended>" may go.
  const std::vector<std::string> before = {"other-" + std::to_string(ended), "saver-" + std::to_string(ended),
                                           "saver-" + std::to_string(running), "saver-x1", "saver"};
  for (const std::string& name : before) {
    fs::create_directories(temp + name);
    cvtest::WriteFile(temp + name + "/CVM.res", std::string("old"));
  }

  cv::ScreensaverProject project;
  // Extraction itself clears the leftovers, so no separate call to RemoveStaleWorkFolders is made
  // here.
  cv::ExtractContentPackage(project, env.program);
  const std::string work = cv::GetWorkFolder(env.program);
  EXPECT_EQ(work, temp + "saver-" + std::to_string(getpid()) + "/");
  std::vector<std::string> want = {"other-" + std::to_string(ended), "saver", "saver-" + std::to_string(getpid()),
                                   "saver-" + std::to_string(running), "saver-x1"};
  // Process ids sort as text, so their relative order differs from run to run; sorting the
  // expected names the same way as FolderNames makes the lists comparable.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(FolderNames(temp), want);
  EXPECT_EQ(cvtest::ReadFile(work + "a.jpg"), "A");

  // A file that extraction did not write must disappear too, so removal has to take the whole
  // folder rather than a list of known files.
  cvtest::WriteFile(work + "written-later.txt", std::string("x"));
  cv::RemoveExtractedFiles(env.program);
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::exists(temp + "saver-" + std::to_string(running) + "/CVM.res"));
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  // The child is already reaped, and its id may be given to a new process; -1 stops the Reaper
  // from signalling it.
  reaper.pid = -1;
  // With its process gone, "saver-<running>" is the one folder left that qualifies, hence a count
  // of 1.
  EXPECT_EQ(cv::RemoveStaleWorkFolders(env.program), 1);
  EXPECT_FALSE(fs::exists(temp + "saver-" + std::to_string(running)));
}

// A reinstall replaces the running program's file: its name then ends in " (deleted)", and
// the package is still read through the running image.
TEST(CVMSaverTest, ReplacedProgramStillNamesItsWorkFolder) {
  shelltest::IsolatedProgram env("lake.scr");
  cvtest::WriteFile(env.program, ContentPackage({"a.jpg"}, {"A"}, "", "[FileList]\r\na.jpg=1\r\n"));
  // The path is resolved while the file still exists, as it is removed a few lines below.
  const std::string canonical = cv::ExpandLongPath(env.program);
  // This copy plays the running image: the bytes stay readable although the path that names the
  // screensaver is gone.
  const std::string copy = env.dir.file("running-image");
  fs::copy_file(env.program, copy);
  fs::remove(env.program);
  EXPECT_EQ(cv::StripDeletedMark(canonical + " (deleted)"), canonical);
  // The mark is taken off only at the very end of the text; in the middle it is part of the name.
  EXPECT_EQ(cv::StripDeletedMark("/a/b (deleted) x"), "/a/b (deleted) x");
  EXPECT_EQ(cv::WorkFolderName(canonical + " (deleted)"), "lake");
  cv::ScreensaverProject project;
  // Here the file that is read and the path that names the work folder differ: bytes come from the
  // copy, the name "lake" from the original path.
  cv::ExtractContentPackage(project, copy, canonical);
  const std::string work = cv::GetWorkFolder(canonical);
  EXPECT_EQ(work, cv::TempFolder() + "lake-" + std::to_string(getpid()) + "/");
  EXPECT_EQ(project.FileList.Names, std::vector<std::string>{work + "a.jpg"});
  cv::RemoveExtractedFiles(canonical);
  EXPECT_FALSE(fs::exists(work));
}

TEST(CVMSaverTest, ProgramWithoutPackageIsReportedAndLeavesNoWorkFolder) {
  shelltest::IsolatedProgram env;
  // The tag in plain text is not the marker that opens a pack, so this program must count as
  // having none.
  cvtest::WriteFile(env.program, std::string("just an engine {CVRESROURCE}"));
  cv::ScreensaverProject project;
  try {
    cv::ExtractContentPackage(project, env.program);
    // Reached only if nothing was thrown; FAIL also returns from the test at once.
    FAIL() << "no error";
  } catch (const cv::Error& e) {
    EXPECT_EQ(std::string(e.what()), "No content package found in " + env.program + ".");
  }
  // The temp folder itself may exist, but a failed extraction must not leave a work folder in it.
  EXPECT_TRUE(fs::is_empty(cv::TempFolder()));
}

TEST(CVMSaverTest, EmptyPreviewStaysEmpty) {
  shelltest::IsolatedProgram env;
  cvtest::WriteFile(env.program,
                    ContentPackage({}, {}, "[Advance]\r\nPreviewFile=C:\\pics\\..\r\n", ""));
  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, env.program);
  EXPECT_EQ(project.Setting.PreviewFile, "");
  EXPECT_EQ(project.FileList.Count(), 0);
  cv::RemoveExtractedFiles(env.program);
}

}  // namespace
