// The command line of cvstudio: `cvstudio [-o OUT.cvp] [FILE]`.
#pragma once

#include <string>

#include <QStringList>

namespace cv::studio {

struct StudioOptions {
  std::string File;    // a picture or a project to open
  std::string Output;  // -o: the .cvp that Save writes
  std::string Engine;  // --engine: the engine Make Screensaver copies
  bool Fps = false;    // --fps: print the preview's frame rate once per second
  bool Help = false;
  std::string Error;   // set when the command line is not understood
};

inline constexpr char kStudioUsage[] =
    "usage: cvstudio [-o OUT.cvp] [--engine ENGINE] [--fps] [FILE]\n"
    "\n"
    "Edits a water picture project: paint where the water moves, set the waves and the\n"
    "weather, watch the live preview and make a screensaver.\n"
    "  FILE            a picture (.jpg .bmp .gif .png .webp) to start a new project from,\n"
    "                  or a picture project (.cvp) to edit\n"
    "  -o OUT.cvp      the project file that Save writes (without it, Save asks for a\n"
    "                  name when the project is new)\n"
    "  --engine ENGINE the engine Make Screensaver copies (default: the cvsaver beside\n"
    "                  cvstudio; a sanitizer build is used only when named here)\n"
    "  --fps           print fps=<frames> cpu=<percent of one core> once per second while\n"
    "                  the live preview runs\n";

// Parses the arguments after the program name.
StudioOptions ParseStudioArguments(const QStringList& args);

}  // namespace cv::studio
