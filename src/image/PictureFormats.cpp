#include "image/PictureFormats.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>

#include "image/BmpCodec.h"
#include "image/ExifOrientation.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace cv {

std::string UpperExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Upper(path.substr(dot));
}

bool IsPlainPicture(const std::string& path) {
  const std::string ext = UpperExtension(path);
  return ext == ".JPG" || ext == ".BMP" || ext == ".GIF";
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    if (errno == ENOENT) throw Error("File not found");
    throw Error("Cannot open file \"" + path + "\". " + std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw Error("Cannot open file \"" + path + "\". " + std::strerror(EISDIR));
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    throw Error("Read beyond end of file");
  }
  return bytes;
}

static Bitmap32 DecodeByExtension(const std::string& path, int minWidth, int minHeight) {
  const std::string ext = UpperExtension(path);
  if (!IsPlainPicture(path)) throw Error("Unsupported picture format " + ext);
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (ext == ".JPG") {
    // Photos are shown upright: the scale is chosen for the turned size, then the decoded
    // pixels are turned as the Exif orientation says.
    const int orientation = ReadJpegOrientation(bytes);
    int denom = 1;
    if (minWidth > 0) {
      JpegInfo info = ReadJpegInfo(bytes);
      if (OrientationSwapsAxes(orientation)) std::swap(info.width, info.height);
      denom = JpegScaleFor(info, minWidth, minHeight);
    }
    Bitmap32 bmp = DecodeJpeg(bytes, denom);
    ApplyOrientation(bmp, orientation);
    return bmp;
  }
  if (ext == ".BMP") return DecodeBmp(bytes);
  return DecodeGif(bytes);
}

Bitmap32 DecodePictureFile(const std::string& path) { return DecodeByExtension(path, 0, 0); }

Bitmap32 DecodePictureFileAtLeast(const std::string& path, int minWidth, int minHeight) {
  return DecodeByExtension(path, std::max(minWidth, 1), std::max(minHeight, 1));
}

Bitmap32 DecodePictureBytes(std::span<const uint8_t> data) {
  auto starts = [&](std::initializer_list<uint8_t> sig) {
    return data.size() >= sig.size() && std::equal(sig.begin(), sig.end(), data.begin());
  };
  if (starts({0xFF, 0xD8, 0xFF})) return DecodeJpeg(data);
  if (starts({'B', 'M'})) return DecodeBmp(data);
  if (starts({'G', 'I', 'F', '8'})) return DecodeGif(data);
  throw Error("Unknown picture format");
}

}  // namespace cv
