// RandomGenerator: the uniform integer source of the renderer and its weather effects. One generator
// per renderer (no global state), seeded from the clock at every Start unless a fixed seed
// was given, so tests and `cvtool render --seed` get repeatable frames.
#pragma once

#include <cstdint>

namespace cv {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0) { Seed(seed); }

  void Seed(uint64_t seed) { state_ = seed; }

  // A uniform integer v with 0 <= v < n; 0 when n <= 0.
  int32_t Random(int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(Next32()) * static_cast<uint64_t>(n)) >> 32);
  }

  // splitmix64: a full-period 64-bit sequence whose upper half is well mixed.
  uint32_t Next32() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
  }

 private:
  uint64_t state_ = 0;
};

}  // namespace cv
