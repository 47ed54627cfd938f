// The icons of the mask tools, drawn in the palette's text colour so they follow the style
// and any icon theme's absence alike.
#pragma once

#include <array>
#include <cstdint>

#include <QIcon>

#include "studio/MaskCanvas.h"

namespace cv::studio {

// The colours of the layers over the picture (0x00RRGGBB; index 0, no layer, is never drawn):
// the hues of the layers' mask values, softened so the picture still reads through them.
inline constexpr std::array<uint32_t, 5> kLayerColours = {0x000000, 0x2F6BFF, 0xD23CF0, 0xFF4B2B, 0xFFD21F};

QIcon ToolIcon(MaskTool tool, const QColor& ink);
// A small swatch of a layer's overlay colour (0x00RRGGBB); layer 0 is drawn as "none".
QIcon LayerSwatch(int layer, uint32_t rgb);

}  // namespace cv::studio
