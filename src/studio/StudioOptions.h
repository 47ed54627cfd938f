// The command line of cvstudio: `cvstudio [-o OUT.cvp] [--engine ENGINE] [--fps] [FILE]`.
#pragma once

#include <span>
#include <string>

#include <QStringList>

#include "platform/OptionTable.h"

namespace cv::studio {

struct StudioOptions {
  std::string File;    // a picture or a project to open
  std::string Output;  // -o: the .cvp that Save writes
  std::string Engine;  // --engine: the engine Make Screensaver copies
  bool Fps = false;    // --fps: print the preview's frame rate once per second
  bool Help = false;
  bool Version = false;  // --version: print the name and version
  std::string Error;   // set when the command line is not understood
};

// The options, as the usage text shows them.
extern const std::span<const OptionRow> kStudioOptions;
// The text of --help.
std::string StudioUsage();

// Parses the arguments after the program name. It needs no application object, so it runs
// before the toolkit starts (and --help works without a display); the toolkit's own options
// (-platform NAME, -style NAME, ...) are left to the toolkit, which takes them out itself.
StudioOptions ParseStudioArguments(const QStringList& args);

}  // namespace cv::studio
