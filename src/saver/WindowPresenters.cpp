#include "saver/WindowPresenters.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "platform/BigBuffers.h"
#include "show/Scene.h"
#include "water/FadeBlend.h"
#include "water/WaterSurface.h"

namespace cv {

namespace {

// A read-only view of a bitmap as a QImage; no pixels are copied (same layout as RGB32).
QImage View(const Bitmap32& bmp) {
  if (bmp.Empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(bmp.Data()), bmp.Width(), bmp.Height(),
                static_cast<qsizetype>(bmp.Stride()), QImage::Format_RGB32);
}

void CopyView(const PixelView& from, const PixelView& to) {
  for (int y = 0; y < from.Height; ++y) std::copy_n(from.Row(y), from.Width, to.Row(y));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ImagePresenter

bool ImagePresenter::FrameHolds(const Scene& scene) const {
  return frameScene_ == scene.Id() && frame_.Width() == scene.Width() && frame_.Height() == scene.Height();
}

QRect ImagePresenter::PictureRect(const ShowFrame& frame) const {
  if (!frame.Shown) return QRect();
  return QRect(frame.At.X, frame.At.Y, frame.Shown->Width(), frame.Shown->Height());
}

QRegion ImagePresenter::FrameRegion(const ShowFrame& frame, bool whole) const {
  QRegion region;
  if (frame.WholeScreen || frame.What == ShowFrame::Kind::Fade || frame.What == ShowFrame::Kind::Black) {
    region = widget_.rect();
  } else if (frame.What == ShowFrame::Kind::Water && frame.Region && !whole) {
    // Only the rows the water can have changed and the tiles under the weather's particles go
    // to the screen. The rectangles come sorted and banded, so each is appended as it is.
    for (const FrameRect& r : *frame.Region) region += QRect(frame.At.X + r.X, frame.At.Y + r.Y, r.Width, r.Height);
  } else {
    region = PictureRect(frame);
  }
  if (overlay_) region += overlayRect_();
  return region;
}

void ImagePresenter::DrawWater(const ShowFrame& frame) {
  Scene& scene = *frame.Shown;
  WaterSurface* renderer = scene.Renderer();
  if (!renderer) return;
  const bool kept = FrameHolds(scene) && !frame.Restart;
  if (!kept) frame_.SetSize(scene.Width(), scene.Height());
  frameScene_ = renderer->DrawInto(frame_.View(), kept) ? scene.Id() : 0;
}

void ImagePresenter::Repaint(const ShowFrame& frame, const QRegion& region) {
  if (region.isEmpty()) return;
  presenting_ = &frame;
  widget_.repaint(region);
  presenting_ = nullptr;
}

void ImagePresenter::BlendFade(const ShowFrame& frame) {
  static const Bitmap32 none;
  const Bitmap32& incoming = frame.Shown ? frame.Shown->Still() : none;
  fadeShown_.SetSize(frame.ScreenWidth, frame.ScreenHeight);
  FadeStepInto(reinterpret_cast<uint8_t*>(fadeShown_.Data()), fadeShown_.Stride(), frame.ScreenWidth,
               frame.ScreenHeight, *frame.From, frame.FromAt.X, frame.FromAt.Y, incoming, frame.At.X, frame.At.Y,
               frame.Alpha, frame.Pool);
}

void ImagePresenter::Present(const ShowFrame& frame) {
  if (frame.What == ShowFrame::Kind::Water && frame.Advance) DrawWater(frame);
  if (frame.What == ShowFrame::Kind::Fade) {
    BlendFade(frame);
  } else {
    fadeShown_ = Bitmap32();
  }
  Repaint(frame, FrameRegion(frame, frame.Restart));
}

PixelView ImagePresenter::ShownPicture(const Scene& scene) {
  return FrameHolds(scene) ? frame_.View() : PixelView{};
}

void ImagePresenter::PaintBlackAround(QPainter& p, const QRegion& region, const QRect& picture) {
  // Outside the picture the screen is black (the backdrop every change leaves).
  for (const QRect& r : region - picture) p.fillRect(r, Qt::black);
}

void ImagePresenter::PaintOverlay(QPainter& p) {
  if (overlay_) overlay_(p);
}

void ImagePresenter::PaintOverlay() {
  if (overlay_) widget_.repaint(overlayRect_());
}

void ImagePresenter::Paint(QPainter& p, const QRegion& region, const ShowFrame& screen) {
  if (screen.What == ShowFrame::Kind::Fade && fadeShown_.Width() == screen.ScreenWidth &&
      fadeShown_.Height() == screen.ScreenHeight) {
    p.drawImage(0, 0, View(fadeShown_));
    PaintOverlay(p);
    return;
  }
  QRect picture;
  if (screen.Shown && screen.What != ShowFrame::Kind::Black) {
    const Scene& scene = *screen.Shown;
    const Bitmap32& shown = screen.What == ShowFrame::Kind::Water && FrameHolds(scene) ? frame_ : scene.Still();
    if (!shown.Empty()) {
      picture = QRect(screen.At.X, screen.At.Y, shown.Width(), shown.Height());
      p.drawImage(screen.At.X, screen.At.Y, View(shown));
    }
  }
  PaintBlackAround(p, region, picture);
  PaintOverlay(p);
}

// ---------------------------------------------------------------------------------------------
// StorePresenter

// Qt's xcb store of an opaque window is premultiplied ARGB (for its own blending) on a depth-24
// window, whose server ignores the fourth byte: our words, whose fourth byte is 0, show as they
// are there.
QImage* StorePresenter::StoreImage(const QPainter* p, int screenWidth, int screenHeight) const {
  QBackingStore* store = widget_.backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return nullptr;
  if (p && (!p->paintEngine() || p->paintEngine()->paintDevice() != device ||
            p->deviceTransform().type() != QTransform::TxNone))
    return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QWindow* window = widget_.windowHandle();
  const bool opaque = window && !window->format().hasAlpha();
  const QImage::Format format = image->format();
  const bool layout = (format == QImage::Format_RGB32 ||
                       (opaque && (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32))) &&
                      image->depth() == 32 && image->devicePixelRatio() == 1.0 && image->width() >= screenWidth &&
                      image->height() >= screenHeight;
  return layout ? image : nullptr;
}

PixelView StorePresenter::StoreView(QImage& image, const ShowFrame& frame) {
  if (!frame.Shown) return PixelView{};
  const int w = frame.Shown->Width(), h = frame.Shown->Height();
  if (frame.At.X < 0 || frame.At.Y < 0 || frame.At.X + w > image.width() || frame.At.Y + h > image.height())
    return PixelView{};
  // The const bits: the image wraps the window system's shared buffer, which a detach would
  // leave behind.
  auto* bits = const_cast<uchar*>(std::as_const(image).bits());
  const size_t stride = static_cast<size_t>(image.bytesPerLine()) / 4;
  return PixelView{reinterpret_cast<uint32_t*>(bits) + static_cast<size_t>(frame.At.Y) * stride + frame.At.X, w, h,
                   stride};
}

bool StorePresenter::StoreHolds(const Scene& scene, const QImage* image) const {
  return image && storeScene_ == scene.Id() && image->constBits() == storeBits_;
}

void StorePresenter::TakeBack(const ShowFrame& frame) {
  if (!frame.Shown || storeScene_ != frame.Shown->Id()) return;
  QImage* image = StoreImage(nullptr, frame.ScreenWidth, frame.ScreenHeight);
  if (StoreHolds(*frame.Shown, image)) {
    const PixelView view = StoreView(*image, frame);
    if (view.Data) {
      frame_.SetSize(view.Width, view.Height);
      CopyView(view, frame_.View());
      frameScene_ = frame.Shown->Id();
    }
  }
  storeScene_ = 0;
}

void StorePresenter::Present(const ShowFrame& frame) {
  lastWidth_ = frame.ScreenWidth;
  lastHeight_ = frame.ScreenHeight;
  QImage* image = StoreImage(nullptr, frame.ScreenWidth, frame.ScreenHeight);
  if (frame.What == ShowFrame::Kind::Fade && image) {
    // Blended straight into the window's image in the paint.
    fadeShown_ = Bitmap32();
    storeScene_ = 0;
    due_ = true;
    Repaint(frame, FrameRegion(frame, true));
    if (!due_) return;
    due_ = false;  // the paint went elsewhere: the image of our own takes the step
  } else if (frame.What == ShowFrame::Kind::Water && frame.Advance && image && StoreView(*image, frame).Data) {
    // Straight into the window's image; the paint draws it there, after putting the last frame
    // there when the image does not hold it.
    const bool holds = StoreHolds(*frame.Shown, image) && !frame.Restart;
    due_ = true;
    Repaint(frame, FrameRegion(frame, !holds));
    if (!due_) return;
    // The paint could not draw it (the window is not exposed, or its image changed): the frame
    // is drawn into the image of our own, from the last one, and the whole picture goes next.
    due_ = false;
    TakeBack(frame);
    DrawWater(frame);
    return;
  } else if (frame.What == ShowFrame::Kind::Water && frame.Advance) {
    TakeBack(frame);
  }
  ImagePresenter::Present(frame);
}

PixelView StorePresenter::ShownPicture(const Scene& scene) {
  QImage* image = StoreImage(nullptr, lastWidth_, lastHeight_);
  if (StoreHolds(scene, image)) {
    ShowFrame at;
    at.Shown = const_cast<Scene*>(&scene);
    at.At = storeAt_;
    return StoreView(*image, at);
  }
  return ImagePresenter::ShownPicture(scene);
}

void StorePresenter::Paint(QPainter& p, const QRegion& region, const ShowFrame& screen) {
  QImage* image = StoreImage(&p, screen.ScreenWidth, screen.ScreenHeight);
  if (image && image->constBits() != preparedBits_) {
    // A new image (the window's first paint at 4K writes 33 MB of fresh shared memory): its
    // pages are backed in one call rather than one fault per page while it is painted.
    preparedBits_ = image->constBits();
    PrepareForWriting(const_cast<uchar*>(std::as_const(*image).bits()), static_cast<size_t>(image->sizeInBytes()));
  }
  if (screen.What == ShowFrame::Kind::Fade && image && (due_ || fadeShown_.Empty())) {
    static const Bitmap32 none;
    const Bitmap32& incoming = screen.Shown ? screen.Shown->Still() : none;
    auto* bits = const_cast<uchar*>(std::as_const(*image).bits());
    FadeStepInto(bits, static_cast<size_t>(image->bytesPerLine()), screen.ScreenWidth, screen.ScreenHeight,
                 *screen.From, screen.FromAt.X, screen.FromAt.Y, incoming, screen.At.X, screen.At.Y, screen.Alpha,
                 screen.Pool);
    due_ = false;
    storeScene_ = 0;
    PaintOverlay(p);
    return;
  }
  if (screen.What == ShowFrame::Kind::Fade && !image && fadeShown_.Empty()) {
    // A paint elsewhere, such as a grab, while the step is in the window's image.
    BlendFade(screen);
    ImagePresenter::Paint(p, region, screen);
    fadeShown_ = Bitmap32();
    return;
  }
  if (screen.What == ShowFrame::Kind::Water && screen.Shown) {
    Scene& scene = *screen.Shown;
    const QRect picture = PictureRect(screen);
    if (due_ && image) {
      const PixelView view = StoreView(*image, screen);
      bool kept = StoreHolds(scene, image) && !screen.Restart;
      if (view.Data && (kept || region.contains(picture))) {
        if (!kept && FrameHolds(scene) && !screen.Restart) {
          // The frames drawn into the image of our own go on here.
          CopyView(frame_.View(), view);
          kept = true;
        }
        if (scene.Renderer()->DrawInto(view, kept)) {
          due_ = false;
          storeScene_ = scene.Id();
          storeBits_ = image->constBits();
          storeAt_ = screen.At;
          frameScene_ = 0;
          ++directFrames_;
          PaintBlackAround(p, region, picture);
          PaintOverlay(p);
          return;
        }
      }
    }
    if (StoreHolds(scene, image)) {
      // The picture is in the image already, newer than any frame of our own.
      PaintBlackAround(p, region, picture);
      PaintOverlay(p);
      return;
    }
    QImage* held = StoreImage(nullptr, screen.ScreenWidth, screen.ScreenHeight);
    if (StoreHolds(scene, held)) {
      // A paint elsewhere, such as a grab: the image's words read as the frames' layout.
      const QImage words(held->constBits(), held->width(), held->height(), held->bytesPerLine(), QImage::Format_RGB32);
      p.drawImage(picture.topLeft(), words, picture);
      PaintBlackAround(p, region, picture);
      PaintOverlay(p);
      return;
    }
    // The window system replaced its image: the frames drawn into the old one are lost, and the
    // water goes on from the last frame of our own (or the still picture).
    storeScene_ = 0;
  } else if (image && screen.What != ShowFrame::Kind::Fade) {
    storeScene_ = 0;  // the picture's place is painted over
  }
  ImagePresenter::Paint(p, region, screen);
}

}  // namespace cv
