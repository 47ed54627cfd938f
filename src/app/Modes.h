// The bodies of the screensaver's modes, apart from the entry point so that the saver and the
// configuration windows plug in here without touching the mode switch.
#pragma once

#include <string>

namespace cv {
struct HackOptions;
struct WallpaperOptions;
}

namespace cvapp {

struct RunContext;

// Prepares the project: extracts the content package (run.PackagePath()) into the work
// folder and loads the project and, through LoadProjectForms, the author's forms. Throws
// cv::Error "No content package found in <path>." (the program's resolved path) when there is
// no package, and what reading the package or the forms throws.
void PrepareProject(RunContext& run);
// Called at the end of preparing the project (after the extraction): loads what the modes
// need besides the project, such as the author's forms from run.Project.UISetting.UIFile
// into run.Forms.
void LoadProjectForms(RunContext& run);

// Quiet by default: the sound system's messages and the toolkit's warnings are dropped, and a
// missing $XDG_RUNTIME_DIR is set to the private temporary folder so that the toolkit has no
// reason to complain. With verbose everything shows on stderr. Either way the toolkit's lines
// that show come after "cvsaver: " (the sound system writes its own). Call before any window
// or sound exists. With sound false the sound system is left alone (its
// library is not even loaded) until QuietSoundSystem: for a mode that plays sound rarely.
void SetOutputVerbosity(bool verbose, bool sound = true);
// Drops the sound system's messages unless verbose; call before the first sound plays.
void QuietSoundSystem(bool verbose);

// Each returns the process exit code. The modes that need windows create the application
// object themselves (its title is a single space). The entry point removes the extracted files after
// the run and configure modes; the preview mode leaves them in the work folder.
int RunSaverMode(RunContext& run);
// The configure mode prepares the project itself (PrepareProject): on a thread of its own
// while the toolkit starts, when the toolkit is sure to start (it ends the process when it
// cannot reach its display), else before it. Either way the package's absence is found before
// the toolkit starts, and a preparation error is reported as ReportStartupError reports it
// (on stderr, then in the error box) and gives 1 with prepared false. prepared true: the
// windows ran and have closed.
int RunConfigureMode(RunContext& run, bool& prepared);
int RunPreviewMode(RunContext& run, const std::string& secondArg);
// The show under XScreenSaver's conventions (-root, -window-id, -window).
int RunHackMode(RunContext& run, const cv::HackOptions& options);
// The show as the desktop's background (--wallpaper): on X11 a desktop window on every
// monitor, or the root window; no sound; ends on a termination signal.
int RunWallpaperMode(RunContext& run, const cv::WallpaperOptions& options);
// The same on a Wayland session, with the layer-shell client (built when Wayland is there): an
// error when the compositor has no layer-shell protocol.
int RunWaylandWallpaper(RunContext& run, const cv::WallpaperOptions& options);

// Reports an error that escaped start-up (at least on stderr, where the command-line
// contract expects "cvsaver: error: No content package found in <path>.") and returns the
// exit code.
int ReportStartupError(const std::string& message);

}  // namespace cvapp
