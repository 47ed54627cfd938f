#include "show/BitmapPresenter.h"

#include <algorithm>

#include "show/Scene.h"
#include "water/FadeBlend.h"
#include "water/WaterSurface.h"

namespace cv {

PixelView BitmapPresenter::Place(const ShowFrame& frame) {
  if (!frame.Shown) return PixelView{};
  const int w = frame.Shown->Width(), h = frame.Shown->Height();
  if (frame.At.X < 0 || frame.At.Y < 0 || frame.At.X + w > screen_.Width() || frame.At.Y + h > screen_.Height())
    return PixelView{};
  const size_t stride = static_cast<size_t>(screen_.Width());
  return PixelView{screen_.Data() + static_cast<size_t>(frame.At.Y) * stride + frame.At.X, w, h, stride};
}

void BitmapPresenter::ChangedWhole(const ShowFrame& frame) {
  changed_.clear();
  if (frame.WholeScreen || !frame.Shown) changed_.push_back({0, 0, screen_.Width(), screen_.Height()});
  else changed_.push_back({frame.At.X, frame.At.Y, frame.Shown->Width(), frame.Shown->Height()});
}

void BitmapPresenter::DrawStill(const ShowFrame& frame) {
  if (frame.WholeScreen) screen_.Fill(0);
  if (frame.Shown) screen_.Draw(frame.At.X, frame.At.Y, frame.Shown->Still());
}

void BitmapPresenter::Present(const ShowFrame& frame) {
  ++frames_;
  if (screen_.Width() != frame.ScreenWidth || screen_.Height() != frame.ScreenHeight) {
    screen_.SetSize(frame.ScreenWidth, frame.ScreenHeight);
    holds_ = 0;
  }
  switch (frame.What) {
    case ShowFrame::Kind::Black:
      screen_.Fill(0);
      holds_ = 0;
      ChangedWhole(frame);
      return;
    case ShowFrame::Kind::Picture:
      DrawStill(frame);
      holds_ = 0;
      ChangedWhole(frame);
      return;
    case ShowFrame::Kind::Fade: {
      static const Bitmap32 none;
      FadeStepInto(reinterpret_cast<uint8_t*>(screen_.Data()), screen_.Stride(), screen_.Width(), screen_.Height(),
                   *frame.From, frame.FromAt.X, frame.FromAt.Y, frame.Shown ? frame.Shown->Still() : none, frame.At.X,
                   frame.At.Y, frame.Alpha, frame.Pool);
      holds_ = 0;
      changed_.assign(1, FrameRect{0, 0, screen_.Width(), screen_.Height()});
      return;
    }
    case ShowFrame::Kind::Water:
      break;
  }
  Scene& scene = *frame.Shown;
  const bool kept = holds_ == scene.Id() && heldAt_ == frame.At && !frame.Restart;
  if (frame.WholeScreen) {
    // Black around the picture; the picture's place keeps the last frame.
    const PixelView place = Place(frame);
    Bitmap32 keep;
    if (kept && place.Data) {
      keep.SetSize(place.Width, place.Height);
      for (int y = 0; y < place.Height; ++y) std::copy_n(place.Row(y), place.Width, keep.Row(y));
    }
    screen_.Fill(0);
    if (!keep.Empty()) screen_.Draw(frame.At.X, frame.At.Y, keep);
  }
  const PixelView place = Place(frame);
  if (!frame.Advance) {
    if (!kept) DrawStill(frame);
    ChangedWhole(frame);
    return;
  }
  if (place.Data) {
    holds_ = scene.Renderer()->DrawInto(place, kept) ? scene.Id() : 0;
    heldAt_ = frame.At;
  } else {
    // A picture larger than the screen: drawn into a frame of its own, then its visible part.
    const bool ownKept = holds_ == scene.Id() && own_.Width() == scene.Width() && own_.Height() == scene.Height() &&
                         !frame.Restart;
    if (!ownKept) own_.SetSize(scene.Width(), scene.Height());
    holds_ = scene.Renderer()->DrawInto(own_.View(), ownKept) ? scene.Id() : 0;
    heldAt_ = frame.At;
    if (frame.WholeScreen) screen_.Fill(0);
    screen_.Draw(frame.At.X, frame.At.Y, own_);
  }
  if (frame.Region && kept && !frame.WholeScreen) {
    changed_.clear();
    for (const FrameRect& r : *frame.Region) changed_.push_back({frame.At.X + r.X, frame.At.Y + r.Y, r.Width, r.Height});
  } else {
    ChangedWhole(frame);
  }
}

PixelView BitmapPresenter::ShownPicture(const Scene& scene) {
  if (holds_ != scene.Id()) return PixelView{};
  if (own_.Width() == scene.Width() && own_.Height() == scene.Height() && !own_.Empty()) {
    ShowFrame at;
    at.Shown = const_cast<Scene*>(&scene);
    at.At = heldAt_;
    if (!Place(at).Data) return own_.View();
  }
  ShowFrame at;
  at.Shown = const_cast<Scene*>(&scene);
  at.At = heldAt_;
  return Place(at);
}

}  // namespace cv
