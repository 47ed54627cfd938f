// Pacing of the saver's idle pass to the display, and the once-per-second frame rate and CPU
// report of `--fps`.
//
// Each pass advances the waves by a fixed step, so a pass per display refresh keeps the water
// at its intended speed and leaves the processor idle between frames. Unpaced (rate 0) every
// pass follows the previous one at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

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

// Counts frames and, once per second, keeps the rate and the load and reports them as
// "fps=<frames> cpu=<percent of one core>" (no line without an output).
class FpsMeter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit FpsMeter(std::FILE* out = stderr) : out_(out) {}

  // Counts one drawn frame; prints the line when a second has passed since the last one.
  void Frame(Clock::time_point now = Clock::now());
  int LastFps() const { return lastFps_; }
  int LastCpuPercent() const { return lastCpu_; }
  // The loop goes to sleep (a still picture): the frames since the last line are dropped, so
  // no line spans the sleep; counting starts again at the next frame.
  void Pause() { started_ = false; }

 private:
  std::FILE* out_;
  bool started_ = false;
  Clock::time_point start_{};
  int64_t cpuStartUs_ = 0;
  int frames_ = 0;
  int lastFps_ = 0;
  int lastCpu_ = 0;
};

// User plus system CPU time of this process, in microseconds.
int64_t ProcessCpuMicros();

}  // namespace cv
