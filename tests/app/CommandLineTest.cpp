// The command-line conventions of the three programs: --version and --help answer without a
// display, and every line cvsaver writes on stderr names the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestUtil.h"

namespace fs = std::filesystem;

namespace {

fs::path Program(const std::string& name) { return cvtest::BinaryDir() / "src/app" / name; }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// No display of any kind: a program that started the toolkit would end with an abort.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

TEST(CommandLine, VersionAndHelpNeedNoDisplay) {
  const std::string version = CV_VERSION;
  const struct {
    std::vector<std::string> argv;
    std::string firstLine;
  } cases[] = {
      {{"cvsaver", "--version"}, "cvsaver " + version},
      {{"cvsaver", "--help"}, "usage: cvsaver [--package FILE] [--max-fps N] [--fps] [--verbose] [SETTINGS] "
                              "[/S | /C | /P <id> | /A <id>]"},
      {{"cvsaver", "-h"}, "usage: cvsaver [--package FILE] [--max-fps N] [--fps] [--verbose] [SETTINGS] "
                          "[/S | /C | /P <id> | /A <id>]"},
      {{"cvtool", "--version"}, "cvtool " + version},
      {{"cvtool", "--help"}, "usage: cvtool <command> [options]   (cvtool <command> --help for details)"},
      {{"cvtool", "-h"}, "usage: cvtool <command> [options]   (cvtool <command> --help for details)"},
      {{"cvstudio", "--version"}, "cvstudio " + version},
      {{"cvstudio", "--help"}, "usage: cvstudio [-o OUT.cvp] [--engine ENGINE] [--fps] [FILE]"},
      {{"cvstudio", "-h"}, "usage: cvstudio [-o OUT.cvp] [--engine ENGINE] [--fps] [FILE]"},
  };
  for (const auto& c : cases) {
    if (!fs::exists(Program(c.argv[0]))) continue;  // built without the toolkit
    std::vector<std::string> argv = c.argv;
    argv[0] = Program(argv[0]).string();
    const cvtest::RunResult r = cvtest::Run(argv, kNoDisplay);
    const std::string shown = c.argv[0] + " " + c.argv[1];
    EXPECT_EQ(r.exitCode, 0) << shown << ": " << r.err;
    EXPECT_EQ(FirstLine(r.out), c.firstLine) << shown;
    EXPECT_EQ(r.err, "") << shown;
    if (c.argv[1] == "--version") EXPECT_EQ(r.out, c.firstLine + "\n") << shown;
  }
}

TEST(CommandLine, CvstudioWithoutADisplayEndsWithOneLine) {
  if (!fs::exists(Program("cvstudio"))) GTEST_SKIP() << "cvstudio is not built (CV_BUILD_UI off)";
  for (const std::vector<std::string>& env : {kNoDisplay, {"DISPLAY=:9999", "QT_QPA_PLATFORM=xcb"}}) {
    const cvtest::RunResult r = cvtest::Run({Program("cvstudio").string()}, env);
    EXPECT_EQ(r.exitCode, 1) << env[0];
    EXPECT_EQ(r.err, "cvstudio: error: cannot open the display\n") << env[0];
  }
}

// Each of cvsaver's error paths ends with 1, its first line is "cvsaver: error: ..." and
// every line names the program.
TEST(CommandLine, EveryCvsaverErrorLineStartsWithTheProgramsName) {
  if (!fs::exists(Program("cvsaver"))) GTEST_SKIP() << "cvsaver is not built (CV_BUILD_UI off)";
  cvtest::TempDir dir;
  fs::create_directories(dir.path() / "tmp");
  const std::string engine = Program("cvsaver").string();
  // The form file announces nine lines of form text and holds two: reading the forms, the
  // last step of the preparation, fails after the package was found and extracted.
  cvtest::WriteFile(dir.file("form.cvu"), std::string("1\r\n9\r\nobject MainWindow: TfmForm\r\nend\r\n"));
  cvtest::WriteFile(dir.file("lake.jpg"), std::string(500, '\xd8'));
  cvtest::WriteFile(dir.file("settings.ini"), std::string("[General]\r\nProductName=Lake\r\n"));
  const std::string damaged = dir.file("damaged.pkg");
  const cvtest::RunResult packed =
      cvtest::Run({Program("cvtool").string(), "pack", "--settings", dir.file("settings.ini"), "--form", dir.file("form.cvu"), "--package-only", "--allow-broken", "-o",
                   damaged, dir.file("lake.jpg")});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  const struct {
    std::vector<std::string> args;
    std::string error;  // the first line after "cvsaver: error: "
  } cases[] = {
      {{"/s"}, "No content package found in " + engine + "."},
      {{}, "No content package found in " + engine + "."},
      {{"--package", dir.file("missing.pkg"), "-root"}, "No content package found in " + dir.file("missing.pkg") + "."},
      {{"--package", damaged, "/c"}, "List index out of bounds (10)"},
      {{"--package", damaged, "/s"}, "List index out of bounds (10)"},
      {{"--package", damaged, "-window-id", "0x200"}, "List index out of bounds (10)"},
      {{"--max-fps", "fast", "/s"}, "--max-fps needs a number from 0 to 10000"},
      {{"--package"}, "Missing value for --package"},
      {{"/s", "--duration", "x"}, "Invalid value \"x\" for --duration"},
      {{"-root", "-bogus"}, "Unknown option -bogus"},
      {{"-window-id", "0"}, "Invalid window id \"0\""},
      {{"--wallpaper", "--on-battery", "never"}, "Invalid value \"never\" for --on-battery"},
      {{"--wallpaper", "--root", "-bogus"}, "Unknown option -bogus"},
      {{"--package", dir.file("missing.pkg"), "--wallpaper"}, "No content package found in " + dir.file("missing.pkg") + "."},
      {{"--package", damaged, "--wallpaper"}, "List index out of bounds (10)"},
  };
  std::vector<std::string> env = kNoDisplay;
  env.push_back("TMPDIR=" + dir.file("tmp"));
  // A sanitizer build keeps its suppressions but does not list them on stderr.
  env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + (cvtest::SourceDir() / "tests/lsan.supp").string());
  for (const auto& c : cases) {
    std::vector<std::string> argv = {engine};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    const cvtest::RunResult r = cvtest::Run(argv, env);
    EXPECT_EQ(r.exitCode, 1) << shown << ": " << r.err;
    EXPECT_EQ(FirstLine(r.err), "cvsaver: error: " + c.error) << shown;
    EXPECT_TRUE(r.err.ends_with('\n')) << shown << ": " << r.err;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.starts_with("cvsaver: ")) << shown << ": " << line;
  }
}

}  // namespace
