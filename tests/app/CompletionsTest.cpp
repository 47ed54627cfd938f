// The completions of bash, zsh and fish (data/completions) read the option names from --help
// when they run, but which options take a value they know themselves: after such an option
// they must complete the value, not offer options. Their lists are checked against the option
// tables as --help prints them, and each shell runs its completion on a few command lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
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

// The options named in the patterns of the completion's `case $prev in` block (bash, zsh) or
// its `switch $prev` block (fish), up to the block's end at the indentation it started at.
std::set<std::string> ValueOptionsOfCompletion(const std::string& script) {
  std::set<std::string> options;
  const bool fish = script.find("switch $prev") != std::string::npos;
  const size_t start = script.find(fish ? "switch $prev" : "case $prev in");
  EXPECT_NE(start, std::string::npos);
  const size_t indent = start - script.rfind('\n', start) - 1;
  const size_t end = script.find("\n" + std::string(indent, ' ') + (fish ? "end\n" : "esac\n"), start);
  EXPECT_NE(end, std::string::npos);
  // A pattern may go on after a backslash at the end of the line.
  const std::string block = std::regex_replace(script.substr(start, end - start), std::regex(R"(\\\n)"), " ");
  std::istringstream lines(block);
  const std::regex pattern(fish ? R"(^\s+case ([-/].*?)\s*$)" : R"(^\s+([-/][^)]*)\)\s*$)");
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

// The completion file's options with a value (after which it completes the value) are
// exactly the options of the usage texts that take one.
void ExpectValueOptionsOf(const std::string& file, const std::map<std::string, bool>& options) {
  const std::set<std::string> completed =
      Expand(ValueOptionsOfCompletion(cvtest::ReadFile(cvtest::SourceDir() / "data/completions" / file)));
  for (const auto& [name, value] : options)
    if (value) EXPECT_TRUE(completed.count(name)) << file << ": " << name << " takes a value";
  for (const std::string& name : completed) {
    // XScreenSaver's options are printed with two dashes and taken with one as well.
    const std::string twoDashes = name.size() > 1 && name[0] == '-' && name[1] != '-' ? "-" + name : name;
    // A screensaver switch is taken with - or / and in any letter case.
    const std::string asSwitch = name.size() == 2 ? "/" + std::string(1, std::toupper(name[1])) : name;
    const auto takesValue = [&options](const std::string& n) { return options.count(n) && options.at(n); };
    const bool known = takesValue(name) || takesValue(twoDashes) || takesValue(asSwitch);
    EXPECT_TRUE(known) << file << ": the completion takes a value after " << name
                       << ", which is no option with a value";
  }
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
    for (const std::string& file : {program.name, "_" + program.name, program.name + ".fish"})
      ExpectValueOptionsOf(file, options);
  }
}

// Each shell completes one command line with its own completion file (data/completions) and
// prints the candidates, one a line. bash runs the function the file registers; zsh runs the
// file with stand-ins for compadd (which keeps the candidates that start with the word, as
// zsh's does) and _files (the folders, and the files its -g patterns match); fish runs
// `complete -C`.
struct Shell {
  const char* name;
  std::string (*file)(const std::string& program);
  const char* script;
};

const Shell kShells[] = {
    {"bash", [](const std::string& p) { return p; },
     R"(source /usr/share/bash-completion/bash_completion
file=$1; shift
source "$file"
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
func=$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\).*/\1/p")
"$func" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf "%s\n" "${COMPREPLY[@]}")"},
    {"zsh", [](const std::string& p) { return "_" + p; },
     R"(file=$1; shift
words=("$@"); CURRENT=$#; PREFIX=$words[CURRENT]
compadd() {
  local -a out
  while (( $# )); do
    case $1 in
      --) shift; out+=("$@"); break ;;
      -*) ;;
      *) out+=("$1") ;;
    esac
    shift
  done
  print -rl -- ${(M)out:#${(b)PREFIX}*}
}
_files() {
  local dirs=0 p
  local -a pats found
  while (( $# )); do
    case $1 in
      -/) dirs=1 ;;
      -g) shift; pats+=("${1%'(-.)'}") ;;
    esac
    shift
  done
  found=(${PREFIX}*(N/))
  if (( ! dirs )); then
    (( ${#pats} )) || pats=('*')
    for p in $pats; do found+=(${PREFIX}${~p}(N.)); done
  fi
  print -rl -- $found
}
source $file)"},
    {"fish", [](const std::string& p) { return p + ".fish"; },
     R"(source $argv[1]; complete -C (string join ' ' -- $argv[2..]))"},
};

bool Installed(const std::string& command) { return cvtest::Run({"sh", "-c", "command -v " + command}).exitCode == 0; }

// The candidates, without fish's descriptions and without the slash after a folder.
std::set<std::string> Candidates(const std::string& output) {
  std::set<std::string> out;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('\t'));
    if (line.ends_with('/')) line.pop_back();
    if (!line.empty()) out.insert(line);
  }
  return out;
}

TEST(Completions, EachShellCompletesCommandsOptionsAndValues) {
  const fs::path app = cvtest::BinaryDir() / "src/app";
  const bool haveSaver = fs::exists(app / "cvsaver");
  cvtest::TempDir dir;
  fs::create_directories(dir.path() / "pics");
  cvtest::WriteFile(dir.file("a.jpg"), std::string("x"));
  cvtest::WriteFile(dir.file("b.txt"), std::string("x"));
  const struct {
    std::vector<std::string> words;  // the command line, the word being completed last
    std::set<std::string> offered;   // all of these; none at all when empty
    std::set<std::string> notOffered;
  } cases[] = {
      {{"cvtool", "thu"}, {"thumbnail"}, {"pack"}},
      {{"cvtool", "--ver"}, {"--version"}, {}},
      {{"cvtool", "pack", "--eng"}, {"--engine"}, {}},
      {{"cvtool", "thumbnail", "-s", ""}, {"256", "1024"}, {"--size", "a.jpg"}},
      {{"cvtool", "install", "--"}, {"--uninstall"}, {"--root"}},
      {{"cvtool", "pack", "--from-folder", ""}, {"pics"}, {"a.jpg", "--engine"}},
      {{"cvtool", "pack", ""}, {"a.jpg", "pics"}, {"b.txt"}},
      {{"cvtool", "pack", "--frames", ""}, {}, {}},
      {{"cvsaver", "--ord"}, {"--order"}, {}},
      {{"cvsaver", "--order", ""}, {"favorites", "random"}, {"--order", "a.jpg"}},
      {{"cvsaver", "--ver"}, {"--verbose", "--version"}, {}},
      {{"cvsaver", "/S"}, {"/S"}, {}},
      {{"cvsaver", "--max-fps", ""}, {}, {}},
      {{"cvsaver", "--wallpaper", "--on-battery", ""}, {"animate", "still"}, {"--root", "a.jpg"}},
      {{"cvsaver", "--wallpaper", "--ro"}, {"--root"}, {}},
      {{"cvsaver", "--package", ""}, {"a.jpg", "b.txt", "pics"}, {}},
  };
  const std::string path = "PATH=" + app.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  int shells = 0;
  for (const Shell& shell : kShells) {
    if (!Installed(shell.name)) continue;
    if (std::string(shell.name) == "bash" && !fs::exists("/usr/share/bash-completion/bash_completion")) continue;
    ++shells;
    for (const auto& c : cases) {
      if (c.words[0] == "cvsaver" && !haveSaver) continue;
      std::vector<std::string> argv = {shell.name, "-c", shell.script, shell.name,
                                       (cvtest::SourceDir() / "data/completions" / shell.file(c.words[0])).string()};
      if (std::string(shell.name) == "fish") argv = {"fish", "--no-config", "-c", shell.script, argv[4]};
      argv.insert(argv.end(), c.words.begin(), c.words.end());
      const cvtest::RunResult r = cvtest::Run(argv, {path}, dir.path());
      std::string line;
      for (const std::string& w : c.words) line += w + " ";
      EXPECT_EQ(r.exitCode, 0) << shell.name << ": " << line << r.err;
      const std::set<std::string> got = Candidates(r.out);
      if (c.offered.empty()) EXPECT_TRUE(got.empty()) << shell.name << ": " << line << r.out;
      for (const std::string& want : c.offered)
        EXPECT_TRUE(got.count(want)) << shell.name << ": " << line << "offers no " << want << ":\n" << r.out;
      for (const std::string& unwanted : c.notOffered)
        EXPECT_FALSE(got.count(unwanted)) << shell.name << ": " << line << "offers " << unwanted;
    }
  }
  if (shells == 0) GTEST_SKIP() << "none of bash (with bash-completion), zsh and fish is installed";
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
