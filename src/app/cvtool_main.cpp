/*
 * Runs the subcommand named by the first argument. Commands enter one shared list through
 * RegisterCommand; main looks for an exact name match there and hands over the arguments after the
 * name. What the command returns becomes the exit status, while a std::exception it throws becomes
 * one line on stderr and status 1.
 */
#include "app/cvtool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/OptionTable.h"

namespace cvtool {
namespace {

std::vector<Command>& Commands() {
  // Built on first use, so a registration made during another file's static initialization already
  // finds a constructed list.
  static std::vector<Command> commands;
  return commands;
}

// The options of cvtool itself, before any command.
constexpr cv::OptionRow kToolRows[] = {
    {"-h, --help", "", "this text"},
    {"--version", "", "print the program's name and version"},
};

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: cvtool <command> [options]   (cvtool <command> --help for details)\n"
               "       cvtool --help | --version\n\noptions:\n%s\ncommands:\n",
               cv::FormatOptionRows(kToolRows, 17).c_str());
  // A copy is sorted, so the help is alphabetical whatever the registration order, and the shared
  // list stays as it was.
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::string(a.name) < b.name; });
  for (const Command& c : commands) std::fprintf(out, "  %-14s %s\n", c.name, c.summary);
}

}  // namespace

bool RegisterCommand(const Command& command) {
  Commands().push_back(command);
  return true;
}

std::string ToolFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

}  // namespace cvtool

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    cvtool::PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  const std::string name = argv[1];
  if (name == "--version") {
    std::printf("cvtool %s\n", CV_VERSION);
    return 0;
  }
  for (const cvtool::Command& c : cvtool::Commands()) {
    if (name == c.name) {
      try {
        // With no arguments after the name, argv + 2 equals argv + argc and the vector is empty.
        return c.run(std::vector<std::string>(argv + 2, argv + argc));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "cvtool %s: %s\n", c.name, e.what());
        return 1;
      }
    }
  }
  std::fprintf(stderr, "cvtool: unknown command '%s'\n", name.c_str());
  cvtool::PrintUsage(stderr);
  return 1;
}
