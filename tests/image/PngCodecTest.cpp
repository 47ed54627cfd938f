// PNG decoding of every colour type, bit depth and interlacing, on files the test builds byte
// by byte (stored deflate blocks, so the expected pixels do not depend on any encoder), damaged
// files, and the encoder's round trip.
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"
#include "platform/Error.h"

namespace cv {
namespace {

// Computes the CRC that PNG chunks carry, one bit at a time with the reflected polynomial.
// Inverting on entry undoes the inversion on exit, so passing an earlier result as crc continues
// that sum over more bytes.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // The term 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its integers high byte first. The counter s must be signed, because the loop ends
// when it reaches -8.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& data) {
  // The two-byte zlib header: deflate with a 32 KB window. Read as one big-endian number it must
  // be a multiple of 31, and 0x7801 is 31 * 991.
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t pos = 0;
  // The loop runs at least once, so empty data still gets a final block of length 0.
  do {
    // The block length field has 16 bits. 70000 bytes, for example, become blocks of 65535 and
    // 4465.
    const size_t n = std::min<size_t>(data.size() - pos, 65535);
    out.push_back(pos + n == data.size() ? 1 : 0);  // BFINAL, BTYPE 00
    // The length goes out low byte first, followed by its complement, which a reader uses to check
    // it.
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(pos),
               data.begin() + static_cast<ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < data.size());
  uint32_t a = 1, b = 0;
  // Adler-32 of the uncompressed data: a is 1 plus the sum of the bytes, b the sum of the
  // successive values of a. It is stored high byte first, unlike the block lengths above.
  for (uint8_t c : data) a = (a + c) % 65521, b = (b + a) % 65521;
  PutBE32(out, (b << 16) | a);
  return out;
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  PutBE32(png, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so the start is noted after the
  // length is written. It is kept as an index because the inserts may move the buffer.
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBE32(png, Crc32(png.data() + start, png.size() - start));
}

// A picture to write: its header fields, and the samples of each pixel (one per channel:
// 1 gray, 2 gray + alpha, 3 RGB, 4 RGBA, or a palette index).
struct PngSpec {
  // The colour types used here are 0 gray, 2 RGB, 3 palette, 4 gray with alpha and 6 RGBA.
  // BuildPng does not check that the type, the depth and the number of samples fit together.
  int width = 0, height = 0, bitDepth = 8, colourType = 2;
  bool interlaced = false;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> trns;  // raw tRNS chunk data
  // Each value must fit in bitDepth bits. PutRow does not mask it, so at depths below 8 a larger
  // value would spill into the samples before it.
  std::function<std::vector<int>(int x, int y)> samples;
};

// Appends one filtered (filter 0) row of the pixels at xs of row y.
void PutRow(std::vector<uint8_t>& raw, const PngSpec& s, const std::vector<int>& xs, int y) {
  // The filter byte starts every row, also the short rows of an interlaced pass.
  raw.push_back(0);
  int acc = 0, bits = 0;
  for (int x : xs) {
    for (int v : s.samples(x, y)) {
      if (s.bitDepth == 16) {
        raw.push_back(static_cast<uint8_t>(v >> 8));
        raw.push_back(static_cast<uint8_t>(v));
      } else {
        // Samples are packed from the high bits down: at depth 2 the values 1, 2, 3, 0 make 01 10
        // 11 00, or 0x6C. The depths 1, 2, 4 and 8 divide 8, so bits reaches exactly 8 and no
        // sample is split.
        acc = (acc << s.bitDepth) | v;
        bits += s.bitDepth;
        if (bits == 8) raw.push_back(static_cast<uint8_t>(acc)), acc = 0, bits = 0;
      }
    }
  }
  // A last, partly filled byte has its samples in the high bits. Seven 1-bit pixels are moved up
  // by one and the lowest bit is padding.
  if (bits > 0) raw.push_back(static_cast<uint8_t>(acc << (8 - bits)));
}

// Builds a whole file from the spec: the raw rows first, then the signature and the chunks around
// them. Damage tests find fields by fixed offsets into this layout, so a change here moves them.
std::vector<uint8_t> BuildPng(const PngSpec& s) {
  std::vector<uint8_t> raw;
  if (!s.interlaced) {
    std::vector<int> xs;
    for (int x = 0; x < s.width; ++x) xs.push_back(x);
    for (int y = 0; y < s.height; ++y) PutRow(raw, s, xs, y);
  } else {
    // Adam7: start and step of each pass along x and y.
    const int pass[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                            {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    for (const auto& p : pass) {
      std::vector<int> xs;
      for (int x = p[0]; x < s.width; x += p[1]) xs.push_back(x);
      // A pass without columns has no rows in the stream at all. At width 3 the second pass starts
      // at x = 4; writing its filter bytes would shift everything after them. A pass without rows
      // needs no such check, since its loop does not run.
      if (xs.empty()) continue;
      for (int y = p[2]; y < s.height; y += p[3]) PutRow(raw, s, xs, y);
    }
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, static_cast<uint32_t>(s.width));
  PutBE32(ihdr, static_cast<uint32_t>(s.height));
  // The zeros are the compression and filter methods, for which PNG defines only 0.
  ihdr.insert(ihdr.end(), {static_cast<uint8_t>(s.bitDepth), static_cast<uint8_t>(s.colourType),
                           0, 0, static_cast<uint8_t>(s.interlaced ? 1 : 0)});
  PutChunk(png, "IHDR", ihdr);
  // The order matters: PNG wants PLTE before tRNS, and both before IDAT.
  if (!s.palette.empty()) {
    std::vector<uint8_t> plte;
    for (const auto& c : s.palette) plte.insert(plte.end(), c.begin(), c.end());
    PutChunk(png, "PLTE", plte);
  }
  if (!s.trns.empty()) PutChunk(png, "tRNS", s.trns);
  PutChunk(png, "IDAT", ZlibStored(raw));
  PutChunk(png, "IEND", {});
  return png;
}

// What a sample of the given depth means as an 8-bit value: low depths scale up to 255,
// 16-bit samples scale down to the nearest level.
int To8(int v, int depth) {
  // Adding half the divisor rounds to nearest: 0x00FF gives (65025 + 32767) / 65535 = 1. The
  // largest product, 65535 * 255, still fits in an int. Below 16 bits the division is exact, as
  // 255 is a multiple of 1, 3, 15 and 255.
  if (depth == 16) return (v * 255 + 32767) / 65535;
  return v * 255 / ((1 << depth) - 1);
}

// Composites 8-bit r, g, b at alpha a over black, rounding.
uint32_t OverBlack(int r, int g, int b, int a) {
  // Adding 127 before dividing by 255 rounds to nearest: 200 at alpha 128 is 25727 / 255, or 100.
  auto ch = [a](int c) { return static_cast<uint8_t>((c * a + 127) / 255); };
  return Rgb(ch(r), ch(g), ch(b));
}

// A spec to build and a function that gives the expected decoded pixel at each position.
struct DecodeCase {
  const char* name;
  PngSpec spec;
  std::function<uint32_t(int x, int y)> want;
};

std::vector<DecodeCase> DecodeCases() {
  // The lambdas stored in the cases capture by value, because they are called after this function
  // has returned and its locals are gone.
  std::vector<DecodeCase> cases;
  // The channels change differently with x and y, so swapped axes or channels show. The largest
  // picture using this is 9 x 9, where x and y reach 8 and the values are 200, 224 and 63, within
  // one byte.
  auto rgb = [](int x, int y) { return std::vector<int>{x * 25, y * 28, 255 - x * y * 3}; };
  auto rgbWant = [](int x, int y) {
    return Rgb(static_cast<uint8_t>(x * 25), static_cast<uint8_t>(y * 28),
               static_cast<uint8_t>(255 - x * y * 3));
  };
  cases.push_back({"RGB 8-bit", {6, 4, 8, 2, false, {}, {}, rgb}, rgbWant});
  // 3 x 2 leaves Adam7 passes empty; 9 x 9 fills every pass and leaves partial 8 x 8 blocks.
  cases.push_back({"RGB 8-bit interlaced 3x2", {3, 2, 8, 2, true, {}, {}, rgb}, rgbWant});
  cases.push_back({"RGB 8-bit interlaced 9x9", {9, 9, 8, 2, true, {}, {}, rgb}, rgbWant});
  cases.push_back({"RGB 16-bit",
                   {5, 3, 16, 2, false, {}, {},
                    [](int x, int y) {
                      return std::vector<int>{x * 0x3300 + 0x7F, y * 0x5500 + 0xFF, 0xABCD};
                    }},
                   // 0x00FF is 0.99 of a level: it rounds up, where keeping the high byte
                   // would give 0.
                   [](int x, int y) {
                     // The constant blue sample 0xABCD is 171.1 levels of 257, so it rounds to
                     // 0xAB.
                     return Rgb(static_cast<uint8_t>(To8(x * 0x3300 + 0x7F, 16)),
                                static_cast<uint8_t>(To8(y * 0x5500 + 0xFF, 16)), 0xAB);
                   }});
  // Indexed by x, so a picture that uses it may be at most 4 wide. The values are opaque, fully
  // transparent, about half, and the faintest that still shows.
  const std::array<int, 4> alphas = {255, 0, 128, 1};
  cases.push_back({"RGBA 8-bit",
                   {4, 2, 8, 6, false, {}, {},
                    [alphas](int x, int y) {
                      return std::vector<int>{200, 100 + y * 50, 50, alphas[static_cast<size_t>(x)]};
                    }},
                   [alphas](int x, int y) { return OverBlack(200, 100 + y * 50, 50, alphas[static_cast<size_t>(x)]); }});
  cases.push_back({"RGBA 16-bit interlaced",
                   {4, 3, 16, 6, true, {}, {},
                    [alphas](int x, int y) {
                      // Multiplying by 257 widens an 8-bit alpha exactly: 255 becomes 65535 and
                      // 128 becomes 0x8080. The colours sit near a level but not on it: 0x6400 is
                      // 99.6 levels and has to round up to the expected 0x64.
                      return std::vector<int>{0xC8FF, 0x6400 + y, 0x3280, alphas[static_cast<size_t>(x)] * 257};
                    }},
                   [alphas](int x, int y) { return OverBlack(0xC8, 0x64, 0x32, alphas[static_cast<size_t>(x)]); }});
  for (int depth : {1, 2, 4, 8, 16}) {
    const int top = (1 << depth) - 1;
    // Odd width so rows of sub-byte samples end in a partial byte.
    const int mult = depth == 16 ? 150 : 1;
    // At 16 bits the factor 150 spreads the samples up to (6 * 37 + 2 * 91) * 150 = 60600, so both
    // bytes matter and nothing wraps. At lower depths the remainder keeps the samples in range.
    auto sample = [top, mult](int x, int y) { return (x * 37 + y * 91) * mult % (top + 1); };
    cases.push_back({"gray", {7, 3, depth, 0, false, {}, {},
                              [sample](int x, int y) { return std::vector<int>{sample(x, y)}; }},
                     [depth, sample](int x, int y) {
                       const auto v = static_cast<uint8_t>(To8(sample(x, y), depth));
                       return Rgb(v, v, v);
                     }});
  }
  cases.push_back({"gray 2-bit interlaced", {9, 9, 2, 0, true, {}, {},
                                             [](int x, int y) { return std::vector<int>{(x + y) % 4}; }},
                   [](int x, int y) {
                     // 85 is 255 / 3, the step between the four levels of a 2-bit sample.
                     const auto v = static_cast<uint8_t>(((x + y) % 4) * 85);
                     return Rgb(v, v, v);
                   }});
  // Gray 8-bit with tRNS: samples equal to 77 are transparent.
  cases.push_back({"gray with transparent key", {4, 2, 8, 0, false, {}, {0, 77},
                                                 [](int x, int y) { return std::vector<int>{x == 1 ? 77 : 30 * x}; }},
                   [](int x, int y) {
                     const auto v = static_cast<uint8_t>(30 * x);
                     return x == 1 ? kOpaqueBlack : Rgb(v, v, v);
                   }});
  cases.push_back({"gray + alpha 8-bit", {3, 2, 8, 4, false, {}, {},
                                          [](int x, int y) { return std::vector<int>{90 * x, 255 - 200 * y}; }},
                   [](int x, int y) { return OverBlack(90 * x, 90 * x, 90 * x, 255 - 200 * y); }});
  // Palette 4-bit with per-entry alpha: entry 1 is fully transparent, entry 2 half.
  const std::vector<std::array<uint8_t, 3>> palette = {{10, 20, 30}, {250, 0, 0}, {0, 200, 100}, {255, 255, 255}};
  auto paletteWant = [palette](int index) {
    // The tRNS data in the case below lists three alphas for four colours. Palette entries past
    // its end are opaque, so the last value here is 255.
    const int a[4] = {255, 0, 128, 255};
    const auto& c = palette[static_cast<size_t>(index)];
    return OverBlack(c[0], c[1], c[2], a[index]);
  };
  cases.push_back({"palette 4-bit with alpha", {5, 3, 4, 3, false, palette, {255, 0, 128},
                                                [](int x, int y) { return std::vector<int>{(x + y) % 4}; }},
                   [paletteWant](int x, int y) { return paletteWant((x + y) % 4); }});
  // A 1-bit palette may have at most two entries.
  const std::vector<std::array<uint8_t, 3>> twoColours(palette.begin(), palette.begin() + 2);
  cases.push_back({"palette 1-bit interlaced", {11, 3, 1, 3, true, twoColours, {},
                                                [](int x, int y) { return std::vector<int>{(x * y) % 2}; }},
                   [palette](int x, int y) {
                     const auto& c = palette[static_cast<size_t>((x * y) % 2)];
                     return Rgb(c[0], c[1], c[2]);
                   }});
  cases.push_back({"palette 8-bit", {3, 3, 8, 3, false, palette, {},
                                     [](int x, int y) { return std::vector<int>{3 - x}; }},
                   [palette](int x, int y) {
                     const auto& c = palette[static_cast<size_t>(3 - x)];
                     return Rgb(c[0], c[1], c[2]);
                   }});
  return cases;
}

TEST(PngCodec, DecodesEveryColourTypeAndDepth) {
  for (const DecodeCase& c : DecodeCases()) {
    // Five cases share the name "gray", so the depth is needed to tell which one failed.
    SCOPED_TRACE(testing::Message() << c.name << " depth " << c.spec.bitDepth);
    const std::vector<uint8_t> png = BuildPng(c.spec);
    ASSERT_TRUE(IsPng(png));
    Bitmap32 got;
    ASSERT_NO_THROW(got = DecodePng(png));
    ASSERT_EQ(got.Width(), c.spec.width);
    ASSERT_EQ(got.Height(), c.spec.height);
    for (int y = 0; y < got.Height(); ++y)
      for (int x = 0; x < got.Width(); ++x)
        ASSERT_EQ(got.Pixel(x, y), c.want(x, y)) << "at " << x << "," << y;
  }
}

TEST(PngCodec, AlphaCompositesOverTheBackground) {
  PngSpec s{3, 1, 8, 6, false, {}, {}, [](int x, int) {
              const int a[3] = {0, 128, 255};
              return std::vector<int>{200, 100, 50, a[x]};
            }};
  const std::vector<uint8_t> png = BuildPng(s);
  const Bitmap32 white = DecodePngOver(png, Rgb(255, 255, 255), kMaxImagePixels);
  // (c * 128 + 255 * 127) / 255: 227.4, 177.2, 152.1.
  EXPECT_EQ(white.Pixel(0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(white.Pixel(1, 0), Rgb(227, 177, 152));
  EXPECT_EQ(white.Pixel(2, 0), Rgb(200, 100, 50));
  // DecodePng composites over black, so the half-transparent pixel keeps 128 / 255 of its colour:
  // 100.4, 50.2 and 25.1.
  EXPECT_EQ(DecodePng(png).Pixel(1, 0), Rgb(100, 50, 25));
}

// Decodes over black and returns the error text. Only Error is caught, so a decoder that let some
// other exception out would fail the test.
std::string ErrorOf(const std::vector<uint8_t>& bytes, int64_t maxPixels = kMaxImagePixels) {
  try {
    DecodePngOver(bytes, 0, maxPixels);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Offset of a chunk's length field.
size_t ChunkAt(const std::vector<uint8_t>& png, const char* type) {
  // Starts after the 8 signature bytes. The bound keeps the length and type fields of each chunk
  // readable.
  for (size_t i = 8; i + 8 <= png.size();) {
    const uint32_t len = (uint32_t{png[i]} << 24) | (uint32_t{png[i + 1]} << 16) |
                         (uint32_t{png[i + 2]} << 8) | png[i + 3];
    if (std::equal(type, type + 4, png.begin() + static_cast<ptrdiff_t>(i + 4))) return i;
    // A chunk takes 12 bytes besides its data: 4 each for length, type and CRC.
    i += 12 + len;
  }
  ADD_FAILURE() << "no " << type;
  return 0;
}

// Rewrites the CRC of the chunk at pos after its data changed.
void FixCrc(std::vector<uint8_t>& png, size_t pos) {
  const uint32_t len = (uint32_t{png[pos]} << 24) | (uint32_t{png[pos + 1]} << 16) |
                       (uint32_t{png[pos + 2]} << 8) | png[pos + 3];
  // Covers the type and the data, len + 4 bytes from the type on, and goes right after the data at
  // pos + 8 + len.
  const uint32_t crc = Crc32(png.data() + pos + 4, len + 4);
  for (int k = 0; k < 4; ++k) png[pos + 8 + len + static_cast<size_t>(k)] = static_cast<uint8_t>(crc >> (24 - 8 * k));
}

TEST(PngCodec, DamagedFilesFailWithTheLibrarysMessage) {
  const PngSpec spec{16, 16, 8, 2, false, {}, {}, [](int x, int y) { return std::vector<int>{x, y, x ^ y}; }};
  const std::vector<uint8_t> good = BuildPng(spec);
  // The undamaged file has to decode first (3 ^ 5 is 6), so that the errors below come from the
  // damage and not from the builder.
  ASSERT_EQ(DecodePng(good).Pixel(3, 5), Rgb(3, 5, 6));
  const size_t ihdr = ChunkAt(good, "IHDR");
  const size_t idat = ChunkAt(good, "IDAT");

  // With the CRC repaired, a bad field gets past the checksum and meets the check of the field
  // itself. Without the repair, the CRC mismatch is the fault under test, and chunk is unused.
  auto edited = [&](size_t pos, int value, bool fixCrcOf, size_t chunk) {
    std::vector<uint8_t> b = good;
    b[pos] = static_cast<uint8_t>(value);
    if (fixCrcOf) FixCrc(b, chunk);
    return b;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)); };
  auto withSize = [&](uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = good;
    for (int k = 0; k < 4; ++k) {
      // The IHDR data begins 8 bytes into the chunk: width at 8, height at 12, high byte first.
      b[ihdr + 8 + static_cast<size_t>(k)] = static_cast<uint8_t>(w >> (24 - 8 * k));
      b[ihdr + 12 + static_cast<size_t>(k)] = static_cast<uint8_t>(h >> (24 - 8 * k));
    }
    FixCrc(b, ihdr);
    return b;
  };
  // Keeps what comes before IDAT and closes the file properly, so the missing IDAT is the only
  // fault.
  std::vector<uint8_t> noIdat(good.begin(), good.begin() + static_cast<ptrdiff_t>(idat));
  PutChunk(noIdat, "IEND", {});
  std::vector<uint8_t> badZlib = good;
  // Skips the chunk's length and type (8 bytes) and the zlib header (2) to reach the first block's
  // flag byte.
  badZlib[idat + 8 + 2] = 0x07;  // deflate block type 11 (reserved)
  FixCrc(badZlib, idat);
  std::vector<uint8_t> badFilter = good;
  // The first raw byte lies behind the zlib header (2 bytes) and the stored block's header (flags
  // 1, length 2, complement 2), hence 7. PNG defines filter types 0 to 4.
  badFilter[idat + 8 + 7] = 9;  // filter type of the first row
  FixCrc(badFilter, idat);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;  // text after "PNG error: ", or "" for any
    int64_t maxPixels = kMaxImagePixels;
  };
  // IHDR has 13 data bytes: bit depth is at 8 + 8 = 16 in the chunk, colour type at 17,
  // interlacing at 20, and the CRC starts at 8 + 13. The raw rows take 16 * 49 = 784 bytes and the
  // IDAT data 795, so offsets 100 and 300 fall inside it. The last cap is 255, one less than the
  // 256 pixels of the 16 x 16 picture.
  const Case cases[] = {
      {"empty", {}, "invalid signature"},
      {"signature only", cut(8), ""},
      {"cut inside IHDR", cut(20), ""},
      {"cut inside IDAT", cut(idat + 8 + 300), ""},
      {"cut after IDAT's length", cut(idat + 8), ""},
      {"IDAT CRC wrong", edited(idat + 8 + 100, 0x55, false, 0), ""},
      {"IHDR CRC wrong", edited(ihdr + 8 + 13, good[ihdr + 8 + 13] ^ 0xFF, false, 0), ""},
      {"bit depth 3", edited(ihdr + 16, 3, true, ihdr), ""},
      {"colour type 5", edited(ihdr + 17, 5, true, ihdr), ""},
      {"interlace method 2", edited(ihdr + 20, 2, true, ihdr), ""},
      {"zero width", withSize(0, 16), ""},
      {"no IDAT", noIdat, ""},
      {"reserved deflate block", badZlib, ""},
      {"unknown row filter", badFilter, ""},
      {"too many pixels", withSize(16384, 16384), "picture size 16384x16384 is too large"},
      {"over the caller's cap", good, "picture size 16x16 is too large", 255},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "invalid signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = ErrorOf(c.bytes, c.maxPixels);
    EXPECT_EQ(err.rfind("PNG error: ", 0), 0u) << err;
    // Where the table leaves the message open, there must still be some text after the prefix.
    EXPECT_GT(err.size(), std::string("PNG error: ").size());
    if (*c.message) EXPECT_EQ(err, std::string("PNG error: ") + c.message);
  }
}

TEST(PngCodec, SignatureTest) {
  const std::vector<uint8_t> sig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(IsPng(sig));
  // Seven of the eight signature bytes are not enough.
  EXPECT_FALSE(IsPng(std::vector<uint8_t>(sig.begin(), sig.end() - 1)));
  std::vector<uint8_t> lf = sig;
  lf[4] = 0x0A;  // a PNG whose CR LF went through a text-mode transfer
  EXPECT_FALSE(IsPng(lf));
  EXPECT_FALSE(IsPng({}));
}

TEST(PngCodec, EncoderRoundTripsEveryPixel) {
  // The fixed seed gives the same pictures on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 19}, std::pair{300, 2}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Bitmap32 bmp(w, h);
    // The source is made opaque because decoded pixels are, and the comparison below includes the
    // alpha byte.
    for (size_t i = 0; i < bmp.PixelCount(); ++i) bmp.Data()[i] = Opaque(rng() & 0x00FFFFFFu);
    const std::vector<uint8_t> png = EncodePng(bmp);
    ASSERT_TRUE(IsPng(png));
    EXPECT_EQ(DecodePng(png), bmp);
    // Bits above the colour are not part of the picture: the file is the same byte for byte.
    Bitmap32 dirty = bmp;
    for (size_t i = 0; i < dirty.PixelCount(); ++i) dirty.Data()[i] = (dirty.Data()[i] & 0x00FFFFFFu) | 0xA5000000u;
    EXPECT_EQ(EncodePng(dirty), png);
    EXPECT_EQ(DecodePng(EncodePng(dirty)), bmp);
  }
  // A bitmap without pixels cannot be written as a PNG, so the encoder has to throw.
  EXPECT_THROW(EncodePng(Bitmap32()), Error);
}

TEST(PngCodec, SavesFilesThatDecodeByExtension) {
  cvtest::TempDir dir;
  Bitmap32 bmp(20, 10, Rgb(1, 2, 3));
  // The odd pixel is in the last corner, so a file that lost its end or had its axes swapped would
  // not compare equal.
  bmp.SetPixel(19, 9, Rgb(250, 128, 7));
  const std::string path = dir.file("pic.png");
  SavePngFile(path, bmp);
  EXPECT_EQ(DecodePng(ReadFileBytes(path)), bmp);
  // The directory "missing" is never created, so the file cannot be opened for writing.
  const std::string bad = dir.file("missing/pic.png");
  try {
    SavePngFile(bad, bmp);
    // Reached only if the save returned without throwing.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), UnableToWriteMessage(bad));
  }
}

}  // namespace
}  // namespace cv
