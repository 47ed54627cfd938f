#include "app/ConfigMode.h"
#include "app/Messages.h"
#include "app/Modes.h"
#include "app/RunContext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include "config/ConfigWindow.h"
#include "forms/FormDefinitionFile.h"
#include "i18n/Translations.h"
#include "saver/SaverWindow.h"
#include "saver/TerminationWatcher.h"
#include "shell/ScreensaverProject.h"

namespace cvapp {

std::jthread StartFontConfigurationLoad() {
  return std::jthread([] { FcInit(); });
}

std::jthread StartSessionBusConnection() {
  // The toolkit takes the first thread that asks for its thread data as its main thread.
  QThread::currentThread();
  return std::jthread([] { QDBusConnection::sessionBus(); });
}

void LoadConfigForms(RunContext& run) { run.Forms.LoadFromFile(run.Project.UISetting.UIFile); }

void ShowConfigureWindow(RunContext& run) {
  cv::ConfigSession session{run.Forms, run.Project, run.ProgramPath, run.FirstArgument(),
                            cv::StandardConfigServices()};
  // The configuration layer does not know the saver: the entry point hands it the show.
  session.Services.RunSinglePicture = [saver = run.ForSaver(), verbose = run.Verbose](cv::ScreensaverProject& p,
                                                                                     const std::string& file) {
    // The mode's only sound plays here; the sound system is quieted when it is first needed.
    QuietSoundSystem(verbose);
    cv::RunSinglePicture(p, file, saver);
  };
  cv::ShowDesignedForm(session, "MainWindow");
}

namespace {

// A box needs a screen somebody looks at: none without a display, none on the offscreen
// platform (where it would wait for a click forever).
bool CanShowBox() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0)) {
    return false;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

}  // namespace

namespace {
bool gBoxesTitled = false;
}  // namespace

void TitleMessageBoxes() { gBoxesTitled = true; }

void ShowStartupError(const std::string& message, bool withBox) {
  PrintError(message);
  if (!withBox || !CanShowBox()) return;
  std::unique_ptr<QApplication> app;
  static int argc = 1;
  static char name[] = "cvsaver";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    app = std::make_unique<QApplication>(argc, argv);
    cv::InstallTranslators(*app);
  }
  const QString title = gBoxesTitled ? QStringLiteral(" ") : QGuiApplication::applicationDisplayName();
  // The box ends on the first termination signal too (the handlers are installed before the
  // package is read, and would otherwise only note the signal).
  cv::TerminationWatcher terminate;
  QMessageBox::critical(nullptr, title, cv::TranslatedMessage(message));
}

}  // namespace cvapp
