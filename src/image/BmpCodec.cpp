#include "image/BmpCodec.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <array>

#include "image/ByteStream.h"
#include "platform/Error.h"

namespace cv {
namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

[[noreturn]] void Fail(const char* message, std::initializer_list<std::string> args = {}) {
  throw Error::Format(message, args);
}

// One colour channel given by a bit mask, scaled to 8 bits (full scale maps to 255).
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      // Width spans the lowest to the highest set bit: 0x7C00 gives shift 10 and width 5.
      width = std::bit_width(m >> shift);
    }
  }
  uint8_t Of(uint32_t v) const {
    if (!mask) return 0;
    uint64_t c = (v & mask) >> shift;
    // The 64-bit type matters for a mask 32 bits wide, where a 32-bit shift would be undefined.
    // Adding max / 2 rounds to nearest: 16 of 31 becomes (4080 + 15) / 31 = 132, and 31 becomes
    // 255.
    uint64_t max = (uint64_t{1} << width) - 1;
    return static_cast<uint8_t>((c * 255 + max / 2) / max);
  }
};

struct Header {
  int width = 0;
  int height = 0;  // always positive; topDown says the row order
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  bool core = false;
  Channel r, g, b;
};

// Largest picture an RLE stream without its end may still give (4096 x 4096).
constexpr int64_t kMaxCutRlePixels = int64_t{1} << 24;

// Maps a row number of the file to the bitmap's row (files are bottom-up unless flagged).
int RowOf(const Header& h, int fileRow) { return h.topDown ? fileRow : h.height - 1 - fileRow; }

// Decodes the RLE stream into out, or only walks it when out is null. Returns false when the
// stream ends before its end-of-bitmap code and before the last row.
bool DecodeRle(ByteStream& in, const Header& h, const std::array<uint32_t, 256>& palette, Bitmap32* out) {
  const bool four = h.compression == kBiRle4;
  int x = 0, row = 0;
  auto put = [&](int index) {
    if (out && x < h.width && row < h.height) out->Row(RowOf(h, row))[x] = palette[static_cast<size_t>(index)];
    ++x;
  };
  while (row < h.height && !in.AtEnd()) {
    int count = in.U8();
    int value = in.U8();
    if (count > 0) {  // encoded run
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap
        return true;
      case 2: {  // delta
        x += in.U8();
        row += in.U8();
        break;
      }
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        const int n = value;
        const int bytes = four ? (n + 1) / 2 : n;
        ByteStream run = in.Sub(static_cast<size_t>(bytes));
        int byte = 0;
        for (int i = 0; i < n; ++i) {
          if (!four) {
            put(run.U8());
          } else {
            if ((i & 1) == 0) byte = run.U8();
            put((i & 1) ? byte & 15 : byte >> 4);
          }
        }
        if (bytes & 1) in.Skip(1);
        break;
      }
    }
  }
  return row >= h.height;
}

}  // namespace

Bitmap32 DecodeBmp(std::span<const uint8_t> data, int64_t maxPixels) {
  ByteStream in(data, CV_TR_NOOP("Error", "BMP error: truncated file"));
  if (in.U8() != 'B' || in.U8() != 'M') Fail(CV_TR_NOOP("Error", "BMP error: not a BMP file"));
  in.Skip(8);  // file size and reserved words: not needed, often wrong
  const uint32_t offBits = in.U32();
  const size_t infoStart = in.Pos();
  const uint32_t headerSize = in.U32();

  Header h;
  int32_t rawHeight = 0;
  if (headerSize == 12) {  // BITMAPCOREHEADER
    h.core = true;
    h.width = in.U16();
    rawHeight = in.I16();
    in.U16();  // planes
    h.bits = in.U16();
  } else if (headerSize >= 40) {
    h.width = in.I32();
    rawHeight = in.I32();
    in.U16();  // planes
    h.bits = in.U16();
    h.compression = in.U32();
    in.Skip(12);  // image size, resolution
    h.colorsUsed = in.U32();
    in.U32();  // important colours
  } else {
    Fail(CV_TR_NOOP("Error", "BMP error: unsupported header size %1"), {std::to_string(headerSize)});
  }
  if (rawHeight == INT32_MIN) Fail(CV_TR_NOOP("Error", "BMP error: bad height"));
  h.topDown = rawHeight < 0;
  h.height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (h.width <= 0 || h.height <= 0) Fail(CV_TR_NOOP("Error", "BMP error: empty picture"));
  if (int64_t{h.width} * h.height > maxPixels) {
    Fail(CV_TR_NOOP("Error", "BMP error: picture size %1x%2 is too large"), {std::to_string(h.width), std::to_string(h.height)});
  }

  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  const bool fields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
  if (rle && h.bits != (h.compression == kBiRle8 ? 8 : 4)) Fail(CV_TR_NOOP("Error", "BMP error: bad RLE bit depth"));
  if (fields && h.bits != 16 && h.bits != 32) Fail(CV_TR_NOOP("Error", "BMP error: bad bit-field depth"));
  if (!rle && !fields && h.compression != kBiRgb) Fail(CV_TR_NOOP("Error", "BMP error: unsupported compression %1"), {std::to_string(h.compression)});
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) {
    Fail(CV_TR_NOOP("Error", "BMP error: unsupported bit depth %1"), {std::to_string(h.bits)});
  }
  if (rle && h.topDown) Fail(CV_TR_NOOP("Error", "BMP error: top-down RLE picture"));

  // Channel masks: in the header from V2 on, else right after a 40-byte header.
  in.Seek(infoStart + headerSize);
  if (fields) {
    if (headerSize >= 52) in.Seek(infoStart + 40);
    h.r = Channel(in.U32());
    h.g = Channel(in.U32());
    h.b = Channel(in.U32());
    if (headerSize >= 52) in.Seek(infoStart + headerSize);
  } else if (h.bits == 16) {
    h.r = Channel(0x7C00);
    h.g = Channel(0x03E0);
    h.b = Channel(0x001F);
  } else if (h.bits == 32) {
    h.r = Channel(0x00FF0000);
    h.g = Channel(0x0000FF00);
    h.b = Channel(0x000000FF);
  }

  // Palette: indices beyond it read as black.
  std::array<uint32_t, 256> palette;
  palette.fill(kOpaqueBlack);
  if (h.bits <= 8) {
    uint32_t n = h.colorsUsed ? h.colorsUsed : (1u << h.bits);
    n = std::min<uint32_t>(n, 1u << h.bits);
    const size_t entry = h.core ? 3 : 4;
    for (uint32_t i = 0; i < n; ++i) {
      if (in.Remaining() < entry) break;  // a short palette is common in the wild
      uint8_t b = in.U8(), g = in.U8(), r = in.U8();
      if (!h.core) in.U8();
      palette[i] = Rgb(r, g, b);
    }
  }

  if (offBits < in.Pos() || offBits >= data.size()) {
    // Some writers leave the offset 0; the pixels then follow the palette directly.
    if (offBits != 0) Fail(CV_TR_NOOP("Error", "BMP error: bad pixel data offset"));
  } else {
    in.Seek(offBits);
  }

  if (rle) {
    // A stream cut short keeps what it drew, the rest black; but a few bytes of a cut stream
    // must not make a huge black picture, so that leniency is for ordinary sizes only. The
    // walk costs a fraction of the decode and allocates nothing.
    ByteStream walk = in;
    if (!DecodeRle(walk, h, palette, nullptr) && int64_t{h.width} * h.height > kMaxCutRlePixels) {
      Fail(CV_TR_NOOP("Error", "BMP error: truncated pixel data"));
    }
    Bitmap32 out(h.width, h.height, kOpaqueBlack);
    DecodeRle(in, h, palette, &out);
    return out;
  }

  const size_t stride = ((static_cast<size_t>(h.width) * static_cast<size_t>(h.bits) + 31) / 32) * 4;
  if (stride * static_cast<size_t>(h.height) > in.Remaining()) Fail(CV_TR_NOOP("Error", "BMP error: truncated pixel data"));
  Bitmap32 out(h.width, h.height);
  for (int fileRow = 0; fileRow < h.height; ++fileRow) {
    ByteStream row = in.Sub(stride);
    uint32_t* dst = out.Row(RowOf(h, fileRow));
    switch (h.bits) {
      case 1:
      case 4:
      case 8: {
        // Pixels sit in each byte from its high bits down.
        const int perByte = 8 / h.bits;
        const int mask = (1 << h.bits) - 1;
        int byte = 0;
        for (int x = 0; x < h.width; ++x) {
          if (x % perByte == 0) byte = row.U8();
          const int shift = 8 - h.bits * (x % perByte + 1);
          dst[x] = palette[static_cast<size_t>((byte >> shift) & mask)];
        }
        break;
      }
      case 16:
        for (int x = 0; x < h.width; ++x) {
          const uint32_t v = row.U16();
          dst[x] = Rgb(h.r.Of(v), h.g.Of(v), h.b.Of(v));
        }
        break;
      case 24:
        for (int x = 0; x < h.width; ++x) {
          const uint8_t b = row.U8(), g = row.U8(), r = row.U8();
          dst[x] = Rgb(r, g, b);
        }
        break;
      case 32:
        for (int x = 0; x < h.width; ++x) {
          const uint32_t v = row.U32();
          dst[x] = Rgb(h.r.Of(v), h.g.Of(v), h.b.Of(v));
        }
        break;
    }
  }
  return out;
}

// Builds the 14-byte file header, the 40-byte info header and the rows in one buffer, bottom row
// first to match the positive height. The bit depth must be 24 or 32, which is only asserted.
std::vector<uint8_t> EncodeBmp(const Bitmap32& bmp, int bitsPerPixel) {
  assert(bitsPerPixel == 24 || bitsPerPixel == 32);
  const size_t bpp = static_cast<size_t>(bitsPerPixel / 8);
  // Rounds up to a multiple of 4: a 3-pixel row at 24 bits goes from 9 bytes to 12.
  const size_t stride = (static_cast<size_t>(bmp.Width()) * bpp + 3) & ~size_t{3};
  const size_t imageSize = stride * static_cast<size_t>(bmp.Height());
  const size_t offBits = 14 + 40;
  std::vector<uint8_t> out;
  out.reserve(offBits + imageSize);
  auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  out.push_back('B');
  out.push_back('M');
  u32(static_cast<uint32_t>(offBits + imageSize));
  u32(0);
  u32(static_cast<uint32_t>(offBits));
  u32(40);
  u32(static_cast<uint32_t>(bmp.Width()));
  u32(static_cast<uint32_t>(bmp.Height()));  // positive: bottom-up
  u16(1);
  u16(static_cast<uint32_t>(bitsPerPixel));
  u32(kBiRgb);
  u32(static_cast<uint32_t>(imageSize));
  u32(2835);  // 72 dpi
  u32(2835);
  u32(0);
  u32(0);
  for (int y = bmp.Height() - 1; y >= 0; --y) {
    const uint32_t* row = bmp.Row(y);
    const size_t start = out.size();
    for (int x = 0; x < bmp.Width(); ++x) {
      out.push_back(BlueOf(row[x]));
      out.push_back(GreenOf(row[x]));
      out.push_back(RedOf(row[x]));
      if (bpp == 4) out.push_back(0);
    }
    // Pads the row with zeros up to the stride; 32-bit rows are already full.
    out.resize(start + stride, 0);
  }
  return out;
}

void SaveBmpFile(const std::string& path, const Bitmap32& bmp, int bitsPerPixel) {
  std::vector<uint8_t> bytes = EncodeBmp(bmp, bitsPerPixel);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  // The file is released from its owner before closing, so it is not closed twice and an error
  // while flushing the last bytes is still reported. If the write itself fails, the owner closes
  // the file during the throw.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
      std::fclose(f.release()) != 0) {
    throw UnableToWrite(path);
  }
}

}  // namespace cv
