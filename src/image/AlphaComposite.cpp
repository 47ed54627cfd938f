/*
 * Flattens decoded RGBA pixels onto one background colour within their own storage, using integer
 * arithmetic only.
 */
#include "image/AlphaComposite.h"

namespace cv {
namespace {

// v / 255 rounded to nearest, exact for 0 <= v <= 255 * 255.
constexpr uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

}  // namespace

void CompositeRgbaInPlace(Bitmap32& bmp, uint32_t background) {
  const uint32_t bgR = RedOf(background), bgG = GreenOf(background), bgB = BlueOf(background);
  uint32_t* px = bmp.Data();
  for (size_t i = 0, n = bmp.PixelCount(); i < n; ++i) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(px + i);
    // All four bytes are read before px[i], the same memory, is overwritten.
    const uint32_t r = b[0], g = b[1], bl = b[2], a = b[3];
    if (a == 255) {
      px[i] = kOpaque | (r << 16) | (g << 8) | bl;
    } else {
      // a + k is 255, so each weighted sum stays within Div255's exact range: 200 at alpha 128
      // over 0 gives 25600, then 100.
      const uint32_t k = 255 - a;
      px[i] = kOpaque | (Div255(r * a + bgR * k) << 16) | (Div255(g * a + bgG * k) << 8) |
              Div255(bl * a + bgB * k);
    }
  }
}

}  // namespace cv
