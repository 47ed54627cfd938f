// Building grid thumbnails of plain JPEG pictures (scaled DCT decode, then a nearest stretch)
// against fully decoding the same pictures, and the paint of one screen of grid cells.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "controls/ThumbnailBuilder.h"
#include "controls/ThumbnailGrid.h"
#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/PictureFormats.h"
#include "image/ThumbnailCache.h"

namespace {

constexpr int kPictures = 300;

// 300 photograph-like 1920 x 1080 JPEG files (gradients, waves and grain) in a temporary
// folder, removed at exit.
struct JpegSet {
  std::filesystem::path dir;
  std::vector<std::string> paths;

  JpegSet() {
    dir = std::filesystem::temp_directory_path() / ("cvbench-browse-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const int w = 1920, h = 1080;
    cv::Bitmap32 pic(w, h);
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = pic.Row(y);
      for (int x = 0; x < w; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int grain = static_cast<int>(seed >> 30) - 2;
        const double wave = 40 * std::sin(x * 0.02 + y * 0.01) + 25 * std::cos(y * 0.05);
        auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        row[x] = cv::Rgb(clamp(60 + y * 0.1 + wave + grain), clamp(90 + x * 0.05 + grain),
                         clamp(150 - wave + grain));
      }
    }
    const std::vector<uint8_t> jpeg = cv::EncodeJpeg(pic, 90);
    for (int i = 0; i < kPictures; ++i) {
      std::string path = (dir / ("p" + std::to_string(i) + ".jpg")).string();
      FILE* f = std::fopen(path.c_str(), "wb");
      std::fwrite(jpeg.data(), 1, jpeg.size(), f);
      std::fclose(f);
      paths.push_back(path);
    }
  }
  ~JpegSet() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

JpegSet& Jpegs() {
  static JpegSet set;
  return set;
}

// What the grid does when given the list the first time: its job builds every thumbnail on
// its workers (no cache).
void BM_GridThumbnails(benchmark::State& state) {
  const auto& paths = Jpegs().paths;
  for (auto _ : state) {
    cv::ThumbnailJob job(paths, 80, 60, {}, nullptr);
    job.WaitAll();
    auto ready = job.TakeReady();
    benchmark::DoNotOptimize(ready.data());
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_GridThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the grid does on a second opening: the job finds every thumbnail in the cache (read
// and hash each file, read its entry). The cache is a fresh folder filled once beforehand.
void BM_GridThumbnailsCached(benchmark::State& state) {
  const auto& paths = Jpegs().paths;
  const std::filesystem::path folder = Jpegs().dir / "cache";
  auto cache = std::make_shared<cv::ThumbnailCache>(folder);
  {
    cv::ThumbnailJob fill(paths, 80, 60, {}, cache);
    fill.WaitAll();
  }
  for (auto _ : state) {
    cv::ThumbnailJob job(paths, 80, 60, {}, cache);
    job.WaitAll();
    auto ready = job.TakeReady();
    benchmark::DoNotOptimize(ready.data());
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_GridThumbnailsCached)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same thumbnails one after the other on one thread.
void BM_GridThumbnailsOneThread(benchmark::State& state) {
  const auto& paths = Jpegs().paths;
  for (auto _ : state) {
    for (const std::string& p : paths) {
      cv::ThumbnailResult r = cv::BuildThumbnail(p, 80, 60);
      benchmark::DoNotOptimize(r.Thumbnail.Data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_GridThumbnailsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullDecode300(benchmark::State& state) {
  const auto& paths = Jpegs().paths;
  for (auto _ : state) {
    for (const std::string& p : paths) {
      cv::Bitmap32 bmp = cv::DecodePicture(p);
      benchmark::DoNotOptimize(bmp.Data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_FullDecode300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one application object of the process, shared with any other Qt benchmark.
void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "cvbench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
}

// One full repaint of a 1024 x 768 grid of 1000 pictures with check boxes and titles, scrolled
// to a different row each time as while scrolling.
void BM_GridPaint1000(benchmark::State& state) {
  EnsureApplication();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cvbench-grid-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string pic = (dir / "pic.bmp").string();
  cv::SaveBmpFile(pic, cv::Bitmap32(160, 120, 0x336699));
  std::vector<std::string> pictures(1000, pic);
  cv::ThumbnailGrid grid;
  grid.SetShowCheckBox(true);
  grid.SetShowTitle(true);
  grid.resize(1024, 768);
  grid.show();
  grid.SetPictures(pictures);
  grid.WaitForThumbnails();
  QImage target(grid.viewport()->size(), QImage::Format_RGB32);
  QScrollBar* bar = grid.verticalScrollBar();
  int row = 0;
  for (auto _ : state) {
    bar->setValue(row);
    row = (row + 1) % (bar->maximum() + 1);
    grid.viewport()->render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
  state.counters["cells"] = double(grid.ColCount() * ((grid.viewport()->height() + grid.DefaultRowHeight() - 1) /
                                                      grid.DefaultRowHeight()));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_GridPaint1000)->Unit(benchmark::kMicrosecond);

}  // namespace
