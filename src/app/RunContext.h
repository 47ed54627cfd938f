// The state of one run of cvsaver. main builds it once from the command line and hands it
// down; each layer below receives only the part it needs (the saver its SaverOptions, the
// configuration windows a ConfigSession, the shell functions the program path).
#pragma once

#include <string>
#include <vector>

#include "forms/FormDefinitionFile.h"
#include "shell/CommandLineSettings.h"
#include "shell/ScreensaverProject.h"

namespace cv {
struct SaverOptions;
}

namespace cvapp {

struct RunContext {
  // The program the run belongs to: the file of `--package FILE`, else the running
  // executable. The content package is read from it, and the work folder, the user settings
  // file and the wallpaper file are derived from it.
  std::string ProgramPath;
  // Where the content package's bytes are read: the file of `--package FILE`, else the
  // running image itself (/proc/self/exe), which stays readable when a reinstall replaced
  // the program's file while it runs. Empty: ProgramPath.
  std::string PackageSource;
  // The screensaver's own arguments, after the options taken out before the switch; the
  // first is the mode switch (or XScreenSaver's first option).
  std::vector<std::string> Arguments;
  // Options given before the switch: --max-fps N, --fps and --verbose.
  int MaxFps = -1;
  bool ShowFps = false;
  bool Verbose = false;
  // Settings options, laid over the user settings file for this run.
  cv::CommandLineSettings Settings;
  // Another process of the same screensaver plays the sound: this one stays silent.
  bool Silenced = false;
  // The project extracted from the program's content package, and the author's forms loaded
  // from its form definition file.
  cv::ScreensaverProject Project;
  cv::FormDefinitionFile Forms;

  // The first argument, or the empty text when there is none.
  std::string FirstArgument() const;
  // The program's canonical path when the file exists, else the path as given (which the
  // message that no content package was found then names).
  std::string ResolvedProgramPath() const;
  // The file the content package is read from: PackageSource, else ResolvedProgramPath().
  std::string PackagePath() const;
  // What the saver takes from the run.
  cv::SaverOptions ForSaver() const;
};

}  // namespace cvapp
