/*
 * Loads a picture, or the still picture of a project, and resamples it to the widget's size. The
 * new bitmap replaces the old one only after decoding has succeeded.
 */
#include "browse/uCVPreview.h"

#include "browse/BrowseSupport.h"
#include "image/PictureFile.h"
#include "picture/uCVProject.h"
#include "water/uPictureUtils.h"

namespace cv {

TCVPreview::TCVPreview(QWidget* parent) : FormImage(parent) { Stretch = true; }

void TCVPreview::SetPicture(const std::string& path) {
  // Stored before decoding, so Reload tries the same path again after a failure.
  fileName_ = path;
  Stretch = true;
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
  if (hasSource) ResampleBitmap(source, target);
  bitmap_ = std::move(target);
  // The deep copy gives the image its own pixels, apart from bitmap_.
  FormImage::SetPicture(browse::WrapBitmap(bitmap_).copy());
}

void TCVPreview::Reload() {
  if (fileName_.empty()) return;
  SetPicture(fileName_);
  repaint();
}

}  // namespace cv
