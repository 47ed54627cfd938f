// Puts the show on a bitmap of the screen's size in memory: what a window would show, for a host
// that hands the program a buffer of pixels of its own (and for tests, which see every pixel).
// Water frames are drawn straight into the screen bitmap; only the rectangles a frame changes
// are written. Its black is opaque, as every pixel it holds.
#pragma once

#include <cstdint>
#include <vector>

#include "image/Bitmap32.h"
#include "show/Presenter.h"

namespace cv {

class BitmapPresenter : public Presenter {
 public:
  void Present(const ShowFrame& frame) override;
  PixelView ShownPicture(const Scene& scene) override;

  // The screen as the last frame left it (black where nothing was drawn).
  const Bitmap32& Screen() const { return screen_; }
  // The rectangles of the screen the last frame changed (screen coordinates).
  const std::vector<FrameRect>& Changed() const { return changed_; }
  int Frames() const { return frames_; }

 private:
  // The picture's place on the screen; an empty view when it does not lie wholly inside.
  PixelView Place(const ShowFrame& frame);
  void DrawStill(const ShowFrame& frame);
  void ChangedWhole(const ShowFrame& frame);

  Bitmap32 screen_;
  uint64_t holds_ = 0;  // the scene whose last water frame is on the screen
  DisplayOffset heldAt_;
  Bitmap32 own_;  // water frames of a picture that does not fit the screen
  std::vector<FrameRect> changed_;
  int frames_ = 0;
};

}  // namespace cv
