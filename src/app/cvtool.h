// cvtool: assembles and inspects content packages and picture projects.
// Each subcommand lives in its own cvtool_<name>.cpp and registers itself with
// CVTOOL_COMMAND, so the dispatcher needs no edit when one is added.
#pragma once

#include <string>
#include <vector>

namespace cvtool {

// Runs one subcommand. args excludes the program and subcommand names.
// Returns the process exit code; errors are printed to stderr by the command.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;     // "pack", "cvp", ...
  const char* summary;  // one line for the general usage text
  CommandFn run;
};

// Registers a command; called from static initialisers in the command's file.
bool RegisterCommand(const Command& command);

// The folder that holds the running cvtool (for the default engine path).
std::string ToolFolder();

// cvtool install --wayland: prints the lines that start the screensaver `program` (an absolute
// path), named `label`, on the Wayland desktop that runs (cvtool_install_wayland.cpp).
int PrintWaylandSetup(const std::string& program, const std::string& label);

}  // namespace cvtool

#define CVTOOL_COMMAND(name, summary, fn) \
  static const bool cvtool_registered_##fn = ::cvtool::RegisterCommand({name, summary, fn})
