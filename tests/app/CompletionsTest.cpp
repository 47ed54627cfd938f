// The bash completions (data/completions) read the option names from --help when they run,
// but which options take a value they know themselves: after such an option they must
// complete the value, not offer options. Their lists are checked against the option tables
// as --help prints them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestUtil.h"

namespace fs = std::filesystem;

namespace {

// The options of a usage text's option rows ("  -o, --output OUT  help"), each with true when
// it takes a value. Arguments are written in capitals (or <id>); the help follows the names or
// the argument after one space or more.
std::map<std::string, bool> OptionRows(const std::string& usage) {
  static const std::regex row(R"(^  ((?:--?[A-Za-z][-A-Za-z0-9]*|/[A-Z])(?:, (?:--?[A-Za-z][-A-Za-z0-9]*|/[A-Z]))*)( [A-Z<][^ ]*)?( |$))");
  std::map<std::string, bool> options;
  std::istringstream lines(usage);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    std::istringstream names(m[1].str());
    for (std::string name; std::getline(names, name, ',');) {
      if (name.starts_with(' ')) name.erase(0, 1);
      options[name] = m[2].matched;
    }
  }
  return options;
}

// The options named in the patterns of the completion's `case $prev in` block.
std::set<std::string> ValueOptionsOfCompletion(const std::string& script) {
  std::set<std::string> options;
  const size_t start = script.find("case $prev in");
  EXPECT_NE(start, std::string::npos);
  const size_t end = script.find("esac", start);
  // A pattern may go on after a backslash at the end of the line.
  const std::string block = std::regex_replace(script.substr(start, end - start), std::regex(R"(\\\n)"), " ");
  std::istringstream lines(block);
  static const std::regex pattern(R"(^\s+([-/][^)]*)\)\s*$)");
  static const std::regex word(R"([-/][-A-Za-z0-9\[\]]+)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) continue;
    const std::string alternatives = m[1];
    for (std::sregex_iterator w(alternatives.begin(), alternatives.end(), word), e; w != e; ++w)
      options.insert(w->str());
  }
  return options;
}

// The completion's pattern for a switch is a bracket ("/[PpAa]", "-[PpAa]"): the plain
// switches it stands for.
std::set<std::string> Expand(const std::set<std::string>& patterns) {
  std::set<std::string> out;
  for (const std::string& p : patterns) {
    const size_t open = p.find('[');
    if (open == std::string::npos) {
      out.insert(p);
      continue;
    }
    for (size_t i = open + 1; i < p.size() && p[i] != ']'; ++i) out.insert(p.substr(0, open) + p[i]);
  }
  return out;
}

struct Program {
  std::string name;
  std::vector<std::vector<std::string>> helpCommands;  // each prints option rows
};

TEST(Completions, KnowEveryOptionThatTakesAValueAndNoOther) {
  const fs::path app = cvtest::BinaryDir() / "src/app";
  std::vector<Program> programs;
  Program cvtool{"cvtool", {}};
  const cvtest::RunResult list = cvtest::Run({(app / "cvtool").string(), "--help"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::istringstream commands(list.out.substr(list.out.find("commands:")));
  for (std::string line; std::getline(commands, line);) {
    std::istringstream words(line);
    std::string command;
    if (line.starts_with("  ") && words >> command)
      cvtool.helpCommands.push_back({(app / "cvtool").string(), command, "--help"});
  }
  ASSERT_GT(cvtool.helpCommands.size(), 5u);
  programs.push_back(cvtool);
  if (fs::exists(app / "cvsaver")) programs.push_back({"cvsaver", {{(app / "cvsaver").string(), "--help"}}});

  for (const Program& program : programs) {
    std::map<std::string, bool> options;
    for (const std::vector<std::string>& argv : program.helpCommands) {
      const cvtest::RunResult help = cvtest::Run(argv);
      ASSERT_EQ(help.exitCode, 0) << argv[1] << ": " << help.err;
      for (const auto& [name, value] : OptionRows(help.out)) options[name] = options[name] || value;
    }
    ASSERT_GT(options.size(), 5u) << program.name;
    const std::set<std::string> completed = Expand(ValueOptionsOfCompletion(
        cvtest::ReadFile(cvtest::SourceDir() / "data/completions" / program.name)));
    for (const auto& [name, value] : options)
      if (value) EXPECT_TRUE(completed.count(name)) << program.name << ": " << name << " takes a value";
    for (const std::string& name : completed) {
      // XScreenSaver's options are printed with two dashes and taken with one as well.
      const std::string twoDashes = name.size() > 1 && name[0] == '-' && name[1] != '-' ? "-" + name : name;
      // A screensaver switch is taken with - or / and in any letter case.
      const std::string asSwitch = name.size() == 2 ? "/" + std::string(1, std::toupper(name[1])) : name;
      const auto takesValue = [&options](const std::string& n) { return options.count(n) && options.at(n); };
      const bool known = takesValue(name) || takesValue(twoDashes) || takesValue(asSwitch);
      EXPECT_TRUE(known) << program.name << ": the completion takes a value after " << name
                         << ", which is no option with a value";
    }
  }
}

TEST(Completions, TheRowReaderTellsOptionsFromTheirArguments) {
  EXPECT_EQ(OptionRows("usage: x [-s SIZE]\n"
                       "  -s, --size SIZE   the size\n"
                       "  --text         FILE is one form text\n"
                       "  --from-folder DIR show every picture\n"
                       "  /P <id>             draw into <id>\n"
                       "  --transition, --no-transition\n"
                       "                          fades\n"
                       "  FILE            a picture\n"
                       "  ~/.xscreensaver   its entry (NAME --root)\n"),
            (std::map<std::string, bool>{{"-s", true}, {"--size", true}, {"--text", false},
                                         {"--from-folder", true}, {"/P", true},
                                         {"--transition", false}, {"--no-transition", false}}));
  EXPECT_EQ(Expand({"/[PpAa]", "--out"}), (std::set<std::string>{"/P", "/p", "/A", "/a", "--out"}));
}

}  // namespace
