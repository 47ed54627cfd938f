// cvtool thumbnail: the picture a file manager shows for a picture project or a screensaver,
// written as PNG (the freedesktop thumbnailer runs it as `cvtool thumbnail -s SIZE IN OUT`).

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/cvtool.h"
#include "image/Bitmap32.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "platform/Error.h"
#include "platform/OptionTable.h"
#include "platform/Platform.h"
#include "shell/ContentPackage.h"
#include "shell/IniFile.h"
#include "shell/ResourcePack.h"
#include "shell/WorkFolder.h"

namespace cvtool {
namespace {

namespace fs = std::filesystem;

constexpr cv::OptionRow kRows[] = {
    {"-s, --size", "SIZE", "the largest width and height in pixels, 1 to 4096"},
};

const std::string kUsage =
    "usage: cvtool thumbnail [-s SIZE] IN OUT.png\n"
    "\n"
    "Writes the picture of IN as a PNG file of at most SIZE x SIZE pixels (default 256),\n"
    "keeping its proportions; a smaller picture keeps its own size. IN is\n"
    "  a picture project (.cvp)        its thumbnail when that is large enough, else its picture\n"
    "  a screensaver or bare package   its preview picture (PreviewFile), else its first picture\n"
    "  a picture (.jpg .bmp .gif .png .webp) the picture\n" +
    cv::FormatOptionRows(kRows, 20) +
    "File managers run it through the cvsaver thumbnailer.\n";

constexpr int kMaxSize = 4096;

bool StartsWithProjectSignature(std::span<const uint8_t> bytes) {
  constexpr size_t n = sizeof cv::kCvpSignature - 1;
  return bytes.size() >= n && std::memcmp(bytes.data(), cv::kCvpSignature, n) == 0;
}

bool StartsWithProjectSignature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t head[sizeof cv::kCvpSignature - 1] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return in && StartsWithProjectSignature(std::span<const uint8_t>(head, sizeof head));
}

// A picture project's picture: the stored thumbnail when it reaches size, else the picture.
// The region mask is never made (its runs can stand for hundreds of megabytes). The source
// is the file's path or its bytes.
template <typename Source>
cv::Bitmap32 ProjectPicture(const Source& source, int size) {
  cv::Bitmap32 picture;
  {
    cv::ProjectFileReader header;
    header.LoadHeader(source);
    header.GetThumbnail(picture);
  }
  if (std::max(picture.Width(), picture.Height()) >= size) return picture;
  cv::ProjectFileReader reader;
  reader.LoadAll(source);
  reader.GetPicture(picture);
  return picture;
}

// A file named as a picture project that does not start as one: named in the message itself,
// which is not prefixed with the name again.
class NotAProject : public cv::Error {
 public:
  explicit NotAProject(const std::string& name)
      : cv::Error(name + " is not a picture project: it does not start with a project's signature") {}
};

bool NamedAsProject(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return ext.size() == 4 && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 'v' && (ext[3] | 0x20) == 'p';
}

// A stored file's picture, decoded no larger than needed for size: a project, or a picture
// in the format its name's extension names.
cv::Bitmap32 PictureOf(const std::string& name, std::span<const uint8_t> bytes, int size) {
  if (StartsWithProjectSignature(bytes)) return ProjectPicture(bytes, size);
  if (NamedAsProject(name)) throw NotAProject(name);
  return cv::DecodeNamedPictureAtLeast(name, bytes, size, size);
}

std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The preview picture of a content package, else its first picture, else an empty bitmap.
// Only the entries the choice needs are read, straight from the package with the runtime's
// own reader: nothing is written anywhere.
cv::Bitmap32 PackagePicture(const std::string& path, int size) {
  // The package holds the settings pack, the file names and the files pack; the settings pack
  // holds the file list INI and the settings INI (then the UI block).
  const cv::IniDocument fileList(Text(cv::ResourcePack::ReadEntry(path, {0, 0})));
  const cv::IniDocument settings(Text(cv::ResourcePack::ReadEntry(path, {0, 1})));
  std::string preview;
  settings.Find("Advance", "PreviewFile", preview);

  std::vector<std::string> wanted;
  if (!preview.empty()) wanted.push_back(cv::FileNamePart(preview));
  for (const std::string& name : fileList.KeyNames("FileList")) wanted.push_back(cv::FileNamePart(name));
  // Each stored name's first entry, by its name part; the entries follow the lines in order.
  const std::vector<std::string> lines = cv::SplitLines(Text(cv::ResourcePack::ReadEntry(path, {1})));
  std::unordered_map<std::string, size_t> entryOf;
  entryOf.reserve(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) entryOf.try_emplace(cv::FileNamePart(lines[k]), k);
  for (const std::string& name : wanted) {
    if (name.empty()) continue;
    const auto found = entryOf.find(name);
    if (found == entryOf.end()) continue;
    const std::optional<std::vector<uint8_t>> bytes = cv::ResourcePack::ReadEntry(path, {2, found->second});
    if (!bytes) throw cv::Error(name + ": File not found");
    try {
      return PictureOf(name, *bytes, size);
    } catch (const NotAProject&) {
      throw;
    } catch (const std::exception& e) {
      throw cv::Error(name + ": " + e.what());
    }
  }
  return {};  // no picture: the caller says so
}

// The picture scaled to fit size x size with its proportions, each pixel the mean of the
// pixels it covers; never enlarged.
cv::Bitmap32 FitInto(cv::Bitmap32 picture, int size) {
  const int w = picture.Width(), h = picture.Height();
  if (w <= size && h <= size) return picture;
  const double scale = std::min(static_cast<double>(size) / w, static_cast<double>(size) / h);
  const int tw = std::clamp(static_cast<int>(w * scale + 0.5), 1, size);
  const int th = std::clamp(static_cast<int>(h * scale + 0.5), 1, size);
  return cv::ShrinkAverage(picture, tw, th);
}

int ParseSize(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < 1 || v > kMaxSize)
    throw cv::Error("-s needs a size from 1 to " + std::to_string(kMaxSize) + ", not '" + text + "'");
  return static_cast<int>(v);
}

int Thumbnail(const std::vector<std::string>& args) {
  // What killed runs left behind.
  cv::RemoveStaleThumbnailFolders();
  int size = 256;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage.c_str(), stdout);
      return 0;
    } else if (a == "-s" || a == "--size") {
      if (i + 1 >= args.size()) throw cv::Error(a + " needs a value");
      size = ParseSize(args[++i]);
    } else if (a.size() > 1 && a[0] == '-') {
      throw cv::Error("unknown option " + a + "\n" + kUsage);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) throw cv::Error(std::string("expected IN and OUT.png\n") + kUsage);
  const std::string& in = files[0];
  std::error_code ec;
  if (!fs::is_regular_file(in, ec)) throw cv::Error("cannot read " + in);

  int64_t position = 0;
  int32_t count = 0;
  cv::Bitmap32 picture;
  // Errors of the picture itself name the file: file managers run this on whatever was
  // downloaded, and their logs show only the message.
  try {
    if (StartsWithProjectSignature(in))
      picture = ProjectPicture(in, size);
    else if (cv::ResourcePack::LocateMarker(in, position, count))
      picture = PackagePicture(in, size);
    else if (NamedAsProject(in))
      throw NotAProject(in);
    else
      picture = cv::DecodePictureAtLeast(in, size, size);
  } catch (const NotAProject& e) {
    if (fs::path(e.what()).string().rfind(in, 0) == 0) throw;
    throw cv::Error(in + ": " + e.what());
  } catch (const std::exception& e) {
    throw cv::Error(in + ": " + e.what());
  }
  if (picture.Empty()) throw cv::Error("no picture in " + in);
  cv::SavePngFile(files[1], FitInto(std::move(picture), size));
  return 0;
}

}  // namespace

CVTOOL_COMMAND("thumbnail", "write the picture of a project or screensaver as a PNG thumbnail",
               Thumbnail);

}  // namespace cvtool
