/*
 * Finds the decoder for a picture in a constant table, by a file name's extension or by the
 * leading bytes, and runs it to produce a bitmap. The decoding entry points look up a format, get
 * the bytes and meet in one helper, which reads the orientation, decodes and then turns the
 * result. Thumbnail requests pass a minimum size that JPEG uses to decode less, while the other
 * formats ignore it. The table is the only shared state and never changes, so pointers and
 * references to its entries stay valid after a lookup.
 */
#include "image/PictureFormats.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/stat.h>

#include "image/BmpCodec.h"
#include "image/ExifOrientation.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"
#include "image/WebpCodec.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace cv {
namespace {

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> signature) {
  // The length is compared first, since std::equal would otherwise read past the end of a short or
  // empty input.
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// True when two sizes have the same shape within 2 %: cameras embed 160 x 120 thumbnails
// also for 16:9 photos, with black bars, and such a thumbnail would not show the picture.
bool SameShape(const JpegInfo& a, const JpegInfo& b) {
  const int64_t cross1 = int64_t{a.width} * b.height, cross2 = int64_t{a.height} * b.width;
  // Cross products compare the ratios without division. A 160 x 120 thumbnail of a 4000 x 3000
  // photo gives 480000 twice and passes; for a 1920 x 1080 photo they are 172800 and 230400, and
  // 57600 * 50 exceeds 230400, so it is rejected.
  return std::abs(cross1 - cross2) * 50 <= std::max(cross1, cross2);
}

// A photo's own Exif thumbnail, when it covers the size and shows the same picture, spares
// decoding the photo at all; otherwise the DCT decodes the photo at the smallest scale that
// covers it. A damaged thumbnail falls back to the photo.
Bitmap32 DecodeJpegAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight) {
  // Read outside the try block, so a photo with a bad header throws to the caller, while errors
  // from the thumbnail, its decoding included, are swallowed below.
  const JpegInfo info = ReadJpegInfo(bytes);
  if (const std::span<const uint8_t> thumb = FindExifThumbnail(bytes); !thumb.empty()) {
    try {
      const JpegInfo t = ReadJpegInfo(thumb);
      if (t.width >= minWidth && t.height >= minHeight && SameShape(t, info)) {
        return DecodeJpeg(thumb, JpegScaleFor(t, minWidth, minHeight));
      }
    } catch (const Error&) {
    }
  }
  return DecodeJpeg(bytes, JpegScaleFor(info, minWidth, minHeight));
}

// The table. Signatures are tried in this order.
const PictureFormat kFormats[] = {
    {"JPEG", {".JPG", ".JPEG"}, "TJPEGImage", [](auto b) { return StartsWith(b, {0xFF, 0xD8, 0xFF}); },
     [](auto b) { return DecodeJpeg(b); }, DecodeJpegAtLeast, ReadJpegOrientation},
    {"BMP", {".BMP"}, "TBitmap", [](auto b) { return StartsWith(b, {'B', 'M'}); },
     [](auto b) { return DecodeBmp(b); }, nullptr, nullptr},
    {"GIF", {".GIF"}, "TGIFImage", [](auto b) { return StartsWith(b, {'G', 'I', 'F', '8'}); },
     [](auto b) { return DecodeGif(b); }, nullptr, nullptr},
    {"PNG", {".PNG"}, "", IsPng, [](auto b) { return DecodePng(b); }, nullptr, nullptr},
    {"WebP", {".WEBP"}, "", IsWebp, [](auto b) { return DecodeWebp(b); }, nullptr, nullptr},
};

// Decodes bytes of a known format. minWidth 0 asks for the full size. With an orientation
// that exchanges the axes, the stored picture must cover the exchanged size.
Bitmap32 Decode(const PictureFormat& format, std::span<const uint8_t> bytes, Orientation turn, int minWidth,
                int minHeight) {
  // 1 means no turn: it stands for pictures wanted as stored and for formats without an
  // orientation reader.
  const int orientation = turn == Orientation::Upright && format.orientation ? format.orientation(bytes) : 1;
  // An upright request of 90 x 160 from a photo stored sideways needs 160 x 90 of the stored
  // pixels. The 0 x 0 of a full-size request is unaffected.
  if (OrientationSwapsAxes(orientation)) std::swap(minWidth, minHeight);
  // Testing the width alone is enough, even after the swap, because callers pass either two zeros
  // or two values of at least 1.
  Bitmap32 bmp = minWidth > 0 && format.decodeAtLeast ? format.decodeAtLeast(bytes, minWidth, minHeight)
                                                       : format.decode(bytes);
  ApplyOrientation(bmp, orientation);
  return bmp;
}

const PictureFormat& FormatForPathOrThrow(const std::string& path) {
  const PictureFormat* format = PictureFormatForPath(path);
  if (!format) throw Error::Format(CV_TR_NOOP("Error", "Unsupported picture format %1"), {UpperExtension(path)});
  return *format;
}

const PictureFormat& FormatForBytesOrThrow(std::span<const uint8_t> bytes) {
  const PictureFormat* format = PictureFormatForBytes(bytes);
  if (!format) throw Error(CV_TR_NOOP("Error", "Unknown picture format"));
  return *format;
}

}  // namespace

bool PictureFormat::HasExtension(std::string_view upperExtension) const {
  // Unused places in the table are empty strings, so without this test an empty extension would
  // match the first entry that has one.
  return !upperExtension.empty() &&
         std::find(extensions.begin(), extensions.end(), upperExtension) != extensions.end();
}

std::span<const PictureFormat> PictureFormats() { return kFormats; }

const PictureFormat* PictureFormatForPath(const std::string& path) {
  const std::string ext = UpperExtension(path);
  for (const PictureFormat& f : kFormats) {
    if (f.HasExtension(ext)) return &f;
  }
  return nullptr;
}

const PictureFormat* PictureFormatForBytes(std::span<const uint8_t> bytes) {
  for (const PictureFormat& f : kFormats) {
    if (f.sniff(bytes)) return &f;
  }
  return nullptr;
}

const PictureFormat* PictureFormatForGraphicClass(std::string_view graphicClass) {
  for (const PictureFormat& f : kFormats) {
    // Formats without a graphic class are skipped, so an empty name cannot select one of them.
    if (!f.graphicClass.empty() && SameText(f.graphicClass, graphicClass)) return &f;
  }
  return nullptr;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    if (errno == ENOENT) throw Error(CV_TR_NOOP("Error", "File not found"));
    throw Error::Format(CV_TR_NOOP("Error", "Cannot open file \"%1\". %2"), {path, std::strerror(errno)});
  }
  struct stat st {};
  // On Linux fopen can open a directory for reading, so the kind is checked here, before st_size
  // is taken as the length.
  if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw Error::Format(CV_TR_NOOP("Error", "Cannot open file \"%1\". %2"), {path, std::strerror(EISDIR)});
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  // An empty file gives an empty vector without a read. A file that shrank after its size was
  // taken comes up short and throws.
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    throw Error(CV_TR_NOOP("Error", "Read beyond end of file"));
  }
  return bytes;
}

Bitmap32 DecodePicture(const std::string& path, Orientation orientation) {
  // Looked up in its own statement because the order of evaluating call arguments is unspecified,
  // and the file must not be read before its extension is accepted.
  const PictureFormat& format = FormatForPathOrThrow(path);
  return Decode(format, ReadFileBytes(path), orientation, 0, 0);
}

Bitmap32 DecodePicture(std::span<const uint8_t> bytes, Orientation orientation) {
  return Decode(FormatForBytesOrThrow(bytes), bytes, orientation, 0, 0);
}

Bitmap32 DecodePictureAtLeast(const std::string& path, int minWidth, int minHeight) {
  const PictureFormat& format = FormatForPathOrThrow(path);
  // Raising the sizes to at least 1 keeps a zero or negative request from being taken as full
  // size.
  return Decode(format, ReadFileBytes(path), Orientation::Upright, std::max(minWidth, 1), std::max(minHeight, 1));
}

Bitmap32 DecodeNamedPictureAtLeast(const std::string& name, std::span<const uint8_t> bytes, int minWidth,
                                   int minHeight) {
  return Decode(FormatForPathOrThrow(name), bytes, Orientation::Upright, std::max(minWidth, 1),
                std::max(minHeight, 1));
}

Bitmap32 DecodePictureAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight) {
  return Decode(FormatForBytesOrThrow(bytes), bytes, Orientation::Upright, std::max(minWidth, 1),
                std::max(minHeight, 1));
}

}  // namespace cv
