// The show's presenters on a toolkit window. ImagePresenter draws every frame into an image of
// its own and lets the toolkit draw that (any platform, grabs, the frame-rate overlay).
// StorePresenter writes water frames and fade steps straight into the window system's image of
// the window (the backing store's buffer, shared with the X server through MIT-SHM under xcb),
// so a frame needs no copy to reach the screen; it falls back to the image of its own whenever
// that image cannot be written.
#pragma once

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>

#include "image/Bitmap32.h"
#include "show/Presenter.h"

class QImage;
class QPainter;
class QWidget;

namespace cv {

class ImagePresenter : public Presenter {
 public:
  explicit ImagePresenter(QWidget& widget) : widget_(widget) {}

  void Present(const ShowFrame& frame) override;
  PixelView ShownPicture(const Scene& scene) override;
  // Paints region of the widget; screen is what the whole screen shows (the frame being
  // presented, or the show's screen for a paint the window system asks for).
  virtual void Paint(QPainter& p, const QRegion& region, const ShowFrame& screen);
  // The frame being presented, during Present's repaint; null otherwise.
  const ShowFrame* Presenting() const { return presenting_; }

  // Drawn over every paint in its rectangle (the frame-rate overlay).
  void SetOverlay(std::function<void(QPainter&)> draw, std::function<QRect()> rect) {
    overlay_ = std::move(draw);
    overlayRect_ = std::move(rect);
  }
  // Repaints the overlay alone (a still picture's passes).
  void PaintOverlay();

 protected:
  // The region of the widget a frame changes.
  QRegion FrameRegion(const ShowFrame& frame, bool whole) const;
  // Draws a water frame into the image of our own.
  void DrawWater(const ShowFrame& frame);
  // Blends a fade step into the screen-sized image of our own.
  void BlendFade(const ShowFrame& frame);
  void Repaint(const ShowFrame& frame, const QRegion& region);
  void PaintBlackAround(QPainter& p, const QRegion& region, const QRect& picture);
  void PaintOverlay(QPainter& p);
  bool FrameHolds(const Scene& scene) const;
  QRect PictureRect(const ShowFrame& frame) const;

  QWidget& widget_;
  const ShowFrame* presenting_ = nullptr;
  // The water's frames, drawn here; frameScene_ names the scene whose last frame it holds.
  Bitmap32 frame_;
  uint64_t frameScene_ = 0;
  Bitmap32 fadeShown_;  // the last fade step over the whole screen
  std::function<void(QPainter&)> overlay_;
  std::function<QRect()> overlayRect_;
};

class StorePresenter : public ImagePresenter {
 public:
  using ImagePresenter::ImagePresenter;

  void Present(const ShowFrame& frame) override;
  PixelView ShownPicture(const Scene& scene) override;
  void Paint(QPainter& p, const QRegion& region, const ShowFrame& screen) override;
  // Frames drawn straight into the window's image so far.
  int DirectFrames() const { return directFrames_; }

 private:
  // The backing store's image when this paint goes there (p null: the image itself), when it
  // has the 32-bit layout of the frames, pixel ratio 1 and the screen's size; null otherwise.
  QImage* StoreImage(const QPainter* p, int screenWidth, int screenHeight) const;
  // The picture's place in the image; empty when the picture does not lie wholly inside it.
  static PixelView StoreView(QImage& image, const ShowFrame& frame);
  bool StoreHolds(const Scene& scene, const QImage* image) const;
  // The frames drawn into the window's image come back into the image of our own (the water
  // goes on from there when the window's image cannot take the next frame).
  void TakeBack(const ShowFrame& frame);

  bool due_ = false;  // this paint draws the frame presented into the window's image
  // The window's image holds the last water frame of storeScene_, drawn into it (storeBits_).
  uint64_t storeScene_ = 0;
  const void* storeBits_ = nullptr;
  DisplayOffset storeAt_;
  const void* preparedBits_ = nullptr;  // the image whose pages PrepareForWriting backed
  int lastWidth_ = 0, lastHeight_ = 0;
  int directFrames_ = 0;
};

}  // namespace cv
