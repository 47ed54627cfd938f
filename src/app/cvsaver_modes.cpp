// Mode bodies until the saver and configuration windows exist.
#include <cstdio>

#include "app/Modes.h"
#include "shell/CVMProject.h"

namespace cvapp {

void LoadProjectForms(cv::TCVMProject& project) {
  // FIXME: the form definition file is loaded here once the form loader exists.
  (void)project;
}

int RunSaverMode(cv::TCVMProject& project) {
  // FIXME: replaced by the full-screen saver window.
  (void)project;
  std::fprintf(stderr, "cvsaver: the screensaver window is not available yet.\n");
  return 1;
}

int RunConfigureMode(cv::TCVMProject& project) {
  // FIXME: replaced by the configuration window showing "MainWindow".
  (void)project;
  std::fprintf(stderr, "cvsaver: the configuration window is not available yet.\n");
  return 1;
}

int RunPreviewMode(cv::TCVMProject& project, const std::string& secondArg) {
  (void)secondArg;
  if (project.Setting.PreviewFile.empty()) return 0;
  // FIXME: replaced by drawing the preview picture into the parent window.
  std::fprintf(stderr, "cvsaver: drawing the preview is not available yet.\n");
  return 1;
}

int ReportStartupError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace cvapp
