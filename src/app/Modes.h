// The bodies of the screensaver's modes, apart from the entry point so that the saver and the
// configuration windows plug in here without touching the mode switch.
#pragma once

#include <string>

namespace cv {
class TCVMProject;
struct THackOptions;
}

namespace cvapp {

// Called at the end of preparing the project (after the extraction): loads what the modes
// need besides the project, such as the author's forms from project.UISetting.UIFile.
void LoadProjectForms(cv::TCVMProject& project);

// Each returns the process exit code. The modes that need windows create the application
// object themselves (its title is a single space). The entry point removes the extracted files after
// the run and configure modes; the preview mode leaves them in the work folder.
int RunSaverMode(cv::TCVMProject& project);
int RunConfigureMode(cv::TCVMProject& project);
int RunPreviewMode(cv::TCVMProject& project, const std::string& secondArg);
// The show under XScreenSaver's conventions (-root, -window-id, -window).
int RunHackMode(cv::TCVMProject& project, const cv::THackOptions& options);

// Reports an error that escaped start-up (at least on stderr, where the command-line
// contract expects "No content package found in <path>.") and returns the exit code.
int ReportStartupError(const std::string& message);

}  // namespace cvapp
