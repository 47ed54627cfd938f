#include "water/Rain.h"

#include <algorithm>
#include <climits>

#include "picture/PictureProject.h"
#include "water/WaterMath.h"

namespace cv {

void Rain::SetParams(const WeatherParams& params, int32_t speed) {
  Weather::SetParams(params, speed);
  Length = params.DropLength;
  Angle = static_cast<int32_t>(std::clamp<int64_t>(180 - int64_t{params.Angle}, INT32_MIN, INT32_MAX));
}

void Rain::Place(int32_t count, int32_t w, int32_t h) {
  drops_.assign(static_cast<size_t>(count), Drop{});
  for (Drop& d : drops_) {
    d.X = random_.Random(w);
    d.Y = random_.Random(h);
    d.Size = random_.Random(3) + 2;
    d.LengthFactor = random_.Random(4) + 1;
  }
}

void Rain::MoveBy(double step, double w, double h) {
  const double slant = CosDeg(Angle);
  for (Drop& d : drops_) {
    const double y0 = d.Y;
    d.Y += d.Size * step * 3;
    d.X += slant * (d.Y - y0);
    if (d.X < -20) d.X = w;
    if (d.X > w + 20) d.X = -20;
    d.Size = std::clamp(d.Size, 2, 4);
    if (d.Y > h + 20) d.Y = -20;
  }
}

Rain::Strokes Rain::StrokesOf(const Drop& d, double slant) const {
  const int64_t x1 = RoundHalfEven(d.X), y1 = RoundHalfEven(d.Y);
  // LengthFactor 3, Size 4 and Length 10 give 3 * 4 * 10 / 10 = 12 pixels of height.
  const int64_t y2 = RoundHalfEven(static_cast<double>(int64_t{d.LengthFactor} * d.Size * Length) / 10 + y1);
  const int64_t x2 = RoundHalfEven(slant * static_cast<double>(y2 - y1) + x1);
  // The upper two thirds in the darker grey; the line leaves out its end point, so the
  // joint takes the lighter grey of the lower third.
  const int64_t xm = RoundHalfEven(x1 + static_cast<double>(x2 - x1) * 2 / 3);
  const int64_t ym = RoundHalfEven(y1 + static_cast<double>(y2 - y1) * 2 / 3);
  return {CanvasCoord(x1), CanvasCoord(y1), CanvasCoord(xm), CanvasCoord(ym), CanvasCoord(x2), CanvasCoord(y2)};
}

void Rain::DrawOn(Canvas& canvas) const {
  const double slant = CosDeg(Angle);
  for (const Drop& d : drops_) {
    const Strokes s = StrokesOf(d, slant);
    const int32_t g = 55 / (5 - d.Size) + 200;
    canvas.MoveTo(s.x1, s.y1);
    canvas.PenColor = Rgb(static_cast<uint8_t>(g - 60), static_cast<uint8_t>(g - 60), static_cast<uint8_t>(g - 60));
    canvas.LineTo(s.xm, s.ym);
    canvas.PenColor = Rgb(static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g));
    canvas.LineTo(s.x2, s.y2);
  }
}

void Rain::AddBoxes(std::vector<FrameRect>& out, int64_t w, int64_t h) const {
  const double slant = CosDeg(Angle);
  for (const Drop& d : drops_) {
    // Both lines lie within the box of their three points (the last point itself is left out
    // of the drawing, but kept in the box).
    const Strokes s = StrokesOf(d, slant);
    AddClippedBox(out, std::min({s.x1, s.xm, s.x2}), std::min({s.y1, s.ym, s.y2}),
                  int64_t{std::max({s.x1, s.xm, s.x2})} + 1, int64_t{std::max({s.y1, s.ym, s.y2})} + 1, w, h);
  }
}

}  // namespace cv
