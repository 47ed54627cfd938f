/*
 * Drifts flakes down over an image, wrapping them at its edges. Init builds them from the count
 * and layer set earlier, so a new count shows only after the next Init. Moving changes the flakes
 * and takes numbers from the shared generator; drawing and listing boxes only read them.
 */
#include "water/Snow.h"

#include <algorithm>

#include "image/Canvas.h"
#include "water/WaterMath.h"

namespace cv {

void Snow::SetCount(int32_t n) { count_ = std::clamp(n, 0, kMaxParticles); }

void Snow::Init() {
  const int32_t w = Layer ? Layer->Width() : 0, h = Layer ? Layer->Height() : 0;
  flakes_.assign(static_cast<size_t>(count_), Flake{});
  for (Flake& f : flakes_) {
    f.X = random_.Random(w);
    f.Y = random_.Random(h);
    f.Drift = 1 - random_.Random(3);
    f.Size = random_.Random(3) + 2;
  }
}

void Snow::Step() {
  if (!Layer) return;
  Move();
  Draw(Layer->View());
}

void Snow::Move() {
  if (!Layer) return;
  const double step = WeatherStep(SpeedLevel, Speed);
  const double w = Layer->Width(), h = Layer->Height();
  for (Flake& f : flakes_) {
    f.Y += f.Size * step;
    f.X += f.Drift * step;
    // About one flake in 20 per frame gets a size change of -1, 0 or 1; the clamp below undoes a
    // step outside 2..4.
    if (random_.Random(20) == 0) f.Size += random_.Random(3) - 1;
    if (f.X < 0) f.X = w;
    if (f.X > w) f.X = 0;
    f.Size = std::clamp(f.Size, 2, 4);
    if (f.Y > h - 1) f.Y = 0;
  }
}

void Snow::Draw(const PixelView& onto, std::vector<SavedPixel>* saved) const {
  if (!Layer) return;
  Canvas canvas(onto);
  canvas.Saved = saved;
  canvas.BrushColor = Rgb(255, 255, 255);
  canvas.PenColor = Rgb(225, 225, 225);
  for (const Flake& f : flakes_) {
    // Boxes repeats this rounding; if the two differed, a box could miss pixels drawn here.
    const int x = CanvasCoord(RoundHalfEven(f.X)), y = CanvasCoord(RoundHalfEven(f.Y));
    canvas.Ellipse(x, y, x + f.Size, y + f.Size);
  }
}

void Snow::Boxes(std::vector<FrameRect>& out) const {
  out.clear();
  if (!Layer) return;
  const int64_t w = Layer->Width(), h = Layer->Height();
  for (const Flake& f : flakes_) {
    // The ellipse covers x <= px < x + Size, y <= py < y + Size.
    const int64_t x = CanvasCoord(RoundHalfEven(f.X)), y = CanvasCoord(RoundHalfEven(f.Y));
    AddClippedBox(out, x, y, x + f.Size, y + f.Size, w, h);
  }
}

}  // namespace cv
