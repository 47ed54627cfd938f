/*
 * Turns a frame rate into deadlines on a steady clock and tells the caller how long to wait.
 */
#include "show/FramePacer.h"

#include <cmath>

namespace cv {

void FramePacer::SetRate(double fps) {
  period_ = fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                    : Clock::duration{};
  started_ = false;
}

double FramePacer::Rate() const {
  return Paced() ? 1.0 / std::chrono::duration<double>(period_).count() : 0.0;
}

FramePacer::Clock::duration FramePacer::NextWait(Clock::time_point now) {
  if (!Paced()) return Clock::duration{};
  if (!started_) {
    started_ = true;
    next_ = now;
  }
  // At 50 fps a pass ending 5 ms after its deadline waits 15 ms, not 20.
  next_ += period_;
  if (next_ <= now) {
    next_ = now;  // overran: draw the next frame at once and count from here
    return Clock::duration{};
  }
  return next_ - now;
}

double ChooseFrameRate(int maxFpsOverride, double screenHz) {
  if (maxFpsOverride >= 0) return maxFpsOverride;
  // A reported 0 or NaN fails this test, so it cannot turn pacing off.
  if (std::isfinite(screenHz) && screenHz >= 20 && screenHz <= 500) return screenHz;
  return kDefaultRefreshHz;
}

}  // namespace cv
