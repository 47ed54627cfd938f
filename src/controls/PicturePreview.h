// The still preview of the picture selected in a configuration window. It shows a
// plain picture or the still picture of a picture project, scaled to the control without
// keeping the aspect ratio; it does not animate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "controls/PictureControls.h"
#include "controls/FormWidgets.h"
#include "image/Bitmap32.h"

namespace cv {

// An image control: forms attach click actions to it as to any picture.
class PicturePreview : public FormImage, public IPicturePreview {
  Q_OBJECT

 public:
  explicit PicturePreview(QWidget* parent = nullptr);
  ~PicturePreview() override;

  // Remembers path and shows that picture resampled to the control's current size; any
  // extension other than a picture project's or a plain picture's gives a white area. A picture
  // that cannot be read throws (cv::Error or the decoder's error) and the shown picture stays,
  // while the path is still remembered.
  void SetPicture(const std::string& path);
  // Loads the remembered path again as SetPicture does and repaints; nothing without a path.
  void Reload();
  // The configuration window's way in: SetPicture.
  void LoadPicture(const std::string& path) override;
  // Remembers path at once; the picture is decoded on a thread of its own that starts when
  // the control is first painted (its window is on screen then), and the GUI thread shows it
  // when it is ready (at the control's size then), unless another load came first. The
  // window's first picture comes this way: the window appears without waiting for it, and
  // the decoding does not compete with the window's own start for the processor.
  void LoadPictureSoon(const std::string& path) override;
  // True while a LoadPictureSoon has not shown its picture (or reported its error) yet.
  bool LoadPending() const { return pending_; }

  const std::string& FileName() const { return fileName_; }
  // The bitmap built by the last successful load (the control's size at that time, in the
  // screen's device pixels). The stretch flag is switched on at every load, so the shown
  // bitmap follows later resizes.
  const Bitmap32& Bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  struct Decoded;
  void Show(const Decoded& decoded);
  void StartDecoding();
  void FinishLoad();

  std::string fileName_;
  Bitmap32 bitmap_;
  std::thread loader_;
  // Counts the loads; a decoded picture is shown only when no load was asked for after it.
  uint64_t generation_ = 0;
  bool pending_ = false;
  bool decodeOnPaint_ = false;  // a LoadPictureSoon waits for the first paint
};

}  // namespace cv
