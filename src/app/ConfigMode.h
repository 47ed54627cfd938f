// The configure mode: the author's forms, loaded once at start, shown from "MainWindow".
#pragma once

#include <string>

namespace cv {
class FormDefinitionFile;
class ScreensaverProject;
}

namespace cvapp {

// The one form collection of the process.
cv::FormDefinitionFile& ProjectForms();
// Loads the form collection from the project's form definition file. Throws when the file
// cannot be read.
void LoadConfigForms(cv::ScreensaverProject& project);
// Shows "MainWindow" modally and returns when it has closed. Needs a QApplication.
void ShowConfigureWindow(cv::ScreensaverProject& project);
// Shows a start-up error in the standard error box (when there is a display to show it
// on) and on stderr.
void ShowStartupError(const std::string& message);

}  // namespace cvapp
