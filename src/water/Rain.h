// Rain: slanted rain drops drawn over the renderer's weather layer.
#pragma once

#include <cstdint>
#include <vector>

#include "water/Weather.h"

namespace cv {

class Rain final : public Weather {
 public:
  struct Drop {
    double X = 0, Y = 0;        // upper end of the drop, pixels
    int32_t Size = 2;           // fall speed factor and brightness, 2..4
    int32_t LengthFactor = 1;   // 1..4
  };

  using Weather::Weather;

  // Also the slant and the drop length. The record's angle is Angle mirrored about the
  // vertical: 90 is straight down in both, but larger angles lean right there, left here.
  void SetParams(const WeatherParams& params, int32_t speed) override;

  int32_t Angle = 90;   // direction of fall in degrees, 90 = straight down
  int32_t Length = 10;  // drop length in tenths

  std::vector<Drop>& Drops() { return drops_; }

 private:
  struct Strokes {
    int x1, y1, xm, ym, x2, y2;  // the two lines of a drop, (x1, y1) to (xm, ym) to (x2, y2)
  };
  Strokes StrokesOf(const Drop& d, double slant) const;

  void Place(int32_t count, int32_t w, int32_t h) override;
  void MoveBy(double step, double w, double h) override;
  void DrawOn(Canvas& canvas) const override;
  void AddBoxes(std::vector<FrameRect>& out, int64_t w, int64_t h) const override;

  std::vector<Drop> drops_;
};

}  // namespace cv
