// The configure mode: the author's forms, loaded once at start, shown from "MainWindow".
#pragma once

#include <string>
#include <thread>

namespace cvapp {

struct RunContext;

// Loads the font configuration on the returned thread, which is joined when it ends. The
// first configuration window measures its texts, which makes the toolkit load the
// configuration then, on the way to the window's appearing; started at the mode's beginning
// it is loaded by that time, while the package was extracted and the toolkit started on the
// main thread.
std::jthread StartFontConfigurationLoad();

// Connects to the session bus on the returned thread, which is joined when it ends. The
// toolkit's accessibility bridge connects when the first window sets its first text, and
// waits for the bus there, on the way to the window's appearing; started before the toolkit,
// the connection is made by then. Call it on the main thread, which it marks as the
// toolkit's main thread first, and let the thread end before the toolkit's application
// object.
std::jthread StartSessionBusConnection();

// Loads run.Forms from the project's form definition file. Throws when the file cannot be
// read.
void LoadConfigForms(RunContext& run);
// Shows "MainWindow" modally and returns when it has closed. Needs a QApplication.
void ShowConfigureWindow(RunContext& run);
// Shows a start-up error on stderr and, when withBox and there is a display to show it on,
// in the standard error box.
void ShowStartupError(const std::string& message, bool withBox = true);
// From now on the program's own boxes are titled with a single space (once the toolkit is set
// up for a mode's windows); before, the box of a start-up error has the toolkit's own title,
// the program's name. Window titles are left alone: each window's title is its caption.
void TitleMessageBoxes();

}  // namespace cvapp
