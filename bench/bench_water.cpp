// The water renderer and the fade blend, each paired with the memory traffic it is judged
// against: a copy of one 32-bit frame, or (for the blend's former 24-bit images) of one
// 24-bit frame.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "image/Bitmap32.h"
#include "picture/PictureProject.h"
#include "show/PictureLoader.h"
#include "water/PictureFitting.h"
#include "water/FadeBlend.h"
#include "water/WorkerPool.h"
#include "water/SmoothWater.h"
#include "water/WaterRenderer.h"

namespace {

// The standard scene: a w x h picture whose lower half is water in four vertical bands of
// layers 1 to 4 (Amplitude 6 to 9, Cycles 17, CycleDegrees 360, PhaseStep 15, horizontal and
// vertical). The jitter scene adds Jitter 3 and Perspective.
void MakeScene(cv::PictureProject& p, int w, int h, bool jitter) {
  p.Picture.SetSize(w, h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = p.Picture.Row(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = (seed >> 8) & 0xFFFFFF;
    }
  }
  p.RegionMask.SetSize(w, h, 0);
  for (int y = h / 2; y < h; ++y) {
    uint32_t* row = p.RegionMask.Row(y);
    for (int x = 0; x < w; ++x) row[x] = cv::RegionPixelOf(1 + x * 4 / w);
  }
  for (int L = 0; L < 4; ++L) {
    cv::WaveParams& wv = p.Waves[static_cast<size_t>(L)];
    wv = cv::WaveParams{};
    wv.Amplitude = 6 + L;
    wv.Cycles = 17;
    wv.CycleDegrees = 360;
    wv.PhaseStep = 15;
    wv.Forward = 1;
    wv.Horizontal = 1;
    wv.Vertical = 1;
    wv.Jitter = jitter ? 3 : 0;
    wv.Perspective = jitter ? 1 : 0;
  }
  p.Speed = 100;
}

void RunNextFrame(benchmark::State& state, bool jitter, int threads = 0) {
  cv::PictureProject project;
  MakeScene(project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), jitter);
  cv::WaterRenderer gen;
  gen.SetSeed(1);
  gen.SetThreads(threads);
  gen.Start(project);
  for (auto _ : state) {
    gen.NextFrame();
    benchmark::DoNotOptimize(gen.DisplayFrame().Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}

void BM_NextFrame(benchmark::State& state) { RunNextFrame(state, false); }
// The same scene drawn by the smooth quality (on the calling thread, as BM_NextFrame).
void BM_NextFrameSmooth(benchmark::State& state) {
  cv::PictureProject project;
  MakeScene(project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  cv::SmoothWater gen;
  gen.SetSeed(1);
  gen.Start(project);
  for (auto _ : state) {
    gen.NextFrame();
    benchmark::DoNotOptimize(gen.DisplayFrame().Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}
// The same with the smooth quality's rain or snow at the demo's counts (420 drops at speed
// level 12, angle 80, drop length 14; 350 flakes at level 6): the weather's own share of a
// frame, its particles taken off, moved and drawn.
void RunNextFrameSmoothWeather(benchmark::State& state, const cv::WeatherParams& weather) {
  cv::PictureProject project;
  MakeScene(project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  project.Weather = weather;
  cv::SmoothWater gen;
  gen.SetSeed(1);
  gen.Start(project);
  for (auto _ : state) {
    gen.NextFrame();
    benchmark::DoNotOptimize(gen.DisplayFrame().Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}
void BM_NextFrameSmoothRain(benchmark::State& state) {
  RunNextFrameSmoothWeather(state, {cv::kWeatherRain, 420, 12, 80, 14, 0});
}
void BM_NextFrameSmoothSnow(benchmark::State& state) {
  RunNextFrameSmoothWeather(state, {cv::kWeatherSnow, 350, 6, 90, 0, 0});
}
void BM_NextFrameJitter(benchmark::State& state) { RunNextFrame(state, true); }
// The jitter scene drawn by the smooth quality (on the calling thread).
void BM_NextFrameSmoothJitter(benchmark::State& state) {
  cv::PictureProject project;
  MakeScene(project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
  cv::SmoothWater gen;
  gen.SetSeed(1);
  gen.Start(project);
  for (auto _ : state) {
    gen.NextFrame();
    benchmark::DoNotOptimize(gen.DisplayFrame().Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}
// The same on the calling thread alone: the work itself, without the second core.
void BM_NextFrameOneThread(benchmark::State& state) { RunNextFrame(state, false, 1); }
void BM_NextFrameJitterOneThread(benchmark::State& state) { RunNextFrame(state, true, 1); }

// The region of a frame of the standard scene with snow of range(2) flakes: the boxes of the
// flakes of the last frame and the next, joined with the water's rows into rectangles (what
// the tiles add to a frame drawn by BM_NextFrame). The flakes move at the first call only.
void BM_NextFrameRegionSnow(benchmark::State& state) {
  cv::PictureProject project;
  MakeScene(project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  project.Weather = {cv::kWeatherSnow, static_cast<int32_t>(state.range(2)), 6, 90, 0, 0};
  cv::WaterRenderer gen;
  gen.SetSeed(1);
  gen.Start(project);
  gen.NextFrame();
  size_t rects = 0;
  for (auto _ : state) {
    rects += gen.NextFrameRegion().size();
    benchmark::ClobberMemory();
  }
  state.counters["rects"] = benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kAvgIterations);
}

// The demo's lake as the saver shows it on a screen of range(0) x range(1): loaded, fitted
// (proportional, the demo's setting) and started as the show starts it, and every frame its
// region then the frame drawn into the screen's image, kept from the frame before. The lake
// is read from the build's demo content (build the demo target first).
void BM_NextFrameDemo(benchmark::State& state, const char* scene) {
  const std::string file = std::string(CV_BINARY_DIR) + "/demo/content/" + scene + ".cvp";
  if (!std::filesystem::exists(file)) {
    state.SkipWithError(("no " + file + ": build the demo target").c_str());
    return;
  }
  cv::PictureProject project;
  project.Load(file);
  cv::FitProject(true, project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  std::unique_ptr<cv::WaterSurface> gen = cv::StartRenderer(project);
  cv::Bitmap32 screen(project.Picture.Width(), project.Picture.Height());
  bool kept = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gen->NextFrameRegion().data());
    gen->DrawInto(screen.View(), kept);
    kept = true;
    benchmark::DoNotOptimize(screen.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}

// What a frame of a demo scene changes, beside what it sends: per frame, the pixels that differ
// from the frame before (changed), the pixels of the region the renderer gives for it
// (region) and of its water rows alone (water), and region / changed; 60 frames after the first. bench/damage_count.sh sets the pixels
// the X server receives beside these.
void BM_ChangedPixelsDemo(benchmark::State& state, const char* scene) {
  const std::string file = std::string(CV_BINARY_DIR) + "/demo/content/" + scene + ".cvp";
  if (!std::filesystem::exists(file)) {
    state.SkipWithError(("no " + file + ": build the demo target").c_str());
    return;
  }
  cv::PictureProject project;
  project.Load(file);
  cv::FitProject(true, project, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  // The classic renderer, whose water rows are counted apart.
  std::unique_ptr<cv::WaterSurface> started = cv::StartRenderer(project, cv::WaterQuality::Classic);
  auto* gen = static_cast<cv::WaterRenderer*>(started.get());
  cv::Bitmap32 screen(project.Picture.Width(), project.Picture.Height()), before;
  gen->NextFrameRegion();
  gen->DrawInto(screen.View(), false);
  double changed = 0, region = 0, water = 0;
  for (auto _ : state) {
    state.PauseTiming();
    before = screen;
    state.ResumeTiming();
    for (const cv::FrameRect& r : gen->NextFrameRegion()) region += double(r.Width) * r.Height;
    for (const cv::FrameRect& r : gen->NextWaterRows()) water += double(r.Width) * r.Height;
    gen->DrawInto(screen.View(), true);
    state.PauseTiming();
    for (size_t i = 0; i < screen.PixelCount(); ++i) changed += screen.Data()[i] != before.Data()[i];
    state.ResumeTiming();
  }
  state.counters["changed"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
  state.counters["region"] = benchmark::Counter(region, benchmark::Counter::kAvgIterations);
  state.counters["water"] = benchmark::Counter(water, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = changed > 0 ? region / changed : 0;
}

void BM_FrameCopy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0) * state.range(1));
  std::vector<uint32_t> from(n, 0x123456), to(n, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 4);
}

// A copy of a frame of 24-bit rows (3 bytes a pixel, rows padded to 4 bytes): the traffic
// bound the fade blend was judged against when it worked on 24-bit images.
void BM_FrameCopy24(benchmark::State& state) {
  const size_t stride = (static_cast<size_t>(state.range(0)) * 3 + 3) & ~size_t{3};
  const size_t n = stride * static_cast<size_t>(state.range(1));
  std::vector<uint8_t> from(n, 0x5A), to(n, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_FadeBlend(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Bitmap32 incoming(w, h), outgoing(w, h), out(w, h);
  for (size_t i = 0; i < incoming.PixelCount(); ++i) {
    incoming.Data()[i] = static_cast<uint32_t>(i * 0x070707u) & 0x00FFFFFFu;
    outgoing.Data()[i] = static_cast<uint32_t>(i * 0x0D0D0Du + 0x050505u) & 0x00FFFFFFu;
  }
  // The fade has threads of its own, one per core; a pool of the same size stands in for them.
  cv::WorkerPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  int alpha = 10;
  for (auto _ : state) {
    cv::AlphaBlend(out, incoming, outgoing, alpha, &pool);
    alpha = alpha == 255 ? 10 : alpha + 1;
    benchmark::DoNotOptimize(out.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.PixelCount() * 4));
}

// One step of the saver's fade as it runs: the outgoing screen and a centred incoming picture
// of three quarters of the screen (black around it) blended into a screen-sized image on a
// pool of the machine's threads. At 60 Hz a step must stay well inside 16.7 ms.
void BM_FadeStepInto(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Bitmap32 outgoing(w, h), incoming(w * 3 / 4, h * 3 / 4), screen(w, h);
  for (size_t i = 0; i < outgoing.PixelCount(); ++i) outgoing.Data()[i] = static_cast<uint32_t>(i * 2654435761u);
  for (size_t i = 0; i < incoming.PixelCount(); ++i) incoming.Data()[i] = static_cast<uint32_t>(i * 40503u);
  cv::WorkerPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  int alpha = 10;
  for (auto _ : state) {
    cv::FadeStepInto(reinterpret_cast<uint8_t*>(screen.Data()), screen.Stride(), w, h, outgoing, incoming, w / 8,
                     h / 8, alpha, &pool);
    alpha = alpha == 255 ? 10 : alpha + 1;
    benchmark::DoNotOptimize(screen.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(screen.PixelCount()) * 4);
}

}  // namespace

BENCHMARK(BM_FadeStepInto)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_NextFrame)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_NextFrameSmooth)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_NextFrameSmoothRain)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_NextFrameSmoothSnow)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_NextFrameJitter)->Args({1920, 1080});
BENCHMARK(BM_NextFrameSmoothJitter)->Args({1920, 1080});
BENCHMARK(BM_NextFrameOneThread)->Args({1920, 1080});
BENCHMARK(BM_NextFrameJitterOneThread)->Args({1920, 1080});
BENCHMARK(BM_FrameCopy)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK_CAPTURE(BM_NextFrameDemo, lake, "lake")->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK_CAPTURE(BM_ChangedPixelsDemo, lake, "lake")->Args({1920, 1080})->Args({3840, 2160})->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangedPixelsDemo, waterfall, "waterfall")->Args({1920, 1080})->Args({3840, 2160})->Iterations(60);
BENCHMARK_CAPTURE(BM_ChangedPixelsDemo, harbour, "harbour")->Args({1920, 1080})->Args({3840, 2160})->Iterations(60);
BENCHMARK(BM_NextFrameRegionSnow)->Args({1920, 1080, 350})->Args({3840, 2160, 350})->Args({3840, 2160, 1000});
BENCHMARK(BM_FadeBlend)->Args({1920, 1080});
BENCHMARK(BM_FrameCopy24)->Args({1920, 1080});
