// Mode bodies until the saver and configuration windows exist.
#include <cstdio>
#include <memory>

#include <QApplication>

#include <cstdlib>
#include <exception>
#include <string>

#include "app/ConfigMode.h"
#include "app/Modes.h"
#include "app/RunContext.h"
#include "platform/Platform.h"
#include "platform/SoundLock.h"
#include "saver/SaverAudio.h"
#include "saver/SaverWindow.h"
#include "saver/HackMode.h"
#include "saver/PreviewWindow.h"
#include "saver/TerminationWatcher.h"
#include "shell/HackOptions.h"

namespace cvapp {

namespace {

// The user-interface layer of the modes with windows: a QApplication for the mode's
// duration (unless one exists), titled with a single space.
class UiApplication {
 public:
  UiApplication() {
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationDisplayName(QStringLiteral(" "));
  }

 private:
  int argc_ = 1;
  char name_[8] = "cvsaver";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace

void LoadProjectForms(RunContext& run) { LoadConfigForms(run); }

namespace {

// Keeps the toolkit's errors, drops its debug, information and warning lines.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

void SetOutputVerbosity(bool verbose) {
  if (verbose) return;
  qInstallMessageHandler(&QuietMessages);
  cv::SilenceSoundSystemMessages();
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

// One process per monitor plays the sound: the others of the same screensaver stay silent.
bool TakeSoundLock(cv::SoundLock& lock, RunContext& run) {
  const bool mayPlay = lock.TryAcquire(run.ResolvedProgramPath());
  run.Silenced = !mayPlay;
  return mayPlay;
}

}  // namespace

int RunSaverMode(RunContext& run) {
  UiApplication ui;
  cv::TerminationWatcher terminate;
  cv::SoundLock lock;
  TakeSoundLock(lock, run);
  cv::RunScreenSaver(run.Project, run.ForSaver());
  return 0;
}

int RunHackMode(RunContext& run, const cv::HackOptions& options) {
  UiApplication ui;
  cv::TerminationWatcher terminate;
  cv::SoundLock lock;
  TakeSoundLock(lock, run);
  return cv::RunHackMode(run.Project, options, run.ForSaver());
}

int RunConfigureMode(RunContext& run) {
  UiApplication ui;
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
    std::fprintf(stderr, "cvsaver: %s\n", e.what());
    return 1;
  }
  return 0;
}

int ReportStartupError(const std::string& message) {
  ShowStartupError(message);
  return 1;
}

}  // namespace cvapp
