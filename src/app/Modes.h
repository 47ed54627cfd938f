// The bodies of the screensaver's modes, apart from the entry point so that the saver and the
// configuration windows plug in here without touching the mode switch.
#pragma once

#include <string>

namespace cv {
struct HackOptions;
}

namespace cvapp {

struct RunContext;

// Called at the end of preparing the project (after the extraction): loads what the modes
// need besides the project, such as the author's forms from run.Project.UISetting.UIFile
// into run.Forms.
void LoadProjectForms(RunContext& run);

// Quiet by default: the sound system's messages and the toolkit's warnings are dropped, and a
// missing $XDG_RUNTIME_DIR is set to the private temporary folder so that the toolkit has no
// reason to complain. With verbose nothing is changed and everything shows on stderr. Call
// before any window or sound exists.
void SetOutputVerbosity(bool verbose);

// Each returns the process exit code. The modes that need windows create the application
// object themselves (its title is a single space). The entry point removes the extracted files after
// the run and configure modes; the preview mode leaves them in the work folder.
int RunSaverMode(RunContext& run);
int RunConfigureMode(RunContext& run);
int RunPreviewMode(RunContext& run, const std::string& secondArg);
// The show under XScreenSaver's conventions (-root, -window-id, -window).
int RunHackMode(RunContext& run, const cv::HackOptions& options);

// Reports an error that escaped start-up (at least on stderr, where the command-line
// contract expects "No content package found in <path>.") and returns the exit code.
int ReportStartupError(const std::string& message);

}  // namespace cvapp
