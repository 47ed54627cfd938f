// WebP decoding: lossless and lossy pictures with and without alpha (made with libwebp's own
// encoder), the first frame of an animation, and damaged files. Also checks the PNG and WebP
// decoders against each other on the seed files ImageMagick made from one picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <webp/encode.h>

#include "common/TestUtil.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"
#include "image/WebpCodec.h"
#include "platform/Error.h"

namespace cv {
namespace {

// Four single bytes with no padding, in the order libwebp's RGBA calls read, so Encode can pass a
// vector of these as raw bytes with a stride of w * 4. Reordering or widening a member breaks that
// cast.
struct Rgba {
  uint8_t r, g, b, a;
};

// The quality reaches only the lossy call. If libwebp fails it returns size 0, which the non-fatal
// check reports, and the caller gets an empty vector.
std::vector<uint8_t> Encode(const std::vector<Rgba>& px, int w, int h, bool lossless,
                            float quality = 90) {
  uint8_t* out = nullptr;
  const auto* rgba = reinterpret_cast<const uint8_t*>(px.data());
  const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba, w, h, w * 4, &out)
                               : WebPEncodeRGBA(rgba, w, h, w * 4, quality, &out);
  // libwebp allocated the buffer, so WebPFree must release it. That happens after the returned
  // vector has copied the bytes.
  std::unique_ptr<uint8_t, void (*)(void*)> hold(out, &WebPFree);
  EXPECT_GT(size, 0u);
  return std::vector<uint8_t>(out, out + size);
}

// What a pixel should become over black: each channel times alpha / 255, with 127 added to round
// to the nearest. For 200 at alpha 128: 25600 + 127 = 25727, and / 255 gives 100.
uint32_t OverBlack(const Rgba& p) {
  auto ch = [&](int c) { return static_cast<uint8_t>((c * p.a + 127) / 255); };
  return Rgb(ch(p.r), ch(p.g), ch(p.b));
}

// One 32-bit draw fills a whole pixel, and its top byte is dropped when alpha is off, so a seed
// gives the same colours either way. The generator's sequence is fixed by the standard, so
// failures repeat.
std::vector<Rgba> Noise(int w, int h, bool alpha, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Rgba> px(static_cast<size_t>(w * h));
  for (Rgba& p : px) {
    const uint32_t v = rng();
    p = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
         alpha ? static_cast<uint8_t>(v >> 24) : uint8_t{255}};
  }
  return px;
}

TEST(WebpCodec, LosslessDecodesExactly) {
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    // Odd, unequal sides, so swapped dimensions or a padded row would show.
    const int w = 23, h = 17;
    const std::vector<Rgba> px = Noise(w, h, alpha, alpha ? 5 : 6);
    const std::vector<uint8_t> webp = Encode(px, w, h, true);
    ASSERT_TRUE(IsWebp(webp));
    Bitmap32 got;
    ASSERT_NO_THROW(got = DecodeWebp(webp));
    ASSERT_EQ(got.Width(), w);
    ASSERT_EQ(got.Height(), h);
    // libwebp's lossless call may change the colour under alpha 0. Comparing composited values
    // makes that harmless, as such pixels are black either way.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(got.Pixel(x, y), OverBlack(px[static_cast<size_t>(y * w + x)])) << x << "," << y;
  }
}

TEST(WebpCodec, AlphaCompositesOverTheBackground) {
  const std::vector<Rgba> px = {{200, 100, 50, 0}, {200, 100, 50, 128}, {200, 100, 50, 255}};
  const std::vector<uint8_t> webp = Encode(px, 3, 1, true);
  const Bitmap32 white = DecodeWebpOver(webp, Rgb(255, 255, 255), kMaxImagePixels);
  EXPECT_EQ(white.Pixel(0, 0), Rgb(255, 255, 255));
  // Red: (200 * 128 + 255 * 127 + 127) / 255 = 58112 / 255 = 227. Green and blue work out the same
  // way to 177 and 152.
  EXPECT_EQ(white.Pixel(1, 0), Rgb(227, 177, 152));
  EXPECT_EQ(white.Pixel(2, 0), Rgb(200, 100, 50));
  // The same file through DecodeWebp, which composites over black.
  EXPECT_EQ(DecodeWebp(webp).Pixel(1, 0), Rgb(100, 50, 25));
}

TEST(WebpCodec, LossyDecodesCloseToTheOriginal) {
  // Smooth content (lossy WebP halves the colour resolution), half of it transparent in the
  // alpha case: the transparent part must come out black, the rest near its colour.
  const int w = 48, h = 32;
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    std::vector<Rgba> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px[static_cast<size_t>(y * w + x)] = {static_cast<uint8_t>(60 + x * 3), static_cast<uint8_t>(40 + y * 4), 150,
                                              static_cast<uint8_t>(alpha && x >= w / 2 ? 0 : 255)};
    const std::vector<uint8_t> webp = Encode(px, w, h, false, 92);
    const Bitmap32 got = DecodeWebp(webp);
    ASSERT_EQ(got.Width(), w);
    ASSERT_EQ(got.Height(), h);
    int worst = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t want = OverBlack(px[static_cast<size_t>(y * w + x)]);
        const uint32_t p = got.Pixel(x, y);
        // Checked apart from the colour distance below, which looks at red, green and blue only.
        ASSERT_EQ(p >> 24, 0xFFu) << "not opaque";
        worst = std::max({worst, std::abs(RedOf(p) - RedOf(want)), std::abs(GreenOf(p) - GreenOf(want)),
                          std::abs(BlueOf(p) - BlueOf(want))});
      }
    }
    EXPECT_LE(worst, 12);
    // The pixel at 47,16 lies well inside the transparent half, where no coding loss is tolerated:
    // alpha 0 must give exact black.
    if (alpha) EXPECT_EQ(got.Pixel(w - 1, h / 2), kOpaqueBlack);
  }
}

// Empty when a and b are equal, else where and how they first differ.
std::string FirstDifference(const Bitmap32& a, const Bitmap32& b) {
  // Returning here also keeps the loops below inside both pictures.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  char text[80];
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        // %06X is a minimum width: a pixel with its alpha byte set prints eight digits. Even with
        // the longest integers the text stays under 50 characters.
        std::snprintf(text, sizeof text, "at %d,%d: %06X vs %06X", x, y, a.Pixel(x, y), b.Pixel(x, y));
        return text;
      }
  return "";
}

std::vector<uint8_t> Seed(const std::string& folder, const std::string& name) {
  return ReadFileBytes((cvtest::SourceDir() / "fuzz" / "corpus" / folder / name).string());
}

TEST(WebpCodec, AnimationGivesItsFirstFrame) {
  // ImageMagick: 8 x 6 frames of red, lime and blue.
  const std::vector<uint8_t> anim = Seed("fuzz_webp", "animated.webp");
  ASSERT_TRUE(IsWebp(anim));
  const Bitmap32 got = DecodeWebp(anim);
  EXPECT_EQ(FirstDifference(got, Bitmap32(8, 6, Rgb(255, 0, 0))), "");
  // A frame has 8 * 6 = 48 pixels, so a cap of 47 is just too small.
  EXPECT_THROW(DecodeWebpOver(anim, 0, 47), Error);
}

TEST(PictureSeeds, PngAndWebpOfOnePictureAgree) {
  // ImageMagick wrote a 16 x 12 gradient as an 8-bit RGB PNG, then that picture again as an
  // interlaced PNG, a 16-bit PNG (each sample * 257) and a lossless WebP: every decoding path
  // must give the same pixels.
  const Bitmap32 rgb = DecodePng(Seed("fuzz_png", "rgb.png"));
  // The plain PNG is the reference for the comparisons below, so its size and two corners are
  // checked against known values first. Otherwise decoders sharing one mistake would still agree.
  ASSERT_EQ(rgb.Width(), 16);
  ASSERT_EQ(rgb.Height(), 12);
  EXPECT_EQ(rgb.Pixel(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(rgb.Pixel(0, 11), Rgb(0, 0, 255));
  EXPECT_EQ(FirstDifference(DecodePng(Seed("fuzz_png", "interlaced.png")), rgb), "");
  EXPECT_EQ(FirstDifference(DecodePng(Seed("fuzz_png", "rgb16.png")), rgb), "");
  EXPECT_EQ(FirstDifference(DecodeWebp(Seed("fuzz_webp", "lossless.webp")), rgb), "");
}

// A file that decodes yields "(no error)", which lacks the "WebP error: " prefix and so fails its
// case. Exceptions of other types are not caught here.
std::string ErrorOf(const std::vector<uint8_t>& bytes, int64_t maxPixels = kMaxImagePixels) {
  try {
    DecodeWebpOver(bytes, 0, maxPixels);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(WebpCodec, DamagedFilesFail) {
  const int w = 40, h = 30;
  const std::vector<uint8_t> lossless = Encode(Noise(w, h, true, 9), w, h, true);
  // Opaque noise keeps this a plain "VP8 " file. Alpha would make libwebp add chunks ahead of the
  // picture data and shift the fixed offsets used below.
  const std::vector<uint8_t> lossy = Encode(Noise(w, h, false, 10), w, h, false, 80);
  auto cut = [](const std::vector<uint8_t>& b, size_t n) {
    return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<ptrdiff_t>(std::min(n, b.size())));
  };
  auto flipped = [](std::vector<uint8_t> b, size_t pos) {
    b[pos] ^= 0xFF;
    return b;
  };
  // The VP8L header after "RIFF" size "WEBP" "VP8L" size: signature 0x2F, then 14-bit
  // width - 1 and height - 1; a lossy picture's frame header holds the sizes at 26..29.
  auto lossyOfSize = [&](int sw, int sh) {
    std::vector<uint8_t> b = lossy;
    b[26] = static_cast<uint8_t>(sw), b[27] = static_cast<uint8_t>(sw >> 8);
    b[28] = static_cast<uint8_t>(sh), b[29] = static_cast<uint8_t>(sh >> 8);
    return b;
  };
  ASSERT_EQ(std::string(lossy.begin() + 12, lossy.begin() + 16), "VP8 ");
  ASSERT_EQ(std::string(lossless.begin() + 12, lossless.begin() + 16), "VP8L");
  // Writing the true size back must still decode, which shows that the patch itself does no
  // damage.
  ASSERT_EQ(DecodeWebp(lossyOfSize(w, h)).Width(), w);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;  // whole text, or "" for any "WebP error: ..."
    // The cap case uses 1199, one less than 40 * 30.
    int64_t maxPixels = kMaxImagePixels;
  };
  const Case cases[] = {
      {"empty", {}, "WebP error: no RIFF WEBP header"},
      {"RIFF header only", cut(lossless, 12), "WebP error: not enough data"},
      {"lossless cut in half", cut(lossless, lossless.size() / 2), ""},
      {"lossy cut in half", cut(lossy, lossy.size() / 2), ""},
      {"lossless cut by one byte", cut(lossless, lossless.size() - 1), ""},
      {"bad VP8L signature", flipped(lossless, 20), "WebP error: bitstream error"},
      {"bad VP8 start code", flipped(lossy, 23), "WebP error: bitstream error"},
      {"garbage after the header", [&] {
         std::vector<uint8_t> b = lossless;
         // Starts after the signature at 20 and the four bytes of size and flags, so the header
         // stays valid and only the coded data is bad. Byte 25 becomes 1925 mod 256 = 133.
         for (size_t i = 25; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 77);
         return b;
       }(), ""},
      {"too many pixels", lossyOfSize(16383, 16383), "WebP error: picture size 16383x16383 is too large"},
      {"over the caller's cap", lossy, "WebP error: picture size 40x30 is too large", 1199},
      {"not a WebP", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "WebP error: no RIFF WEBP header"},
      {"bare VP8L bitstream", std::vector<uint8_t>(lossless.begin() + 20, lossless.end()), "WebP error: no RIFF WEBP header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = ErrorOf(c.bytes, c.maxPixels);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("WebP error: ", 0), 0u) << err;
    if (*c.message) EXPECT_EQ(err, c.message);
  }
}

TEST(WebpCodec, SignatureTest) {
  // Twelve bytes are enough, and the zero size field is not held against them. One byte fewer, or
  // a letter in the wrong case, is refused.
  const std::vector<uint8_t> head = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  EXPECT_TRUE(IsWebp(head));
  EXPECT_FALSE(IsWebp(std::vector<uint8_t>(head.begin(), head.end() - 1)));
  std::vector<uint8_t> wave = head;
  wave[8] = 'w';
  EXPECT_FALSE(IsWebp(wave));
  EXPECT_FALSE(IsWebp({}));
}

}  // namespace
}  // namespace cv
