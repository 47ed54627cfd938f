// cvtool thumbnail: the picture a file manager shows for a picture project or a screensaver,
// written as PNG (the freedesktop thumbnailer runs it as `cvtool thumbnail -s SIZE IN OUT`).

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/cvtool.h"
#include "image/Bitmap32.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "shell/ContentPackage.h"
#include "shell/ResourcePack.h"
#include "shell/ScreensaverProject.h"

namespace cvtool {
namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: cvtool thumbnail [-s SIZE] IN OUT.png\n"
    "\n"
    "Writes the picture of IN as a PNG file of at most SIZE x SIZE pixels (default 256),\n"
    "keeping its proportions; a smaller picture keeps its own size. IN is\n"
    "  a picture project (.cvp)        its thumbnail when that is large enough, else its picture\n"
    "  a screensaver or bare package   its preview picture (PreviewFile), else its first picture\n"
    "  a picture (.jpg .bmp .gif .png .webp) the picture\n"
    "  -s, --size SIZE   the largest width and height in pixels, 1 to 4096\n"
    "File managers run it through the cvsaver thumbnailer.\n";

constexpr int kMaxSize = 4096;

// A private folder for the few entries a package lends to the thumbnail, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = cv::TempFolder() + "thumbnail-XXXXXX";
    if (!mkdtemp(pattern.data()))
      throw cv::Error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool StartsWithProjectSignature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[sizeof cv::kCvpSignature - 1] = {};
  in.read(head, sizeof head);
  return in && std::memcmp(head, cv::kCvpSignature, sizeof head) == 0;
}

// A picture project's picture: the stored thumbnail when it reaches size, else the picture.
cv::Bitmap32 ProjectPicture(const std::string& path, int size) {
  cv::PictureProject project;
  project.LoadHeader(path);
  if (std::max(project.Thumbnail.Width(), project.Thumbnail.Height()) >= size) return project.Thumbnail;
  project.Load(path);
  return project.Picture;
}

// A picture file (project or plain picture), decoded no larger than needed for size.
cv::Bitmap32 PictureOf(const std::string& path, int size) {
  if (StartsWithProjectSignature(path)) return ProjectPicture(path, size);
  return cv::DecodePictureAtLeast(path, size, size);
}

// The preview picture of a content package, else its first picture. Only the entries the
// choice needs are extracted, with the runtime's own reader, into a private folder.
cv::Bitmap32 PackagePicture(const std::string& path, int size) {
  ScratchFolder scratch;
  const std::string settingsPack = scratch.File(cv::kSettingsPackName);
  const std::string namesFile = scratch.File(cv::kFileNamesName);
  const std::string filesPack = scratch.File(cv::kFilesPackName);
  cv::ResourcePack::ExtractEntries(path, {settingsPack, namesFile, filesPack});
  // The settings pack holds the file list INI and the settings INI (then the UI block).
  const std::string fileListIni = scratch.File("filelist.ini");
  const std::string settingsIni = scratch.File("settings.ini");
  cv::ResourcePack::ExtractEntries(settingsPack, {fileListIni, settingsIni});
  cv::PictureList pictures;
  pictures.LoadFromFile(fileListIni);
  cv::ProductSettings settings;
  settings.LoadFromFile(settingsIni);

  std::vector<std::string> wanted;
  if (!settings.PreviewFile.empty()) wanted.push_back(cv::FileNamePart(settings.PreviewFile));
  for (const std::string& name : pictures.Names) wanted.push_back(cv::FileNamePart(name));
  const std::vector<std::string> lines = cv::SplitLines(ReadText(namesFile));
  for (const std::string& name : wanted) {
    if (name.empty()) continue;
    for (size_t k = 0; k < lines.size(); ++k) {
      if (cv::FileNamePart(lines[k]) != name) continue;
      // Stored under its own name (for the decoder's choice by extension) in a subfolder, so
      // no stored name can meet the fixed files.
      fs::create_directory(scratch.File("content"));
      const std::string destination = scratch.File("content/" + name);
      std::vector<std::string> destinations(k + 1);
      destinations[k] = destination;
      cv::ResourcePack::ExtractEntries(filesPack, destinations);
      return PictureOf(destination, size);
    }
  }
  throw cv::Error("no picture in " + path);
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
  int size = 256;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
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
  if (StartsWithProjectSignature(in))
    picture = ProjectPicture(in, size);
  else if (cv::ResourcePack::LocateMarker(in, position, count))
    picture = PackagePicture(in, size);
  else
    picture = cv::DecodePictureAtLeast(in, size, size);
  if (picture.Empty()) throw cv::Error("no picture in " + in);
  cv::SavePngFile(files[1], FitInto(std::move(picture), size));
  return 0;
}

}  // namespace

CVTOOL_COMMAND("thumbnail", "write the picture of a project or screensaver as a PNG thumbnail",
               Thumbnail);

}  // namespace cvtool
