// Linux stand-ins for the operating-system services the runtime is built on: the program's
// own path, the private temporary folder, the millisecond tick, the configuration folder,
// file-name parts of stored names, and starting other programs without a shell.
// Folder paths returned here always end in "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv {

// The path of the program whose content package is read: the running executable
// (/proc/self/exe) unless SetProgramPath chose another file. Every path derived from the
// program (work folder, user settings file, wallpaper file) starts here. Never throws;
// empty when the executable's path cannot be read.
std::string ProgramPath();

// Makes ProgramPath return path from now on (the `--package FILE` switch); an empty path
// returns to the running executable.
void SetProgramPath(const std::string& path);

// The screensaver's own command-line arguments (after the program name and after any
// `--package FILE`), as the entry point stored them; ProgramArgument(0) is the mode switch.
// Returns the empty text for an index past the end.
void SetProgramArguments(const std::vector<std::string>& args);
std::string ProgramArgument(size_t index);

// The per-user private temporary folder $TMPDIR/cvsaver-<uid>/ ($TMPDIR defaults to /tmp),
// created with mode 0700 when missing. Throws cv::Error when it cannot be created, or when
// it is a symlink, not a folder, not owned by the user, or open to group or others.
std::string TempFolder();

// A monotonic millisecond counter, unsigned 32-bit, wrapping after about 49.7 days.
uint32_t GetTickCount();

// The folder holding the authoring tool's "Corvane.ini": $XDG_CONFIG_HOME, or ~/.config
// when that is unset or empty. Never throws; does not create the folder.
std::string ConfigFolder();

// The file-name part of a stored name: the text after its last '\', '/' or ':'. Returns the
// empty text when that part is empty, "." or "..", so that a caller appending the result to
// a folder can never leave the folder (callers skip empty results).
std::string FileNamePart(const std::string& path);

// Runs argv[0] (looked up in PATH) with the given arguments, no shell, and waits for it.
// Returns its exit code, or -1 when it could not be started or was killed by a signal.
int RunProgram(const std::vector<std::string>& argv);

// Starts argv[0] (looked up in PATH) with the given arguments, no shell, and does not wait
// for it (it is detached so it leaves no zombie). Returns false when it could not be started.
bool StartProgram(const std::vector<std::string>& argv);

}  // namespace cv
