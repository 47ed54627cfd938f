// cvsaver: the screensaver engine and, with a content package appended, a screensaver.
// Reads the usual screensaver switch (optionally after `--package FILE`), prepares the
// project by extracting the content package into the work folder, runs the mode and
// removes the extracted files again.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/Modes.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/TerminationSignals.h"
#include "saver/SaverWindow.h"
#include "shell/ScreensaverProject.h"
#include "shell/ContentPackage.h"
#include "shell/CommandLineSettings.h"
#include "shell/HackOptions.h"
#include "shell/WorkFolder.h"

namespace {

void PrepareProject(cv::ScreensaverProject& project) {
  // The canonical path when the file exists; otherwise the path as given, for the message.
  std::string package = cv::ExpandLongPath(cv::ProgramPath());
  if (package.empty()) package = cv::ProgramPath();
  cv::ExtractContentPackage(project, package);
  cvapp::LoadProjectForms(project);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cv::SaverOptions saverOptions;
  const char* usage = "usage: cvsaver [--package FILE] [--max-fps N] [--fps] [/S | /C | /P <id> | /A <id>]\n";
  while (!args.empty() && (args[0] == "--package" || args[0] == "--max-fps" || args[0] == "--fps")) {
    if (args[0] == "--fps") {
      saverOptions.ShowFps = true;
      args.erase(args.begin());
      continue;
    }
    if (args.size() < 2) {
      std::fprintf(stderr, "%s", usage);
      return 1;
    }
    if (args[0] == "--package") {
      cv::SetProgramPath(args[1]);
    } else {
      // Passes per second of the saver's idle loop; 0 runs it unpaced.
      char* end = nullptr;
      const long fps = std::strtol(args[1].c_str(), &end, 10);
      if (args[1].empty() || *end != '\0' || fps < 0 || fps > 10000) {
        std::fprintf(stderr, "cvsaver: --max-fps needs a number from 0 to 10000\n");
        return 1;
      }
      saverOptions.MaxFps = static_cast<int>(fps);
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  cv::SetSaverOptions(saverOptions);
  // Settings options may stand anywhere; they are taken out before the switch is read.
  try {
    cv::SetCommandLineSettings(cv::TakeCommandLineSettings(args));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cvsaver: %s\n%s%s", e.what(), usage, cv::kCommandLineSettingsUsage);
    return 1;
  }
  // XScreenSaver's conventions (-root, -window-id, ...) come before the screensaver switch.
  if (cv::IsHackCommandLine(args)) {
    cv::HackOptions hack;
    try {
      hack = cv::ParseHackOptions(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cvsaver: %s\n%s", e.what(), cv::kHackUsage);
      return 1;
    }
    if (hack.help) {
      std::printf("%s", cv::kHackUsage);
      return 0;
    }
    cv::SetProgramArguments(args);
    cv::ScreensaverProject project;
    try {
      // A signal during the extraction is handled once the show's event loop runs.
      cv::InstallTerminationPipe();
      PrepareProject(project);
      const int code = cvapp::RunHackMode(project, hack);
      cv::RemoveExtractedFiles(project);
      return code;
    } catch (const std::exception& e) {
      return cvapp::ReportStartupError(e.what());
    }
  }
  cv::SetProgramArguments(args);
  const std::string first = args.empty() ? std::string() : args[0];
  const std::string second = args.size() < 2 ? std::string() : cv::Upper(args[1]);

  cv::ScreensaverProject project;
  try {
    switch (cv::DecodeMode(first)) {
      case cv::SaverMode::ChangePassword:
        cv::ChangePassword(second);
        return 0;
      case cv::SaverMode::Run: {
        cv::InstallTerminationPipe();
        PrepareProject(project);
        int code = cvapp::RunSaverMode(project);
        cv::RemoveExtractedFiles(project);
        return code;
      }
      case cv::SaverMode::Configure: {
        cv::InstallTerminationPipe();
        PrepareProject(project);
        int code = cvapp::RunConfigureMode(project);
        cv::RemoveExtractedFiles(project);
        return code;
      }
      case cv::SaverMode::Preview:
        // The extracted files stay for the next run to overwrite.
        PrepareProject(project);
        return cvapp::RunPreviewMode(project, second);
      case cv::SaverMode::None:
        return 0;
    }
  } catch (const std::exception& e) {
    // The clean-up is skipped: the extracted files stay in the work folder.
    return cvapp::ReportStartupError(e.what());
  }
  return 0;
}
