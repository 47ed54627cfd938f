// Rain: slanted rain drops drawn over the renderer's weather layer.
#pragma once

#include <cstdint>
#include <vector>

#include "image/Bitmap32.h"
#include "image/Canvas.h"
#include "water/FrameRegion.h"
#include "water/RandomGenerator.h"

namespace cv {

class Rain {
 public:
  struct Drop {
    double X = 0, Y = 0;        // upper end of the drop, pixels
    int32_t Size = 2;           // fall speed factor and brightness, 2..4
    int32_t LengthFactor = 1;   // 1..4
  };

  explicit Rain(RandomGenerator& random) : random_(random) {}

  // count := n, limited to 0..1000 (a negative count gives no drops).
  void SetCount(int32_t n);
  int32_t Count() const { return count_; }
  Bitmap32* Layer = nullptr;
  void Init();
  void Step();
  // Step in its two halves, the second onto any image of Layer's size (the one shown, holding
  // the frame under the weather, so Layer itself needs no copy of it): the drops move, then
  // they are drawn where they are. With saved set, the pixels the particles cover are appended
  // there with their old values (see Canvas::Saved).
  void Move();
  void Draw(const PixelView& onto, std::vector<SavedPixel>* saved = nullptr) const;
  // The boxes Draw covers with the drops where they are now, clipped to Layer, one a drop
  // (drops wholly outside are left out); out is overwritten.
  void Boxes(std::vector<FrameRect>& out) const;

  int32_t SpeedLevel = 10;
  int32_t Speed = 100;
  int32_t Angle = 90;   // direction of fall in degrees, 90 = straight down
  int32_t Length = 10;  // drop length in tenths

  std::vector<Drop>& Drops() { return drops_; }

 private:
  struct Strokes {
    int x1, y1, xm, ym, x2, y2;  // the two lines of a drop, (x1, y1) to (xm, ym) to (x2, y2)
  };
  Strokes StrokesOf(const Drop& d, double slant) const;

  RandomGenerator& random_;
  int32_t count_ = 0;
  std::vector<Drop> drops_;
};

}  // namespace cv
