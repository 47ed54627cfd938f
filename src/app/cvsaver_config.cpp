#include "app/ConfigMode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QMessageBox>

#include "browse/BrowseFormClasses.h"
#include "browse/uCVPreview.h"
#include "browse/uCVThumbnail2.h"
#include "config/FCVConfigWindow.h"
#include "config/FormPictureControls.h"
#include "config/uCVForms.h"
#include "saver/FCVScrSvr.h"
#include "shell/CVMProject.h"

namespace cvapp {

cv::TCVForms& ProjectForms() {
  static cv::TCVForms forms;
  return forms;
}

void LoadConfigForms(cv::TCVMProject& project) { ProjectForms().LoadFromFile(project.UISetting.UIFile); }

namespace {

// The configuration window's view of the browsing controls. Each adapter is a child of its
// control, so it lives exactly as long.
class GridAdapter : public QObject, public cv::IThumbnailGrid {
 public:
  explicit GridAdapter(cv::TCVThumbnail2* grid) : QObject(grid), grid_(grid) {
    grid_->OnSelectItem = [this](QObject*, int item) {
      if (OnSelectItem) OnSelectItem(grid_, item);
    };
  }
  void SetPictures(const std::vector<std::string>* pictures) override {
    grid_->SetPictures(pictures ? *pictures : std::vector<std::string>());
  }
  bool GetCheckMark(int index) const override { return grid_->GetCheckMark(index); }
  void SetCheckMark(int index, bool checked) override { grid_->SetCheckMark(index, checked); }
  void SelectItem(int index) override { grid_->SelectItem(index); }

 private:
  cv::TCVThumbnail2* grid_;
};

class PreviewAdapter : public QObject, public cv::IPicturePreview {
 public:
  explicit PreviewAdapter(cv::TCVPreview* preview) : QObject(preview), preview_(preview) {}
  void LoadPicture(const std::string& path) override { preview_->SetPicture(path); }

 private:
  cv::TCVPreview* preview_;
};

template <class Adapter, class Control>
Adapter* AdapterOf(Control* control) {
  if (!control) return nullptr;
  for (QObject* child : control->children()) {
    if (auto* existing = dynamic_cast<Adapter*>(child)) return existing;
  }
  return new Adapter(control);
}

}  // namespace

void ShowConfigureWindow(cv::TCVMProject& project) {
  cv::RegisterBrowseFormClasses();
  cv::PictureControls().Grid = [](QWidget* w) -> cv::IThumbnailGrid* {
    return AdapterOf<GridAdapter>(qobject_cast<cv::TCVThumbnail2*>(w));
  };
  cv::PictureControls().Preview = [](QWidget* w) -> cv::IPicturePreview* {
    return AdapterOf<PreviewAdapter>(qobject_cast<cv::TCVPreview*>(w));
  };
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
