#include "studio/WaterPreview.h"

#include <sys/resource.h>

#include <QPaintEvent>
#include <QPainter>

#include "controls/ControlSupport.h"
#include "studio/WaterAnimation.h"

namespace cv::studio {
namespace {

int64_t ProcessCpuMicros() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto us = [](const timeval& t) { return int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

}  // namespace

void FrameRateMeter::Frame(Clock::time_point now) {
  ++total_;
  if (!started_) {
    started_ = true;
    start_ = now;
    cpuStartUs_ = ProcessCpuMicros();
    frames_ = 0;
  }
  ++frames_;
  const auto elapsed = now - start_;
  if (elapsed < std::chrono::seconds(1)) return;
  lastRate_ = frames_;
  const int64_t cpu = ProcessCpuMicros();
  const double wallUs = std::chrono::duration<double, std::micro>(elapsed).count();
  if (out_) {
    std::fprintf(out_, "fps=%d cpu=%.0f\n", frames_, 100.0 * static_cast<double>(cpu - cpuStartUs_) / wallUs);
    std::fflush(out_);
  }
  start_ = now;
  cpuStartUs_ = cpu;
  frames_ = 0;
}

WaterPreview::WaterPreview(WaterAnimation& animation, QWidget* parent)
    : QWidget(parent), animation_(animation) {
  setObjectName("waterPreview");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 100);
  connect(&animation_, &WaterAnimation::frameAdvanced, this, [this] { update(FrameRect()); });
}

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
  if (target.isEmpty()) return;
  // Bilinear sampling costs per shown pixel, not per picture pixel, so it fits in a frame.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(target), controls::WrapBitmap(frame));
  if (animation_.FrameNumber() != lastPainted_) {
    lastPainted_ = animation_.FrameNumber();
    meter_.Frame();
  }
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
