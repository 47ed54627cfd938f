// Mode bodies until the saver and configuration windows exist.
#include <cstdio>
#include <memory>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <thread>
#include <string>

#include <xcb/xcb.h>

#include "app/ConfigMode.h"
#include "app/Messages.h"
#include "app/Modes.h"
#include "app/RunContext.h"
#include "i18n/Translations.h"
#include "platform/Platform.h"
#include "platform/SoundLock.h"
#include "saver/SaverAudio.h"
#include "saver/SaverWindow.h"
#include "saver/HackMode.h"
#include "saver/PreviewWindow.h"
#include "saver/WallpaperMode.h"
#include "saver/TerminationWatcher.h"
#include "shell/ContentPackage.h"
#include "shell/HackOptions.h"

namespace cvapp {

namespace {

// The user-interface layer of the modes with windows: a QApplication for the mode's
// duration (unless one exists), its boxes titled with a single space. (No application
// display name: the toolkit would append it to every window's title.)
class UiApplication {
 public:
  // titled false: the title is left to SetTitle, so that an error box shown before it has
  // the toolkit's own title, as the box of an error before the toolkit started has.
  explicit UiApplication(bool titled = true) {
    if (QApplication::instance() == nullptr) {
      app_ = std::make_unique<QApplication>(argc_, argv_);
      cv::InstallTranslators(*app_);
    }
    if (titled) SetTitle();
  }
  static void SetTitle() { TitleMessageBoxes(); }

 private:
  int argc_ = 1;
  char name_[8] = "cvsaver";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace

void PrepareProject(RunContext& run) {
  cv::ExtractContentPackage(run.Project, run.PackagePath(), run.ResolvedProgramPath());
  LoadProjectForms(run);
}

void LoadProjectForms(RunContext& run) { LoadConfigForms(run); }

namespace {

// The toolkit's lines, in its own format (QT_MESSAGE_PATTERN), after the program's name.
void PrefixedMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  PrintNote(qFormatLogMessage(type, context, message).toLocal8Bit().toStdString());
}

// Keeps the toolkit's errors, drops its debug, information and warning lines.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  PrefixedMessages(type, context, message);
}

}  // namespace

void QuietSoundSystem(bool verbose) {
  static bool quiet = false;
  if (verbose || quiet) return;
  quiet = true;
  cv::SilenceSoundSystemMessages();
}

void SetOutputVerbosity(bool verbose, bool sound) {
  if (verbose) {
    qInstallMessageHandler(&PrefixedMessages);
    return;
  }
  qInstallMessageHandler(&QuietMessages);
  if (sound) QuietSoundSystem(verbose);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) {
    try {
      std::string folder = cv::TempFolder();  // private: mode 0700, owned by the user
      folder.pop_back();
      setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    } catch (const std::exception&) {
      // No private folder: the toolkit then says so itself.
    }
  }
}

namespace {

// Defined with the other questions about the toolkit's start, below.
bool DisplayUnreachable();
int ReportNoDisplay();

// One process per monitor plays the sound: the others of the same screensaver stay silent.
bool TakeSoundLock(cv::SoundLock& lock, RunContext& run) {
  const bool mayPlay = lock.TryAcquire(run.ResolvedProgramPath());
  run.Silenced = !mayPlay;
  return mayPlay;
}

}  // namespace

int RunSaverMode(RunContext& run) {
  if (DisplayUnreachable()) return ReportNoDisplay();
  UiApplication ui;
  cv::TerminationWatcher terminate;
  cv::SoundLock lock;
  TakeSoundLock(lock, run);
  cv::RunScreenSaver(run.Project, run.ForSaver());
  return 0;
}

int RunHackMode(RunContext& run, const cv::HackOptions& options) {
  if (DisplayUnreachable()) return ReportNoDisplay();
  UiApplication ui;
  cv::TerminationWatcher terminate;
  cv::SoundLock lock;
  TakeSoundLock(lock, run);
  return cv::RunHackMode(run.Project, options, run.ForSaver());
}

namespace {

bool WaylandSession();
bool WindowlessPlatform();

}  // namespace

int RunWallpaperMode(RunContext& run, const cv::WallpaperOptions& options) {
  if (WaylandSession()) {
#ifdef CV_HAVE_WAYLAND
    return RunWaylandWallpaper(run, options);
#else
    PrintError("this cvsaver was built without Wayland: no wallpaper on a Wayland session");
    return 1;
#endif
  }
  if (DisplayUnreachable()) return ReportNoDisplay();
  UiApplication ui;
  cv::TerminationWatcher terminate;
  return cv::RunWallpaper(run.Project, options, run.ForSaver());
}

namespace {

// The wallpaper's session: Wayland when a compositor is named ($WAYLAND_DISPLAY), unless the
// toolkit's platform is named as X11 (XWayland) or one without a screen.
bool WaylandSession() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return false;
  const char* named = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = named ? named : "";
  return platform != "xcb" && !WindowlessPlatform();
}

// Whether the toolkit runs on a platform without a screen: the offscreen or minimal one.
bool WindowlessPlatform() {
  const char* named = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = named ? named : "";
  return platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0;
}

// Whether starting the toolkit is sure not to end the process. It ends it when its platform
// cannot start: the X11 platform without a display that answers, or a platform the toolkit
// picks itself (a Wayland session's). The offscreen and minimal platforms always start.
bool ToolkitWillStart() {
  if (WindowlessPlatform()) return true;
  const char* named = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = named ? named : "";
  if (platform.empty()) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0)) return false;
  } else if (platform != "xcb") {
    return false;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  // The toolkit's own first step: a connection to the display.
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

// Whether the toolkit is sure not to find a display: the X11 platform (named, or the one it
// picks outside a Wayland session) without a display, or with one that does not answer. A
// platform the toolkit picks itself in a Wayland session cannot be judged from here.
bool DisplayUnreachable() {
  if (WindowlessPlatform()) return false;
  const char* named = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = named ? named : "";
  if (!platform.empty() && platform != "xcb") return false;
  if (platform.empty()) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0)) return false;
  }
  return !ToolkitWillStart();
}

// Says that the display cannot be opened, in one line, where the toolkit would abort the
// process. Returns the exit code.
int ReportNoDisplay() {
  std::fprintf(stderr, "cvsaver: error: cannot open the display\n");
  return 1;
}

}  // namespace

int RunConfigureMode(RunContext& run, bool& prepared) {
  prepared = false;
  std::unique_ptr<UiApplication> ui;
  // Joined before the toolkit ends.
  std::jthread bus;
  try {
    if (ToolkitWillStart()) {
      // The extraction and the forms overlap the toolkit's start, which takes longer. The
      // package's absence is the usual start-up error and is found first, as below.
      cv::RequireContentPackage(run.PackagePath(), run.ResolvedProgramPath());
      if (!WindowlessPlatform()) bus = StartSessionBusConnection();
      // get() rethrows the preparation's error; an error of the toolkit's start leaves the
      // future's destructor to wait for the thread.
      auto preparation = std::async(std::launch::async, [&run] { PrepareProject(run); });
      ui = std::make_unique<UiApplication>(false);
      preparation.get();
    } else {
      // The toolkit may end the process: the package's errors come first.
      PrepareProject(run);
      if (DisplayUnreachable()) return ReportNoDisplay();
      ui = std::make_unique<UiApplication>(false);
    }
  } catch (const std::exception& e) {
    return ReportStartupError(e.what());
  }
  prepared = true;
  UiApplication::SetTitle();
  // A termination signal closes the forms the normal way, so the selection is saved.
  cv::TerminationWatcher terminate;
  ShowConfigureWindow(run);
  return 0;
}

int RunPreviewMode(RunContext& run, const std::string& secondArg) {
  const cv::ScreensaverProject& project = run.Project;
  if (project.Setting.PreviewFile.empty()) return 0;
  try {
    cv::DrawPreviewInto(cv::ParseWindowId(secondArg), project.Setting.PreviewFile);
  } catch (const std::exception& e) {
    PrintError(e.what());
    return 1;
  }
  return 0;
}

int ReportStartupError(const std::string& message) {
  ShowStartupError(message, !DisplayUnreachable());
  return 1;
}

}  // namespace cvapp
