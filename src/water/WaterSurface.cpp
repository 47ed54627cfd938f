/*
 * Turns a quality setting into a concrete renderer that the caller owns.
 */
#include "water/WaterSurface.h"

#include "water/SmoothWater.h"
#include "water/WaterRenderer.h"

namespace cv {

std::unique_ptr<WaterSurface> MakeWater(WaterQuality quality) {
  if (quality == WaterQuality::Smooth) return std::make_unique<SmoothWater>();
  // Any value but Smooth, even one outside the enum, ends up here.
  return std::make_unique<WaterRenderer>();
}

}  // namespace cv
