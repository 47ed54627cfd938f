/*
 * Blends packed pixels through the colour-typed blend, and turns the bytes of a text file into a
 * string.
 */
#include "browse/BrowseSupport.h"

#include <QStringDecoder>

#include "image/Colors.h"
#include "water/uPictureUtils.h"

namespace cv::browse {

uint32_t BlendColors(uint32_t c1, uint32_t c2, int p) {
  return ColorToPixel(cv::BlendColors(PixelToColor(c1), PixelToColor(c2), p));
}

QString TextFromFile(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString s = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Latin-1 gives each byte a character, so bytes that are not valid UTF-8 still yield text.
  if (!utf8.hasError()) return s;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace cv::browse
