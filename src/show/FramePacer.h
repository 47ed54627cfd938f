// Pacing of the saver's idle pass to the display; the `--fps` report is platform/FpsMeter.
//
// Each pass advances the waves by a fixed step, so a pass per display refresh keeps the water
// at its intended speed and leaves the processor idle between frames. Unpaced (rate 0) every
// pass follows the previous one at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/FpsMeter.h"

namespace cv {

// Display rate used when the screen does not report a usable one.
inline constexpr double kDefaultRefreshHz = 60.0;

// Frame deadlines at a fixed rate.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // fps <= 0: unpaced.
  explicit FramePacer(double fps = kDefaultRefreshHz) { SetRate(fps); }
  void SetRate(double fps);
  bool Paced() const { return period_.count() > 0; }
  double Rate() const;

  // Called when a pass ends at now: returns how long to wait before the next pass. The
  // deadlines advance by whole periods, so rounding of each wait does not drift the rate; a
  // pass that overran its frame restarts the schedule instead of rushing to catch up.
  Clock::duration NextWait(Clock::time_point now);
  // Forgets the schedule (after a long pause such as a fade).
  void Restart() { started_ = false; }

 private:
  Clock::duration period_{};
  Clock::time_point next_{};
  bool started_ = false;
};

// The refresh rate to pace to: the override when one was given (>= 0; 0 = unpaced), else the
// screen's rate when it is plausible, else kDefaultRefreshHz.
double ChooseFrameRate(int maxFpsOverride, double screenHz);

}  // namespace cv
