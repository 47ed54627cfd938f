// Fuzz target for the thumbnailer's way into a package: single entries read straight from
// the file, nested too, must equal what the extraction writes for them; the entry the names
// list points at then goes through the picture and project readers, from memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "platform/Error.h"
#include "shell/ContentPackage.h"
#include "shell/ResourcePack.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() {
  static const fs::path dir = [] {
    fs::path own = fs::temp_directory_path() / ("fuzz_thumbnail_pack-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(own, ec);
    fs::create_directory(own);
    return own;
  }();
  return dir;
}

std::optional<std::vector<uint8_t>> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entry `index` of the pack in file, through the extraction: its file, or nothing when the
// extraction made none.
std::optional<std::vector<uint8_t>> Extracted(const std::string& file, size_t index, const fs::path& to) {
  std::error_code ec;
  fs::remove(to, ec);
  std::vector<std::string> destinations(index + 1);
  destinations[index] = to.string();
  cv::ResourcePack::ExtractEntries(file, destinations);
  return FileBytes(to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  static const int fd = memfd_create("fuzz_thumbnail_pack", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string pack = "/proc/self/fd/" + std::to_string(fd);
  const fs::path& dir = Scratch();

  // The settings pack's first two parts, the names list, and one entry of the files pack
  // chosen by the input, each against the extraction of the same entry.
  const std::optional<std::vector<uint8_t>> outer = Extracted(pack, 0, dir / "outer0");
  const std::optional<std::vector<uint8_t>> files = Extracted(pack, 2, dir / "outer2");
  const size_t pick = size ? data[size - 1] % 8 : 0;
  struct Probe {
    std::vector<size_t> path;
    std::optional<std::vector<uint8_t>> want;
  };
  std::vector<Probe> probes = {{{1}, Extracted(pack, 1, dir / "outer1")}};
  if (outer) {
    for (size_t k : {size_t{0}, size_t{1}})
      probes.push_back({{0, k}, Extracted((dir / "outer0").string(), k, dir / "inner")});
  } else {
    probes.push_back({{0, 0}, std::nullopt});
  }
  if (files) probes.push_back({{2, pick}, Extracted((dir / "outer2").string(), pick, dir / "inner")});
  for (const Probe& p : probes) {
    if (cv::ResourcePack::ReadEntry(pack, p.path) != p.want) std::abort();
  }

  const std::optional<std::vector<uint8_t>> picture = cv::ResourcePack::ReadEntry(pack, {2, pick});
  if (!picture) return 0;
  try {
    cv::Bitmap32 thumb = cv::DecodeNamedPictureAtLeast(pick % 2 ? "a.jpg" : "a.png", *picture, 64, 64);
  } catch (const cv::Error&) {
  }
  try {
    cv::ProjectFileReader reader;
    reader.LoadAll(*picture);
    cv::Bitmap32 bmp;
    reader.GetPicture(bmp);
    const std::array<int64_t, 5> layers = reader.RegionLayerPixels();
    int64_t total = 0;
    for (int64_t n : layers) total += n;
    const std::vector<int32_t>& runs = reader.RegionRuns();
    if (total != int64_t{runs[0]} * runs[1]) std::abort();
  } catch (const cv::Error&) {
  }
  return 0;
}
