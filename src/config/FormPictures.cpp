// Pictures stored in form text: the picture properties (a graphic's class name, then its
// data) and the bitmap-only properties of glyphs and button states.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "config/FormBuilder.h"
#include "image/ByteStream.h"
#include "image/PictureFormats.h"
#include "platform/Error.h"

namespace cv {

namespace {

QImage ToQImage(const Bitmap32& bmp) {
  if (bmp.Empty()) return {};
  return QImage(reinterpret_cast<const uchar*>(bmp.Data()), bmp.Width(), bmp.Height(),
                qsizetype(bmp.Stride()), QImage::Format_RGB32).copy();
}

// The graphic's bytes: the toolkit writes a 32-bit length before bitmap and JPEG data; other
// graphics write their file directly.
std::span<const uint8_t> GraphicBytes(std::span<const uint8_t> data) {
  ByteStream in(data, CV_TR_NOOP("Error", "Picture data truncated"));
  if (data.size() >= 4 && in.U32() == data.size() - 4) return in.Bytes(in.Remaining());
  return data;
}

// Form pictures are drawn as stored, as the form designer showed them.
QImage DecodeFormGraphic(std::span<const uint8_t> bytes) {
  return ToQImage(DecodePicture(bytes, Orientation::AsStored));
}

}  // namespace

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPngData(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof(kPngSignature) && std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0;
}

// A PNG file with its alpha channel.
QImage DecodePng(std::span<const uint8_t> bytes) {
  QImage img = QImage::fromData(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)), "PNG");
  if (img.isNull()) throw Error(CV_TR_NOOP("Error", "Invalid PNG image"));
  return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QImage Tagged(QImage img, const std::string& cls) {
  if (!img.isNull()) img.setText(QStringLiteral("FormGraphic"), QString::fromStdString(cls));
  return img;
}

}  // namespace

bool IsBitmapGraphic(const QImage& picture) {
  return !picture.isNull() && picture.text(QStringLiteral("FormGraphic")) == QStringLiteral("TBitmap");
}

QImage DecodeFormBitmap(const std::vector<uint8_t>& data) {
  std::span<const uint8_t> all(data);
  if (IsPngData(all)) return Tagged(DecodePng(all), "TPortableNetworkGraphic");
  ByteStream in(data, CV_TR_NOOP("Error", "Bitmap data too short"));
  const uint32_t len = in.U32();
  if (len == 0) return {};
  if (len > in.Remaining()) throw Error(CV_TR_NOOP("Error", "Bitmap data truncated"));
  const std::span<const uint8_t> bytes = in.Bytes(len);
  if (IsPngData(bytes)) return Tagged(DecodePng(bytes), "TPortableNetworkGraphic");
  return Tagged(DecodeFormGraphic(bytes), "TBitmap");
}

QImage DecodeFormPicture(const std::vector<uint8_t>& data) {
  if (data.empty()) return {};
  ByteStream in(data, CV_TR_NOOP("Error", "Picture data truncated"));
  const size_t nameLen = in.U8();
  if (nameLen == 0) return {};  // no graphic class: an empty picture
  const std::span<const uint8_t> name = in.Bytes(nameLen);
  const std::string cls(name.begin(), name.end());
  const std::span<const uint8_t> rest = in.Bytes(in.Remaining());
  if (rest.size() >= 4 && ByteStream(rest, CV_TR_NOOP("Error", "Picture data truncated")).U32() == 0) return {};
  if (SameText(cls, "TMetafile")) return {};  // FIXME: metafiles are not drawn
  std::span<const uint8_t> bytes = GraphicBytes(rest);
  if (bytes.empty()) return {};
  // PNG classes of the toolkits: some write a length first, some do not; the data says which.
  if (IsPngData(bytes) || IsPngData(rest)) return Tagged(DecodePng(IsPngData(bytes) ? bytes : rest), cls);
  if (SameText(cls, "TPngImage") || SameText(cls, "TPNGObject") || SameText(cls, "TPortableNetworkGraphic")) {
    throw Error(CV_TR_NOOP("Error", "Invalid PNG image"));
  }
  if (PictureFormatForGraphicClass(cls)) return Tagged(DecodeFormGraphic(bytes), cls);
  if (SameText(cls, "TIcon")) {
    QImage img = QImage::fromData(bytes.data(), int(bytes.size()), "ICO");
    if (img.isNull()) throw Error(CV_TR_NOOP("Error", "Invalid icon"));
    return Tagged(img, cls);
  }
  throw Error::Format(CV_TR_NOOP("Error", "Unknown picture format %1"), {cls});
}

}  // namespace cv
