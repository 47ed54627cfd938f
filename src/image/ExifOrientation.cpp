#include "image/ExifOrientation.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>

#include "image/ByteStream.h"

namespace cv {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTiffShort = 3;

// The orientation from a TIFF structure (the Exif payload after "Exif\0\0"): the byte-order
// mark, 42, the offset of the first IFD, then that IFD's 12-byte entries. Throws cv::Error
// through the stream when an offset or a count points past the block.
int OrientationFromTiff(std::span<const uint8_t> tiff) {
  ByteStream in(tiff, "Damaged Exif block");
  const uint8_t b0 = in.U8(), b1 = in.U8();
  bool little;
  if (b0 == 'I' && b1 == 'I') little = true;
  else if (b0 == 'M' && b1 == 'M') little = false;
  else return 1;
  auto u16 = [&] { return little ? in.U16() : in.U16BE(); };
  auto u32 = [&] { return little ? in.U32() : in.U32BE(); };
  if (u16() != 42) return 1;
  in.Seek(u32());
  const uint16_t count = u16();
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t tag = u16();
    const uint16_t type = u16();
    const uint32_t n = u32();
    if (tag == kOrientationTag) {
      if (type != kTiffShort || n < 1) return 1;
      const uint16_t v = u16();  // a single SHORT sits left-justified in the value field
      return v >= 1 && v <= 8 ? v : 1;
    }
    in.Skip(4);
  }
  return 1;
}

int FindOrientation(std::span<const uint8_t> jpeg) {
  ByteStream in(jpeg, "Damaged JPEG header");
  if (in.U8() != 0xFF || in.U8() != 0xD8) return 1;
  for (;;) {
    if (in.U8() != 0xFF) return 1;
    uint8_t marker = in.U8();
    while (marker == 0xFF) marker = in.U8();  // fill bytes before a marker
    if (marker == 0xD9 || marker == 0xDA) return 1;  // end of image, start of scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length field
    const uint16_t length = in.U16BE();
    if (length < 2) return 1;
    const std::span<const uint8_t> payload = in.Bytes(length - 2u);
    static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == 0xE1 && payload.size() >= sizeof kExif &&
        std::equal(std::begin(kExif), std::end(kExif), payload.begin())) {
      return OrientationFromTiff(payload.subspan(sizeof kExif));
    }
  }
}

}  // namespace

int ReadJpegOrientation(std::span<const uint8_t> jpeg) {
  try {
    return FindOrientation(jpeg);
  } catch (const std::exception&) {
    return 1;
  }
}

void ApplyOrientation(Bitmap32& bmp, int orientation) {
  if (bmp.Empty() || orientation < 2 || orientation > 8) return;
  const int w = bmp.Width(), h = bmp.Height();
  switch (orientation) {
    case 2:
      for (int y = 0; y < h; ++y) std::reverse(bmp.Row(y), bmp.Row(y) + w);
      return;
    case 3:  // a half turn reverses the pixel sequence as a whole
      std::reverse(bmp.Data(), bmp.Data() + bmp.PixelCount());
      return;
    case 4:
      for (int y = 0; y < h / 2; ++y) std::swap_ranges(bmp.Row(y), bmp.Row(y) + w, bmp.Row(h - 1 - y));
      return;
    default:
      break;
  }
  // 5..8: output row y is source column y (5, 6) or w - 1 - y (7, 8), read downwards (5, 8)
  // or upwards (6, 7).
  const bool columnForward = orientation == 5 || orientation == 6;
  const bool rowsDownward = orientation == 5 || orientation == 8;
  Bitmap32 out(h, w);
  const uint32_t* src = bmp.Data();
  for (int y = 0; y < w; ++y) {
    const ptrdiff_t column = columnForward ? y : w - 1 - y;
    uint32_t* d = out.Row(y);
    for (int x = 0; x < h; ++x) {
      const ptrdiff_t row = rowsDownward ? x : h - 1 - x;
      d[x] = src[row * w + column];
    }
  }
  bmp = std::move(out);
}

}  // namespace cv
