// LayerMap: the one reading of a project's region mask (or its layer codes) into a map of
// layers, shared by both water renderers so that a layer is the same pixels in either quality.
#pragma once

#include <array>
#include <cstdint>

#include "picture/PictureProject.h"

namespace cv {

// The row of an empty layer's TopRow (and 0 its BottomRow).
constexpr int32_t kNoLayerRow = 50000;

// Fills map (width x height, rows top-down, already holding -1 everywhere) with the layer
// 0..3 of each pixel, and widens topRow/bottomRow (kNoLayerRow and 0 for a layer not yet
// seen) to the rows holding each layer. The layer codes stand for the mask when the project
// has them, and are read the same way; mask pixels beyond the mask's own size count as no
// layer. stretch: a mask of another size than width x height stands for itself stretched to
// that size by nearest neighbour (as Bitmap32::StretchNearest does), its rows stretched one at
// a time as they are read, so no stretched copy is held.
void ReadLayerMap(const PictureProject& project, int width, int height, bool stretch, int8_t* map,
                  std::array<int32_t, 4>& topRow, std::array<int32_t, 4>& bottomRow);

}  // namespace cv
