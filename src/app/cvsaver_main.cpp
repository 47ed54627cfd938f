// cvsaver: the screensaver engine and, with a content package appended, a screensaver.
// Reads the usual screensaver switch (optionally after `--package FILE`), prepares the
// project by extracting the content package into the work folder, runs the mode and
// removes the extracted files again.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "app/ConfigMode.h"
#include "app/Messages.h"
#include "app/Modes.h"
#include "app/RunContext.h"
#include "platform/OptionTable.h"
#include "platform/Platform.h"
#include "platform/SessionBus.h"
#include "platform/Text.h"
#include "platform/TerminationSignals.h"
#include "shell/ContentPackage.h"
#include "shell/CommandLineSettings.h"
#include "shell/HackOptions.h"
#include "show/PictureLoader.h"

namespace {

// The screensaver switches and the options before them; the settings and XScreenSaver's
// options have their tables beside their parsers.
constexpr cv::OptionRow kSwitchRows[] = {
    {"/S", "", "run full-screen"},
    {"/C, or none", "", "the configuration windows"},
    {"/P", "<id>", "draw the preview picture into the X11 window <id> (decimal)"},
    {"/A", "<id>", "change the password: no such service on Linux, ends at once"},
};
constexpr cv::OptionRow kEngineRows[] = {
    {"--package", "FILE", "read the content package from FILE instead of this program"},
    {"--max-fps", "N",
     "at most N frames per second, 0 for no pacing (default: one\n"
     "frame per display refresh)"},
    {"--fps", "", "print fps=<frames> cpu=<percent> on stderr every second"},
    {"--verbose", "", "show the sound system's and the toolkit's warnings on stderr"},
};
// Answered without a display and without reading the content package.
constexpr cv::OptionRow kInfoRows[] = {
    {"-h, --help", "", "this text"},
    {"--version", "", "print the program's name and version"},
};

// After a wrong command line: where the options are told, on a line of its own.
int WrongCommandLine(const std::string& message) {
  cvapp::PrintError(message);
  cvapp::PrintNote("try 'cvsaver --help' for the options");
  return 1;
}

// After the clean-up, a run ended by a termination signal ends by that signal, as Unix
// programs do, so that the screensaver framework sees the end it asked for and not an exit
// status. Otherwise returns code.
// signalEnds false: a termination signal is the normal end (the wallpaper's), and the exit
// status says so.
int EndAfterCleanup(int code, bool signalEnds = true) {
  const int sig = signalEnds ? cv::TerminationSignal() : 0;
  if (sig == 0) {
    // A picture load given up by the show may still be ending on its thread (a long decode):
    // the process ends without waiting for it and without the static destructors it could
    // still meet.
    if (cv::LoadsLeftRunning() > 0) {
      std::fflush(nullptr);
      std::_Exit(code);
    }
    return code;
  }
  std::fflush(nullptr);
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  cvapp::RunContext run;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string package;  // empty: the running executable
  // The whole text of --help; the manual page cvsaver(1) says the same at more length.
  const std::string help =
      "usage: cvsaver [--package FILE] [--max-fps N] [--fps] [--verbose] [SETTINGS] [/S | /C | /P <id> | /A <id>]\n"
      "       cvsaver [--package FILE] [SETTINGS] XSCREENSAVER-OPTIONS\n"
      "       cvsaver [--package FILE] [SETTINGS] --wallpaper [--root] [--max-fps N] [--on-battery MODE]\n"
      "       cvsaver --help | --version\n"
      "\n"
      "The screensaver engine; with a content package appended (cvtool pack) a screensaver.\n"
      "Switches (also with - or no prefix, any letter case; the first two characters count):\n" +
      cv::FormatOptionRows(kSwitchRows, 22) + "Before the switch:\n" + cv::FormatOptionRows(kEngineRows, 22) +
      "Alone:\n" + cv::FormatOptionRows(kInfoRows, 22) +
      "Settings, anywhere on the command line, laid over the user settings for this run:\n" +
      cv::CommandLineSettingsUsage() +
      "The live wallpaper (input does not end it; SIGTERM or SIGINT does, with status 0):\n" +
      cv::WallpaperUsage() + cv::HackUsage();
  while (!args.empty() && (args[0] == "--package" || args[0] == "--max-fps" || args[0] == "--fps" ||
                           args[0] == "--verbose")) {
    if (args[0] == "--fps" || args[0] == "--verbose") {
      (args[0] == "--fps" ? run.ShowFps : run.Verbose) = true;
      args.erase(args.begin());
      continue;
    }
    if (args.size() < 2) return WrongCommandLine("Missing value for " + args[0]);
    if (args[0] == "--package") {
      package = args[1];
    } else {
      // Passes per second of the saver's idle loop; 0 runs it unpaced.
      char* end = nullptr;
      const long fps = std::strtol(args[1].c_str(), &end, 10);
      if (args[1].empty() || *end != '\0' || fps < 0 || fps > 10000)
        return WrongCommandLine("--max-fps needs a number from 0 to 10000");
      run.MaxFps = static_cast<int>(fps);
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  run.ProgramPath = package.empty() ? cv::ExecutablePath() : package;
  run.PackageSource = package.empty() ? cv::RunningImagePath() : package;
  // Settings options may stand anywhere; they are taken out before the switch is read.
  try {
    run.Settings = cv::TakeCommandLineSettings(args);
  } catch (const std::exception& e) {
    return WrongCommandLine(e.what());
  }
  // Before any thread: it may set an environment variable. A session bus is used only where
  // one runs already (the configuration's wallpaper portal lives there); none is started: a
  // bus daemon started through dbus-launch stays until the X server ends, has no portal, and
  // the launch can leave the configuration window waiting for good.
  cv::MarkSessionBusUnreachable(false);
  if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(help.c_str(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::puts(cvapp::VersionLine().c_str());
    return 0;
  }
  // The wallpaper: before XScreenSaver's conventions, which its --root would otherwise be.
  if (cv::IsWallpaperCommandLine(args)) {
    cv::WallpaperOptions wallpaper;
    try {
      wallpaper = cv::ParseWallpaperOptions(args, run.MaxFps);
    } catch (const std::exception& e) {
      return WrongCommandLine(e.what());
    }
    if (wallpaper.Help) {
      std::fputs(help.c_str(), stdout);
      return 0;
    }
    run.Arguments = args;
    // No sound: the sound system is left alone.
    cvapp::SetOutputVerbosity(run.Verbose, false);
    try {
      cv::InstallTerminationPipe();
      cvapp::PrepareProject(run);
      const int code = cvapp::RunWallpaperMode(run, wallpaper);
      cv::RemoveExtractedFiles(run.ProgramPath);
      return EndAfterCleanup(code, false);
    } catch (const std::exception& e) {
      cv::RemoveExtractedFiles(run.ProgramPath);
      return cvapp::ReportStartupError(e.what());
    }
  }
  // XScreenSaver's conventions (-root, -window-id, ...) come before the screensaver switch.
  if (cv::IsHackCommandLine(args)) {
    cv::HackOptions hack;
    try {
      hack = cv::ParseHackOptions(args);
    } catch (const std::exception& e) {
      return WrongCommandLine(e.what());
    }
    if (hack.help) {
      std::fputs(help.c_str(), stdout);
      return 0;
    }
    run.Arguments = args;
    cvapp::SetOutputVerbosity(run.Verbose || hack.verbose);
    try {
      // A signal during the extraction is handled once the show's event loop runs.
      cv::InstallTerminationPipe();
      cvapp::PrepareProject(run);
      const int code = cvapp::RunHackMode(run, hack);
      cv::RemoveExtractedFiles(run.ProgramPath);
      return EndAfterCleanup(code);
    } catch (const std::exception& e) {
      cv::RemoveExtractedFiles(run.ProgramPath);
      return cvapp::ReportStartupError(e.what());
    }
  }
  run.Arguments = args;
  const std::string first = run.FirstArgument();
  const std::string second = args.size() < 2 ? std::string() : cv::Upper(args[1]);

  const cv::SaverMode mode = cv::DecodeMode(first);
  // The configure mode plays sound only in the show of one picture, and quiets the sound
  // system there.
  if (mode == cv::SaverMode::Run || mode == cv::SaverMode::Configure || mode == cv::SaverMode::Preview)
    cvapp::SetOutputVerbosity(run.Verbose, mode != cv::SaverMode::Configure);
  try {
    switch (mode) {
      case cv::SaverMode::ChangePassword:
        cv::ChangePassword(second);
        return 0;
      case cv::SaverMode::Run: {
        cv::InstallTerminationPipe();
        cvapp::PrepareProject(run);
        int code = cvapp::RunSaverMode(run);
        cv::RemoveExtractedFiles(run.ProgramPath);
        return EndAfterCleanup(code);
      }
      case cv::SaverMode::Configure: {
        cv::InstallTerminationPipe();
        const std::jthread fonts = cvapp::StartFontConfigurationLoad();
        bool prepared = false;
        // The mode prepares the project itself, beside the toolkit's start.
        int code = cvapp::RunConfigureMode(run, prepared);
        cv::RemoveExtractedFiles(run.ProgramPath);
        // Not prepared: the mode has reported the start-up error.
        return prepared ? EndAfterCleanup(code) : code;
      }
      case cv::SaverMode::Preview:
        // The extracted files stay for the next run to overwrite.
        cvapp::PrepareProject(run);
        return cvapp::RunPreviewMode(run, second);
      case cv::SaverMode::None:
        return 0;
    }
  } catch (const std::exception& e) {
    // A failed start leaves nothing behind in the work folder.
    cv::RemoveExtractedFiles(run.ProgramPath);
    return cvapp::ReportStartupError(e.what());
  }
  return 0;
}
