// The icons of the mask tools, drawn in the palette's text colour so they follow the style
// and any icon theme's absence alike.
#pragma once

#include <cstdint>

#include <QIcon>

#include "studio/MaskCanvas.h"

namespace cv::studio {

QIcon ToolIcon(MaskTool tool, const QColor& ink);
// A small swatch of a layer's overlay colour (0x00RRGGBB); layer 0 is drawn as "none".
QIcon LayerSwatch(int layer, uint32_t rgb);

}  // namespace cv::studio
