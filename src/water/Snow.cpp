/*
 * Moves a list of flakes down the picture, wrapping them at its edges, and draws them as small
 * ellipses whose size also sets the fall speed.
 */
#include "water/Snow.h"

#include <algorithm>

#include "water/WaterMath.h"

namespace cv {

void Snow::Place(int32_t count, int32_t w, int32_t h) {
  flakes_.assign(static_cast<size_t>(count), Flake{});
  for (Flake& f : flakes_) {
    f.X = random_.Random(w);
    f.Y = random_.Random(h);
    f.Drift = 1 - random_.Random(3);
    f.Size = random_.Random(3) + 2;
  }
}

void Snow::MoveBy(double step, double w, double h) {
  for (Flake& f : flakes_) {
    f.Y += f.Size * step;
    f.X += f.Drift * step;
    // About one time in twenty the size changes by at most 1; the clamp below keeps it in 2..4, so
    // 4 + 1 stays 4.
    if (random_.Random(20) == 0) f.Size += random_.Random(3) - 1;
    if (f.X < 0) f.X = w;
    if (f.X > w) f.X = 0;
    f.Size = std::clamp(f.Size, 2, 4);
    if (f.Y > h - 1) f.Y = 0;
  }
}

void Snow::DrawOn(Canvas& canvas) const {
  canvas.BrushColor = Rgb(255, 255, 255);
  canvas.PenColor = Rgb(225, 225, 225);
  for (const Flake& f : flakes_) {
    // Must round as AddBoxes does, or a flake's box could miss pixels drawn here.
    const int x = CanvasCoord(RoundHalfEven(f.X)), y = CanvasCoord(RoundHalfEven(f.Y));
    canvas.Ellipse(x, y, x + f.Size, y + f.Size);
  }
}

void Snow::AddBoxes(std::vector<FrameRect>& out, int64_t w, int64_t h) const {
  for (const Flake& f : flakes_) {
    // The ellipse covers x <= px < x + Size, y <= py < y + Size.
    const int64_t x = CanvasCoord(RoundHalfEven(f.X)), y = CanvasCoord(RoundHalfEven(f.Y));
    AddClippedBox(out, x, y, x + f.Size, y + f.Size, w, h);
  }
}

}  // namespace cv
