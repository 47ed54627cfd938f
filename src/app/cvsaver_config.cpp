#include "app/ConfigMode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QMessageBox>

#include "config/FCVConfigWindow.h"
#include "config/uCVForms.h"
#include "saver/FCVScrSvr.h"
#include "shell/CVMProject.h"

namespace cvapp {

cv::TCVForms& ProjectForms() {
  static cv::TCVForms forms;
  return forms;
}

void LoadConfigForms(cv::TCVMProject& project) { ProjectForms().LoadFromFile(project.UISetting.UIFile); }

void ShowConfigureWindow(cv::TCVMProject& project) {
  cv::ConfigServices().RunSinglePicture = [](cv::TCVMProject& p, const std::string& file) {
    cv::RunSinglePicture(p, file);
  };
  cv::ShowDesignedForm(ProjectForms(), project, "MainWindow");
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

void ShowStartupError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (!CanShowBox()) return;
  std::unique_ptr<QApplication> app;
  static int argc = 1;
  static char name[] = "cvsaver";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) app = std::make_unique<QApplication>(argc, argv);
  QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), QString::fromStdString(message));
}

}  // namespace cvapp
