#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <ctime>
#include <filesystem>

#include "ShellTestUtil.h"
#include "common/TestUtil.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "shell/ScreensaverProject.h"
#include "shell/ContentPackage.h"
#include "shell/PackageFiles.h"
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
                           const std::string& fileListIni,
                           const std::string& form = "object MainWindow\r\nend\r\n") {
  std::string list;
  for (const std::string& l : lines) list += l + "\r\n";
  return "ENGINE BYTES |DW" +
         shelltest::Pack({shelltest::Pack({fileListIni, settingsIni, std::string(80, '\0')}), list,
                          shelltest::Pack(files), form});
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
  const std::vector<std::string> lines = {
      "C:\\Authoring\\pics\\sea.cvp", "..\\..\\escape.txt", "..", "pics\\..", "", "CVFiles.res",
      "/etc/passwd:lake.jpg",        "music/song.mp3"};
  const std::vector<std::string> files = {"SEA", "ESCAPE", "DOTDOT", "UP", "EMPTY", "CLOBBER",
                                          "LAKE", "SONG"};
  cvtest::WriteFile(env.program,
                    ContentPackage(lines, files,
                                   "[Advance]\r\nPreviewFile=C:\\pics\\lake.jpg\r\n",
                                   "[FileList]\r\nsea.cvp=1\r\n..=1\r\nlake.jpg=0\r\n"));
  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, cv::ExpandLongPath(env.program));

  const std::string work = cv::GetWorkFolder(env.program);
  EXPECT_EQ(work, cv::TempFolder() + "ocean-" + std::to_string(getpid()) + "/");
  // The start writes what it reads; the content files come when asked for.
  EXPECT_EQ(FolderNames(work), (std::vector<std::string>{"CVFilenames.res", "CVGUI.cvu", "CVM.res"}));
  for (const char* name : {"sea.cvp", "escape.txt", "lake.jpg", "song.mp3"})
    EXPECT_EQ(cv::MaterializeContentFile(work + name), work + name);
  // Names that could leave the folder or clobber a fixed file are none of the package's.
  for (const std::string& other : {work + "../escape.txt", work + "CVFiles.res", work + "..", work + "nothing.jpg"})
    EXPECT_EQ(cv::MaterializeContentFile(other), other);
  EXPECT_EQ(FolderNames(work),
            (std::vector<std::string>{"CVFilenames.res", "CVGUI.cvu", "CVM.res",
                                      "escape.txt", "lake.jpg", "sea.cvp", "song.mp3"}));
  EXPECT_EQ(cvtest::ReadFile(work + "sea.cvp"), "SEA");
  EXPECT_EQ(cvtest::ReadFile(work + "escape.txt"), "ESCAPE");
  EXPECT_EQ(cvtest::ReadFile(work + "lake.jpg"), "LAKE");  // after skipped entries
  EXPECT_EQ(cvtest::ReadFile(work + "song.mp3"), "SONG");
  EXPECT_EQ(cvtest::ReadFile(work + "CVGUI.cvu"), "object MainWindow\r\nend\r\n");
  // Nothing landed beside the work folder or the program.
  EXPECT_EQ(FolderNames(cv::TempFolder()), std::vector<std::string>{"ocean-" + std::to_string(getpid())});
  // ("config" is the fixture's configuration folder.)
  EXPECT_EQ(FolderNames(env.dir.path()),
            (std::vector<std::string>{"config", "cvsaver-" + std::to_string(getuid()), "ocean.dreams.scr"}));

  EXPECT_EQ(project.FileList.Names, (std::vector<std::string>{work + "sea.cvp", work + "lake.jpg"}));
  EXPECT_EQ(project.FileList.Flags, (std::vector<std::string>{"TRUE", "TRUE"}));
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
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const pid_t running = fork();
  if (running == 0) {
    // Not holding the test's output open: a runner waits for it to close.
    close(1);
    close(2);
    pause();
    _exit(0);
  }
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{running};
  const std::string temp = cv::TempFolder();
  const std::vector<std::string> before = {"other-" + std::to_string(ended), "saver-" + std::to_string(ended),
                                           "saver-" + std::to_string(running), "saver-x1", "saver"};
  for (const std::string& name : before) {
    fs::create_directories(temp + name);
    cvtest::WriteFile(temp + name + "/CVM.res", std::string("old"));
  }

  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, env.program);
  const std::string work = cv::GetWorkFolder(env.program);
  EXPECT_EQ(work, temp + "saver-" + std::to_string(getpid()) + "/");
  cv::MaterializeContentFile(work + "a.jpg");
  std::vector<std::string> want = {"other-" + std::to_string(ended), "saver", "saver-" + std::to_string(getpid()),
                                   "saver-" + std::to_string(running), "saver-x1"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(FolderNames(temp), want);
  EXPECT_EQ(cvtest::ReadFile(work + "a.jpg"), "A");

  cvtest::WriteFile(work + "written-later.txt", std::string("x"));
  cv::RemoveExtractedFiles(env.program);
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::exists(temp + "saver-" + std::to_string(running) + "/CVM.res"));
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  reaper.pid = -1;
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

// A failed extraction says what happened, names the file or folder, and leaves no partial
// work folder behind.
TEST(CVMSaverTest, FailedExtractionsSayWhyAndRemoveTheWorkFolder) {
  const std::string big(3 << 20, 'p');
  const std::string good = ContentPackage({"a.jpg", "b.jpg"}, {big, "B"}, "", "[FileList]\r\na.jpg=1\r\nb.jpg=1\r\n");
  const struct {
    const char* name;
    std::string package;
    rlim_t sizeLimit;  // 0: none; else the largest file the process may write
    std::string message;  // PROGRAM and FOLDER stand for the program and the temporary folder
  } cases[] = {
      {"cut inside the files pack", good.substr(0, good.size() - 40), 0,
       "The content package of PROGRAM is damaged: it ends inside its files"},
      {"cut inside a picture", good.substr(0, good.find(big) + 1000), 0,
       "The content package of PROGRAM is damaged: it ends inside its files"},
      {"cut inside the form", good.substr(0, good.size() - 5), 0,
       "The content package of PROGRAM is damaged: it ends inside its form definition"},
      // What the start writes: the settings, the names and the 3 MB form, rounded up.
      {"disk full", ContentPackage({"a.jpg"}, {"A"}, "", "", big), 1 << 20,
       "Not enough space in FOLDER to unpack the screensaver (4 MB needed)"},
  };
  for (const auto& c : cases) {
    shelltest::IsolatedProgram env("harbour.scr");
    cvtest::WriteFile(env.program, c.package);
    const std::string program = cv::ExpandLongPath(env.program);
    std::string folder = cv::TempFolder();
    folder.pop_back();
    std::string expected = c.message;
    if (size_t at = expected.find("PROGRAM"); at != std::string::npos) expected.replace(at, 7, program);
    if (size_t at = expected.find("FOLDER"); at != std::string::npos) expected.replace(at, 6, folder);
    cv::ScreensaverProject project;
    try {
      struct Limit {
        rlimit old{};
        void (*handler)(int) = nullptr;
        explicit Limit(rlim_t bytes) {
          if (bytes == 0) return;
          getrlimit(RLIMIT_FSIZE, &old);
          handler = signal(SIGXFSZ, SIG_IGN);
          rlimit limit = old;
          limit.rlim_cur = bytes;
          setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~Limit() {
          if (!handler) return;
          setrlimit(RLIMIT_FSIZE, &old);
          signal(SIGXFSZ, handler);
        }
      } limit(c.sizeLimit);
      cv::ExtractContentPackage(project, program);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const cv::Error& e) {
      EXPECT_EQ(std::string(e.what()), expected) << c.name;
    }
    EXPECT_TRUE(fs::is_empty(cv::TempFolder())) << c.name;
  }
}

// Content files are written on first use, once, whole, by whichever thread asks first; a full
// disk names the file and the room it needs; after the removal nothing is written any more.
TEST(CVMSaverTest, ContentFilesAreWrittenWhenFirstAskedFor) {
  shelltest::IsolatedProgram env("pier.scr");
  std::vector<std::string> lines, files;
  for (int i = 0; i < 12; ++i) {
    lines.push_back("p" + std::to_string(i) + ".jpg");
    files.push_back(std::string(static_cast<size_t>(1000 + 70000 * i), static_cast<char>('a' + i)));
  }
  // A later line of the same name wins, as it overwrote the earlier one when extracted.
  lines.push_back("C:\\old\\p0.jpg");
  files.push_back("NEWER");
  const std::string big(3 << 20, 'b');
  lines.push_back("big.jpg");
  files.push_back(big);
  cvtest::WriteFile(env.program, ContentPackage(lines, files, "", "[FileList]\r\np1.jpg=1\r\n"));
  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, env.program);
  const std::string work = cv::GetWorkFolder(env.program);

  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 12; ++i) {
        const int k = (i + t) % 12;
        const std::string path = cv::MaterializeContentFile(work + lines[static_cast<size_t>(k)]);
        const std::string want = k == 0 ? "NEWER" : files[static_cast<size_t>(k)];
        if (cvtest::ReadFile(path) != want) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);

  {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string folder = cv::TempFolder();
    folder.pop_back();
    try {
      cv::MaterializeContentFile(work + "big.jpg");
      ADD_FAILURE() << "no error";
    } catch (const cv::Error& e) {
      EXPECT_EQ(std::string(e.what()), "Not enough space in " + folder + " to unpack big.jpg (3 MB needed)");
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, handler);
  }
  // Neither the file nor a part of it is there; asked again with room, it comes whole.
  EXPECT_FALSE(fs::exists(work + "big.jpg"));
  EXPECT_EQ(FolderNames(work).size(), 3u + 12u);
  EXPECT_EQ(cvtest::ReadFile(cv::MaterializeContentFile(work + "big.jpg")), big);

  cv::RemoveExtractedFiles(env.program);
  EXPECT_FALSE(fs::exists(work));
  fs::create_directories(work);
  cv::MaterializeContentFile(work + "p3.jpg");
  EXPECT_TRUE(fs::is_empty(work));
  fs::remove(work);
}

// A run that had to use a fallback temporary folder left its work folder there: the next
// start finds it, as it finds the thumbnailer's folders that killed runs left.
TEST(CVMSaverTest, StaleFoldersInFallbackFoldersAreRemoved) {
  shelltest::IsolatedProgram env("saver.scr");
  cvtest::WriteFile(env.program, ContentPackage({"a.jpg"}, {"A"}, "", "[FileList]\r\na.jpg=1\r\n"));
  const std::string usual = env.dir.file("cvsaver-" + std::to_string(getuid()));
  const std::string fallback = usual + "-k3Yq9Z/";
  fs::create_directories(fallback);
  fs::permissions(fallback, fs::perms::owner_all, fs::perm_options::replace);
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  fs::create_directories(fallback + "saver-" + std::to_string(ended));
  const std::string temp = cv::TempFolder();
  const time_t old = time(nullptr) - cv::kStaleThumbnailSeconds - 5;
  for (const std::string& name : {"thumbnail-Ab12Cd", "thumbnail-Young1", "thumbnail-x"}) {
    fs::create_directories(temp + name);
    if (std::string(name) == "thumbnail-Young1") continue;
    const timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (temp + name).c_str(), times, 0), 0);
  }
  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, env.program);
  EXPECT_FALSE(fs::exists(fallback + "saver-" + std::to_string(ended)));
  EXPECT_EQ(FolderNames(temp), (std::vector<std::string>{"saver-" + std::to_string(getpid()), "thumbnail-Young1",
                                                         "thumbnail-x"}));
  cv::RemoveExtractedFiles(env.program);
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
