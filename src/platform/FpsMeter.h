// The once-per-second frame rate and CPU report of `--fps`, shared by the saver and the studio.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace cv {

// Counts frames and, once per second, keeps the rate and the load and reports them as
// "fps=<frames> cpu=<percent of one core>" (no line without an output).
class FpsMeter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit FpsMeter(std::FILE* out = stderr) : out_(out) {}
  void SetOutput(std::FILE* out) { out_ = out; }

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
