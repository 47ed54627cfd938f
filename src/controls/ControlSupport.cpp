/*
 * Mixes colours, decodes stored text and makes one colour of a picture transparent, without any
 * shared state.
 */
#include "controls/ControlSupport.h"

#include <algorithm>

#include <QStringDecoder>

namespace cv::controls {

uint32_t BlendColors(uint32_t c1, uint32_t c2, int p) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int64_t a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
    // With a = 200, b = 100 and p = 20 this is 255 - (55 * 20 + 155 * 100) / 100 = 255 - 166 = 89;
    // a white a leaves b as it is.
    const int64_t v = 255 - ((255 - a) * p + (255 - b) * 100) / 100;
    result |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << shift;
  }
  return result;
}

QString TextFromFile(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString s = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return s;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace cv::controls

namespace cv {

QImage WithTransparentColor(const QImage& img) {
  if (img.isNull()) return img;
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  // The alpha bits are masked off here and in the comparison, so a pixel matches by colour
  // whatever its opacity.
  QRgb key = out.pixel(0, out.height() - 1) & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
  }
  return out;
}

}  // namespace cv
