/*
 * Reads the first frame of a GIF into a bitmap and writes a bitmap as a single-frame GIF, both
 * from and to memory through giflib callbacks. Decoding walks the records up to the first image,
 * checks the sizes, and then paints row by row onto a screen filled with the background. Encoding
 * first reduces the bitmap to a palette and indices, then emits the records in the order the
 * format demands. Owning pointers close the giflib handles on every error path, and giflib's
 * failure codes become exceptions in one shared function.
 */
#include "image/GifCodec.h"
#include "image/ByteStream.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace cv {
namespace {

// The bytes giflib reads through its input callback; the callback never reads past them.
struct GifSource {
  ByteStream in;
};

int ReadGifBytes(GifFileType* gif, GifByteType* dest, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (n <= 0) return 0;
  // giflib asks for more than is left only at a cut-off end; it gets what is left.
  const size_t take = std::min(static_cast<size_t>(n), src->in.Remaining());
  // The clamped count keeps the stream from being read past its end; giflib sees the short count
  // and reports the failure through its own error code.
  src->in.Read(dest, take);
  return static_cast<int>(take);
}

[[noreturn]] void ThrowGif(int code) {
  // giflib returns null for a code it has no text for.
  const char* msg = GifErrorString(code);
  throw Error::Format(CV_TR_NOOP("Error", "GIF error: %1"), {msg ? msg : CV_TR_NOOP("Error", "unknown error")});
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    // The close status is dropped, because this also runs while an exception unwinds, when a
    // second throw would end the program.
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};

// One open giflib decoder; every failing call becomes an exception with giflib's message.
class GifDecoder {
 public:
  // giflib keeps the address of src as its user data, so src must outlive the decoder and stay
  // where it is.
  explicit GifDecoder(GifSource& src) {
    int err = 0;
    gif_.reset(DGifOpen(&src, ReadGifBytes, &err));
    if (!gif_) ThrowGif(err);
  }
  GifFileType* operator->() const { return gif_.get(); }
  GifFileType* get() const { return gif_.get(); }
  void Check(int rc) const {
    // A failed call may leave the error field at zero; it is then reported as a read failure.
    if (rc == GIF_ERROR) ThrowGif(gif_->Error ? gif_->Error : D_GIF_ERR_READ_FAILED);
  }

 private:
  std::unique_ptr<GifFileType, GifCloser> gif_;
};

}  // namespace

Bitmap32 DecodeGif(std::span<const uint8_t> data, uint32_t background, int64_t maxPixels) {
  GifSource src{ByteStream(data, CV_TR_NOOP("Error", "GIF error: truncated file"))};
  GifDecoder gif(src);

  // Minus one equals no pixel index, so without a transparent colour every pixel is painted.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    gif.Check(DGifGetRecordType(gif.get(), &type));
    if (type == TERMINATE_RECORD_TYPE) throw Error(CV_TR_NOOP("Error", "GIF error: no image in file"));
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      // giflib hands over one sub-block at a time, its length in byte 0. The rest must be drained
      // until ext is null, or the next record would not start where giflib expects it.
      gif.Check(DGifGetExtension(gif.get(), &code, &ext));
      // Graphics control block: byte 1 bit 0 flags a transparent index given in byte 4.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        // A later control block replaces an earlier one, and one with the flag clear cancels
        // transparency.
        transparent = (ext[1] & 1) ? ext[4] : -1;
      }
      while (ext) gif.Check(DGifGetExtensionNext(gif.get(), &ext));
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  gif.Check(DGifGetImageDesc(gif.get()));

  const GifImageDesc& desc = gif->Image;
  // The frame's own colour table takes precedence over the file's global one.
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || !map->Colors) throw Error(CV_TR_NOOP("Error", "GIF error: no colour table"));
  if (desc.Width <= 0 || desc.Height <= 0) throw Error(CV_TR_NOOP("Error", "GIF error: empty frame"));

  // The picture is the logical screen; a file with no screen size takes the frame's extent.
  int w = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
  int h = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
  // Screen and frame are checked separately, as a frame may be larger than its screen. The
  // products need 64 bits: 65535 x 65535 does not fit an int.
  if (int64_t{w} * h > maxPixels || int64_t{desc.Width} * desc.Height > maxPixels) {
    throw Error::Format(CV_TR_NOOP("Error", "GIF error: picture size %1x%2 is too large"),
                        {std::to_string(w), std::to_string(h)});
  }
  // LZW codes take at least two bits and stand for at most 4096 pixels each, so fewer data
  // bytes than that allows can only be a stream cut short: refused before the screen exists.
  if (static_cast<int64_t>(src.in.Remaining()) * 8 / 2 * 4096 < int64_t{desc.Width} * desc.Height) {
    throw Error(CV_TR_NOOP("Error", "GIF error: truncated file"));
  }
  // The screen is made once the first row has decoded, so a file that fails at once never
  // fills it.
  Bitmap32 out;
  auto screen = [&]() -> Bitmap32& {
    if (out.Empty()) out.SetSize(w, h, Opaque(background));
    return out;
  };

  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    if (i < map->ColorCount) {
      const GifColorType& c = map->Colors[i];
      palette[i] = Rgb(c.Red, c.Green, c.Blue);
    } else {
      // Pixel data can name an index beyond a short colour table; filling all 256 entries keeps
      // each byte-sized index within the array.
      palette[i] = kOpaqueBlack;
    }
  }

  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  auto putRow = [&](int row) {
    int y = desc.Top + row;
    // Rows below the screen are still decoded to keep the stream in step, but not painted.
    if (y < 0 || y >= h) return;
    uint32_t* dst = screen().Row(y);
    for (int i = 0; i < desc.Width; ++i) {
      int x = desc.Left + i;
      if (x >= w) break;
      int idx = line[static_cast<size_t>(i)];
      // Skipping the transparent index leaves the background already in place.
      if (idx != transparent) dst[x] = palette[idx];
    }
  };
  if (desc.Interlace) {
    // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4, then 2,
    // 6, then 1, 3, 5, 7, 9.
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
        gif.Check(DGifGetLine(gif.get(), line.data(), desc.Width));
        putRow(row);
      }
    }
  } else {
    for (int row = 0; row < desc.Height; ++row) {
      gif.Check(DGifGetLine(gif.get(), line.data(), desc.Width));
      putRow(row);
    }
  }
  // A frame lying wholly below the screen paints no row, so the background-only picture is made
  // here.
  screen();
  return out;
}

namespace {

int WriteGifBytes(GifFileType* gif, const GifByteType* src, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), src, src + n);
  // Returning the full count tells giflib the write succeeded.
  return n;
}

// Closes the encoder when an error leaves EncodeGif early; the normal path closes it by hand to
// see the status.
struct GifWriterCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    EGifCloseFile(gif, &err);
  }
};

struct MapFree {
  void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

}  // namespace

std::vector<uint8_t> EncodeGif(const Bitmap32& bmp, int64_t transparentColor) {
  if (bmp.Empty()) throw Error(CV_TR_NOOP("Error", "GIF error: cannot encode an empty bitmap"));
  std::vector<uint32_t> colours;
  std::vector<GifPixelType> indices(bmp.PixelCount());
  for (size_t i = 0; i < bmp.PixelCount(); ++i) {
    // Alpha is dropped before the comparison, so pixels that differ only in alpha share one
    // palette entry.
    uint32_t c = bmp.Data()[i] & 0x00FFFFFFu;
    auto it = std::find(colours.begin(), colours.end(), c);
    if (it == colours.end()) {
      // The limit is tested before adding, so the 257th distinct colour throws and each index fits
      // in a byte.
      if (colours.size() == 256) throw Error(CV_TR_NOOP("Error", "GIF error: more than 256 colours"));
      colours.push_back(c);
      it = colours.end() - 1;
    }
    indices[i] = static_cast<GifPixelType>(it - colours.begin());
  }
  // giflib accepts only colour tables whose size is a power of two: 5 colours get a table of 8,
  // the spare entries black.
  int mapSize = 2;
  while (mapSize < static_cast<int>(colours.size())) mapSize *= 2;
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, nullptr));
  if (!map) throw Error(CV_TR_NOOP("Error", "GIF error: out of memory"));
  for (int i = 0; i < mapSize; ++i) {
    uint32_t c = i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : 0;
    map->Colors[i] = {RedOf(c), GreenOf(c), BlueOf(c)};
  }

  // Declared before the encoder so that it is destroyed after it: closing writes into this vector
  // too.
  std::vector<uint8_t> out;
  int err = 0;
  std::unique_ptr<GifFileType, GifWriterCloser> gif(EGifOpen(&out, WriteGifBytes, &err));
  if (!gif) ThrowGif(err);
  auto check = [&](int rc) {
    if (rc == GIF_ERROR) ThrowGif(gif->Error);
  };
  // The version goes out with the header, so it has to be set before the screen descriptor is
  // written.
  EGifSetGifVersion(gif.get(), true);
  check(EGifPutScreenDesc(gif.get(), bmp.Width(), bmp.Height(), 8, 0, map.get()));
  if (transparentColor >= 0) {
    auto it = std::find(colours.begin(), colours.end(), static_cast<uint32_t>(transparentColor) & 0x00FFFFFFu);
    // A transparent colour that the picture does not contain writes no control block.
    if (it != colours.end()) {
      GifByteType gcb[4] = {1, 0, 0, static_cast<GifByteType>(it - colours.begin())};
      // The control block applies to the image that follows, so it must precede the image
      // descriptor.
      check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, gcb));
    }
  }
  check(EGifPutImageDesc(gif.get(), 0, 0, bmp.Width(), bmp.Height(), false, nullptr));
  for (int y = 0; y < bmp.Height(); ++y) {
    check(EGifPutLine(gif.get(), indices.data() + static_cast<size_t>(y) * bmp.Width(), bmp.Width()));
  }
  // EGifCloseFile takes over the handle, so ownership is released first to prevent a second close.
  // The status matters here because closing finishes the file.
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &err) == GIF_ERROR) ThrowGif(err);
  return out;
}

}  // namespace cv
