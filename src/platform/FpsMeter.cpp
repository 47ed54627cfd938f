/*
 * Measures frame rate and CPU load over spans of at least one second, each closed by the first
 * frame that arrives after the second is up.
 */
#include "platform/FpsMeter.h"

#include <sys/resource.h>

#include <cmath>

namespace cv {

int64_t ProcessCpuMicros() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  auto us = [](const timeval& tv) { return int64_t{tv.tv_sec} * 1000000 + tv.tv_usec; };
  return us(ru.ru_utime) + us(ru.ru_stime);
}

void FpsMeter::Frame(Clock::time_point now) {
  if (!started_) {
    started_ = true;
    start_ = now;
    cpuStartUs_ = ProcessCpuMicros();
    frames_ = 0;
  }
  ++frames_;
  const auto elapsed = now - start_;
  if (elapsed < std::chrono::seconds(1)) return;
  const int64_t cpu = ProcessCpuMicros();
  const double wallUs = std::chrono::duration<double, std::micro>(elapsed).count();
  // CPU time sums over all threads, so 1.5 s used in a 1 s span gives 150.
  const double percent = 100.0 * static_cast<double>(cpu - cpuStartUs_) / wallUs;
  // Frames per second over the measured span (a little over one second).
  lastFps_ = static_cast<int>(std::lround(frames_ * 1e6 / wallUs));
  lastCpu_ = static_cast<int>(std::lround(percent));
  if (out_) {
    std::fprintf(out_, "fps=%d cpu=%d\n", lastFps_, lastCpu_);
    std::fflush(out_);
  }
  // Reusing this frame's readings leaves no gap between consecutive spans.
  start_ = now;
  cpuStartUs_ = cpu;
  frames_ = 0;
}

}  // namespace cv
