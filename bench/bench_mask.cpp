// Region mask editing at picture size: the colour-similarity fill an editor runs on a click,
// the brush dab it runs on every mouse move, and the overlay it redraws.
#include <array>
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "picture/MaskEditing.h"
#include "picture/MaskSelection.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kHorizon = kHeight * 45 / 100;

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A 1920 x 1080 lake scene. Sky (top 45 %): a vertical gradient from (110, 160, 225) to
// (190, 215, 240) with grain of +-6 and two brighter cloud blobs, so a 10 % fill from the
// sky takes a band of roughly 300 rows whose upper and lower edges are ragged with grain.
// A dark tree line with strong noise (+-40) follows, then water: horizontal ripples
// (+-25, a few rows per period) with grain of +-12. Fixed seed: every run sees the same
// picture.
cv::Bitmap32 LakeScene() {
  cv::Bitmap32 pic(kWidth, kHeight);
  uint32_t seed = 12345;
  auto noise = [&seed](int amplitude) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
  };
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = pic.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      double r, g, b;
      if (y < kHorizon) {
        const double t = static_cast<double>(y) / kHorizon;
        r = 110 + 80 * t, g = 160 + 55 * t, b = 225 + 15 * t;
        for (auto [cx, cy, rad] : {std::array<double, 3>{500, 150, 120}, {1400, 260, 160}}) {
          const double d = std::hypot(x - cx, (y - cy) * 2.5) / rad;
          if (d < 1) {
            const double lift = 60 * (1 - d * d);
            r += lift, g += lift * 0.7, b += lift * 0.2;
          }
        }
        const int grain = noise(6);
        r += grain, g += grain, b += grain;
      } else if (y < kHorizon + 90) {
        r = 35 + noise(40), g = 70 + noise(40), b = 40 + noise(30);
      } else {
        const double ripple = 25 * std::sin(y * 1.3 + std::sin(x * 0.01) * 2);
        r = 60 + ripple + noise(12), g = 100 + ripple + noise(12), b = 140 + ripple + noise(12);
      }
      row[x] = cv::Rgb(Clamp(r), Clamp(g), Clamp(b));
    }
  }
  return pic;
}

const cv::Bitmap32& Scene() {
  static const cv::Bitmap32 scene = LakeScene();
  return scene;
}

// Contiguous fill from a sky pixel at 10 % tolerance. Each iteration paints the other layer,
// so every filled pixel is written every time.
void BM_MaskFill1080p(benchmark::State& state) {
  const cv::Bitmap32& pic = Scene();
  cv::Bitmap32 mask(kWidth, kHeight);
  int layer = 1;
  for (auto _ : state) {
    layer = 3 - layer;
    cv::MaskRect r = cv::FillSimilar(mask, pic, 960, 200, 10, cv::FillScope::Contiguous, layer);
    benchmark::DoNotOptimize(r);
  }
  state.counters["filled"] = static_cast<double>(cv::CountLayerPixels(mask)[static_cast<size_t>(layer)]);
}
BENCHMARK(BM_MaskFill1080p)->Unit(benchmark::kMillisecond);

// The same click with the global scope: every similar pixel of the picture.
void BM_MaskFillGlobal1080p(benchmark::State& state) {
  const cv::Bitmap32& pic = Scene();
  cv::Bitmap32 mask(kWidth, kHeight);
  int layer = 1;
  for (auto _ : state) {
    layer = 3 - layer;
    cv::MaskRect r = cv::FillSimilar(mask, pic, 960, 200, 10, cv::FillScope::Global, layer);
    benchmark::DoNotOptimize(r);
  }
  state.counters["filled"] = static_cast<double>(cv::CountLayerPixels(mask)[static_cast<size_t>(layer)]);
}
BENCHMARK(BM_MaskFillGlobal1080p)->Unit(benchmark::kMillisecond);

// One brush dab of radius 40 (5025 pixels) on a 1080p mask, alternating layers so every
// pixel of the disc changes.
void BM_BrushDab(benchmark::State& state) {
  cv::Bitmap32 mask(kWidth, kHeight);
  int layer = 1;
  for (auto _ : state) {
    layer = 3 - layer;
    cv::MaskRect r = cv::PaintDab(mask, 700, 500, 40, layer);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BrushDab)->Unit(benchmark::kMicrosecond);

// The display image of the whole picture: the layer overlay blended over it at 50 %.
void BM_MaskBlendOverlay1080p(benchmark::State& state) {
  const cv::Bitmap32& pic = Scene();
  cv::Bitmap32 mask(kWidth, kHeight);
  cv::FillSimilar(mask, pic, 960, 200, 10, cv::FillScope::Contiguous, 1);
  cv::FillMaskRect(mask, {0, kHorizon + 90, kWidth, kHeight - kHorizon - 90}, 2);
  const cv::LayerOverlayStyle style;
  cv::Bitmap32 out(kWidth, kHeight);
  for (auto _ : state) {
    cv::UpdateBlendedOverlay(out, pic, mask, style, cv::BoundsOf(out));
    benchmark::DoNotOptimize(out.Data());
  }
}
BENCHMARK(BM_MaskBlendOverlay1080p)->Unit(benchmark::kMillisecond);

// The magic wand clicked on the water at 10 %: a contiguous selection from the ripples,
// the reference colour sampled over 3 x 3.
void BM_MagicWand1080p(benchmark::State& state) {
  const cv::Bitmap32& pic = Scene();
  int64_t selected = 0;
  for (auto _ : state) {
    cv::Selection sel = cv::SelectSimilarColour(pic, 960, 800, 10, cv::FillScope::Contiguous);
    benchmark::DoNotOptimize(sel.Row(0));
    selected = sel.Count();
  }
  state.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(BM_MagicWand1080p)->Unit(benchmark::kMillisecond);

// Grow or shrink by 5 pixels the selection of the sky's ragged band (from the 10 % wand);
// each iteration starts from a fresh copy of the band (a 2 MB copy, a small part of it).
void GrowOrShrink(benchmark::State& state, bool grow) {
  const cv::Selection band = cv::SelectSimilarColour(Scene(), 960, 200, 10, cv::FillScope::Contiguous);
  int64_t selected = 0;
  for (auto _ : state) {
    cv::Selection sel = band;
    if (grow) {
      cv::GrowSelection(sel, 5);
    } else {
      cv::ShrinkSelection(sel, 5);
    }
    benchmark::DoNotOptimize(sel.Row(0));
    selected = sel.Count();
  }
  state.counters["band"] = static_cast<double>(band.Count());
  state.counters["selected"] = static_cast<double>(selected);
}
void BM_SelectionGrow5px1080p(benchmark::State& state) { GrowOrShrink(state, true); }
void BM_SelectionShrink5px1080p(benchmark::State& state) { GrowOrShrink(state, false); }
BENCHMARK(BM_SelectionGrow5px1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionShrink5px1080p)->Unit(benchmark::kMillisecond);

}  // namespace
