#include "image/JpegCodec.h"
#include "image/ByteStream.h"
#include "platform/Error.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <jpeglib.h>
#include <turbojpeg.h>

namespace cv {
namespace {

// libjpeg's message formats in message-code order; the installed jerror.h belongs to the
// installed library, so the index of a format is the code libjpeg reported.
// JCOPYRIGHT_SHORT and JVERSION come from the library's private jversion.h; those two
// informational entries never appear in errors, so any placeholder text keeps the order.
#ifndef JCOPYRIGHT_SHORT
#define JCOPYRIGHT_SHORT "(copyright)"
#endif
#ifndef JVERSION
#define JVERSION "(version)"
#endif
#define JMESSAGE(code, string) string,
constexpr const char* kJpegMessages[] = {
#include <jerror.h>
};
#undef JMESSAGE

// TurboJPEG hands back only the formatted text; recover libjpeg's message code from it so
// the error reads like the classic "JPEG error #N". The format's literal text up to its
// first conversion must open the message; the longest such match wins.
int JpegMessageCode(std::string_view msg) {
  int best = -1;
  size_t bestLen = 0;
  for (size_t i = 1; i < std::size(kJpegMessages); ++i) {
    std::string_view fmt = kJpegMessages[i];
    std::string_view lit = fmt.substr(0, fmt.find('%'));
    if (lit.size() >= 4 && lit.size() > bestLen && msg.substr(0, lit.size()) == lit &&
        (lit.size() == fmt.size() ? msg.size() == fmt.size() : true)) {
      best = static_cast<int>(i);
      bestLen = lit.size();
    }
  }
  return best;
}

struct HandleCloser {
  void operator()(void* h) const { tjDestroy(h); }
};

// One TurboJPEG handle; its errors become cv::Error with the library's message.
class TurboJpeg {
 public:
  explicit TurboJpeg(bool compress) : handle_(compress ? tjInitCompress() : tjInitDecompress()) {
    if (!handle_) throw Error::Format(CV_TR_NOOP("Error", "JPEG error: %1"), {tjGetErrorStr2(nullptr)});
  }
  tjhandle get() const { return handle_.get(); }

  // True when the last failure was only a warning (the image is complete but damaged).
  bool LastWasWarning() const { return tjGetErrorCode(get()) == TJERR_WARNING; }

  [[noreturn]] void Throw() const {
    std::string msg = tjGetErrorStr2(get());
    // Messages of TurboJPEG's own checks carry the function name; drop it.
    if (auto p = msg.find("(): "); p != std::string::npos) msg.erase(0, p + 4);
    int code = JpegMessageCode(msg);
    // The library's own text stays English: only the frame around it is translated.
    if (code >= 0) throw Error::Format(CV_TR_NOOP("Error", "JPEG error #%1: %2"), {std::to_string(code), msg});
    throw Error::Format(CV_TR_NOOP("Error", "JPEG error: %1"), {msg});
  }

 private:
  std::unique_ptr<void, HandleCloser> handle_;
};

unsigned long CheckedSize(std::span<const uint8_t> data) {
  if (data.empty()) throw Error(CV_TR_NOOP("Error", "JPEG error: empty stream"));
  return static_cast<unsigned long>(data.size());
}

// More scans than any encoder writes for a picture (a colour picture with every coefficient
// band and bit refined on its own stays below it). Each scan walks the whole coefficient
// buffer, so a small file of many refinement scans costs minutes; the library's own limit
// (TJFLAG_LIMITSCANS, 500 scans) only stops after decoding its scans, which is still seconds.
constexpr int kMaxScans = 100;

// What a walk over the stream's markers finds before anything is decoded.
struct JpegLayout {
  int scans = 0;         // start-of-scan markers
  bool huffman = true;   // false for arithmetic-coded frames
};

// Walks the markers and skips the entropy-coded data between them. Stops quietly at the end
// of the data or at a marker length that cannot be: the decoder then says what is wrong.
JpegLayout WalkMarkers(std::span<const uint8_t> data) {
  JpegLayout layout;
  ByteStream in(data, CV_TR_NOOP("Error", "JPEG error: cut short"));
  try {
    if (in.U8() != 0xFF || in.U8() != 0xD8) return layout;
    for (;;) {
      // Stray bytes before a marker are skipped, as the decoder skips them (with a warning).
      while (in.U8() != 0xFF) {
      }
      uint8_t marker = in.U8();
      while (marker == 0xFF) marker = in.U8();  // fill bytes
      if (marker == 0xD9) return layout;        // end of image
      if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
      const uint16_t length = in.U16BE();
      if (length < 2) return layout;
      // SOF9..SOF15 (0xCC among them is DAC, the conditioning table): arithmetic coding.
      if (marker >= 0xC9 && marker <= 0xCF && marker != 0xCC) layout.huffman = false;
      in.Skip(length - 2u);
      if (marker != 0xDA) continue;
      if (++layout.scans > kMaxScans) return layout;
      // Entropy-coded data: up to the next 0xFF that is neither stuffing (0xFF 0x00) nor a
      // restart marker.
      for (;;) {
        const std::span<const uint8_t> rest = data.subspan(in.Pos());
        const auto* ff = static_cast<const uint8_t*>(std::memchr(rest.data(), 0xFF, rest.size()));
        if (!ff || ff + 1 >= rest.data() + rest.size()) return layout;
        const uint8_t next = ff[1];
        const size_t at = static_cast<size_t>(ff - data.data());
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
          in.Seek(at + 2);
          continue;
        }
        in.Seek(at);
        break;
      }
    }
  } catch (const Error&) {
    return layout;
  }
}

// Refuses, before any pixel memory exists, a stream with too many scans or one far too short
// for its picture: in a Huffman-coded frame every 8 x 8 block of the full-size component
// takes at least one bit of DC code in its first scan, so fewer bytes than blocks / 8 can
// only be a stream cut short (the decoder would fill gigabytes of grey from a few bytes).
void CheckLayout(std::span<const uint8_t> data, const JpegInfo& info) {
  const JpegLayout layout = WalkMarkers(data);
  if (layout.scans > kMaxScans) {
    throw Error::Format(CV_TR_NOOP("Error", "JPEG error: more than %1 scans"), {std::to_string(kMaxScans)});
  }
  const int64_t blocks = (int64_t{info.width} + 7) / 8 * ((int64_t{info.height} + 7) / 8);
  if (layout.huffman && static_cast<int64_t>(data.size()) * 8 < blocks) {
    throw Error::Format(CV_TR_NOOP("Error", "JPEG error: the data ends before the picture (%1x%2 in %3 bytes)"),
                        {std::to_string(info.width), std::to_string(info.height), std::to_string(data.size())});
  }
}

}  // namespace

static JpegInfo ReadInfo(const TurboJpeg& tj, std::span<const uint8_t> data) {
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  // Warnings (stray bytes between markers and the like) leave a readable header; like
  // libjpeg's own tools the decoder carries on and only fatal errors fail.
  if (tjDecompressHeader3(tj.get(), data.data(), CheckedSize(data), &w, &h, &subsamp,
                          &colorspace) != 0 &&
      (!tj.LastWasWarning() || w <= 0 || h <= 0)) {
    tj.Throw();
  }
  // A stream that ends (or holds only tables) before its frame header has no size.
  if (w <= 0 || h <= 0) throw Error::Format(CV_TR_NOOP("Error", "JPEG error: no picture header in %1 bytes"), {std::to_string(data.size())});
  return {w, h};
}

JpegInfo ReadJpegInfo(std::span<const uint8_t> data) {
  TurboJpeg tj(false);
  return ReadInfo(tj, data);
}

static JpegInfo CheckedInfo(const TurboJpeg& tj, std::span<const uint8_t> data, int64_t maxPixels) {
  JpegInfo info = ReadInfo(tj, data);
  if (info.width <= 0 || info.height <= 0 ||
      int64_t{info.width} * info.height > maxPixels) {
    throw Error::Format(CV_TR_NOOP("Error", "JPEG error: picture size %1x%2 is too large"),
                        {std::to_string(info.width), std::to_string(info.height)});
  }
  CheckLayout(data, info);
  return info;
}

JpegInfo CheckJpegStream(std::span<const uint8_t> data, int64_t maxPixels) {
  TurboJpeg tj(false);
  return CheckedInfo(tj, data, maxPixels);
}

void DecodeJpegInto(std::span<const uint8_t> data, Bitmap32& out, int scaleDenom,
                    int64_t maxPixels) {
  assert(scaleDenom == 1 || scaleDenom == 2 || scaleDenom == 4 || scaleDenom == 8);
  TurboJpeg tj(false);
  JpegInfo info = CheckedInfo(tj, data, maxPixels);
  tjscalingfactor sf{1, scaleDenom};
  int w = TJSCALED(info.width, sf);
  int h = TJSCALED(info.height, sf);
  if (out.Width() != w || out.Height() != h) out.SetSize(w, h);
  // BGRX in memory is 0xXXRRGGBB as a little-endian 32-bit pixel, and TurboJPEG writes 0xFF
  // into the X byte: the bitmap's own layout, opaque as it comes.
  if (tjDecompress2(tj.get(), data.data(), static_cast<unsigned long>(data.size()),
                    reinterpret_cast<unsigned char*>(out.Data()), w, static_cast<int>(out.Stride()),
                    h, TJPF_BGRX, TJFLAG_LIMITSCANS) != 0) {
    if (!tj.LastWasWarning()) {
      out.Clear();
      tj.Throw();
    }
  }
}

Bitmap32 DecodeJpeg(std::span<const uint8_t> data, int scaleDenom, int64_t maxPixels) {
  Bitmap32 out;
  DecodeJpegInto(data, out, scaleDenom, maxPixels);
  return out;
}

int JpegScaleFor(const JpegInfo& info, int minWidth, int minHeight) {
  for (int denom : {8, 4, 2}) {
    tjscalingfactor sf{1, denom};
    if (TJSCALED(info.width, sf) >= minWidth && TJSCALED(info.height, sf) >= minHeight) return denom;
  }
  return 1;
}

std::vector<uint8_t> EncodeJpeg(const Bitmap32& bmp, int quality) {
  if (bmp.Empty()) throw Error(CV_TR_NOOP("Error", "JPEG error: cannot encode an empty bitmap"));
  TurboJpeg tj(true);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj.get(), reinterpret_cast<const unsigned char*>(bmp.Data()), bmp.Width(),
                  static_cast<int>(bmp.Stride()), bmp.Height(), TJPF_BGRX, &buf, &size, TJSAMP_420,
                  quality, 0) != 0) {
    tjFree(buf);
    tj.Throw();
  }
  std::unique_ptr<unsigned char, decltype(&tjFree)> owned(buf, &tjFree);
  return std::vector<uint8_t>(buf, buf + size);
}

}  // namespace cv
