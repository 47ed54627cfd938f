// cvstudio: the picture project editor. `cvstudio [-o OUT.cvp] [FILE]`.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include "i18n/Translations.h"
#include "platform/SessionBus.h"
#include "studio/StudioOptions.h"
#include "studio/StudioWindow.h"
#include "studio/WaterAnimation.h"

namespace {

// The toolkit ends the process (an abort) when its platform cannot start, as without a
// display or with one that does not answer. While the application object is made, its lines
// wait here: that end gives one line and exit status 1 in their place, a good start prints
// them as the toolkit would have.
std::vector<QString> startLines;

void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    startLines.push_back(qFormatLogMessage(type, context, message));
    return;
  }
  std::fputs("cvstudio: error: cannot open the display\n", stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // Read before the toolkit starts: --help and a wrong option need no display.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const cv::studio::StudioOptions options = cv::studio::ParseStudioArguments(args);
  if (options.Help) {
    std::fputs(cv::studio::StudioUsage().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("cvstudio %s\n", CV_VERSION);
    return 0;
  }
  if (!options.Error.empty()) {
    std::fprintf(stderr, "cvstudio: %s\n%s", options.Error.c_str(), cv::studio::StudioUsage().c_str());
    return 1;
  }

  cv::MarkSessionBusUnreachable(false);
  // Outside a Wayland session the toolkit would still try its Wayland platform first (when it
  // is installed), whose library prints a complaint of its own before the X11 platform is
  // tried: the X11 platform is asked for at once.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qgetenv("XDG_SESSION_TYPE") != "wayland")
    qputenv("QT_QPA_PLATFORM", "xcb");
  qInstallMessageHandler(&StartMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  cv::InstallTranslators(app);
  for (const QString& line : startLines) std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  startLines.clear();
  QApplication::setOrganizationName("cvsaver");
  QApplication::setApplicationName("cvstudio");
  // No application display name: the toolkit would append it to every window's title.
  QApplication::setDesktopFileName("cvstudio");
  // Outside a desktop that names its icon theme, the toolbar icons come from Adwaita.
  QIcon::setFallbackThemeName("Adwaita");
  // Its own icon once installed (hicolor), the theme's graphics icon from a build tree.
  QApplication::setWindowIcon(QIcon::fromTheme("cvstudio", QIcon::fromTheme("applications-graphics")));

  cv::studio::StudioWindow window;
  if (!options.Output.empty())
    window.SetOutputPath(QFileInfo(QString::fromStdString(options.Output)).absoluteFilePath());
  if (!options.Engine.empty()) window.SetEngine(options.Engine);
  if (options.Fps) window.Animation().Meter().SetOutput(stderr);
  window.show();
  // Keys work at once, also without a window manager to give the new window the focus.
  window.activateWindow();
  if (!options.File.empty()) {
    const QString file = QString::fromStdString(options.File);
    // Opened once the window is on screen, so an error message has a parent to sit on.
    QTimer::singleShot(0, &window, [&window, file] { window.OpenFile(file); });
  }
  return QApplication::exec();
}
