#include "browse/BrowseSupport.h"

#include <algorithm>
#include <vector>

#include <QStringDecoder>

namespace cv::browse {

uint32_t BlendColors(uint32_t c1, uint32_t c2, int p) {
  auto mix = [p](int a, int b) {
    int v = 255 - ((255 - a) * p + (255 - b) * 100) / 100;
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
  };
  return Rgb(mix(RedOf(c1), RedOf(c2)), mix(GreenOf(c1), GreenOf(c2)), mix(BlueOf(c1), BlueOf(c2)));
}

void ResampleBitmap(const Bitmap32& src, Bitmap32& dst) {
  const int W = dst.Width(), H = dst.Height(), w = src.Width(), h = src.Height();
  if (W < 1 || H < 1 || w < 1 || h < 1) return;
  if (W == w && H == h) {
    dst = src;
    return;
  }
  if (w == 1) {
    // One source column: plain repetition.
    for (int y = 0; y < H; ++y) {
      uint32_t c = src.Row(static_cast<int>(int64_t{y} * h / H))[0];
      std::fill_n(dst.Row(y), W, c);
    }
    return;
  }
  // Source position of destination pixel x is x * (w - 1) / W in 17.15 fixed point; its
  // integer part picks the left/top neighbour and the fraction weighs the right/bottom one.
  std::vector<int> xi(static_cast<size_t>(W)), xf(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    int64_t fx = (int64_t{x} * (w - 1) << 15) / W;
    xi[static_cast<size_t>(x)] = static_cast<int>(fx >> 15);
    xf[static_cast<size_t>(x)] = static_cast<int>(fx & 0x7FFF);
  }
  for (int y = 0; y < H; ++y) {
    int64_t fy = (int64_t{y} * (h - 1) << 15) / H;
    int sy = static_cast<int>(fy >> 15), wy = static_cast<int>(fy & 0x7FFF);
    const uint32_t* r0 = src.Row(sy);
    const uint32_t* r1 = src.Row(std::min(sy + 1, h - 1));
    uint32_t* d = dst.Row(y);
    for (int x = 0; x < W; ++x) {
      int sx = xi[static_cast<size_t>(x)], wx = xf[static_cast<size_t>(x)];
      int sx1 = std::min(sx + 1, w - 1);
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        int64_t a = (r0[sx] >> shift) & 0xFF, b = (r0[sx1] >> shift) & 0xFF;
        int64_t c = (r1[sx] >> shift) & 0xFF, e = (r1[sx1] >> shift) & 0xFF;
        int64_t top = a * (0x8000 - wx) + b * wx;
        int64_t bottom = c * (0x8000 - wx) + e * wx;
        int64_t v = (top * (0x8000 - wy) + bottom * wy) >> 30;
        out |= static_cast<uint32_t>(v & 0xFF) << shift;
      }
      d[x] = out;
    }
  }
}

QString TextFromFile(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString s = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return s;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace cv::browse
