// Snow: falling snow flakes drawn over the renderer's weather layer.
#pragma once

#include <cstdint>
#include <vector>

#include "image/Bitmap32.h"
#include "image/Canvas.h"
#include "water/FrameRegion.h"
#include "water/RandomGenerator.h"

namespace cv {

// At most this many flakes or drops.
inline constexpr int32_t kMaxParticles = 1000;

class Snow {
 public:
  struct Flake {
    double X = 0, Y = 0;  // top-left of the flake's box, pixels
    int32_t Size = 2;     // diameter in pixels and fall speed factor, 2..4
    int32_t Drift = 0;    // horizontal speed factor, -1..1
  };

  // The flakes are placed with random, which must outlive the object (the renderer's).
  explicit Snow(RandomGenerator& random) : random_(random) {}

  // count := n, limited to 0..1000 (a negative count gives no flakes).
  void SetCount(int32_t n);
  int32_t Count() const { return count_; }
  // The bitmap to draw on (not owned); set before Init.
  Bitmap32* Layer = nullptr;
  // Places Count() flakes at random over the layer.
  void Init();
  // Moves every flake by one frame and draws them all on Layer.
  void Step();
  // Step in its two halves, the second onto any image of Layer's size (the one shown, holding
  // the frame under the weather, so Layer itself needs no copy of it): the flakes move, then
  // they are drawn where they are. With saved set, the pixels the particles cover are appended
  // there with their old values (see Canvas::Saved).
  void Move();
  void Draw(const PixelView& onto, std::vector<SavedPixel>* saved = nullptr) const;
  // The boxes Draw covers with the flakes where they are now, clipped to Layer, one a flake
  // (flakes wholly outside are left out); out is overwritten.
  void Boxes(std::vector<FrameRect>& out) const;

  int32_t SpeedLevel = 10;  // index into the speed table (outside 0..20: nearest end)
  int32_t Speed = 100;      // animation speed, percent

  std::vector<Flake>& Flakes() { return flakes_; }

 private:
  RandomGenerator& random_;
  int32_t count_ = 0;
  std::vector<Flake> flakes_;
};

}  // namespace cv
