// The command line of XScreenSaver's conventions ("hack mode"): the framework starts a
// screensaver with X11-style options such as -root instead of a screensaver switch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/OptionTable.h"

namespace cv {

struct HackOptions {
  enum class Target {
    Window,    // --window, or no target given: a 1280 x 720 window of its own
    Root,      // --root: $XSCREENSAVER_WINDOW, else the root window
    WindowId,  // --window-id ID, whatever else stands beside it
  };
  Target target = Target::Window;
  uint64_t windowId = 0;  // for WindowId
  bool showFps = false;   // --fps: the frame rate drawn on the picture
  bool verbose = false;   // --verbose: the sound system's and the toolkit's warnings on stderr
  bool help = false;      // --help
};

// The options of hack mode, as a usage text shows them (with two dashes).
extern const std::span<const OptionRow> kHackOptions;
// The usage text of hack mode.
std::string HackUsage();

// True when the arguments are in hack mode: the first one starts with "-" and is not one of
// the screensaver switches ("-S", "-C", "-P", "-A" and their longer forms), and one of them
// is an option of the framework's (root, window-id, window, fps, help, install, ...) with one
// dash or two: XScreenSaver 6 writes and passes the two-dash form.
bool IsHackCommandLine(const std::vector<std::string>& args);

// Reads hack-mode arguments, each with one dash or two: root, window-id ID (decimal or 0x
// hex), window, fps, no-fps, verbose, help; install, noinstall, visual ID and mono are
// accepted and ignored. A window id wins over root and window wherever it stands (the
// settings dialog's preview passes "--root --window-id ID"); between root and window the
// last one counts. Throws cv::Error naming the argument for anything else or a bad window id.
HackOptions ParseHackOptions(const std::vector<std::string>& args);

// A window id in decimal or, with "0x", in hex, blanks around it allowed: how the framework's
// programs read $XSCREENSAVER_WINDOW. Returns false for an empty, non-numeric or zero id.
bool ParseWindowIdText(const std::string& text, uint64_t& id);

}  // namespace cv
