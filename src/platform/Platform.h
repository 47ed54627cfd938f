// Linux stand-ins for the operating-system services the runtime is built on: the running
// executable's path, the private temporary folder, the millisecond tick, the configuration
// folder, file-name parts of stored names, and starting other programs without a shell.
// Folder paths returned here always end in "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv {

// The path of the running executable (/proc/self/exe), without the " (deleted)" the system
// appends once the file was replaced or removed while it runs (a reinstall). The program a
// run belongs to is this file unless `--package FILE` names another; the entry point decides
// and hands the path to everything derived from it (work folder, user settings file,
// wallpaper file). Never throws; empty when the executable's path cannot be read.
std::string ExecutablePath();

// A path through which the running executable's own bytes are read even after its file was
// replaced or removed: "/proc/self/exe".
std::string RunningImagePath();

// The path without a trailing " (deleted)".
std::string StripDeletedMark(const std::string& path);

// The per-user private temporary folder $TMPDIR/cvsaver-<uid>/ ($TMPDIR defaults to /tmp),
// created with mode 0700 when missing. When that folder is refused (a symlink, not a folder,
// owned by another user, or open to group or others: anybody can plant it in a shared /tmp)
// a private folder beside it, cvsaver-<uid>-XXXXXX, is used instead: an existing one that is
// safe, else a new one with an unpredictable name; the refusal is said once per process on
// stderr. Throws cv::Error only when no private folder can be made at all.
std::string TempFolder();

// Every private temporary folder of the user under $TMPDIR that is safe to use: the usual
// one and the fallbacks beside it (each ending in "/"), for clean-ups of what dead processes
// left in any of them. Never throws.
std::vector<std::string> PrivateTempFolders();

// Removes the usual private temporary folder once it holds nothing any more (with the empty
// "pulse" folder the sound server's client makes where $XDG_RUNTIME_DIR was set to it), so
// that a run leaves nothing behind; a folder another process still works in stays. A fallback
// folder stays for the next run to find again. Never throws.
void RemoveEmptyTempFolder();

// A monotonic millisecond counter, unsigned 32-bit, wrapping after about 49.7 days.
uint32_t GetTickCount();

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when that is unset,
// empty or not an absolute path (the XDG rules ignore a relative one). Never throws; does
// not create the folder.
std::string ConfigFolder();

// The folder of this system's own configuration files, ConfigFolder() + "cvsaver/".
std::string ProgramConfigFolder();

// Creates the folder and its missing parents, new ones with mode 0700 (as the XDG rules ask
// for configuration folders). Returns false when it does not exist afterwards.
bool MakeFolders(const std::string& folder);

// The file-name part of a stored name: the text after its last '\', '/' or ':'. Returns the
// empty text when that part is empty, "." or "..", so that a caller appending the result to
// a folder can never leave the folder (callers skip empty results).
std::string FileNamePart(const std::string& path);

// The upper-cased extension of a path's file name, with its dot (".JPG"), or "" when the
// file name has none.
std::string UpperExtension(const std::string& path);

// Runs argv[0] (looked up in PATH) with the given arguments, no shell, and waits for it.
// Returns its exit code, or -1 when it could not be started or was killed by a signal.
int RunProgram(const std::vector<std::string>& argv);

// Starts argv[0] (looked up in PATH) with the given arguments, no shell, and does not wait
// for it (it is detached so it leaves no zombie). Returns false when it could not be started.
bool StartProgram(const std::vector<std::string>& argv);

// Lowers the scheduling priority of the calling thread alone (its nice value, by
// increment), so that work in the background yields the processor to the interface and to
// the display server when they want it, and runs at full speed when they do not. Returns
// the thread's new nice value, or the old one when it cannot be changed.
int LowerThreadPriority(int increment);

}  // namespace cv
