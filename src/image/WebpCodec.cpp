#include "image/WebpCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <webp/decode.h>
#include <webp/demux.h>

#include "image/AlphaComposite.h"
#include "platform/Error.h"

namespace cv {
namespace {

// libwebp reports a status code only; these are its meanings as its header describes them.
const char* StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OK: return CV_TR_NOOP("Error", "no error");
    case VP8_STATUS_OUT_OF_MEMORY: return CV_TR_NOOP("Error", "out of memory");
    case VP8_STATUS_INVALID_PARAM: return CV_TR_NOOP("Error", "invalid parameter");
    case VP8_STATUS_BITSTREAM_ERROR: return CV_TR_NOOP("Error", "bitstream error");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return CV_TR_NOOP("Error", "unsupported feature");
    case VP8_STATUS_SUSPENDED: return CV_TR_NOOP("Error", "decoding suspended");
    case VP8_STATUS_USER_ABORT: return CV_TR_NOOP("Error", "decoding aborted");
    case VP8_STATUS_NOT_ENOUGH_DATA: return CV_TR_NOOP("Error", "not enough data");
  }
  return CV_TR_NOOP("Error", "unknown error");
}

[[noreturn]] void ThrowWebp(VP8StatusCode status) {
  throw Error::Format(CV_TR_NOOP("Error", "WebP error: %1"), {StatusText(status)});
}

// One decoder configuration whose output buffer (only ever the caller's memory here) is
// released however decoding ends.
class WebpDecoder {
 public:
  WebpDecoder() {
    if (!WebPInitDecoderConfig(&config_)) ThrowWebp(VP8_STATUS_INVALID_PARAM);
  }
  ~WebpDecoder() { WebPFreeDecBuffer(&config_.output); }
  WebpDecoder(const WebpDecoder&) = delete;
  WebpDecoder& operator=(const WebpDecoder&) = delete;

  WebPDecoderConfig& config() { return config_; }

 private:
  WebPDecoderConfig config_{};
};

struct AnimDecoderDelete {
  void operator()(WebPAnimDecoder* dec) const { WebPAnimDecoderDelete(dec); }
};

// The first frame of an animation, composed on the canvas as the animation shows it.
void DecodeFirstFrame(std::span<const uint8_t> data, Bitmap32& out) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) ThrowWebp(VP8_STATUS_INVALID_PARAM);
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData webp{data.data(), data.size()};
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> dec(WebPAnimDecoderNew(&webp, &options));
  if (!dec) ThrowWebp(VP8_STATUS_BITSTREAM_ERROR);
  WebPAnimInfo info{};
  if (!WebPAnimDecoderGetInfo(dec.get(), &info) ||
      info.canvas_width != static_cast<uint32_t>(out.Width()) ||
      info.canvas_height != static_cast<uint32_t>(out.Height())) {
    ThrowWebp(VP8_STATUS_BITSTREAM_ERROR);
  }
  uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(dec.get(), &frame, &timestamp) || !frame) {
    ThrowWebp(VP8_STATUS_BITSTREAM_ERROR);
  }
  std::memcpy(out.Data(), frame, out.PixelCount() * 4);
}

// The container says how long it and its first chunk are; a file shorter than that was cut
// short, and is refused before the picture's memory is filled (libwebp would decode what
// is there first).
void CheckChunkSizes(std::span<const uint8_t> data) {
  auto u32 = [&](size_t at) {
    return uint64_t{data[at]} | uint64_t{data[at + 1]} << 8 | uint64_t{data[at + 2]} << 16 |
           uint64_t{data[at + 3]} << 24;
  };
  if (data.size() < 20 || u32(4) + 8 > data.size() || u32(16) + 20 > data.size()) {
    ThrowWebp(VP8_STATUS_NOT_ENOUGH_DATA);
  }
}

}  // namespace

bool IsWebp(std::span<const uint8_t> data) {
  return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
         std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

Bitmap32 DecodeWebpOver(std::span<const uint8_t> data, uint32_t background, int64_t maxPixels) {
  // libwebp also takes bare VP8 and VP8L bitstreams; a picture file has the RIFF container.
  if (!IsWebp(data)) throw Error(CV_TR_NOOP("Error", "WebP error: no RIFF WEBP header"));
  WebpDecoder decoder;
  WebPDecoderConfig& config = decoder.config();
  const VP8StatusCode features = WebPGetFeatures(data.data(), data.size(), &config.input);
  if (features != VP8_STATUS_OK) ThrowWebp(features);
  const int w = config.input.width, h = config.input.height;
  // The size is checked before anything is allocated, an animation's canvas included.
  if (w <= 0 || h <= 0 || int64_t{w} * int64_t{h} > maxPixels) {
    throw Error::Format(CV_TR_NOOP("Error", "WebP error: picture size %1x%2 is too large"),
                        {std::to_string(w), std::to_string(h)});
  }
  CheckChunkSizes(data);
  Bitmap32 out(w, h);
  if (config.input.has_animation) {
    DecodeFirstFrame(data, out);
  } else {
    // RGBA takes four bytes a pixel, like the bitmap: decode straight into its storage.
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(out.Data());
    config.output.u.RGBA.stride = static_cast<int>(out.Stride());
    config.output.u.RGBA.size = out.PixelCount() * 4;
    config.options.use_threads = 0;
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    if (status != VP8_STATUS_OK) ThrowWebp(status);
  }
  CompositeRgbaInPlace(out, background);
  return out;
}

Bitmap32 DecodeWebp(std::span<const uint8_t> data) {
  return DecodeWebpOver(data, 0, kMaxImagePixels);
}

}  // namespace cv
