#include "image/PngCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <spng.h>

#include "image/AlphaComposite.h"
#include "platform/Error.h"

namespace cv {
namespace {

[[noreturn]] void ThrowPng(int err) { throw Error::Format(CV_TR_NOOP("Error", "PNG error: %1"), {spng_strerror(err)}); }

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// One libspng context; every failing call becomes cv::Error with libspng's message.
class Spng {
 public:
  explicit Spng(int flags) : ctx_(spng_ctx_new(flags)) {
    if (!ctx_) ThrowPng(SPNG_EMEM);
  }
  spng_ctx* get() const { return ctx_.get(); }
  void Check(int err) const {
    if (err != SPNG_OK) ThrowPng(err);
  }

 private:
  std::unique_ptr<spng_ctx, ContextFree> ctx_;
};

// Ancillary chunks (text, ICC profiles, Exif) are not used; cap what libspng will hold of
// them so a hostile file cannot make it allocate much beyond the picture itself.
constexpr size_t kMaxChunkBytes = size_t{16} << 20;
constexpr size_t kMaxChunkCache = size_t{32} << 20;

// Deflate packs at most 1032 bytes into one (258-byte matches in two-bit codes), so a file
// smaller than its pixels' bytes / 1032 was cut short; it is refused before the picture's
// memory is filled.
void CheckDataCanHold(const spng_ihdr& ihdr, size_t fileSize) {
  int channels = 1;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR: channels = 3; break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: channels = 2; break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels = 4; break;
    default: break;
  }
  const uint64_t pixelBytes = uint64_t{ihdr.width} * ihdr.height * channels * ihdr.bit_depth / 8;
  if (pixelBytes / 1032 > fileSize) ThrowPng(SPNG_EOF);
}

}  // namespace

bool IsPng(std::span<const uint8_t> data) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data.size() >= 8 && std::equal(kSignature, kSignature + 8, data.begin());
}

Bitmap32 DecodePngOver(std::span<const uint8_t> data, uint32_t background, int64_t maxPixels) {
  // libspng reads the header before it checks the signature, and reports other bytes as a
  // short stream; say what they are.
  if (!IsPng(data)) ThrowPng(SPNG_ESIGNATURE);
  Spng png(0);
  png.Check(spng_set_chunk_limits(png.get(), kMaxChunkBytes, kMaxChunkCache));
  png.Check(spng_set_png_buffer(png.get(), data.data(), data.size()));
  spng_ihdr ihdr{};
  png.Check(spng_get_ihdr(png.get(), &ihdr));
  if (ihdr.width == 0 || ihdr.height == 0 ||
      int64_t{ihdr.width} * int64_t{ihdr.height} > maxPixels) {
    throw Error::Format(CV_TR_NOOP("Error", "PNG error: picture size %1x%2 is too large"),
                        {std::to_string(ihdr.width), std::to_string(ihdr.height)});
  }
  CheckDataCanHold(ihdr, data.size());
  Bitmap32 out(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
  const size_t bytes = out.PixelCount() * 4;
  if (ihdr.bit_depth == 16) {
    // libspng's 8-bit output drops the low byte; rounding keeps every sample within half a
    // level: v * 255 / 65535 = v / 257, rounded.
    std::vector<uint16_t> wide(out.PixelCount() * 4);
    png.Check(spng_decode_image(png.get(), wide.data(), wide.size() * 2, SPNG_FMT_RGBA16,
                                SPNG_DECODE_TRNS));
    auto* narrow = reinterpret_cast<uint8_t*>(out.Data());
    for (size_t i = 0; i < wide.size(); ++i) {
      narrow[i] = static_cast<uint8_t>((uint32_t{wide[i]} * 255 + 32767) / 65535);
    }
  } else {
    // RGBA8 takes four bytes a pixel, like the bitmap: decode into its storage, then turn
    // each pixel into 0xFFRRGGBB in place.
    png.Check(spng_decode_image(png.get(), out.Data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS));
  }
  CompositeRgbaInPlace(out, background);
  return out;
}

Bitmap32 DecodePng(std::span<const uint8_t> data) {
  return DecodePngOver(data, 0, kMaxImagePixels);
}

namespace {

// Encodes 8-bit samples of the given colour type, row after row without padding.
std::vector<uint8_t> EncodeSamples(std::vector<uint8_t>& samples, int width, int height,
                                   uint8_t colourType) {
  Spng png(SPNG_CTX_ENCODER);
  png.Check(spng_set_option(png.get(), SPNG_ENCODE_TO_BUFFER, 1));
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(width);
  ihdr.height = static_cast<uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = colourType;
  png.Check(spng_set_ihdr(png.get(), &ihdr));
  png.Check(spng_encode_image(png.get(), samples.data(), samples.size(), SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE));
  size_t len = 0;
  int err = SPNG_OK;
  std::unique_ptr<uint8_t, decltype(&std::free)> buf(
      static_cast<uint8_t*>(spng_get_png_buffer(png.get(), &len, &err)), &std::free);
  if (!buf) ThrowPng(err != SPNG_OK ? err : SPNG_EINTERNAL);
  return std::vector<uint8_t>(buf.get(), buf.get() + len);
}

}  // namespace

std::vector<uint8_t> EncodePng(const Bitmap32& bmp) {
  if (bmp.Empty()) throw Error(CV_TR_NOOP("Error", "PNG error: cannot encode an empty bitmap"));
  std::vector<uint8_t> rgb(bmp.PixelCount() * 3);
  uint8_t* d = rgb.data();
  const uint32_t* p = bmp.Data();
  for (size_t i = 0, n = bmp.PixelCount(); i < n; ++i) {
    *d++ = RedOf(p[i]);
    *d++ = GreenOf(p[i]);
    *d++ = BlueOf(p[i]);
  }
  return EncodeSamples(rgb, bmp.Width(), bmp.Height(), SPNG_COLOR_TYPE_TRUECOLOR);
}

std::vector<uint8_t> EncodeGreyPng(std::span<const uint8_t> samples, int width, int height) {
  if (width <= 0 || height <= 0 ||
      samples.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw Error(CV_TR_NOOP("Error", "PNG error: cannot encode an empty or mis-sized image"));
  }
  std::vector<uint8_t> copy(samples.begin(), samples.end());
  return EncodeSamples(copy, width, height, SPNG_COLOR_TYPE_GRAYSCALE);
}

void SavePngFile(const std::string& path, const Bitmap32& bmp) {
  const std::vector<uint8_t> bytes = EncodePng(bmp);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
      std::fclose(f.release()) != 0) {
    throw UnableToWrite(path);
  }
}

}  // namespace cv
