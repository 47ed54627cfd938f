// Content extraction against the bound it is judged by: a plain copy of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/ResourcePack.h"
#include "shell/UserSettings.h"

namespace fs = std::filesystem;

namespace {

// Upper limit for the package size: 64u << 20 is 67108864 bytes.
constexpr size_t kPackageBytes = 64u << 20;
constexpr int kEntries = 16;

// A 64 MB package of 16 entries in a scratch folder, built once and removed at exit.
struct Fixture {
  fs::path dir;
  std::string package;
  std::vector<std::string> destinations;

  Fixture() {
    // mkdtemp replaces the X's in place, so it needs a writable string, and dir can be set only
    // afterwards.
    std::string templ = (fs::temp_directory_path() / "bench_shell-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    dir = templ;
    package = (dir / "package.bin").string();
    cv::ResourcePackWriter writer;
    // Sets aside the marker and 4 bytes once, plus 4 bytes per entry; the division rounds down, so
    // the total stays within kPackageBytes.
    const size_t entryBytes = (kPackageBytes - cv::ResourcePack::kMarkerLength - 4) / kEntries - 4;
    std::string bytes(entryBytes, '\0');
    // The cast keeps bits 24 to 31 of the product: i = 1 gives 0x9E, i = 2 gives 0x3C.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    for (int k = 0; k < kEntries; ++k) {
      writer.AddBytes(bytes);
      destinations.push_back((dir / ("entry" + std::to_string(k))).string());
    }
    writer.WriteToFile(package);
  }
  ~Fixture() {
    // With an error_code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& Shared() {
  // Built on the first call, which both benchmarks make before their timed loop.
  static Fixture fixture;
  return fixture;
}

void BM_ExtractPackage(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) cv::ResourcePack::ExtractEntries(f.package, f.destinations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fs::file_size(f.package));
}

void BM_CopyFile(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string target = (f.dir / "copy.bin").string();
  // Allocated once, outside the timing; a full package takes about 1024 reads of this size.
  std::unique_ptr<char[]> buffer(new char[64 * 1024]);
  for (auto _ : state) {
    int in = open(f.package.c_str(), O_RDONLY);
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = read(in, buffer.get(), 64 * 1024)) > 0)
      if (write(out, buffer.get(), static_cast<size_t>(n)) != n) state.SkipWithError("write failed");
    close(out);
    close(in);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fs::file_size(f.package));
}

// A configuration window's close with state.range(0) pictures unticked: the merge over the
// file as it is and its one replacement (written through to the disk).
void BM_CloseWithUntickedPictures(benchmark::State& state) {
  std::string templ = (fs::temp_directory_path() / "bench_close-XXXXXX").string();
  if (!mkdtemp(templ.data())) std::abort();
  const std::string path = templ + "/user.ini";
  cv::UserSelection chosen{1, {}};
  for (int32_t i = 0; i < state.range(0); ++i) chosen.Excluded.push_back(i);
  cv::WriteUserSelection(path, cv::UserSelection{0, {}});
  bool unticked = false;
  for (auto _ : state) {
    // Untick all, then tick all again: every close rewrites the whole section.
    unticked = !unticked;
    if (unticked) {
      cv::UpdateUserSelection(path, cv::UserSelection{1, {}}, chosen);
    } else {
      cv::UpdateUserSelection(path, chosen, cv::UserSelection{1, {}});
    }
  }
  std::error_code ec;
  fs::remove_all(templ, ec);
}

BENCHMARK(BM_ExtractPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseWithUntickedPictures)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
