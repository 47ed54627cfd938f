// BMP reading for every bit depth, header kind and row order, RLE streams, malformed files,
// and the writer.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/BmpCodec.h"

namespace cv {
namespace {

// Writes BMP files field by field, independent of the codec, for the reader tests.
struct Bytes {
  // The file image so far. The writers below append to it, so the order of the calls is the order
  // of the fields in the file.
  std::vector<uint8_t> v;
  void u8(uint32_t x) { v.push_back(static_cast<uint8_t>(x)); }
  // Little-endian, low byte first. u8 drops the higher bits, so a negative height cast to unsigned
  // ends up as its 16-bit two's complement: -5 becomes FB FF.
  void u16(uint32_t x) { u8(x); u8(x >> 8); }
  void u32(uint32_t x) { u16(x & 0xFFFF); u16(x >> 16); }
};

// One variant of the BMP format. BuildBmp turns it into a file, and name becomes the suffix of the
// test's name.
struct Layout {
  const char* name;
  int bits;
  // Stored as a negative height, with the rows written from the top down.
  bool topDown;
  bool core;                   // BITMAPCOREHEADER (3-byte palette entries)
  std::vector<uint32_t> masks; // BI_BITFIELDS masks (R, G, B) when not empty
};

// Widens a channel of 0..max to 0..255, rounding to nearest: 16 of 31 is 131.6 and gives 132. The
// decoder has to round the same way, because the pixels are compared exactly.
uint8_t Scale(uint32_t c, uint32_t max) {
  return static_cast<uint8_t>(std::lround(c * 255.0 / max));
}

// Builds a width x height file of the layout; returns the file and the picture it shows.
std::pair<std::vector<uint8_t>, Bitmap32> BuildBmp(const Layout& l, int w, int h) {
  Bitmap32 expect(w, h);
  std::vector<uint32_t> palette;
  if (l.bits <= 8) {
    for (int i = 0; i < (1 << l.bits); ++i) {
      // Red and blue wrap at 256, but green is 255 - i and differs for each entry, so a wrong
      // palette index shows up as a wrong colour.
      palette.push_back(Rgb(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 11 + 3)));
    }
  }
  // Rows are padded to a multiple of 4 bytes: 13 pixels of 24 bits take 39 bytes and get a stride
  // of 40.
  const size_t stride = ((static_cast<size_t>(w) * static_cast<size_t>(l.bits) + 31) / 32) * 4;
  std::vector<std::vector<uint8_t>> rows;  // top row first
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t seed = static_cast<uint32_t>(x * 7 + y * 13);
      if (l.bits <= 8) {
        const uint32_t idx = seed % (1u << l.bits);
        const int bitPos = x * l.bits;
        // The leftmost pixel takes the highest bits. With 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0. The OR keeps the neighbours already packed into the same byte.
        row[static_cast<size_t>(bitPos / 8)] |= static_cast<uint8_t>(idx << (8 - l.bits - bitPos % 8));
        expect.SetPixel(x, y, palette[idx]);
      } else if (l.bits == 16) {
        // 5-5-5 unless masks say otherwise (5-6-5 here).
        const bool g6 = !l.masks.empty();
        // The different factors keep the channels apart, so swapped channels or a wrong shift
        // change the colour.
        const uint32_t r = seed % 32, g = (seed * 3) % (g6 ? 64 : 32), b = (seed * 5) % 32;
        // In 5-6-5, r = 1, g = 3, b = 5 gives 0x0865, which is stored as 65 08.
        const uint32_t v = g6 ? (r << 11 | g << 5 | b) : (r << 10 | g << 5 | b);
        row[static_cast<size_t>(2 * x)] = static_cast<uint8_t>(v);
        row[static_cast<size_t>(2 * x + 1)] = static_cast<uint8_t>(v >> 8);
        expect.SetPixel(x, y, Rgb(Scale(r, 31), Scale(g, g6 ? 63 : 31), Scale(b, 31)));
      } else {
        const uint8_t r = static_cast<uint8_t>(seed * 5), g = static_cast<uint8_t>(seed * 3 + 1),
                      b = static_cast<uint8_t>(seed * 11 + 2);
        const size_t i = static_cast<size_t>(x) * static_cast<size_t>(l.bits / 8);
        if (l.bits == 32 && !l.masks.empty()) {  // red in the low byte, blue in the third
          // The fourth byte lies outside the three masks. It is not zero, so a decoder that let it
          // into the pixel would fail the comparison.
          row[i] = r; row[i + 1] = g; row[i + 2] = b; row[i + 3] = 0x77;
        } else {
          row[i] = b; row[i + 1] = g; row[i + 2] = r;
          if (l.bits == 32) row[i + 3] = 0x99;  // ignored
        }
        expect.SetPixel(x, y, Rgb(r, g, b));
      }
    }
    rows.push_back(row);
  }

  Bytes f;
  const uint32_t headerSize = l.core ? 12 : 40;
  const uint32_t paletteBytes = static_cast<uint32_t>(palette.size() * (l.core ? 3 : 4));
  // Pixel data follows the 14-byte file header, the info header, the masks and the palette. For 8
  // bits that is 14 + 40 + 1024 = 1078, and with the core header 14 + 12 + 768 = 794.
  const uint32_t offBits = 14 + headerSize + (l.masks.empty() ? 0 : 12) + paletteBytes;
  f.u8('B'); f.u8('M');
  f.u32(offBits + static_cast<uint32_t>(stride) * static_cast<uint32_t>(h));
  f.u32(0);
  f.u32(offBits);
  f.u32(headerSize);
  const int32_t storedHeight = l.topDown ? -h : h;
  if (l.core) {
    // The core header has 16-bit sizes, so a top-down height of -5 is stored as 0xFFFB and must be
    // read back as signed.
    f.u16(static_cast<uint32_t>(w)); f.u16(static_cast<uint32_t>(storedHeight)); f.u16(1); f.u16(static_cast<uint32_t>(l.bits));
  } else {
    f.u32(static_cast<uint32_t>(w)); f.u32(static_cast<uint32_t>(storedHeight)); f.u16(1); f.u16(static_cast<uint32_t>(l.bits));
    // Compression 3 is BI_BITFIELDS, 0 is plain BI_RGB.
    f.u32(l.masks.empty() ? 0 : 3);
    // Image size, two resolutions, colours used and important colours. Zero colours used means a
    // full palette of 2^bits entries, which is what was built above.
    f.u32(0); f.u32(0); f.u32(0); f.u32(0); f.u32(0);
    // The masks come straight after the 40-byte header and were counted in offBits.
    for (uint32_t m : l.masks) f.u32(m);
  }
  for (uint32_t c : palette) {
    f.u8(BlueOf(c)); f.u8(GreenOf(c)); f.u8(RedOf(c));
    if (!l.core) f.u8(0);
  }
  for (int i = 0; i < h; ++i) {
    // The rows were built top first, so a bottom-up file takes them in reverse: with h = 5 the
    // first row written is 4.
    const auto& row = rows[static_cast<size_t>(l.topDown ? i : h - 1 - i)];
    f.v.insert(f.v.end(), row.begin(), row.end());
  }
  return {f.v, expect};
}

// The sizes are asserted first so that the loops stay inside both pictures. A failed ASSERT leaves
// this helper at the first difference but does not stop the calling test.
void ExpectSamePixels(const Bitmap32& got, const Bitmap32& want) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << "at " << x << "," << y;
}

class BmpLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(BmpLayoutTest, DecodesEveryPixel) {
  // 13 pixels wide so every depth needs row padding.
  auto [file, want] = BuildBmp(GetParam(), 13, 5);
  ExpectSamePixels(DecodeBmp(file), want);
}

// The generator at the end names each test after its layout, so the names must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpLayoutTest,
    ::testing::Values(
        Layout{"bits1", 1, false, false, {}}, Layout{"bits1_topdown", 1, true, false, {}},
        Layout{"bits4", 4, false, false, {}}, Layout{"bits4_topdown", 4, true, false, {}},
        Layout{"bits8", 8, false, false, {}}, Layout{"bits8_topdown", 8, true, false, {}},
        Layout{"bits16_555", 16, false, false, {}}, Layout{"bits16_555_topdown", 16, true, false, {}},
        Layout{"bits16_565", 16, false, false, {0xF800, 0x07E0, 0x001F}},
        Layout{"bits24", 24, false, false, {}}, Layout{"bits24_topdown", 24, true, false, {}},
        Layout{"bits32", 32, false, false, {}}, Layout{"bits32_topdown", 32, true, false, {}},
        Layout{"bits32_fields", 32, false, false, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        Layout{"core8", 8, false, true, {}}, Layout{"core24", 24, false, true, {}},
        Layout{"core1_topdown", 1, true, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 4 x 3 picture, 8 or 4 bits, palette of four colours, then the RLE stream.
std::vector<uint8_t> RleFile(int bits, const std::vector<uint8_t>& stream) {
  Bytes f;
  const uint32_t offBits = 14 + 40 + 4 * 4;
  f.u8('B'); f.u8('M');
  f.u32(offBits + static_cast<uint32_t>(stream.size())); f.u32(0); f.u32(offBits);
  // The height is positive, so the stream starts with the bottom row.
  f.u32(40); f.u32(4); f.u32(3); f.u16(1); f.u16(static_cast<uint32_t>(bits));
  f.u32(bits == 8 ? 1 : 2);
  // Colours used is 4, so the palette takes 16 bytes instead of the full size for the depth, and
  // the stream starts at offset 70.
  f.u32(static_cast<uint32_t>(stream.size())); f.u32(0); f.u32(0); f.u32(4); f.u32(0);
  // Index 0 is black, 1 red, 2 green and 3 blue.
  for (uint32_t c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) {
    f.u8(BlueOf(c)); f.u8(GreenOf(c)); f.u8(RedOf(c)); f.u8(0);
  }
  f.v.insert(f.v.end(), stream.begin(), stream.end());
  return f.v;
}

TEST(BmpRle, DecodesRunsEscapesAndRowOrder) {
  // Pixels left out by a delta or a cut stream are opaque black too.
  constexpr uint32_t K = Rgb(0, 0, 0), R = Rgb(255, 0, 0), G = Rgb(0, 255, 0), B = Rgb(0, 0, 255);
  struct Case {
    const char* name;
    int bits;
    std::vector<uint8_t> stream;
    std::vector<uint32_t> want;  // top row first
  };
  const std::vector<Case> cases = {
      {"rle8",
       8,
       {
           0x04, 0x01,              // bottom row: 4 x red
           0x00, 0x00,              // end of line
           0x00, 0x03, 2, 3, 1, 0,  // middle row: absolute 3 pixels, padded to a word
           0x00, 0x00,              // end of line
           0x00, 0x02, 1, 0,        // delta: one pixel right
           0x02, 0x02,              // top row x 1..2: green
           0x00, 0x01,              // end of bitmap
       },
       {K, G, G, K,
        G, B, R, K,
        R, R, R, R}},
      {"rle4",
       4,
       {
           0x04, 0x12,        // bottom row: red, green, red, green
           0x00, 0x00,        // end of line
           0x00, 0x03, 0x32, 0x10,  // absolute 3 pixels in 2 bytes: already word-aligned
           0x00, 0x00,
           0x03, 0x33,        // top row: three blue
           0x00, 0x01,
       },
       {B, B, B, K,
        B, G, R, K,
        R, G, R, G}},
      {"runs past the edges are clipped",
       8,
       {
           0xFF, 0x03,        // 255 blue pixels on a 4-pixel row
           0x00, 0x02, 9, 9,  // delta far outside
           0x05, 0x01,
       },
       {K, K, K, K,
        K, K, K, K,
        B, B, B, B}},
      {"stream without end marker", 8, {0x02, 0x01}, {K, K, K, K, K, K, K, K, R, R, K, K}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Bitmap32 got = DecodeBmp(RleFile(tc.bits, tc.stream));
    ASSERT_EQ(got.Width(), 4);
    ASSERT_EQ(got.Height(), 3);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got.Data()[i], tc.want[static_cast<size_t>(i)]) << "pixel " << i;
  }
}

TEST(BmpDecode, MalformedFilesFailWithBmpError) {
  // 1158 bytes: 1078 up to the pixels, then 5 rows of 16. Each row ends in 3 padding bytes.
  const std::vector<uint8_t> good = BuildBmp(Layout{"bits8", 8, false, false, {}}, 13, 5).first;
  // Overwrites one little-endian field in a copy, so the cases don't affect each other. The
  // offsets used are 10 for the pixel data offset, 14 for the header size, 18 for the width and 30
  // for the compression.
  auto patch32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  auto patch16 = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> b = good;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The messages also fix the order of the checks: the 15-byte file with a wrong magic must be
  // reported as such, not as truncated. Cutting 3 bytes off the pixels removes just the padding of
  // the last row, and that must fail too.
  const std::vector<Case> cases = {
      {"empty", {}, "BMP error: truncated file"},
      {"wrong magic", std::vector<uint8_t>{'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}, "BMP error: not a BMP file"},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30), "BMP error: truncated file"},
      {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), "BMP error: truncated pixel data"},
      {"unknown header size", patch32(14, 20), "BMP error: unsupported header size 20"},
      {"zero width", patch32(18, 0), "BMP error: empty picture"},
      {"absurd size", patch32(18, 20000000), "BMP error: picture size 20000000x5 is too large"},
      {"bit depth 7", patch16(28, 7), "BMP error: unsupported bit depth 7"},
      {"JPEG compression", patch32(30, 4), "BMP error: unsupported compression 4"},
      {"RLE4 on 8 bits", patch32(30, 2), "BMP error: bad RLE bit depth"},
      {"pixel offset past the end", patch32(10, 100000), "BMP error: bad pixel data offset"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    try {
      DecodeBmp(tc.bytes);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // Compares the text, not the pointers. An exception of another type is not caught here and
      // fails the test through the framework.
      EXPECT_STREQ(e.what(), tc.message);
    }
  }
  // An RLE absolute run longer than the data left is an error, not a read past the end.
  EXPECT_THROW(DecodeBmp(RleFile(8, {0x00, 0x08, 1, 2})), std::runtime_error);
}

TEST(BmpEncode, RoundTripsBothDepths) {
  for (int bits : {24, 32}) {
    for (int w : {1, 2, 3, 5}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(w));
      Bitmap32 src(w, 3);
      Bitmap32 transparent(w, 3);
      for (size_t i = 0; i < src.PixelCount(); ++i) {
        src.Data()[i] = Opaque(static_cast<uint32_t>(i * 0x0B1D2F) & 0xFFFFFF);
        transparent.Data()[i] = src.Data()[i] & 0xFFFFFF;
      }
      std::vector<uint8_t> file = EncodeBmp(src, bits);
      // The alpha byte never reaches the file: the bytes are those of the same colours with
      // alpha 0, as files were written before pixels were opaque.
      EXPECT_EQ(file, EncodeBmp(transparent, bits));
      const size_t stride = (static_cast<size_t>(w) * static_cast<size_t>(bits / 8) + 3) & ~size_t{3};
      EXPECT_EQ(file.size(), 54 + stride * 3);
      ExpectSamePixels(DecodeBmp(file), src);
    }
  }
}

}  // namespace
}  // namespace cv
