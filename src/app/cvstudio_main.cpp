// cvstudio: the picture project editor. `cvstudio [-o OUT.cvp] [FILE]`.
#include <cstdio>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include "platform/SessionBus.h"
#include "studio/StudioOptions.h"
#include "studio/StudioWindow.h"
#include "studio/WaterAnimation.h"

int main(int argc, char** argv) {
  cv::MarkSessionBusUnreachable();
  QApplication app(argc, argv);
  QApplication::setOrganizationName("cvsaver");
  QApplication::setApplicationName("cvstudio");
  QApplication::setApplicationDisplayName("cvstudio");
  QApplication::setDesktopFileName("cvstudio");
  // Outside a desktop that names its icon theme, the toolbar icons come from Adwaita.
  QIcon::setFallbackThemeName("Adwaita");
  QApplication::setWindowIcon(QIcon::fromTheme("applications-graphics"));

  QStringList args = QApplication::arguments();
  args.removeFirst();
  const cv::studio::StudioOptions options = cv::studio::ParseStudioArguments(args);
  if (options.Help) {
    std::fputs(cv::studio::kStudioUsage, stdout);
    return 0;
  }
  if (!options.Error.empty()) {
    std::fprintf(stderr, "cvstudio: %s\n%s", options.Error.c_str(), cv::studio::kStudioUsage);
    return 1;
  }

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
