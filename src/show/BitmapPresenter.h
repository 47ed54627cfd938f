// Puts the show on a bitmap of the screen's size in memory: what a window would show, for a host
// that hands the program a buffer of pixels of its own (and for tests, which see every pixel).
// It is the buffer presenter with one buffer, the bitmap: water frames are drawn straight into
// it, and only the rectangles a frame changes are written. Its black is opaque, as every pixel
// it holds.
#pragma once

#include <vector>

#include "image/Bitmap32.h"
#include "show/BufferPresenter.h"

namespace cv {

class BitmapPresenter : public Presenter {
 public:
  void Present(const ShowFrame& frame) override;
  PixelView ShownPicture(const Scene& scene) override { return drawing_.ShownPicture(scene); }

  // The screen as the last frame left it (black where nothing was drawn).
  const Bitmap32& Screen() const { return screen_; }
  // The rectangles of the screen the last frame changed (screen coordinates).
  const std::vector<FrameRect>& Changed() const { return drawing_.Damage(); }
  int Frames() const { return frames_; }

 private:
  Bitmap32 screen_;
  BufferPresenter drawing_;
  int frames_ = 0;
};

}  // namespace cv
