#include "browse/uCVPreview.h"

#include <QPainter>

#include "browse/BrowseSupport.h"
#include "image/PictureFile.h"
#include "picture/uCVProject.h"

namespace cv {

TCVPreview::TCVPreview(QWidget* parent) : QWidget(parent) {}

void TCVPreview::SetPicture(const std::string& path) {
  fileName_ = path;
  stretch_ = true;
  const std::string ext = UpperExtension(path);
  Bitmap32 source;
  bool hasSource = false;
  if (ext == ".CVP") {
    TProject project;
    project.Load(path);
    source = std::move(project.Picture);
    hasSource = true;
  } else if (IsPlainPicture(path)) {
    source = DecodePictureFile(path);
    hasSource = true;
  }
  Bitmap32 target(width(), height(), 0xFFFFFF);
  if (hasSource) browse::ResampleBitmap(source, target);
  picture_ = std::move(target);
  update();
}

void TCVPreview::Reload() {
  if (fileName_.empty()) return;
  SetPicture(fileName_);
  repaint();
}

void TCVPreview::paintEvent(QPaintEvent*) {
  if (picture_.Empty()) return;
  QPainter p(this);
  p.drawImage(rect(), browse::WrapBitmap(picture_));
}

}  // namespace cv
