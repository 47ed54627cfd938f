// Snow: falling snow flakes drawn over the renderer's weather layer.
#pragma once

#include <cstdint>
#include <vector>

#include "water/Weather.h"

namespace cv {

class Snow final : public Weather {
 public:
  struct Flake {
    double X = 0, Y = 0;  // top-left of the flake's box, pixels
    int32_t Size = 2;     // diameter in pixels and fall speed factor, 2..4
    int32_t Drift = 0;    // horizontal speed factor, -1..1
  };

  using Weather::Weather;

  std::vector<Flake>& Flakes() { return flakes_; }

 private:
  void Place(int32_t count, int32_t w, int32_t h) override;
  void MoveBy(double step, double w, double h) override;
  void DrawOn(Canvas& canvas) const override;
  void AddBoxes(std::vector<FrameRect>& out, int64_t w, int64_t h) const override;

  std::vector<Flake> flakes_;
};

}  // namespace cv
