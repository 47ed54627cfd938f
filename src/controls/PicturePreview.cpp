#include "controls/PicturePreview.h"

#include "controls/ControlSupport.h"
#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "image/Resample.h"

namespace cv {

PicturePreview::PicturePreview(QWidget* parent) : FormImage(parent) { Stretch = true; }

void PicturePreview::SetPicture(const std::string& path) {
  fileName_ = path;
  Stretch = true;
  Bitmap32 source;
  bool hasSource = false;
  if (IsPictureProjectPath(path)) {
    PictureProject project;
    project.Load(path);
    source = std::move(project.Picture);
    hasSource = true;
  } else if (PictureFormatForPath(path)) {
    source = DecodePicture(path);
    hasSource = true;
  }
  Bitmap32 target(width(), height(), 0xFFFFFF);
  if (hasSource) SmoothResize(source, target);
  bitmap_ = std::move(target);
  FormImage::SetPicture(controls::WrapBitmap(bitmap_).copy());
}

void PicturePreview::Reload() {
  if (fileName_.empty()) return;
  SetPicture(fileName_);
  repaint();
}

}  // namespace cv
