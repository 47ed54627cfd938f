// Every producer of pixels gives opaque ones (alpha 0xFF): the decoders on fixtures of each
// kind, the resamplers, the fade, the water with its weather, the canvas, the thumbnails, the
// controls and windows as a compositor's buffer receives them, and the saver's presenters. An
// X server ignores the fourth byte of a depth-24 window; a Wayland compositor blends with it,
// so a single pixel of alpha 0 shows the desktop through the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QBackingStore>
#include <QEventLoop>
#include <QImage>
#include <QWindow>

#include <gif_lib.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ControlsTestUtil.h"
#include "common/TestUtil.h"
#include "config/FormBuilder.h"
#include "config/SettingsDialog.h"
#include "controls/FormWidgets.h"
#include "controls/PicturePreview.h"
#include "controls/ThumbnailBuilder.h"
#include "controls/ThumbnailGrid.h"
#include "image/BmpCodec.h"
#include "image/Canvas.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "image/JpegRows.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"
#include "image/Resample.h"
#include "image/ThumbnailCache.h"
#include "image/WebpCodec.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "platform/Platform.h"
#include "saver/SaverWindow.h"
#include "shell/ScreensaverProject.h"
#include "water/FadeBlend.h"
#include "water/PictureFitting.h"
#include "water/WaterRenderer.h"

namespace {

using cv::Bitmap32;

// What a producer hands on: a bitmap of ours, or an image of the toolkit.
struct Made {
  std::string what;
  // A producer fills either bitmap or image and leaves the other empty. Transparent reads the
  // image when there is one, and the tests refuse an entry with neither.
  Bitmap32 bitmap;
  QImage image;
};

// The pixels of made whose alpha is not 0xFF, and the first of them. A 32-bit image is read
// word by word as it lies in memory (the bytes a backing store hands the compositor):
// QImage::pixel would report an RGB32 word as opaque whatever its fourth byte holds.
struct Count {
  int64_t transparent = 0;
  // Position and word in decimal: a word of 0x00000010 at column 3, row 2 gives "3,2 is 16".
  std::string first;
};

// Goes row by row from the top, so the first hit is the topmost and, within its row, the leftmost.
// An empty bitmap counts as 0 transparent pixels, which is why the tests check for emptiness
// before they call this.
Count Transparent(const Made& m) {
  Count c;
  auto check = [&](uint32_t word, int x, int y) {
    // The shift binds tighter than the comparison, so this compares the top byte alone.
    if (word >> 24 == 0xFF) return;
    if (c.transparent++ == 0) c.first = std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(word);
  };
  if (!m.image.isNull()) {
    const QImage::Format f = m.image.format();
    // These three formats keep one 32-bit word a pixel with the fourth byte on top, so their
    // memory can be checked as it is. Any other format is converted first, and one without an
    // alpha channel comes out opaque.
    const bool words = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                       f == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = words ? m.image : m.image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
      for (int x = 0; x < argb.width(); ++x) check(row[x], x, y);
    }
  } else {
    for (int y = 0; y < m.bitmap.Height(); ++y)
      for (int x = 0; x < m.bitmap.Width(); ++x) check(m.bitmap.Pixel(x, y), x, y);
  }
  return c;
}

// A widget as a compositor's buffer receives it: painted into premultiplied ARGB that starts
// transparent, the format of a Wayland window's backing store.
QImage AsStore(QWidget& w) {
  QImage store(w.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory. After the fill, a spot that no painting covers stays
  // 0 and is counted.
  store.fill(Qt::transparent);
  w.render(&store);
  return store;
}

// Noise whose fourth byte is 0: what the producers are given must not decide what they give.
Bitmap32 Noise(int w, int h, uint32_t seed) {
  // The generator's sequence is fixed by the standard, so a seed gives the same picture on every
  // run and a failure can be repeated.
  std::mt19937 rng(seed);
  Bitmap32 b(w, h);
  // For example 0x89ABCDEF becomes 0x00ABCDEF. A producer that merely copies its source words is
  // caught by this.
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Data()[i] = rng() & 0x00FFFFFFu;
  return b;
}

// A JPEG by TurboJPEG with the given sampling (TJSAMP_GRAY: a one-component file).
std::vector<uint8_t> Jpeg(const Bitmap32& bmp, int sampling) {
  tjhandle tj = tjInitCompress();
  // With a null buffer and a size of 0, TurboJPEG allocates the output itself, so it must be
  // released with tjFree.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // A word 0x00RRGGBB lies in little-endian memory as blue, green, red and a spare byte, which is
  // BGRX; the spare byte is ignored.
  tjCompress2(tj, reinterpret_cast<const unsigned char*>(bmp.Data()), bmp.Width(), static_cast<int>(bmp.Stride()),
              bmp.Height(), TJPF_BGRX, &buf, &size, sampling, 85, 0);
  // Copied before tjFree takes the library's buffer away.
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

// An 8-bit BMP whose palette has two entries, index 5 beyond them (black); or an RLE8 one
// whose delta skips pixels and whose end-of-bitmap comes before its last row.
std::vector<uint8_t> ShortPaletteBmp(bool rle) {
  std::vector<uint8_t> f;
  // The three helpers append little-endian numbers: u16 of 0x1234 adds 34 and then 12, and u32
  // adds its low half first.
  auto u8 = [&](uint32_t v) { f.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](uint32_t v) { u8(v); u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  // The RLE8 stream fills a 4 x 3 picture from the bottom: 02 01 puts index 1 at columns 0 and 1,
  // 00 02 01 01 moves one right and one up to column 3, 01 05 puts index 5 there, and 00 01 ends
  // the bitmap. Only 3 of 12 pixels are written. The plain rows are 4 bytes long and so need no
  // padding.
  const std::vector<uint8_t> pixels = rle ? std::vector<uint8_t>{0x02, 0x01, 0x00, 0x02, 1, 1, 0x01, 0x05, 0x00, 0x01}
                                          : std::vector<uint8_t>{0, 1, 5, 0, 1, 5, 0, 1, 5, 0, 1, 5};
  // File header, info header and two palette entries of 4 bytes: 62, where the pixels begin.
  const uint32_t off = 14 + 40 + 2 * 4;
  // The file header: the total size is 62 + 12 = 74 for the plain file and 62 + 10 = 72 for the
  // RLE8 one.
  u8('B'); u8('M'); u32(off + static_cast<uint32_t>(pixels.size())); u32(0); u32(off);
  // The info header: 4 wide, 3 high (positive, so the bottom row comes first), one plane, 8 bits,
  // then compression 1 for RLE8 or 0 for none.
  u32(40); u32(4); u32(3); u16(1); u16(8); u32(rle ? 1 : 0); u32(static_cast<uint32_t>(pixels.size()));
  // The third number is the count of colours in use. With 0 there, the format would mean a full
  // palette of 256 entries.
  u32(0); u32(0); u32(2); u32(0);
  u32(0x00102030); u32(0x00405060);  // two palette entries, reserved byte 0
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// A GIF whose 3 x 2 frame lies at (2, 1) of a 6 x 4 screen: the rest shows the background.
std::vector<uint8_t> OffsetFrameGif() {
  std::vector<uint8_t> out;
  int err = 0;
  // The lambda captures nothing so that it can pass as a plain function pointer; it finds the
  // output vector through UserData, which giflib sets from the first argument.
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* b, int n) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(g->UserData);
    bytes->insert(bytes->end(), b, b + n);
    // giflib takes a smaller number than it asked for as a failed write.
    return n;
  }, &err);
  const GifColorType colours[2] = {{10, 20, 30}, {250, 40, 0}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, 6, 4, 1, 0, map);
  // Left, top, width and height. The frame covers 6 of the screen's 24 pixels, leaving 18 for the
  // decoder to fill without any data.
  EGifPutImageDesc(gif, 2, 1, 3, 2, false, nullptr);
  for (int row = 0; row < 2; ++row) {
    GifPixelType line[3] = {0, 1, 0};
    EGifPutLine(gif, line, 3);
  }
  // Closing writes the end of the file, so out is complete only after this. giflib works with its
  // own copy of the colour map, and the one made here is freed separately.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

std::vector<uint8_t> WebpWithAlpha(int w, int h) {
  std::vector<uint8_t> rgba;
  // Alpha is 128 at even i and 0 at odd i, so no source pixel is opaque. The casts wrap the
  // colours at 256: i = 37 gives 259, stored as 3.
  for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {uint8_t(i * 7), uint8_t(i * 3), 90, uint8_t(i % 2 ? 0 : 128)});
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
  // Copied first, since the encoder allocated the memory and WebPFree releases it.
  std::vector<uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// A 64 x 48 project whose lower half is one wave layer, with the given weather.
std::string Project(const cvtest::TempDir& dir, const std::string& name, int weather) {
  Bitmap32 picture = Noise(64, 48, 5);
  // Region 0 fills the mask, then rows 24 to 47 become region 1.
  Bitmap32 mask(64, 48, cv::RegionPixelOf(0));
  for (int y = 24; y < 48; ++y)
    for (int x = 0; x < 64; ++x) mask.SetPixel(x, y, cv::RegionPixelOf(1));
  std::array<cv::WaveParams, 4> waves{};
  // The unused layers get a cycle too, because a CycleDegrees of 0 would divide by zero in the
  // renderer.
  for (auto& w : waves) w.CycleDegrees = 360;
  // Amplitude 3, 5 cycles and a phase step of 30, moving both horizontally and vertically.
  waves[0] = {3, 5, 30, 1, 1, 1, 0, 0, 360, 0, 0};
  cv::WriteCvpFile(dir.file(name), cv::MakeCvpContent(picture, mask, waves, {weather, 60, 10, 90, 10, 0}));
  return dir.file(name);
}

struct Producer {
  // GoogleTest accepts only letters, digits and underscores here, and two producers of one table
  // must not share an id.
  const char* id;  // the test's name
  const char* name;
  // Runs when a test calls it, so building the table makes no pictures. Files it needs go into the
  // directory it is given.
  std::function<std::vector<Made>(const cvtest::TempDir&)> make;
};

// Built anew on each call: for the number of tests, for their names and inside each test. An index
// means the same producer each time because the list is fixed.
std::vector<Producer> CoreProducers() {
  return {
      {"Jpeg", "JPEG 4:2:0, 4:4:4 and grey, whole and at 1/8",
       [](const cvtest::TempDir&) {
         // 37 x 29 is no multiple of 8 or 16, so the last blocks at the right and bottom edges are
         // only partly used.
         const Bitmap32 src = Noise(37, 29, 1);
         std::vector<Made> out;
         for (int sampling : {TJSAMP_420, TJSAMP_444, TJSAMP_GRAY})
           for (int denom : {1, 8})
             out.push_back({"sampling " + std::to_string(sampling) + " 1/" + std::to_string(denom),
                            cv::DecodeJpeg(Jpeg(src, sampling), denom), {}});
         return out;
       }},
      {"JpegRows", "JPEG row by row (the fitted load of large pictures)",
       [](const cvtest::TempDir&) {
         std::vector<Made> out;
         for (int sampling : {TJSAMP_420, TJSAMP_GRAY}) {
           Bitmap32 rows;
           // The row callback advances y, so rows are stored in the order they arrive. The size
           // callback has to come first, as it gives the bitmap the memory that Row points into.
           int y = 0;
           cv::DecodeJpegRows(
               Jpeg(Noise(37, 29, 2), sampling), [&](int w, int h) { rows.SetSize(w, h); },
               [&](const uint32_t* row) { std::copy_n(row, rows.Width(), rows.Row(y++)); });
           out.push_back({"sampling " + std::to_string(sampling), rows, {}});
         }
         return out;
       }},
      {"Bmp", "BMP of every depth, short palette, RLE with a skip and a cut stream",
       [](const cvtest::TempDir&) {
         std::vector<Made> out;
         // At 24 bits a row of 5 pixels takes 15 bytes and is padded to 16; at 32 bits there is no
         // padding.
         for (int bits : {24, 32}) out.push_back({std::to_string(bits) + " bits", cv::DecodeBmp(cv::EncodeBmp(Noise(5, 3, 3), bits)), {}});
         out.push_back({"index beyond the palette", cv::DecodeBmp(ShortPaletteBmp(false)), {}});
         out.push_back({"RLE8", cv::DecodeBmp(ShortPaletteBmp(true)), {}});
         return out;
       }},
      {"Gif", "GIF: background, transparent colour, frame smaller than the screen",
       [](const cvtest::TempDir&) {
         Bitmap32 keyed = Noise(6, 4, 4);
         for (size_t i = 0; i < keyed.PixelCount(); ++i) keyed.Data()[i] &= 0x00F0F0F0u;  // at most 256 colours
         // The mask above clears the low half of each colour byte, so this colour can occur
         // nowhere else and exactly one pixel is transparent.
         keyed.SetPixel(2, 2, 0x00FF00FFu);
         // The colours passed to DecodeGif have a top byte of 0 as well, so copying one of them
         // unchanged into the picture would be counted.
         return std::vector<Made>{{"keyed", cv::DecodeGif(cv::EncodeGif(keyed, 0x00FF00FF), 0x00123456), {}},
                                  {"frame at an offset", cv::DecodeGif(OffsetFrameGif(), 0x00654321), {}}};
       }},
      {"Png", "PNG with alpha, grey and from our encoder",
       [](const cvtest::TempDir&) {
         QImage rgba(7, 5, QImage::Format_ARGB32);
         for (int y = 0; y < 5; ++y)
           for (int x = 0; x < 7; ++x) rgba.setPixel(x, y, qRgba(x * 30, y * 40, 90, x * 40));
         QByteArray png;
         QBuffer buffer(&png);
         buffer.open(QIODevice::WriteOnly);
         rgba.save(&buffer, "PNG");
         // A view into png, which must stay alive and unchanged until the decoding below.
         const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()));
         // One byte a pixel without alpha, so the decoder has to supply the fourth byte itself.
         QImage grey = rgba.convertToFormat(QImage::Format_Grayscale8);
         QByteArray greyPng;
         QBuffer greyBuffer(&greyPng);
         greyBuffer.open(QIODevice::WriteOnly);
         grey.save(&greyBuffer, "PNG");
         return std::vector<Made>{
             {"RGBA", cv::DecodePngOver(bytes, 0x00ABCDEF, cv::kMaxImagePixels), {}},
             {"grey", cv::DecodePng({reinterpret_cast<const uint8_t*>(greyPng.constData()), size_t(greyPng.size())}), {}},
             {"ours", cv::DecodePng(cv::EncodePng(Noise(9, 4, 6))), {}}};
       }},
      {"Webp", "WebP with alpha",
       [](const cvtest::TempDir&) { return std::vector<Made>{{"lossless RGBA", cv::DecodeWebp(WebpWithAlpha(8, 6)), {}}}; }},
      {"PictureFiles", "picture files through the format table, turned upright",
       [](const cvtest::TempDir& dir) {
         cvtest::WriteFile(dir.file("a.jpg"), Jpeg(Noise(12, 8, 7), TJSAMP_420));
         cv::SaveBmpFile(dir.file("b.bmp"), Noise(12, 8, 8));
         return std::vector<Made>{{"jpg", cv::DecodePicture(dir.file("a.jpg")), {}},
                                  {"bmp", cv::DecodePicture(dir.file("b.bmp")), {}},
                                  {"jpg at least 4 x 3", cv::DecodePictureAtLeast(dir.file("a.jpg"), 4, 3), {}}};
       }},
      {"ThumbnailCache", "thumbnail cache entry read back",
       [](const cvtest::TempDir&) {
         // The same key and size serve for writing and for reading the entry back.
         const cv::ThumbnailKey key{1, 2, 3};
         return std::vector<Made>{
             {"entry", cv::DecodeThumbnailEntry(cv::EncodeThumbnailEntry(key, Noise(8, 6, 9)), key, 8, 6), {}}};
       }},
      {"Resample", "resamplers: bilinear up, down, same size, one column; by rows; by area",
       [](const cvtest::TempDir&) {
         // In the one-column picture no pixel has a neighbour at its side to interpolate with.
         const Bitmap32 src = Noise(23, 17, 10), column = Noise(1, 17, 11);
         std::vector<Made> out;
         // Enlarging, shrinking, keeping the size, and widening a single column to five; each goes
         // through all three resamplers.
         for (auto [from, W, H] : {std::tuple{&src, 61, 40}, std::tuple{&src, 9, 7}, std::tuple{&src, 23, 17},
                                   std::tuple{&column, 5, 30}}) {
           Bitmap32 dst(W, H);
           cv::SmoothResize(*from, dst);
           out.push_back({"bilinear " + std::to_string(W) + "x" + std::to_string(H), dst, {}});
           Bitmap32 rows(W, H);
           cv::SmoothRowResizer resizer(from->Width(), from->Height(), rows);
           // The row resizer receives the source rows one at a time from the top, and its target
           // is looked at only after the last of them.
           for (int y = 0; y < from->Height(); ++y) resizer.Add(from->Row(y));
           out.push_back({"by rows " + std::to_string(W) + "x" + std::to_string(H), rows, {}});
           Bitmap32 area(W, H);
           cv::AreaResize(*from, area);
           out.push_back({"by area " + std::to_string(W) + "x" + std::to_string(H), area, {}});
         }
         return out;
       }},
      {"Fade", "fade: the whole blend and the placed step over black",
       [](const cvtest::TempDir&) {
         const Bitmap32 a = Noise(40, 30, 12), b = Noise(40, 30, 13), small = Noise(15, 9, 14);
         std::vector<Made> out;
         // Both ends of the range and two values between them, as a blend may treat the ends
         // apart.
         for (int alpha : {0, 1, 128, 255}) {
           Bitmap32 blended(40, 30);
           cv::AlphaBlend(blended, a, b, alpha);
           out.push_back({"blend " + std::to_string(alpha), blended, {}});
           // A screen wider than both pictures, one of them partly off it: black around both.
           Bitmap32 screen(70, 50);
           // small covers columns 3 to 17 and rows 4 to 12; a starts at column -6, loses six
           // columns and ends at column 33. Columns 34 to 69 belong to neither picture.
           cv::FadeStepInto(reinterpret_cast<uint8_t*>(screen.Data()), screen.Stride(), 70, 50, small, 3, 4, a, -6, 12,
                            alpha);
           out.push_back({"step " + std::to_string(alpha), screen, {}});
         }
         // Large enough for the streaming stores.
         const Bitmap32 big1 = Noise(1031, 520, 15), big2 = Noise(1031, 520, 16);
         // About 2 MB a bitmap. The width of 1031 is 4 * 257 + 3, so a row does not divide into
         // whole groups of four pixels.
         Bitmap32 big(1031, 520);
         cv::AlphaBlend(big, big1, big2, 77);
         out.push_back({"large blend", big, {}});
         return out;
       }},
      {"Weather", "water with snow and with rain, fitted to another size",
       [](const cvtest::TempDir& dir) {
         std::vector<Made> out;
         for (int weather : {cv::kWeatherSnow, cv::kWeatherRain}) {
           cv::PictureProject p;
           p.Load(Project(dir, "w" + std::to_string(weather) + ".cvp", weather));
           // The project is fitted before Start, so the renderer begins with the final size.
           cv::FitProject(true, p, 100, 80);
           cv::WaterRenderer r;
           r.Start(p);
           // Several frames, so that water and weather have moved on from their starting state.
           for (int i = 0; i < 5; ++i) r.NextFrame();
           out.push_back({weather == cv::kWeatherSnow ? "snow" : "rain", r.DisplayFrame(), {}});
           // Takes its size from the frame rather than from the 100 x 80 asked for, so the two
           // agree whatever the fitting yields.
           Bitmap32 into(r.DisplayFrame().Width(), r.DisplayFrame().Height());
           r.DrawInto(into.View(), false);
           out.push_back({"drawn into an image", into, {}});
         }
         return out;
       }},
      {"Canvas", "canvas with its own colours over a picture",
       [](const cvtest::TempDir&) {
         Bitmap32 b(16, 12, cv::Rgb(1, 2, 3));
         // The canvas draws on b itself, which is what gets checked.
         cv::Canvas c(b);
         c.Ellipse(1, 1, 9, 9);
         // Sets the point from which LineTo draws, so the two belong together in this order.
         c.MoveTo(0, 11);
         c.LineTo(15, 0);
         c.Rectangle(8, 2, 15, 10);
         return std::vector<Made>{{"drawn", b, {}}};
       }},
      {"Thumbnails", "thumbnails of pictures and projects",
       [](const cvtest::TempDir& dir) {
         cvtest::WriteFile(dir.file("t.jpg"), Jpeg(Noise(200, 150, 17), TJSAMP_420));
         // Lies in the test's own directory, so the cache starts out empty.
         const cv::ThumbnailCache cache(dir.path() / "cache");
         std::vector<Made> out;
         for (const std::string& f : {dir.file("t.jpg"), Project(dir, "t.cvp", 0)}) {
           out.push_back({f, cv::BuildThumbnail(f, 80, 60).Thumbnail, {}});
           // The order counts: this call meets an empty cache for the file and fills it, and the
           // same call on the next line can then be served from it.
           out.push_back({f + " through the cache", cv::BuildThumbnail(f, 80, 60, &cache).Thumbnail, {}});
           out.push_back({f + " from the cache", cv::BuildThumbnail(f, 80, 60, &cache).Thumbnail, {}});
         }
         return out;
       }},
  };
}

// The parameter is an index into CoreProducers, which the test looks up for itself.
class OpaqueCore : public ::testing::TestWithParam<size_t> {};

TEST_P(OpaqueCore, EveryPixelMadeIsOpaque) {
  const Producer p = CoreProducers()[GetParam()];
  SCOPED_TRACE(p.name);
  // Declared before the pictures are made and kept to the end of the test, so the producer's files
  // stay in place while it works.
  cvtest::TempDir dir;
  const std::vector<Made> made = p.make(dir);
  ASSERT_FALSE(made.empty());
  for (const Made& m : made) {
    // An empty result has no transparent pixels and would otherwise pass.
    ASSERT_FALSE(m.bitmap.Empty() && m.image.isNull()) << m.what << ": nothing made";
    const Count c = Transparent(m);
    // Does not stop the test, so one run reports all the faulty pictures of a producer.
    EXPECT_EQ(c.transparent, 0) << m.what << ": first at " << c.first;
  }
}

// The range stops before the table's size, so a producer added to the table gets its test without
// a change here.
INSTANTIATE_TEST_SUITE_P(Producers, OpaqueCore, ::testing::Range(size_t{0}, CoreProducers().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(CoreProducers()[i.param].id); });

// The saver window's own image and the window system's image of it, once exposed: with the
// water drawn straight into the window's image, into an image of the presenter's own, under
// the frame-rate overlay, and in a fade between two pictures.
std::vector<Made> SaverWindowImages(const cvtest::TempDir& dir, bool direct, bool overlay, bool fade) {
  cv::ScreensaverProject project;
  if (fade) {
    // One picture is wide and the other tall, so neither covers the other completely during the
    // fade.
    cv::SaveBmpFile(dir.file("a.bmp"), Noise(120, 90, 20));
    cv::SaveBmpFile(dir.file("b.bmp"), Noise(90, 120, 21));
    project.FileList.Add(dir.file("a.bmp"), true);
    project.FileList.Add(dir.file("b.bmp"), true);
  } else {
    project.FileList.Add(Project(dir, "s.cvp", cv::kWeatherSnow), true);
  }
  project.Setting.Stretch = false;
  project.Setting.Duration = 1;
  project.Setting.ShowImageMode = 1;
  project.Setting.Transition = fade;
  project.Setting.Music = false;
  cv::SaverOptions options;
  options.ProgramPath = cv::ExecutablePath();
  options.FpsOverlay = overlay;
  // The window reads this variable as its clock, by reference. It is declared before w so that it
  // outlives it.
  uint32_t now = 5000;
  cv::SaverWindow w(project, options, [&] { return now; });
  w.SetDirectFrames(direct);
  w.show();
  // Exposure arrives as an event, so events have to be processed while waiting. The handle is null
  // until the native window exists, and the 200 rounds bound the wait where the window is never
  // exposed.
  for (int i = 0; i < 200 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  std::vector<Made> out;
  // The empty result makes the test fail with its message that the window never showed.
  if (!w.windowHandle() || !w.windowHandle()->isExposed()) return out;
  for (int i = 0; i < 4; ++i) w.StepNow();
  if (fade) {
    // A Duration of 1 is over once the clock goes from 5000 to 6000; no real time has to pass.
    now += 1000;
    w.StepNow();  // the change and the first step of the fade
    // Returning nothing fails the test, where a still picture would pass without any fade having
    // been checked.
    if (!w.Controller()->Fading()) return out;
    w.StepNow();
  }
  // The cast relies on a raster backing store, whose paint device is a QImage.
  const auto* store = static_cast<const QImage*>(w.backingStore()->paintDevice());
  // A deep copy, because the store's memory goes away with the window when this function returns.
  out.push_back({"the window's image", {}, store->copy()});
  out.push_back({"a grab", {}, w.grab().toImage()});
  if (!fade) out.push_back({"the picture shown", w.ShownPicture(), {}});
  return out;
}

// These producers create widgets, so a QApplication must exist before any of them runs.
std::vector<Producer> WindowProducers() {
  return {
      {"ThumbnailGrid", "thumbnail grid: cells, frames, check boxes, ticks, titles and thumbnails",
       [](const cvtest::TempDir& dir) {
         cv::ThumbnailGrid g;
         g.SetShowCheckBox(true);
         g.SetShowTitle(true);
         g.resize(419, 300);
         g.SetPictures(std::vector<std::string>{browsetest::SolidPicture(dir, "a.bmp", 30, 20, 0x204080),
                                                browsetest::SolidPicture(dir, "b.jpg", 30, 20, 0x804020),
                                                browsetest::SolidPicture(dir, "c.png", 30, 20, 0x208040)});
         // Marks the second picture, so ticked and unticked boxes are both painted.
         g.SetCheckMark(1, true);
         g.show();
         // Comes before the painting, so that the cells show thumbnails and not just their empty
         // frames.
         g.WaitForThumbnails();
         return std::vector<Made>{{"as the store receives it", {}, AsStore(g)}, {"a grab", {}, g.grab().toImage()}};
       }},
      {"PicturePreview", "picture preview: a picture and the white of no picture",
       [](const cvtest::TempDir& dir) {
         std::vector<Made> out;
         for (const std::string& f : {browsetest::SolidPicture(dir, "p.webp", 50, 30, 0x40C080), dir.file("none.mp3")}) {
           // Three bytes that hold no picture, for the preview's white. The other file has already
           // been written by SolidPicture.
           if (f.ends_with(".mp3")) cvtest::WriteFile(f, std::string("ID3"));
           cv::PicturePreview p(nullptr);
           p.resize(64, 48);
           p.SetPicture(f);
           out.push_back({f + " bitmap", p.Bitmap(), {}});
           out.push_back({f + " as the store receives it", {}, AsStore(p)});
         }
         return out;
       }},
      {"FormPicture", "a designed form's picture (a BMP in form text) in its image control",
       [](const cvtest::TempDir&) {
         const std::vector<uint8_t> bmp = cv::EncodeBmp(Noise(20, 10, 22), 24);
         std::vector<uint8_t> data(4);
         const uint32_t n = static_cast<uint32_t>(bmp.size());
         // The length goes in front with its low byte first: 654, which is 0x28E, becomes 8E 02 00
         // 00.
         for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
         data.insert(data.end(), bmp.begin(), bmp.end());
         // A length byte and the class name of 7 letters, followed by the length and the BMP.
         std::vector<uint8_t> picture = {7, 'T', 'B', 'i', 't', 'm', 'a', 'p'};
         picture.insert(picture.end(), data.begin(), data.end());
         const QImage decoded = cv::DecodeFormPicture(picture);
         cv::FormImage image(nullptr);
         // The size of the picture, so the control has no margin around it.
         image.resize(20, 10);
         image.SetPicture(decoded);
         return std::vector<Made>{{"decoded", {}, decoded}, {"as the store receives it", {}, AsStore(image)}};
       }},
      {"SettingsDialog", "settings dialog",
       [](const cvtest::TempDir&) {
         cv::SettingsDialog d(nullptr);
         // Shown before it is painted, so that its layout has been applied.
         d.show();
         return std::vector<Made>{{"as the store receives it", {}, AsStore(d)}};
       }},
      {"StorePresenter", "saver window, water straight into the window's image",
       [](const cvtest::TempDir& dir) { return SaverWindowImages(dir, true, false, false); }},
      {"ImagePresenter", "saver window, water in an image of its own",
       [](const cvtest::TempDir& dir) { return SaverWindowImages(dir, false, false, false); }},
      {"FpsOverlay", "saver window with the frame-rate overlay",
       [](const cvtest::TempDir& dir) { return SaverWindowImages(dir, true, true, false); }},
      {"FadeInStore", "saver window in a fade, straight into the window's image",
       [](const cvtest::TempDir& dir) { return SaverWindowImages(dir, true, false, true); }},
      {"FadeInOwnImage", "saver window in a fade, in an image of its own",
       [](const cvtest::TempDir& dir) { return SaverWindowImages(dir, false, false, true); }},
  };
}

// The parameter is an index into WindowProducers; a separate fixture keeps these tests selectable
// apart from those without a window.
class OpaqueWindows : public ::testing::TestWithParam<size_t> {};

TEST_P(OpaqueWindows, EveryPixelShownIsOpaque) {
  const Producer p = WindowProducers()[GetParam()];
  SCOPED_TRACE(p.name);
  cvtest::TempDir dir;
  const std::vector<Made> made = p.make(dir);
  ASSERT_FALSE(made.empty()) << "the window never showed";
  for (const Made& m : made) {
    ASSERT_FALSE(m.bitmap.Empty() && m.image.isNull()) << m.what << ": nothing made";
    // Images from a store keep their own fourth byte here, so an area left unpainted shows up as
    // transparent.
    const Count c = Transparent(m);
    EXPECT_EQ(c.transparent, 0) << m.what << ": first at " << c.first;
  }
}

// The ids become the last part of the test names, so a single producer can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Producers, OpaqueWindows, ::testing::Range(size_t{0}, WindowProducers().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(WindowProducers()[i.param].id); });

}  // namespace
