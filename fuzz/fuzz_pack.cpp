// Fuzz target for the resource pack reader and the content extraction: whatever the bytes,
// no crash, no leak, and no file outside the folders the extraction was given.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/Error.h"
#include "shell/ContentPackage.h"
#include "shell/ResourcePack.h"

namespace fs = std::filesystem;

namespace {

// The scratch folder of this process. libFuzzer ends without running exit handlers, so each
// start removes the folders that earlier, finished runs left behind.
const fs::path& Scratch() {
  static const fs::path dir = [] {
    const fs::path base = fs::temp_directory_path();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("fuzz_pack-", 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + 10, nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        fs::remove_all(e.path(), ec);
    }
    fs::path own = base / ("fuzz_pack-" + std::to_string(getpid()));
    fs::remove_all(own, ec);
    fs::create_directory(own);
    return own;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const fs::path& dir = Scratch();
  const fs::path work = dir / "work";
  fs::remove_all(work);
  fs::create_directory(work);
  const std::string pack = (dir / "pack").string();
  {
    std::ofstream out(pack, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  int64_t position = 0;
  int32_t count = 0;
  if (cv::ResourcePack::LocateMarker(pack, position, count) &&
      (position < static_cast<int64_t>(cv::ResourcePack::kMarkerLength) ||
       position > static_cast<int64_t>(size)))
    abort();
  cv::ResourcePack::ExtractEntries(pack, {(dir / "e0").string(), "", (dir / "e2").string()});
  cv::ResourcePack::ExtractEntries((dir / "e0").string(), {(dir / "n0").string(), (dir / "n1").string()});
  try {
    cv::ExtractContentFiles(pack, work.string() + "/");
  } catch (const cv::Error&) {
  }
  // Everything must have stayed where it was sent: plain files only, in the given folders.
  static const std::set<std::string> allowed = {"pack", "e0", "e2", "n0", "n1", "work"};
  for (const auto& e : fs::directory_iterator(dir))
    if (!allowed.count(e.path().filename().string())) abort();
  for (const auto& e : fs::directory_iterator(work))
    if (!e.is_regular_file()) abort();
  return 0;
}
