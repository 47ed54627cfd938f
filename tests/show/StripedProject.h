// The picture project the show's tests run: 64 x 48, vertical stripes two pixels wide, its
// lower half one wave layer (rows 24..47), weather as given (0 none).
#pragma once

#include <array>
#include <string>

#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"

namespace cv {

inline void WriteStripedProject(const std::string& path, int weather = 0) {
  Bitmap32 picture(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, (x / 2) % 2 ? 0x00FFFFFF : 0x00000080);
  Bitmap32 mask(64, 48, RegionPixelOf(0));
  for (int y = 24; y < 48; ++y)
    for (int x = 0; x < 64; ++x) mask.SetPixel(x, y, RegionPixelOf(1));
  std::array<WaveParams, 4> waves{};
  for (auto& w : waves) w.CycleDegrees = 360;
  waves[0] = {3, 5, 30, 1, 1, 1, 0, 0, 360, 0, 0};
  WriteCvpFile(path, MakeCvpContent(picture, mask, waves, {weather, 20, 10, 90, 10, 0}));
}

}  // namespace cv
