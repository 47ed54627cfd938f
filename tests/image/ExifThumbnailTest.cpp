// A photo's own Exif thumbnail stands in for the photo in grid cells it covers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuarterPictures.h"
#include "common/TestUtil.h"
#include "image/ExifOrientation.h"
#include "image/JpegCodec.h"
#include "image/PictureFormats.h"

namespace cv {
namespace {

constexpr uint32_t R = test::kRed, G = test::kGreen, B = test::kBlue, W = test::kWhite;
using test::Classify;
using test::Quarters;

// How to build (or damage) the Exif block of a handmade photo.
struct ExifLayout {
  bool motorola = false;
  int orientation = 1;
  bool secondIfd = true;          // IFD0 links to IFD1
  uint32_t ifd1Offset = 0;        // 0: where it really is
  bool offsetTag = true;
  bool lengthTag = true;
  bool shortTags = false;         // offset and length as SHORT rather than LONG
  int64_t offsetDelta = 0;        // added to the thumbnail's real offset
  int64_t lengthDelta = 0;        // added to the thumbnail's real length
};

// An Exif APP1 segment: TIFF header, IFD0 (Make, Orientation), IFD1 (Compression, the
// thumbnail's offset and length) and the thumbnail's bytes after it.
std::vector<uint8_t> ExifSegment(const ExifLayout& l, const std::vector<uint8_t>& thumbnail) {
  std::vector<uint8_t> t;
  auto u16 = [&](uint16_t v) {
    if (l.motorola) t.insert(t.end(), {uint8_t(v >> 8), uint8_t(v)});
    else t.insert(t.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  auto u32 = [&](uint32_t v) {
    if (l.motorola) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); }
    else { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
  };
  auto number = [&](uint16_t tag, uint32_t v) {
    u16(tag);
    if (l.shortTags) { u16(3); u32(1); u16(uint16_t(v)); u16(0); }
    else { u16(4); u32(1); u32(v); }
  };
  t.insert(t.end(), l.motorola ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
  u16(42);
  u32(8);
  // IFD0 at 8: 2 entries, 2 + 24 + 4 bytes; IFD1 at 38.
  u16(2);
  u16(0x010F); u16(2); u32(4); t.insert(t.end(), {'C', 'a', 'm', 0});
  u16(0x0112); u16(3); u32(1); u16(uint16_t(l.orientation)); u16(0);
  u32(l.secondIfd ? (l.ifd1Offset ? l.ifd1Offset : 38u) : 0u);
  const uint16_t entries = uint16_t(1 + l.offsetTag + l.lengthTag);
  const uint32_t thumbAt = 38 + 2 + 12u * entries + 4;
  u16(entries);
  u16(0x0103); u16(3); u32(1); u16(6); u16(0);  // Compression: JPEG
  if (l.offsetTag) number(0x0201, uint32_t(thumbAt + l.offsetDelta));
  if (l.lengthTag) number(0x0202, uint32_t(int64_t(thumbnail.size()) + l.lengthDelta));
  u32(0);
  EXPECT_EQ(t.size(), thumbAt);
  t.insert(t.end(), thumbnail.begin(), thumbnail.end());
  std::vector<uint8_t> seg = {0xFF, 0xE1, uint8_t((t.size() + 8) >> 8), uint8_t(t.size() + 8),
                              'E', 'x', 'i', 'f', 0, 0};
  seg.insert(seg.end(), t.begin(), t.end());
  return seg;
}

// The JPEG with the segment put after its JFIF header.
std::vector<uint8_t> WithSegment(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& seg) {
  const size_t afterApp0 = 4 + ((size_t{jpeg[4]} << 8) | jpeg[5]);
  jpeg.insert(jpeg.begin() + static_cast<ptrdiff_t>(afterApp0), seg.begin(), seg.end());
  return jpeg;
}

TEST(ExifThumbnail, FoundOnlyWhereTheBlockPointsAtAWholeJpeg) {
  const std::vector<uint8_t> main = EncodeJpeg(Quarters(64, 48, R, G, B, W), 90);
  const std::vector<uint8_t> thumb = EncodeJpeg(Quarters(32, 24, G, R, W, B), 90);
  struct Case {
    const char* name;
    std::function<void(ExifLayout&)> change;
    bool found;
  };
  const Case cases[] = {
      {"plain", [](ExifLayout&) {}, true},
      {"SHORT offset and length", [](ExifLayout& l) { l.shortTags = true; }, true},
      {"no second IFD", [](ExifLayout& l) { l.secondIfd = false; }, false},
      {"second IFD past the block", [](ExifLayout& l) { l.ifd1Offset = 0xFFFF0; }, false},
      {"second IFD at the block's end", [&](ExifLayout& l) { l.ifd1Offset = 80 + uint32_t(thumb.size()); }, false},
      {"no offset", [](ExifLayout& l) { l.offsetTag = false; }, false},
      {"no length", [](ExifLayout& l) { l.lengthTag = false; }, false},
      {"length past the block", [](ExifLayout& l) { l.lengthDelta = 1; }, false},
      {"length wraps", [&](ExifLayout& l) { l.lengthDelta = 0xFFFFFFFFll - int64_t(thumb.size()); }, false},
      {"offset past the block", [&](ExifLayout& l) { l.offsetDelta = int64_t(thumb.size()) + 1; }, false},
      {"offset not at a JPEG", [](ExifLayout& l) { l.offsetDelta = 1; l.lengthDelta = -1; }, false},
  };
  for (bool motorola : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (motorola ? " MM" : " II"));
      ExifLayout l;
      l.motorola = motorola;
      c.change(l);
      const std::vector<uint8_t> photo = WithSegment(main, ExifSegment(l, thumb));
      const std::span<const uint8_t> got = FindExifThumbnail(photo);
      if (c.found) {
        EXPECT_TRUE(std::equal(got.begin(), got.end(), thumb.begin(), thumb.end()));
      } else {
        EXPECT_TRUE(got.empty()) << got.size() << " bytes";
      }
      // The photo itself decodes whatever its Exif block says.
      EXPECT_EQ(DecodePicture(photo).Width(), 64);
    }
  }
  EXPECT_TRUE(FindExifThumbnail(main).empty()) << "no Exif block";
  std::vector<uint8_t> cut = WithSegment(main, ExifSegment({}, thumb));
  cut.resize(60);
  EXPECT_TRUE(FindExifThumbnail(cut).empty()) << "cut inside the Exif block";
}

TEST(ExifThumbnail, StandsInForThePhotoWhereItCoversTheCell) {
  // The photo and its thumbnail carry different quarters, so a cell shows which was decoded.
  // Stored for orientation 6, the upright top-left quarter is the stored bottom-left one.
  struct Case {
    const char* name;
    int orientation, photoW, photoH, thumbW, thumbH, cellW, cellH;
    bool fromThumbnail;
    int outW, outH;
    uint32_t uprightTopLeft;
  };
  const Case cases[] = {
      {"covers, halved by the DCT", 1, 320, 240, 160, 120, 80, 60, true, 80, 60, G},
      {"covers exactly", 1, 320, 240, 160, 120, 160, 120, true, 160, 120, G},
      {"too small", 1, 320, 240, 160, 120, 161, 120, false, 320, 240, R},
      {"other shape (bars)", 1, 320, 180, 160, 120, 80, 45, false, 80, 45, R},
      {"turned, covers the upright cell", 6, 320, 240, 160, 120, 60, 80, true, 60, 80, W},
      {"turned, too small upright", 6, 320, 240, 160, 120, 60, 161, false, 240, 320, B},
  };
  cvtest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExifLayout l;
    l.orientation = c.orientation;
    const std::vector<uint8_t> photo =
        WithSegment(EncodeJpeg(Quarters(c.photoW, c.photoH, R, G, B, W), 95),
                    ExifSegment(l, EncodeJpeg(Quarters(c.thumbW, c.thumbH, G, R, W, B), 95)));
    const std::string path = dir.file("photo.jpg");
    cvtest::WriteFile(path, photo);
    const Bitmap32 got = DecodePictureAtLeast(path, c.cellW, c.cellH);
    EXPECT_EQ(got.Width(), c.outW);
    EXPECT_EQ(got.Height(), c.outH);
    EXPECT_EQ(Classify(got.Pixel(1, 1)), c.uprightTopLeft);
    // The full picture never comes from the thumbnail.
    EXPECT_EQ(Classify(DecodePicture(path).Pixel(1, 1)), c.orientation == 6 ? B : R);
  }
}

TEST(ExifThumbnail, DamagedThumbnailFallsBackToThePhoto) {
  std::vector<uint8_t> thumb = EncodeJpeg(Quarters(160, 120, G, R, W, B), 90);
  thumb.resize(12);  // a JPEG start, then nothing: its header cannot be read
  const std::vector<uint8_t> photo =
      WithSegment(EncodeJpeg(Quarters(320, 240, R, G, B, W), 90), ExifSegment({}, thumb));
  ASSERT_FALSE(FindExifThumbnail(photo).empty());
  const Bitmap32 got = DecodePictureAtLeast(photo, 80, 60);
  EXPECT_EQ(got.Width(), 80);
  EXPECT_EQ(Classify(got.Pixel(1, 1)), R);
}

}  // namespace
}  // namespace cv
