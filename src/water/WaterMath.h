// Arithmetic shared by the renderer and the weather effects: the degree cosine, the rounding
// rule (nearest, halves to even), truncating mod, and the weather's frame step.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "picture/SpeedTable.h"

namespace cv {

// cos(a * pi / 180).
inline double CosDeg(double a) { return std::cos(a * M_PI / 180.0); }

// The nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Values beyond
// +-2^62 saturate there and NaN gives 0, so that sums of a few results cannot overflow.
inline int64_t RoundHalfEven(double v) {
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  if (!(v == v)) return 0;
  if (v >= kLimit) return int64_t{1} << 62;
  if (v <= -kLimit) return -(int64_t{1} << 62);
  return static_cast<int64_t>(std::nearbyint(v));
}

// A canvas coordinate from a rounded position: limited to +-2^30, far outside any bitmap, so
// that shapes near it can be offset without overflow.
inline int CanvasCoord(int64_t v) {
  constexpr int64_t kLimit = int64_t{1} << 30;
  return static_cast<int>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

// The remainder of truncating division, with the sign of the dividend (-7 mod 360 = -7).
inline int64_t ModTrunc(int64_t a, int64_t b) { return a % b; }

// A speed level limited to the table (levels outside 0..20 take the nearest end).
inline int32_t ClampSpeedLevel(int32_t level) { return level < 0 ? 0 : level > 20 ? 20 : level; }

// The weather's movement per frame: speed-level percentage / 100 * speed / 100.
inline double WeatherStep(int32_t speedLevel, int32_t speed) {
  return SpeedTable[static_cast<size_t>(ClampSpeedLevel(speedLevel))] / 100.0 * speed / 100.0;
}

}  // namespace cv
