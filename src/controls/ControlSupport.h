// Small helpers the browsing controls share: the colour mix of the grid's frames on pixel
// values, and the bridge between Bitmap32 and QImage.
#pragma once

#include <cstdint>
#include <string>

#include <QColor>
#include <QImage>
#include <QString>

#include "image/Bitmap32.h"

namespace cv::controls {

// The widget property in which a designed form keeps a control's hint, whether or not the
// hint is shown as a tool tip.
inline constexpr const char* kFormHintProperty = "cvHint";

// Colour 2 darkened by p percent of colour 1's distance from white, per component of
// 0x00RRGGBB pixel values: 255 - ((255 - c1) * p + (255 - c2) * 100) div 100, limited to 0..255.
uint32_t BlendColors(uint32_t c1, uint32_t c2, int p);

inline uint32_t ToRgb(const QColor& c) { return c.rgb() & 0x00FFFFFFu; }
inline QColor ToQColor(uint32_t rgb) { return QColor::fromRgb(rgb | 0xFF000000u); }

// A QImage that shares bmp's pixels (no copy); valid while bmp is unchanged. The pixels are
// opaque (0xFFRRGGBB), as RGB32 says.
inline QImage WrapBitmap(const Bitmap32& bmp) {
  if (bmp.Empty()) return {};
  return QImage(reinterpret_cast<const uchar*>(bmp.Data()), bmp.Width(), bmp.Height(),
                static_cast<qsizetype>(bmp.Stride()), QImage::Format_RGB32);
}

// Text stored in picture files: UTF-8 when it is valid UTF-8, otherwise Latin-1 (older files
// carry Windows code page text).
QString TextFromFile(const std::string& bytes);

}  // namespace cv::controls

namespace cv {

// The image with every pixel of the bottom-left pixel's colour made transparent.
QImage WithTransparentColor(const QImage& img);

}  // namespace cv::controls
