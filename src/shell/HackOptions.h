// The command line of XScreenSaver's conventions ("hack mode"): the framework starts a
// screensaver with X11-style options such as -root instead of a screensaver switch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv {

struct HackOptions {
  enum class Target {
    Window,    // -window, or no target given: a 1280 x 720 window of its own
    Root,      // -root: $XSCREENSAVER_WINDOW, else the root window
    WindowId,  // -window-id / --window-id ID
  };
  Target target = Target::Window;
  uint64_t windowId = 0;  // for WindowId
  bool showFps = false;   // -fps
  bool help = false;      // -help
};

// The usage text of hack mode.
extern const char* const kHackUsage;

// True when the arguments are in hack mode: the first one starts with "-" and is not one of
// the screensaver switches ("-S", "-C", "-P", "-A" and their longer forms), and one of them
// is an option of the framework's (-root, -window-id, -window, -fps, -help, -install, ...).
bool IsHackCommandLine(const std::vector<std::string>& args);

// Reads hack-mode arguments: -root, -window-id ID and --window-id ID (decimal or 0x hex),
// -window, -fps, -help; -install, -noinstall, -visual ID, -mono and -no-fps are accepted and
// ignored. Throws cv::Error naming the argument for anything else or a bad window id.
HackOptions ParseHackOptions(const std::vector<std::string>& args);

// A window id in decimal or, with "0x", in hex; hex also when forceHex (the framework's
// $XSCREENSAVER_WINDOW). Returns false for an empty, non-numeric or zero id.
bool ParseWindowIdText(const std::string& text, bool forceHex, uint64_t& id);

}  // namespace cv
