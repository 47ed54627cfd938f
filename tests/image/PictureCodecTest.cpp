// JPEG and GIF decoding, and the table of picture formats: pictures chosen by extension or
// signature.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"
#include "platform/Platform.h"

namespace cv {
namespace {

// Gives the message of whatever fn throws, or a fixed text when it returns, so a test can compare
// success and failure alike. Something thrown that is not a std::exception passes through.
std::string ErrorOf(auto&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// With a start position of 0, rfind can match only at index 0, so this is a prefix test that does
// not search the rest of the string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The alpha byte of got must be exactly FF, while each colour channel may be off by the tolerance.
// The alpha of want is not looked at, so plain values such as 0x4080C0 can be passed.
void ExpectNearColour(uint32_t got, uint32_t want, int tolerance) {
  EXPECT_EQ(got >> 24, 0xFFu) << "not opaque";
  EXPECT_NEAR(RedOf(got), RedOf(want), tolerance);
  EXPECT_NEAR(GreenOf(got), GreenOf(want), tolerance);
  EXPECT_NEAR(BlueOf(got), BlueOf(want), tolerance);
}

// Offset of the baseline frame header (FF C0) of a TurboJPEG stream.
size_t FrameHeader(const std::vector<uint8_t>& jpeg) {
  // Scans from just after the two SOI bytes. The bound i + 9 keeps the size fields, which end at i
  // + 8, inside the stream for the callers that patch them.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
  // This failure does not stop the caller, which goes on with offset 0.
  ADD_FAILURE() << "no SOF0";
  return 0;
}

TEST(JpegCodec, ScaledDecodeSizes) {
  const uint32_t colour = Rgb(200, 40, 90);
  // One flat colour survives both the JPEG loss and the scaling, so the centre pixel can be
  // compared at every scale.
  const std::vector<uint8_t> jpeg = EncodeJpeg(Bitmap32(203, 150, colour), 95);
  // At 1/8, 203 / 8 = 25.4 gives 26 and 150 / 8 = 18.75 gives 19.
  struct Case { int denom, w, h; };
  // Scaled sizes round up.
  for (Case c : {Case{1, 203, 150}, Case{2, 102, 75}, Case{4, 51, 38}, Case{8, 26, 19}}) {
    SCOPED_TRACE(c.denom);
    Bitmap32 got = DecodeJpeg(jpeg, c.denom);
    EXPECT_EQ(got.Width(), c.w);
    EXPECT_EQ(got.Height(), c.h);
    ExpectNearColour(got.Pixel(c.w / 2, c.h / 2), colour, 4);
  }
}

TEST(JpegCodec, ScaleForThumbnails) {
  struct Case { int w, h, minW, minH, denom; };
  // The wanted result is the largest reduction that still covers the minimum in both directions.
  // 640 x 480 at 1/8 is exactly 80 x 60 and qualifies. 1920 x 1080 at 1/8 is 240 x 135, too small
  // for 300 x 200, so it gets 1/4. 160 x 100 at 1/2 is 80 x 50, which fails on height alone and
  // leaves the scale at 1.
  for (Case c : {Case{1920, 1080, 80, 60, 8}, Case{640, 480, 80, 60, 8}, Case{1920, 1080, 300, 200, 4},
                 Case{100, 100, 80, 60, 1}, Case{160, 100, 80, 60, 1}, Case{170, 130, 80, 60, 2}}) {
    EXPECT_EQ(JpegScaleFor({c.w, c.h}, c.minW, c.minH), c.denom) << c.w << "x" << c.h;
  }
}

TEST(JpegCodec, CorruptStreamsFailWithDecoderMessage) {
  const std::vector<uint8_t> good = EncodeJpeg(Bitmap32(64, 48, 0x808080), 90);
  const size_t sof = FrameHeader(good);
  // Patches the size in the frame header. After the marker (2 bytes), length (2) and precision (1)
  // come the height at offset 5 and the width at 7, both high byte first.
  auto withSize = [&](int w, int h) {
    std::vector<uint8_t> b = good;
    b[sof + 5] = static_cast<uint8_t>(h >> 8);
    b[sof + 6] = static_cast<uint8_t>(h);
    b[sof + 7] = static_cast<uint8_t>(w >> 8);
    b[sof + 8] = static_cast<uint8_t>(w);
    return b;
  };
  std::vector<uint8_t> twelveBit = good;
  twelveBit[sof + 4] = 12;  // sample precision this build cannot decode
  std::vector<uint8_t> strayBytes = good;
  strayBytes.insert(strayBytes.begin() + 2, {0x12, 0x34, 0x56});  // between SOI and the next marker
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string prefix;
  };
  // Where the prefix ends in '#' the rest of the decoder's message is left open. The last two
  // texts are given whole. 60000 x 60000 is 3.6 billion pixels, more than a signed 32-bit count
  // can hold, so the size check must not multiply in int.
  const std::vector<Case> cases = {
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "JPEG error #"},
      {"12-bit samples", twelveBit, "JPEG error #"},
      {"ends in the header", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(sof) + 4), "JPEG error #"},
      {"zero height", withSize(64, 0), "JPEG error #"},
      {"hostile size", withSize(60000, 60000), "JPEG error: picture size 60000x60000 is too large"},
      {"empty", {}, "JPEG error: empty stream"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::string err = ErrorOf([&] { DecodeJpeg(tc.bytes); });
    EXPECT_TRUE(StartsWith(err, tc.prefix)) << err;
  }
  // Damage libjpeg only warns about still gives a picture: a scan cut short (the rest is
  // filled) and stray bytes between markers.
  std::vector<uint8_t> cut(good.begin(), good.end() - 40);
  // Only the width is compared, because the filled part of a cut scan need not look like the
  // source.
  EXPECT_EQ(DecodeJpeg(cut).Width(), 64);
  EXPECT_EQ(DecodeJpeg(strayBytes).Width(), 64);
}

TEST(GifCodec, TransparentColourShowsTheBackground) {
  // The key is given as an opaque pixel, the background as a colour value: both alpha bytes
  // are ignored, and every decoded pixel is opaque.
  constexpr uint32_t kKey = Rgb(0, 255, 0), kRed = Rgb(0xC0, 0, 0), kBlue = Rgb(0, 0, 0xC0), kBack = 0x123456;
  Bitmap32 src(7, 5, kRed);
  // Puts the key on the diagonal, at a different column in each row, so a shifted row would move
  // the background pixels.
  for (int y = 0; y < 5; ++y) src.SetPixel(y, y, kKey);
  src.SetPixel(6, 4, kBlue);
  // The picture has three colours, which fit in a GIF palette, so the comparison below can be
  // exact.
  const std::vector<uint8_t> gif = EncodeGif(src, kKey);
  Bitmap32 got = DecodeGif(gif, kBack);
  ASSERT_EQ(got.Width(), 7);
  ASSERT_EQ(got.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      // Key pixels must come back as 0xFF123456, the background made opaque; the red and blue ones
      // must come back unchanged.
      uint32_t want = src.Pixel(x, y) == kKey ? Opaque(kBack) : src.Pixel(x, y);
      ASSERT_EQ(got.Pixel(x, y), want) << x << "," << y;
    }
  // Without a transparent colour the key colour is an ordinary colour.
  EXPECT_EQ(DecodeGif(EncodeGif(src), kBack).Pixel(0, 0), kKey);
}

// A 6 x 6 screen with an interlaced 4 x 3 frame at (1, 2); rows are stored in interlace
// order (0, 2, 1), each in its own colour.
std::vector<uint8_t> InterlacedOffsetGif() {
  std::vector<uint8_t> out;
  int err = 0;
  // giflib hands its output to this callback piece by piece and takes the return value as the
  // number of bytes written, so a smaller number would mean a failed write. The lambda must not
  // capture, since it becomes a plain function pointer; it reaches the vector through UserData
  // instead.
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* b, int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
    v->insert(v->end(), b, b + n);
    return n;
  }, &err);
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // The map goes in as the global colour map. The frame below passes a null map and therefore uses
  // this one.
  EGifPutScreenDesc(gif, 6, 6, 2, 0, map);
  EGifPutImageDesc(gif, 1, 2, 4, 3, true, nullptr);
  // EGifPutLine stores lines in the order given and does not interlace them itself. With 3 rows
  // the first interlace pass holds row 0, the second none, the third row 2 and the last row 1.
  for (GifPixelType colour : {1, 3, 2}) {  // file rows 0, 2, 1
    GifPixelType line[4] = {colour, colour, colour, colour};
    EGifPutLine(gif, line, 4);
  }
  // Closing writes the trailer through the callback, so out is complete only after this call. The
  // map is still ours to free, because giflib keeps its own copy.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

TEST(GifCodec, InterlacedFrameAtAnOffset) {
  constexpr uint32_t kBack = 0x445566;
  Bitmap32 got = DecodeGif(InterlacedOffsetGif(), kBack);
  ASSERT_EQ(got.Width(), 6);
  ASSERT_EQ(got.Height(), 6);
  // Colours in picture order, not file order. A decoder that ignored interlacing would show blue,
  // the second stored line, on screen row 3 where green belongs.
  const uint32_t rowColour[3] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inFrame = x >= 1 && x < 5 && y >= 2 && y < 5;
      // The conditional keeps y - 2 within 0 to 2; outside the frame the screen shows the
      // background colour.
      EXPECT_EQ(got.Pixel(x, y), inFrame ? rowColour[y - 2] : Opaque(kBack)) << x << "," << y;
    }
}

TEST(GifCodec, MalformedFilesFailWithGifError) {
  const std::vector<uint8_t> good = EncodeGif(Bitmap32(9, 9, 0x00AA00));
  std::vector<uint8_t> huge = good;
  // After the six signature bytes come the width in bytes 6 and 7 and the height in bytes 8 and 9.
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // logical screen 65535 x 65535
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string prefix;
  };
  // The "no image" file is a complete 13-byte header for a 1 x 1 screen with no colour map,
  // followed directly by the trailer ';'. It is well formed but has nothing to show.
  std::vector<Case> cases = {
      {"not a GIF", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "GIF error: "},
      {"empty", {}, "GIF error: "},
      {"hostile screen size", huge, "GIF error: picture size 65535x65535 is too large"},
      {"no image", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, "GIF error: no image in file"},
  };
  // The signature and screen descriptor take 13 bytes, so the cut at 10 falls inside them and the
  // other cuts fall in what follows.
  for (size_t n : {10u, 14u, 24u, 34u}) {
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)), "GIF error: "});
  }
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::string err = ErrorOf([&] { DecodeGif(tc.bytes); });
    EXPECT_TRUE(StartsWith(err, tc.prefix)) << err;
  }
}

// A lossless WebP of a bitmap.
std::vector<uint8_t> EncodeWebpLossless(const Bitmap32& pic) {
  // The encoder wants packed bytes in the order R, G, B. The shifts 16, 8 and 0 pick them from the
  // pixel and drop its alpha byte.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x)
      for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pic.Pixel(x, y) >> shift));
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGB(rgb.data(), pic.Width(), pic.Height(), pic.Width() * 3, &out);
  // A failed encode returns size 0 and so yields an empty vector, which the caller has to check.
  // The bytes are copied before WebPFree releases the library's buffer.
  std::vector<uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

TEST(PictureFile, DecodesByExtensionAndBySignature) {
  cvtest::TempDir dir;
  const Bitmap32 pic(32, 24, 0x4080C0);
  const std::vector<uint8_t> jpeg = EncodeJpeg(pic, 95), bmp = EncodeBmp(pic), gif = EncodeGif(pic),
                             png = EncodePng(pic), webp = EncodeWebpLossless(pic);
  // Catches a failed encode here, before it could look like a decoding fault.
  ASSERT_FALSE(webp.empty());
  struct Case { const char* name; const std::vector<uint8_t>* bytes; const char* format; };
  for (Case c : {Case{"a.JPG", &jpeg, "JPEG"}, Case{"b.jpg", &jpeg, "JPEG"}, Case{"b2.jpeg", &jpeg, "JPEG"},
                 Case{"c.Bmp", &bmp, "BMP"}, Case{"d.gif", &gif, "GIF"}, Case{"e.PNG", &png, "PNG"},
                 Case{"f.webp", &webp, "WebP"}}) {
    SCOPED_TRACE(c.name);
    cvtest::WriteFile(dir.file(c.name), *c.bytes);
    // The null check has to be an ASSERT, because the next line dereferences the result.
    ASSERT_NE(PictureFormatForBytes(*c.bytes), nullptr);
    EXPECT_EQ(PictureFormatForBytes(*c.bytes)->name, c.format);
    Bitmap32 got = DecodePicture(dir.file(c.name));
    ASSERT_EQ(got.Width(), 32);
    // The tolerance is there for JPEG, whose colours come back slightly changed; one check serves
    // all formats.
    ExpectNearColour(got.Pixel(10, 10), 0x4080C0, 3);
    // With bytes alone there is no name to go by, so the signature picks the decoder.
    got = DecodePicture(*c.bytes);
    ASSERT_EQ(got.Width(), 32);
    ExpectNearColour(got.Pixel(10, 10), 0x4080C0, 3);
  }
  // The extension decides, not the content.
  cvtest::WriteFile(dir.file("e.bmp"), jpeg);
  // The error prefix shows which decoder ran: JPEG data under a .bmp name reaches the BMP decoder
  // and is not retried by signature.
  EXPECT_TRUE(StartsWith(ErrorOf([&] { DecodePicture(dir.file("e.bmp")); }), "BMP error: "));
  cvtest::WriteFile(dir.file("e.png"), jpeg);
  EXPECT_TRUE(StartsWith(ErrorOf([&] { DecodePicture(dir.file("e.png")); }), "PNG error: "));
  cvtest::WriteFile(dir.file("e.webp"), png);
  EXPECT_TRUE(StartsWith(ErrorOf([&] { DecodePicture(dir.file("e.webp")); }), "WebP error: "));
  EXPECT_EQ(ErrorOf([&] { DecodePicture(dir.file("missing.jpg")); }), "File not found");
  // An unknown extension is refused before the file is looked for.
  EXPECT_EQ(ErrorOf([&] { DecodePicture(dir.file("missing.tif")); }), "Unsupported picture format .TIF");
  EXPECT_EQ(ErrorOf([&] { DecodePicture(std::vector<uint8_t>{1, 2, 3, 4}); }), "Unknown picture format");
  // A lone 'B' begins like a BMP but is too short to count as its signature.
  EXPECT_EQ(ErrorOf([&] { DecodePictureAtLeast(std::vector<uint8_t>{'B'}, 8, 8); }), "Unknown picture format");
}

TEST(PictureFile, ThumbnailDecodeUsesTheSmallestCoveringScale) {
  cvtest::TempDir dir;
  const std::vector<uint8_t> jpeg = EncodeJpeg(Bitmap32(640, 480, 0x101010), 80);
  cvtest::WriteFile(dir.file("big.jpg"), jpeg);
  // 640 x 480 at 1/8 is exactly 80 x 60, so covering includes being equal.
  Bitmap32 got = DecodePictureAtLeast(dir.file("big.jpg"), 80, 60);
  EXPECT_EQ(got.Width(), 80);
  EXPECT_EQ(got.Height(), 60);
  EXPECT_EQ(DecodePictureAtLeast(jpeg, 81, 60).Width(), 160) << "80 x 60 no longer covers 81 x 60";
  // Formats without a scaled decoder come out whole.
  const std::vector<uint8_t> bmp = EncodeBmp(Bitmap32(64, 48, 0x101010));
  // 64 x 48 is returned although 8 x 6 was asked for, so callers must expect a picture larger than
  // the cell.
  EXPECT_EQ(DecodePictureAtLeast(bmp, 8, 6).Width(), 64);
}

// The table: every signature names its own format only, each extension and graphic class
// one format, in any letter case.
TEST(PictureFile, FormatTable) {
  const Bitmap32 pic(8, 8, 0x123456);
  struct Case { const char* format; std::vector<uint8_t> bytes; const char* extension; const char* graphicClass; };
  const Case cases[] = {
      {"JPEG", EncodeJpeg(pic), ".JPG", "TJPEGImage"},
      {"BMP", EncodeBmp(pic), ".BMP", "TBitmap"},
      {"GIF", EncodeGif(pic), ".GIF", "TGIFImage"},
      {"PNG", EncodePng(pic), ".PNG", ""},
      {"WebP", EncodeWebpLossless(pic), ".WEBP", ""},
  };
  // Ties this list to the table: a format added there fails here until it gets a row.
  ASSERT_EQ(PictureFormats().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Runs each format's sniff on the bytes of each row, so a signature test loose enough to
    // accept another format's file is caught.
    for (const PictureFormat& f : PictureFormats()) EXPECT_EQ(f.sniff(c.bytes), f.name == c.format) << f.name;
    // No file is made at this path; the lookup has only the name to work with.
    ASSERT_NE(PictureFormatForPath(std::string("/x/p") + c.extension), nullptr);
    EXPECT_EQ(PictureFormatForPath(std::string("/x/p") + c.extension)->name, c.format);
    if (!*c.graphicClass) continue;  // not a graphic class of designed forms
    ASSERT_NE(PictureFormatForGraphicClass(c.graphicClass), nullptr);
    EXPECT_EQ(PictureFormatForGraphicClass(c.graphicClass)->name, c.format);
  }
  EXPECT_EQ(PictureFormatForGraphicClass("tjpegimage")->name, "JPEG");
  EXPECT_EQ(PictureFormatForGraphicClass("TIcon"), nullptr);
  EXPECT_EQ(PictureFormatForGraphicClass(""), nullptr);
  // Near misses: nothing at all, the first two JPEG bytes alone, the first BMP letter alone, and a
  // GIF signature wrong in its fourth character.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0xFF, 0xD8},
                                            std::vector<uint8_t>{'B'}, std::vector<uint8_t>{'G', 'I', 'F', '7'}})
    EXPECT_EQ(PictureFormatForBytes(bytes), nullptr) << bytes.size() << " bytes";
}

TEST(PictureFile, PlainPictureNames) {
  struct Case { const char* path; const char* ext; const char* format; };
  // Only the last extension counts, so i.png.txt is .TXT, and a dot in a directory name is no
  // extension, so dir.jpg/f has none. UpperExtension reports unknown extensions such as .CVP too;
  // only the format lookup returns null for them.
  for (Case c : {Case{"/x/a.jpg", ".JPG", "JPEG"}, Case{"B.GiF", ".GIF", "GIF"}, Case{"c.bmp", ".BMP", "BMP"},
                 Case{"d.cvp", ".CVP", nullptr}, Case{"e.jpeg", ".JPEG", "JPEG"}, Case{"f.Png", ".PNG", "PNG"},
                 Case{"g.WEBP", ".WEBP", "WebP"}, Case{"h.tiff", ".TIFF", nullptr}, Case{"i.png.txt", ".TXT", nullptr},
                 Case{"dir.jpg/f", "", nullptr},
                 Case{"noext", "", nullptr}}) {
    EXPECT_EQ(UpperExtension(c.path), c.ext) << c.path;
    const PictureFormat* f = PictureFormatForPath(c.path);
    // A null on either side becomes "none", so unknown formats can be compared as text without
    // dereferencing a null pointer.
    EXPECT_EQ(f ? f->name : std::string_view("none"), c.format ? c.format : "none") << c.path;
  }
}

}  // namespace
}  // namespace cv
