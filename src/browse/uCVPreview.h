// uCVPreview: the still preview of the picture selected in a configuration window. It shows a
// plain picture or the still picture of a picture project, scaled to the control without
// keeping the aspect ratio; it does not animate.
#pragma once

#include <string>

#include <QImage>
#include <QWidget>

#include "image/Bitmap32.h"

namespace cv {

class TCVPreview : public QWidget {
  Q_OBJECT

 public:
  explicit TCVPreview(QWidget* parent = nullptr);

  // Remembers path and shows that picture resampled to the control's current size; any
  // extension other than a picture project's or a plain picture's gives a white area. A picture
  // that cannot be read throws (cv::Error or the decoder's error) and the shown picture stays,
  // while the path is still remembered.
  void SetPicture(const std::string& path);
  // Loads the remembered path again as SetPicture does and repaints; nothing without a path.
  void Reload();

  const std::string& FileName() const { return fileName_; }
  // The bitmap built by the last successful load (the control's size at that time).
  const Bitmap32& Picture() const { return picture_; }
  // Always on after a load: the shown bitmap is scaled to the control's size when painted.
  bool Stretch() const { return stretch_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string fileName_;
  Bitmap32 picture_;
  bool stretch_ = true;
};

}  // namespace cv
