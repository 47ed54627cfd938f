// Picture project loading against the bare JPEG decode it is built on, and the scaled decode
// that thumbnails use.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "image/JpegCodec.h"
#include "picture/PictureProjectWriter.h"
#include "picture/PictureProject.h"

namespace {

// A 1920 x 1080 scene with smooth gradients, waves and grain, so the JPEG has the entropy
// of a photograph rather than of a flat fill (grain of a few levels, as in a clean photo;
// entropy decoding, which no DCT scaling avoids, grows with it). The mask covers the lower
// third with layers.
struct Scene {
  std::vector<uint8_t> jpeg;
  std::string path;

  Scene() {
    const int w = 1920, h = 1080;
    cv::Bitmap32 pic(w, h);
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = pic.Row(y);
      for (int x = 0; x < w; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int grain = static_cast<int>(seed >> 30) - 2;
        const double wave = 40 * std::sin(x * 0.02 + y * 0.01) + 25 * std::cos(y * 0.05);
        auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        row[x] = cv::Rgb(clamp(60 + y * 0.1 + wave + grain), clamp(90 + x * 0.05 + grain),
                         clamp(150 + wave * 0.5 + grain));
      }
    }
    cv::Bitmap32 mask(w, h, 0);
    for (int y = h * 2 / 3; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int band = (y / 40 + x / 480) % 4;
        mask.Row(y)[x] = cv::RegionPixelOf(1 + band);
      }
    }
    std::array<cv::WaveParams, 4> waves{};
    for (auto& wv : waves) {
      wv.Amplitude = 3;
      wv.Cycles = 8;
      wv.PhaseStep = 6;
      wv.Horizontal = 1;
      wv.CycleDegrees = 360;
    }
    jpeg = cv::EncodeJpeg(pic, 90);
    cv::CvpContent c = cv::MakeCvpContent(pic, mask, waves, {0, 50, 1, 0, 0, 0}, 90, jpeg);
    c.Title = "Bench";
    path = (std::filesystem::temp_directory_path() / ("bench_picture_" + std::to_string(::getpid()) + ".cvp")).string();
    cv::WriteCvpFile(path, c);
  }
  ~Scene() { std::remove(path.c_str()); }
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

void BM_LoadProject(benchmark::State& state) {
  const Scene& s = TheScene();
  cv::PictureProject project;  // one long-lived project, as the saver window keeps
  for (auto _ : state) {
    project.Load(s.path);
    benchmark::DoNotOptimize(project.Picture.Data());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(s.path));
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

// The bound: the same JPEG stream decoded by libjpeg-turbo into a ready buffer.
void BM_DecodeJpeg(benchmark::State& state) {
  const Scene& s = TheScene();
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> buffer(size_t{1920} * 1080 * 4);
  for (auto _ : state) {
    if (tjDecompress2(tj, s.jpeg.data(), static_cast<unsigned long>(s.jpeg.size()), buffer.data(), 1920,
                      0, 1080, TJPF_BGRX, 0) != 0) {
      state.SkipWithError(tjGetErrorStr2(tj));
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  tjDestroy(tj);
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

// Thumbnail path: the library's DCT-scaled decode at 1/8 (240 x 135, enough for 80 x 60).
void BM_DecodeJpegThumb(benchmark::State& state) {
  const Scene& s = TheScene();
  const int denom = cv::JpegScaleFor(cv::ReadJpegInfo(s.jpeg), 80, 60);
  for (auto _ : state) {
    cv::Bitmap32 thumb = cv::DecodeJpeg(s.jpeg, denom);
    benchmark::DoNotOptimize(thumb.Data());
  }
  state.counters["denom"] = denom;
}
BENCHMARK(BM_DecodeJpegThumb)->Unit(benchmark::kMillisecond);

}  // namespace
