// The manual pages say what --help says: every cvtool command, every option a --help text
// names and every screensaver switch appear in the page sources under docs/man.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestUtil.h"

namespace fs = std::filesystem;

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// The options a usage text names: words that start with one or two dashes and a letter,
// standing alone (so "well-known" or "x-y" give nothing).
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> options;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-' || (i > 0 && IsWordChar(text[i - 1]))) continue;
    size_t start = i, j = i + 1;
    if (j < text.size() && text[j] == '-') ++j;
    if (j >= text.size() || !std::isalpha(static_cast<unsigned char>(text[j]))) {
      i = j;
      continue;
    }
    while (j < text.size() && IsWordChar(text[j])) ++j;
    options.insert(text.substr(start, j - start));
    i = j;
  }
  return options;
}

// The screensaver switches a usage text names: "/S", "/C", ... standing alone.
std::set<std::string> SwitchesIn(const std::string& text) {
  std::set<std::string> switches;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '/' && std::isupper(static_cast<unsigned char>(text[i + 1])) &&
        (i == 0 || !IsWordChar(text[i - 1])) && (i + 2 >= text.size() || !IsWordChar(text[i + 2])))
      switches.insert(text.substr(i, 2));
  }
  return switches;
}

// True when word occurs in the text as a whole word (not inside "--settings" for "-s").
bool MentionsWord(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !IsWordChar(text[at - 1]);
    const size_t end = at + word.size();
    const bool after = end >= text.size() || !IsWordChar(text[end]);
    if (before && after) return true;
  }
  return false;
}

std::string Page(const char* name) { return cvtest::ReadFile(cvtest::SourceDir() / "docs/man" / name); }
std::string Cvtool() { return (cvtest::BinaryDir() / "src/app/cvtool").string(); }

// The command names of `cvtool --help`: the first word of each indented line after "commands:".
std::vector<std::string> CvtoolCommands(const std::string& help) {
  std::vector<std::string> commands;
  std::istringstream lines(help.substr(help.find("commands:")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    if (line.rfind("  ", 0) == 0 && words >> name) commands.push_back(name);
  }
  return commands;
}

// Each page's EXAMPLES are fenced: scdoc joins indented lines into one paragraph, which would
// print two commands on one line. Every page that lists the still picture formats lists
// those of the picture table.
TEST(ManualPages, ExamplesKeepTheirLinesAndFormatListsAgree) {
  for (const char* name : {"cvsaver.1.scd", "cvtool.1.scd", "cvstudio.1.scd"}) {
    SCOPED_TRACE(name);
    const std::string page = Page(name);
    const size_t examples = page.find("# EXAMPLES");
    ASSERT_NE(examples, std::string::npos);
    const std::string section = page.substr(examples, page.find("# SEE ALSO") - examples);
    std::istringstream lines(section);
    std::string line;
    while (std::getline(lines, line)) EXPECT_NE(line.rfind('\t', 0), 0u) << "indented, not fenced: " << line;
    EXPECT_NE(page.find("JPEG, BMP, GIF"), std::string::npos);
    for (size_t at = page.find("JPEG, BMP"); at != std::string::npos; at = page.find("JPEG, BMP", at + 1)) {
      const std::string list = page.substr(at, 40);
      EXPECT_NE(list.find("PNG"), std::string::npos) << list;
      EXPECT_NE(list.find("WebP"), std::string::npos) << list;
    }
  }
}

TEST(ManualPages, TheMatcherFindsWholeOptionsOnly) {
  EXPECT_EQ(OptionsIn("usage: x [-s SIZE] --out DIR, -o OUT (--a-b) well-known 0x-1 - -- '-'"),
            (std::set<std::string>{"-s", "--out", "-o", "--a-b"}));
  EXPECT_EQ(SwitchesIn("[/S | /C | /P <id>] and/Or /usr/X"), (std::set<std::string>{"/S", "/C", "/P"}));
  EXPECT_TRUE(MentionsWord("*-s* _SIZE_", "-s"));
  EXPECT_FALSE(MentionsWord("*--settings* *--size*", "-s"));
  EXPECT_FALSE(MentionsWord("*--no-music*", "--no"));
}

TEST(ManualPages, CvtoolPageNamesEveryCommandAndOption) {
  const std::string page = Page("cvtool.1.scd");
  const cvtest::RunResult help = cvtest::Run({Cvtool(), "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  const std::vector<std::string> commands = CvtoolCommands(help.out);
  ASSERT_FALSE(commands.empty()) << help.out;
  for (const std::string& option : OptionsIn(help.out))
    EXPECT_TRUE(MentionsWord(page, option)) << "cvtool --help names " << option;
  for (const std::string& command : commands) {
    EXPECT_NE(page.find("\n## " + command + "\n"), std::string::npos) << "no part for cvtool " << command;
    const cvtest::RunResult usage = cvtest::Run({Cvtool(), command, "--help"});
    EXPECT_EQ(usage.exitCode, 0) << command << ": " << usage.err;
    EXPECT_FALSE(usage.out.empty()) << command;
    for (const std::string& option : OptionsIn(usage.out))
      EXPECT_TRUE(MentionsWord(page, option)) << "cvtool " << command << " --help names " << option;
  }
}

TEST(ManualPages, CvsaverPageNamesEveryOptionAndSwitch) {
  const fs::path cvsaver = cvtest::BinaryDir() / "src/app/cvsaver";
  if (!fs::exists(cvsaver)) GTEST_SKIP() << "cvsaver is not built (CV_BUILD_UI off)";
  const std::string page = Page("cvsaver.1.scd");
  const cvtest::RunResult help = cvtest::Run({cvsaver.string(), "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  const std::set<std::string> options = OptionsIn(help.out);
  // The help text covers the three groups of options, not only one of them.
  for (const char* expected : {"--package", "--duration", "-root"})
    EXPECT_TRUE(options.count(expected)) << expected << " missing from cvsaver --help";
  for (const std::string& option : options)
    EXPECT_TRUE(MentionsWord(page, option)) << "cvsaver --help names " << option;
  const std::set<std::string> switches = SwitchesIn(help.out);
  EXPECT_EQ(switches, (std::set<std::string>{"/S", "/C", "/P", "/A"}));
  for (const std::string& s : switches) EXPECT_TRUE(MentionsWord(page, s)) << s;
}

// cvstudio reads its command line before the toolkit starts, so --help needs no display.
TEST(ManualPages, CvstudioPageNamesEveryOption) {
  const fs::path cvstudio = cvtest::BinaryDir() / "src/app/cvstudio";
  if (!fs::exists(cvstudio)) GTEST_SKIP() << "cvstudio is not built (CV_BUILD_UI off)";
  const std::string page = Page("cvstudio.1.scd");
  const cvtest::RunResult help = cvtest::Run({cvstudio.string(), "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  const std::set<std::string> options = OptionsIn(help.out);
  EXPECT_TRUE(options.count("--fps")) << help.out;
  for (const std::string& option : options)
    EXPECT_TRUE(MentionsWord(page, option)) << "cvstudio --help names " << option;
}

}  // namespace
