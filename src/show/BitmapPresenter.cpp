/*
 * Draws frames into one bitmap, remade when the screen size changes.
 */
#include "show/BitmapPresenter.h"

namespace cv {

void BitmapPresenter::Present(const ShowFrame& frame) {
  ++frames_;
  if (screen_.Empty() || screen_.Width() != frame.ScreenWidth || screen_.Height() != frame.ScreenHeight) {
    screen_.SetSize(frame.ScreenWidth, frame.ScreenHeight, kOpaqueBlack);
    // The presenter's earlier view does not fit the resized bitmap.
    drawing_.SetBuffers({screen_.View()});
  }
  drawing_.Present(frame);
}

}  // namespace cv
