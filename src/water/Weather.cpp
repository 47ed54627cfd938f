/*
 * Passes Layer's size to the virtual parts a subclass supplies; a step moves the particles before
 * drawing them.
 */
#include "water/Weather.h"

#include <algorithm>

#include "picture/PictureProject.h"
#include "water/WaterMath.h"

namespace cv {

// Only stores the number; Place receives it at the next Init.
void Weather::SetCount(int32_t n) { count_ = std::clamp(n, 0, kMaxParticles); }

void Weather::Init() {
  Place(count_, Layer ? Layer->Width() : 0, Layer ? Layer->Height() : 0);
}

void Weather::Step() {
  if (!Layer) return;
  Move();
  Draw(Layer->View());
}

void Weather::Move() {
  if (!Layer) return;
  MoveBy(WeatherStep(SpeedLevel, Speed), Layer->Width(), Layer->Height());
}

void Weather::Draw(const PixelView& onto, std::vector<SavedPixel>* saved) const {
  if (!Layer) return;
  Canvas canvas(onto);
  canvas.Saved = saved;
  DrawOn(canvas);
}

void Weather::Boxes(std::vector<FrameRect>& out) const {
  // Cleared before the Layer check, so no old boxes remain when Layer is null.
  out.clear();
  if (!Layer) return;
  AddBoxes(out, Layer->Width(), Layer->Height());
}

void Weather::SetParams(const WeatherParams& params, int32_t speed) {
  Speed = speed;
  SpeedLevel = params.SpeedLevel;
}

}  // namespace cv
