#include "image/ExifOrientation.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <utility>

#include "image/ByteStream.h"

namespace cv {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kThumbnailOffsetTag = 0x0201;  // JPEGInterchangeFormat
constexpr uint16_t kThumbnailLengthTag = 0x0202;  // JPEGInterchangeFormatLength
constexpr uint16_t kTiffShort = 3;
constexpr uint16_t kTiffLong = 4;

// A TIFF structure (the Exif payload after "Exif\0\0"): the byte-order mark, 42, the offset
// of the first IFD; each IFD is a count, 12-byte entries and the offset of the next IFD.
// Every read goes through the stream, so an offset or a count that points past the block
// throws cv::Error.
class TiffReader {
 public:
  explicit TiffReader(std::span<const uint8_t> tiff) : in_(tiff, CV_TR_NOOP("Error", "Damaged Exif block")) {
    const uint8_t b0 = in_.U8(), b1 = in_.U8();
    if (b0 == 'I' && b1 == 'I') little_ = true;
    else if (b0 == 'M' && b1 == 'M') little_ = false;
    else return;
    if (U16() != 42) return;
    firstIfd_ = U32();
    valid_ = true;
  }
  bool Valid() const { return valid_; }
  uint32_t FirstIfd() const { return firstIfd_; }
  size_t Size() const { return in_.Size(); }

  uint16_t U16() { return little_ ? in_.U16() : in_.U16BE(); }
  uint32_t U32() { return little_ ? in_.U32() : in_.U32BE(); }
  void Seek(size_t pos) { in_.Seek(pos); }
  void Skip(size_t n) { in_.Skip(n); }

  // The value of an entry of one SHORT or LONG, which sits left-justified in the 4-byte value
  // field; the stream stands just after the entry's count. nullopt for other types.
  std::optional<uint32_t> NumberValue(uint16_t type, uint32_t count) {
    if (count < 1) {
      in_.Skip(4);
      return std::nullopt;
    }
    if (type == kTiffShort) {
      const uint16_t v = U16();
      in_.Skip(2);
      return v;
    }
    if (type == kTiffLong) return U32();
    in_.Skip(4);
    return std::nullopt;
  }

 private:
  ByteStream in_;
  bool little_ = true;
  bool valid_ = false;
  uint32_t firstIfd_ = 0;
};

int OrientationFromTiff(std::span<const uint8_t> tiff) {
  TiffReader in(tiff);
  if (!in.Valid()) return 1;
  in.Seek(in.FirstIfd());
  const uint16_t count = in.U16();
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t tag = in.U16();
    const uint16_t type = in.U16();
    const uint32_t n = in.U32();
    if (tag == kOrientationTag) {
      if (type != kTiffShort || n < 1) return 1;
      const uint16_t v = in.U16();
      return v >= 1 && v <= 8 ? v : 1;
    }
    in.Skip(4);
  }
  return 1;
}

// The thumbnail JPEG that IFD1 (the IFD after the first) points at, as a view into tiff.
std::span<const uint8_t> ThumbnailFromTiff(std::span<const uint8_t> tiff) {
  TiffReader in(tiff);
  if (!in.Valid()) return {};
  in.Seek(in.FirstIfd());
  const uint16_t count0 = in.U16();
  in.Skip(size_t{count0} * 12);
  const uint32_t ifd1 = in.U32();
  if (ifd1 == 0) return {};
  in.Seek(ifd1);
  const uint16_t count1 = in.U16();
  std::optional<uint32_t> offset, length;
  for (uint16_t i = 0; i < count1; ++i) {
    const uint16_t tag = in.U16();
    const uint16_t type = in.U16();
    const uint32_t n = in.U32();
    const std::optional<uint32_t> v = in.NumberValue(type, n);
    if (tag == kThumbnailOffsetTag) offset = v;
    else if (tag == kThumbnailLengthTag) length = v;
  }
  if (!offset || !length || *length == 0 || *offset > tiff.size() || *length > tiff.size() - *offset) {
    return {};
  }
  return tiff.subspan(*offset, *length);
}

// The TIFF structure of the first Exif APP1 segment, as a view into the stream; empty when
// the markers before the scan carry none.
std::span<const uint8_t> FindExifTiff(std::span<const uint8_t> jpeg) {
  ByteStream in(jpeg, CV_TR_NOOP("Error", "Damaged JPEG header"));
  if (in.U8() != 0xFF || in.U8() != 0xD8) return {};
  for (;;) {
    if (in.U8() != 0xFF) return {};
    uint8_t marker = in.U8();
    while (marker == 0xFF) marker = in.U8();  // fill bytes before a marker
    if (marker == 0xD9 || marker == 0xDA) return {};  // end of image, start of scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length field
    const uint16_t length = in.U16BE();
    if (length < 2) return {};
    const std::span<const uint8_t> payload = in.Bytes(length - 2u);
    static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == 0xE1 && payload.size() >= sizeof kExif &&
        std::equal(std::begin(kExif), std::end(kExif), payload.begin())) {
      return payload.subspan(sizeof kExif);
    }
  }
}

}  // namespace

int ReadJpegOrientation(std::span<const uint8_t> jpeg) {
  try {
    const std::span<const uint8_t> tiff = FindExifTiff(jpeg);
    return tiff.empty() ? 1 : OrientationFromTiff(tiff);
  } catch (const std::exception&) {
    return 1;
  }
}

std::span<const uint8_t> FindExifThumbnail(std::span<const uint8_t> jpeg) {
  try {
    const std::span<const uint8_t> tiff = FindExifTiff(jpeg);
    if (tiff.empty()) return {};
    const std::span<const uint8_t> thumb = ThumbnailFromTiff(tiff);
    if (thumb.size() < 3 || thumb[0] != 0xFF || thumb[1] != 0xD8 || thumb[2] != 0xFF) return {};
    return thumb;
  } catch (const std::exception&) {
    return {};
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
