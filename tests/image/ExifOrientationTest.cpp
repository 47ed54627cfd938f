// Plain JPEG photos are shown upright as their Exif orientation says.
#include <cstdint>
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

// An Exif APP1 segment: TIFF header, then one IFD with a Make entry and the orientation.
std::vector<uint8_t> ExifSegment(int orientation, bool motorola) {
  std::vector<uint8_t> t;
  auto u16 = [&](uint16_t v) {
    if (motorola) t.insert(t.end(), {uint8_t(v >> 8), uint8_t(v)});
    else t.insert(t.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  auto u32 = [&](uint32_t v) {
    if (motorola) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); }
    else { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
  };
  t.insert(t.end(), {'E', 'x', 'i', 'f', 0, 0});
  t.insert(t.end(), motorola ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
  u16(42);
  u32(8);  // IFD0 right after the header
  u16(2);
  u16(0x010F); u16(2); u32(4); t.insert(t.end(), {'C', 'a', 'm', 0});  // Make, ASCII, inline
  u16(0x0112); u16(3); u32(1); u16(uint16_t(orientation)); u16(0);   // Orientation, SHORT
  u32(0);  // no next IFD
  std::vector<uint8_t> seg = {0xFF, 0xE1, uint8_t((t.size() + 2) >> 8), uint8_t(t.size() + 2)};
  seg.insert(seg.end(), t.begin(), t.end());
  return seg;
}

// The JPEG with a segment put after its JFIF header, so the reader has to walk past it.
std::vector<uint8_t> WithSegment(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& seg) {
  EXPECT_EQ(jpeg[2], 0xFF);
  EXPECT_EQ(jpeg[3], 0xE0);
  const size_t afterApp0 = 4 + ((size_t{jpeg[4]} << 8) | jpeg[5]);
  jpeg.insert(jpeg.begin() + static_cast<ptrdiff_t>(afterApp0), seg.begin(), seg.end());
  return jpeg;
}

TEST(ExifOrientation, EveryOrientationDecodesUpright) {
  // Upright the photo is 64 x 32 with red, green over blue, white. Each row gives the
  // picture as the camera stored it for that orientation, worked out by hand.
  struct Case { int orientation, w, h; uint32_t tl, tr, bl, br; };
  const Case cases[] = {
      {1, 64, 32, R, G, B, W}, {2, 64, 32, G, R, W, B}, {3, 64, 32, W, B, G, R},
      {4, 64, 32, B, W, R, G}, {5, 32, 64, R, B, G, W}, {6, 32, 64, G, W, R, B},
      {7, 32, 64, W, G, B, R}, {8, 32, 64, B, R, W, G},
  };
  cvtest::TempDir dir;
  for (const Case& c : cases) {
    for (bool motorola : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (motorola ? " MM" : " II"));
      const std::vector<uint8_t> jpeg =
          WithSegment(EncodeJpeg(Quarters(c.w, c.h, c.tl, c.tr, c.bl, c.br), 95),
                      ExifSegment(c.orientation, motorola));
      EXPECT_EQ(ReadJpegOrientation(jpeg), c.orientation);
      const std::string path = dir.file("photo.jpg");
      cvtest::WriteFile(path, jpeg);
      const Bitmap32 got = DecodePicture(path);
      ASSERT_EQ(got.Width(), 64);
      ASSERT_EQ(got.Height(), 32);
      EXPECT_EQ(Classify(got.Pixel(16, 8)), R);
      EXPECT_EQ(Classify(got.Pixel(48, 8)), G);
      EXPECT_EQ(Classify(got.Pixel(16, 24)), B);
      EXPECT_EQ(Classify(got.Pixel(48, 24)), W);
      // Corners catch a transform that is off by one row or column.
      EXPECT_EQ(Classify(got.Pixel(0, 0)), R);
      EXPECT_EQ(Classify(got.Pixel(63, 31)), W);

      // Thumbnails pick their scale for the upright size: at least 16 x 8 needs 1/4.
      const Bitmap32 thumb = DecodePictureAtLeast(path, 16, 8);
      EXPECT_EQ(thumb.Width(), 16);
      EXPECT_EQ(thumb.Height(), 8);
      EXPECT_EQ(Classify(thumb.Pixel(12, 2)), G);

      // The same bytes decode alike; a picture inside a form text stays as stored.
      EXPECT_EQ(DecodePicture(jpeg), got);
      const Bitmap32 stored = DecodePicture(jpeg, Orientation::AsStored);
      ASSERT_EQ(stored.Width(), c.w);
      ASSERT_EQ(stored.Height(), c.h);
      EXPECT_EQ(Classify(stored.Pixel(0, 0)), c.tl);
      EXPECT_EQ(Classify(stored.Pixel(c.w - 1, c.h - 1)), c.br);
    }
  }
}

TEST(ExifOrientation, DamagedOrMissingExifReadsAsStored) {
  const std::vector<uint8_t> plain = EncodeJpeg(Quarters(64, 32, R, G, B, W), 90);
  std::vector<uint8_t> good = ExifSegment(6, false);
  // Byte offsets in the segment: 4 marker+length, 6 "Exif\0\0", TIFF from 10 (order 10,
  // 42 at 12, IFD offset 14, count 18, Make entry 20, orientation entry 32, value 40).
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> s = good;
    std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<ptrdiff_t>(at));
    return WithSegment(plain, s);
  };
  std::vector<uint8_t> cut = WithSegment(plain, good);
  cut.resize(4 + ((size_t{plain[4]} << 8) | plain[5]) + 30);  // ends inside the Exif segment
  struct Case { const char* name; std::vector<uint8_t> bytes; int want; };
  const Case cases[] = {
      {"no Exif", plain, 1},
      {"well formed", WithSegment(plain, good), 6},
      {"value 9", patched(40, {9, 0}), 1},
      {"value 0", patched(40, {0, 0}), 1},
      {"type LONG", patched(34, {4, 0}), 1},
      {"unknown byte order", patched(10, {'I', 'M'}), 1},
      {"not 42", patched(12, {43, 0}), 1},
      {"IFD offset past the block", patched(14, {0xF0, 0xFF, 0, 0}), 1},
      {"entry count past the block, tag absent", patched(18, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x13}), 1},
      {"segment cut short", cut, 1},
      {"not a JPEG", {'G', 'I', 'F', '8'}, 1},
      {"empty", {}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadJpegOrientation(c.bytes), c.want) << c.name;
  // A damaged Exif block costs nothing but the orientation.
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("d.jpg"), patched(14, {0xF0, 0xFF, 0, 0}));
  EXPECT_EQ(DecodePicture(dir.file("d.jpg")).Width(), 64);
}

}  // namespace
}  // namespace cv
