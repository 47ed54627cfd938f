#include "studio/WaterPreview.h"

#include <QPaintEvent>
#include <QPainter>

#include "controls/ControlSupport.h"
#include "studio/WaterAnimation.h"

namespace cv::studio {
WaterPreview::WaterPreview(WaterAnimation& animation, QWidget* parent)
    : QWidget(parent), animation_(animation) {
  setObjectName("waterPreview");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 100);
  connect(&animation_, &WaterAnimation::frameAdvanced, this, [this] {
    // A frame of another shape moves the black bars: all of the view is drawn again, or
    // strips of the old picture would stay beside the new one.
    const QRect target = FrameRect();
    update(target == lastFrameRect_ ? target : rect());
    lastFrameRect_ = target;
  });
}

// A 640x480 frame in a 480x300 widget scales to 400x300 and lands at (40, 0); an empty frame gives
// an empty rectangle.
QRect WaterPreview::FrameRect() const {
  const Bitmap32& frame = animation_.Frame();
  if (frame.Empty()) return {};
  QSize size(frame.Width(), frame.Height());
  size.scale(this->size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void WaterPreview::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect target = FrameRect();
  // Black around the picture, as the full-screen show letterboxes it.
  const QRegion around = QRegion(event->rect()).subtracted(QRegion(target));
  for (const QRect& r : around) p.fillRect(r, Qt::black);
  const Bitmap32& frame = animation_.Frame();
  // With no frame, the fill above has already blackened the whole exposed area, and nothing is
  // counted as shown.
  if (target.isEmpty()) return;
  // Bilinear sampling costs per shown pixel, not per picture pixel, so it fits in a frame.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(target), controls::WrapBitmap(frame));
  animation_.FrameShown();
}

void WaterPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit shownChanged(true);
}

void WaterPreview::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit shownChanged(false);
}

}  // namespace cv::studio
