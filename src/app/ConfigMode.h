// The configure mode: the author's forms, loaded once at start, shown from "MainWindow".
#pragma once

#include <string>

namespace cvapp {

struct RunContext;

// Loads run.Forms from the project's form definition file. Throws when the file cannot be
// read.
void LoadConfigForms(RunContext& run);
// Shows "MainWindow" modally and returns when it has closed. Needs a QApplication.
void ShowConfigureWindow(RunContext& run);
// Shows a start-up error in the standard error box (when there is a display to show it
// on) and on stderr.
void ShowStartupError(const std::string& message);

}  // namespace cvapp
