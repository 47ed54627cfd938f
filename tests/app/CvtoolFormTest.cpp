// cvtool form check, run as a program: diagnostics in the compiler form with lines of the
// file the author wrote, every fault of every window in one run, the summary line and the
// exit status; the README's example form definition file checks clean.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestUtil.h"

namespace {

std::string Cvtool() { return (cvtest::BinaryDir() / "src" / "app" / "cvtool").string(); }
std::string FormFixture(const std::string& name) {
  return (cvtest::SourceDir() / "tests" / "config" / "forms" / name).string();
}

cvtest::RunResult Check(std::vector<std::string> args) {
  args.insert(args.begin(), {Cvtool(), "form", "check"});
  // No display is needed: the command chooses the offscreen platform itself.
  return cvtest::Run(args, {"DISPLAY=", "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"});
}

// The line number (from 1) of the first line of `lines` equal to `text`.
int LineOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == text) return int(i) + 1;
  }
  ADD_FAILURE() << "no line " << text;
  return 0;
}

TEST(CvtoolForm, ReportsEveryFaultOfEveryWindowAtItsFileLine) {
  cvtest::TempDir dir;
  // The event and border lines before the faults are removed when a window is built; the
  // lines reported are still those of this file.
  const std::vector<std::string> lines = {
      "2",
      "17",
      "object MainWindow: TfmForm",
      "  BorderStyle = bsSingle",
      "  Visible = True",
      "  OnShow = FormShow",
      "  Caption = 'Main'",
      "  Wobble = 3",
      "  object Odd: TFancyGauge",
      "    Left = 1",
      "  end",
      "  object Name: TLabel",
      "    OnMouseDown = BindResizer",
      "    Color = clSunset",
      "    Flicker = True",
      "    Font.Color = clWebBLACK",
      "    Left = 'x'",
      "  end",
      "end",
      "0",
      "1",
      "Dummy",
      "8",
      "inherited SecondWindowWithALongName: TSecond",
      "  Caption = 'Second'",
      "  LCLVersion = '1.8.4.0'",
      "  DesignLeft = 10",
      "  object Other: TStrangeThing",
      "  end",
      "  BorderSpacing.Around = 4",
      "end",
      "0",
      "0",
  };
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  const std::string file = dir.file("CVGUI.cvu");
  cvtest::WriteFile(file, text);

  const cvtest::RunResult r = Check({file});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  auto at = [&](const std::string& line) { return file + ":" + std::to_string(LineOf(lines, line)) + ": "; };
  const std::string expected =
      at("  Wobble = 3") + "warning: MainWindow: unknown property Wobble\n" +
      at("  object Odd: TFancyGauge") + "error: Class TFancyGauge not found\n" +
      at("    Color = clSunset") + "warning: Name: unknown colour clSunset in Color\n" +
      at("    Flicker = True") + "warning: Name: unknown property Flicker\n" +
      at("    Left = 'x'") + "error: Invalid property value for Left\n" +
      at("  object Other: TStrangeThing") + "error: Class TStrangeThing not found\n" +
      "2 windows, 3 errors, 3 warnings\n";
  EXPECT_EQ(r.out, expected) << r.err;

  // One window alone, found by its long inherited name in any letter case.
  const cvtest::RunResult second = Check({file, "--window", "secondwindowwithalongname"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.out, at("  object Other: TStrangeThing") + "error: Class TStrangeThing not found\n" +
                            "1 windows, 1 errors, 0 warnings\n");
  const cvtest::RunResult missing = Check({file, "--window", "Nowhere"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, file + ": error: no window named Nowhere\n0 windows, 1 errors, 0 warnings\n");
}

TEST(CvtoolForm, CleanFilesAndSingleFormTextsPass) {
  struct Case {
    std::vector<std::string> args;
    std::string summary;
  };
  const Case cases[] = {
      // The README's example.
      {{FormFixture("Example.cvu")}, "2 windows, 0 errors, 0 warnings\n"},
      // Public form texts, checked alone: an inherited dialog, and a frame root (CRLF and LF).
      {{FormFixture("codesnip-minimal-inherited.dfm"), "--text"}, "1 windows, 0 errors, 0 warnings\n"},
      {{FormFixture("codesnip-tframe-root.dfm"), "--text"}, "1 windows, 0 errors, 0 warnings\n"},
  };
  for (const Case& c : cases) {
    const cvtest::RunResult r = Check(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args[0] << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, c.summary) << c.args[0];
  }
  const cvtest::RunResult broken = Check({FormFixture("codesnip-minimal-inherited.dfm")});
  EXPECT_EQ(broken.exitCode, 1) << "a form text is not a form definition file";
  const cvtest::RunResult usage = Check({"--help"});
  EXPECT_EQ(usage.exitCode, 0);
  EXPECT_NE(usage.out.find("usage: cvtool form check FILE"), std::string::npos);
}

// The example the README shows is the tested fixture, line for line.
TEST(CvtoolForm, ReadmeShowsTheTestedExample) {
  const std::string readme = cvtest::ReadFile(cvtest::SourceDir() / "README.md");
  const std::string example = cvtest::ReadFile(FormFixture("Example.cvu"));
  EXPECT_NE(readme.find("```\n" + example + "```\n"), std::string::npos);
}

}  // namespace
