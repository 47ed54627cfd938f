// The live preview view: the water animation's frame, scaled to the view with its aspect
// ratio kept. It also counts the frames it shows, once per second, which the frame-rate
// report of `cvstudio --fps` prints.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include <QWidget>

namespace cv::studio {

class WaterAnimation;

// Counts the frames shown and reports them once per second.
class FrameRateMeter {
 public:
  using Clock = std::chrono::steady_clock;
  // out: where to print "fps=<frames> cpu=<percent of one core>" each second (nullptr: nowhere).
  explicit FrameRateMeter(std::FILE* out = nullptr) : out_(out) {}
  void SetOutput(std::FILE* out) { out_ = out; }
  void Frame(Clock::time_point now = Clock::now());
  // Frames of the last whole second.
  int LastRate() const { return lastRate_; }
  uint64_t TotalFrames() const { return total_; }

 private:
  std::FILE* out_;
  bool started_ = false;
  Clock::time_point start_{};
  int64_t cpuStartUs_ = 0;
  int frames_ = 0;
  int lastRate_ = 0;
  uint64_t total_ = 0;
};

class WaterPreview : public QWidget {
  Q_OBJECT

 public:
  WaterPreview(WaterAnimation& animation, QWidget* parent = nullptr);

  FrameRateMeter& Meter() { return meter_; }
  QSize sizeHint() const override { return {480, 300}; }
  // Where the frame lands in the widget.
  QRect FrameRect() const;

 signals:
  void shownChanged(bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  WaterAnimation& animation_;
  FrameRateMeter meter_;
  uint64_t lastPainted_ = UINT64_MAX;
};

}  // namespace cv::studio
