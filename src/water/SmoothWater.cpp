#include "water/SmoothWater.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>

#include <immintrin.h>

#include "water/SmoothWeather.h"

namespace cv {
namespace {

constexpr int32_t kNoRow = 50000;
constexpr int kCosSteps = 16;  // table steps per degree; linear between them (error < 1e-7)
// Phases beyond this are moved back by whole periods of the wave (which leaves the frame as
// it was) so that their fraction keeps its precision.
constexpr double kPhaseLimit = 1e7;

// The displacement's share at a pixel whose edge distance is d: none next to the edge, all
// of it kFadePixels further in, straight in between.
double FadeOf(int d) {
  return d <= 1 ? 0.0 : d > SmoothWater::kFadePixels ? 1.0 : (d - 1) / static_cast<double>(SmoothWater::kFadePixels);
}

// Bilinear weights of a sample at fractions fx, fy in 1/256: w00 + w01 + w10 + w11 = 256.
using Weights = SmoothWater::Weights;
Weights WeightsOf(int wx, int wy) {
  const uint32_t x = static_cast<uint32_t>(wx), y = static_cast<uint32_t>(wy);
  const uint32_t w01 = ((256 - y) * x + 128) >> 8, w11 = (y * x + 128) >> 8;
  return {256 - y - w01, w01, y - w11, w11};
}

// The split of a coordinate into its whole part and its fraction in 1/256 (0..255).
void Split(double v, int64_t& whole, int& frac) {
  // floor without a library call (offsets are a few hundred pixels at most)
  int64_t n = static_cast<int64_t>(v);
  if (static_cast<double>(n) > v) --n;
  const double f = static_cast<double>(n);
  whole = n;
  frac = static_cast<int>((v - f) * 256.0 + 0.5);
  if (frac == 256) ++whole, frac = 0;
}

// A run of pixels from two source rows with one set of weights, byte by byte (the four
// channels alike): a and b point at the top-left taps of the run's first pixel on the upper
// and lower row. Written so that the compiler vectorises it; compiled once for the baseline
// processor and once for AVX2, and chosen once per frame.
inline __attribute__((always_inline)) void BlendRowBody(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,
                                                        Weights w) {
  const uint16_t w00 = static_cast<uint16_t>(w.w00), w01 = static_cast<uint16_t>(w.w01),
                 w10 = static_cast<uint16_t>(w.w10), w11 = static_cast<uint16_t>(w.w11);
  for (int64_t k = 0; k < n; ++k) {
    const uint16_t v = static_cast<uint16_t>(w00 * a[k] + w01 * a[k + 4] + w10 * b[k] + w11 * b[k + 4] + 128);
    out[k] = static_cast<uint8_t>(v >> 8);
  }
}
void BlendRowPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n, Weights w) {
  BlendRowBody(out, a, b, n, w);
}
__attribute__((target("avx2"))) void BlendRowAvx2(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,
                                                  Weights w) {
  BlendRowBody(out, a, b, n, w);
}
// The same with AVX-512: the even and the odd bytes of 32 16-bit lanes are weighted apart,
// which needs no byte shuffles.
__attribute__((target("avx512bw"))) void BlendRowAvx512(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,
                                                       Weights w) {
  const __m512i w00 = _mm512_set1_epi16(static_cast<short>(w.w00)), w01 = _mm512_set1_epi16(static_cast<short>(w.w01));
  const __m512i w10 = _mm512_set1_epi16(static_cast<short>(w.w10)), w11 = _mm512_set1_epi16(static_cast<short>(w.w11));
  const __m512i low = _mm512_set1_epi16(0x00FF), high = _mm512_set1_epi16(static_cast<short>(0xFF00));
  const __m512i half = _mm512_set1_epi16(128);
  int64_t k = 0;
  for (; k + 64 <= n; k += 64) {
    const __m512i p00 = _mm512_loadu_si512(a + k), p01 = _mm512_loadu_si512(a + k + 4);
    const __m512i p10 = _mm512_loadu_si512(b + k), p11 = _mm512_loadu_si512(b + k + 4);
    __m512i even = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(p00, low), w00), _mm512_mullo_epi16(_mm512_and_si512(p01, low), w01)),
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(p10, low), w10), _mm512_mullo_epi16(_mm512_and_si512(p11, low), w11)));
    __m512i odd = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(p00, 8), w00), _mm512_mullo_epi16(_mm512_srli_epi16(p01, 8), w01)),
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(p10, 8), w10), _mm512_mullo_epi16(_mm512_srli_epi16(p11, 8), w11)));
    even = _mm512_srli_epi16(_mm512_add_epi16(even, half), 8);
    odd = _mm512_and_si512(_mm512_add_epi16(odd, half), high);
    _mm512_storeu_si512(out + k, _mm512_or_si512(even, odd));
  }
  BlendRowBody(out + k, a + k, b + k, n - k, w);
}
// Edge pixels 16 at a time: each pixel's sample, by its edge distance (below 32), from a
// table of the row's samples (tab: offsets, steps down, steps right, then the four weights, 32
// entries each), its four taps gathered and blended as Blend4 does.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void EdgeRunAvx512(uint32_t* row, const uint32_t* src,
                                                              const uint8_t* dist, int x0, int x1,
                                                              const int32_t* tab) {
  __m512i t[7][2];
  for (int k = 0; k < 7; ++k) {
    t[k][0] = _mm512_loadu_si512(tab + k * 32);
    t[k][1] = _mm512_loadu_si512(tab + k * 32 + 16);
  }
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i even = _mm512_set1_epi32(0x00FF00FF), half = _mm512_set1_epi32(0x00800080);
  const __m512i zero = _mm512_setzero_si512();
  for (int i = x0; i < x1; i += 16) {
    const __mmask16 m = x1 - i >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (x1 - i)) - 1);
    const __m512i d = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(m, dist + i));
#define CV_PICK(k) _mm512_permutex2var_epi32(t[k][0], d, t[k][1])
    const __m512i at = _mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32(i), lanes), CV_PICK(0));
    const __m512i down = CV_PICK(1), right = CV_PICK(2);
    const __m512i p00 = _mm512_mask_i32gather_epi32(zero, m, at, src, 4);
    const __m512i p01 = _mm512_mask_i32gather_epi32(zero, m, _mm512_add_epi32(at, right), src, 4);
    const __m512i p10 = _mm512_mask_i32gather_epi32(zero, m, _mm512_add_epi32(at, down), src, 4);
    const __m512i p11 = _mm512_mask_i32gather_epi32(zero, m, _mm512_add_epi32(_mm512_add_epi32(at, down), right), src, 4);
    const __m512i w00 = CV_PICK(3), w01 = CV_PICK(4), w10 = CV_PICK(5), w11 = CV_PICK(6);
#define CV_WEIGH(a, b, c, e)                                                                      \
  _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(a, w00), _mm512_mullo_epi32(b, w01)), \
                   _mm512_add_epi32(_mm512_mullo_epi32(c, w10), _mm512_mullo_epi32(e, w11)))
    const __m512i lo = CV_WEIGH(_mm512_and_si512(p00, even), _mm512_and_si512(p01, even), _mm512_and_si512(p10, even),
                             _mm512_and_si512(p11, even));
    const __m512i hi = CV_WEIGH(_mm512_and_si512(_mm512_srli_epi32(p00, 8), even), _mm512_and_si512(_mm512_srli_epi32(p01, 8), even),
                             _mm512_and_si512(_mm512_srli_epi32(p10, 8), even), _mm512_and_si512(_mm512_srli_epi32(p11, 8), even));
    const __m512i v = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(_mm512_add_epi32(lo, half), 8), even),
                                      _mm512_andnot_si512(even, _mm512_add_epi32(hi, half)));
    _mm512_mask_storeu_epi32(row + i, m, v);
#undef CV_PICK
#undef CV_WEIGH
  }
}
bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl");
  return has;
}

using BlendRowFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int64_t, Weights);
BlendRowFn ChooseBlendRow() {
  static const BlendRowFn fn = __builtin_cpu_supports("avx512bw")
                                   ? &BlendRowAvx512
                                   : __builtin_cpu_supports("avx2") ? &BlendRowAvx2 : &BlendRowPlain;
  return fn;
}

}  // namespace

SmoothWater::SmoothWater() {
  cosTable_.resize(360 * kCosSteps + 2);
  for (size_t k = 0; k < cosTable_.size(); ++k)
    cosTable_[k] = std::cos(static_cast<double>(k) / kCosSteps * M_PI / 180.0);
}

SmoothWater::~SmoothWater() = default;

void SmoothWater::Start(PictureProject& project) {
  project_ = &project;
  speed_ = project.Speed;
  SetWeather(false);
  Reset();
  SetWeather(project.Weather.Kind > 0);
}

const Bitmap32* SmoothWater::Picture() const { return project_ ? &project_->Picture : nullptr; }

bool SmoothWater::PictureUnchanged() const {
  return ready_ && project_ && project_->Picture.Data() == picData_ && project_->Picture.Width() == width_ &&
         project_->Picture.Height() == height_;
}

void SmoothWater::Reset() {
  ready_ = false;
  under_.clear();
  output_ = Bitmap32();
  if (!project_) return;
  const Bitmap32& pic = project_->Picture;
  width_ = pic.Width();
  height_ = pic.Height();
  picData_ = pic.Data();
  random_.Seed(seed_ ? *seed_
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  phase_.fill(0);
  const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);

  // The layer map, from the layer codes when the project has them, else from the mask; mask
  // pixels beyond the mask's own size count as no layer.
  layerMap_.assign(w * h, -1);
  topRow_.fill(kNoRow);
  bottomRow_.fill(0);
  const bool codes = !project_->LayerCodes.empty();
  const int maskW = codes ? project_->LayerCodesWidth : project_->RegionMask.Width();
  const int maskH = codes ? project_->LayerCodesHeight : project_->RegionMask.Height();
  for (int r = 0; r < std::min(height_, maskH); ++r) {
    int8_t* lm = layerMap_.data() + static_cast<size_t>(r) * w;
    for (int c = 0; c < std::min(width_, maskW); ++c) {
      int code = 0;
      if (codes) {
        const uint8_t v = project_->LayerCodes[static_cast<size_t>(r) * static_cast<size_t>(maskW) + static_cast<size_t>(c)];
        code = v <= 4 ? v : 0;
      } else {
        code = RegionCodeOf(project_->RegionMask.Row(r)[c]);
      }
      if (code == 0) continue;
      const size_t L = static_cast<size_t>(code - 1);
      topRow_[L] = std::min(topRow_[L], r);
      bottomRow_[L] = std::max(bottomRow_[L], r);
      lm[c] = static_cast<int8_t>(code - 1);
    }
  }

  // Edge distances: a two-pass chessboard distance transform in which a pixel's neighbour of
  // another layer, or beyond the picture, is at distance 1.
  edgeDist_.assign(w * h, 0);
  auto pass = [&](int r, int c, int dr, int dc) {
    const size_t at = static_cast<size_t>(r) * w + static_cast<size_t>(c);
    const int8_t L = layerMap_[at];
    if (L < 0) return;
    int d = edgeDist_[at] == 0 ? 255 : edgeDist_[at];
    const int neighbours[4][2] = {{dr, -1}, {dr, 0}, {dr, 1}, {0, dc}};
    for (const auto& n : neighbours) {
      const int rr = r + n[0], cc = c + n[1];
      if (rr < 0 || rr >= height_ || cc < 0 || cc >= width_) {
        d = 1;
        continue;
      }
      const size_t q = static_cast<size_t>(rr) * w + static_cast<size_t>(cc);
      d = std::min(d, layerMap_[q] != L ? 1 : edgeDist_[q] == 0 ? 255 : edgeDist_[q] + 1);
    }
    edgeDist_[at] = static_cast<uint8_t>(std::min(d, 255));
  };
  for (int r = 0; r < height_; ++r)
    for (int c = 0; c < width_; ++c) pass(r, c, -1, -1);
  for (int r = height_ - 1; r >= 0; --r)
    for (int c = width_ - 1; c >= 0; --c) pass(r, c, 1, 1);

  // Row shifts: a negative Jitter counts as none.
  jitter_.assign(4 * w, 0);
  for (size_t L = 0; L < 4; ++L) {
    const int32_t range = project_->Waves[L].Jitter;
    int32_t most = 0;
    for (size_t c = 0; c < w; ++c) {
      const int32_t v = range > 0 ? random_.Random(range) : 0;
      jitter_[L * w + c] = v;
      most = std::max(most, v);
    }
    hasJitter_[L] = most > 0;
  }

  // Inner and edge runs. A pixel is inner when it is at full displacement and every tap of
  // any sample the layer can take from it lies within its layer: its edge distance exceeds
  // the largest offset the layer gives (the amplitude, which perspective ramps up to a row's
  // worth more at the bottom) by two. Jitter layers take each column's offsets from another
  // row, so all their pixels are edge pixels.
  std::array<int, 4>& innerFrom = innerFrom_;
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    const int32_t span = bottomRow_[L] > topRow_[L] ? bottomRow_[L] - topRow_[L] : 1;
    const double most = std::abs(static_cast<double>(wave.Amplitude)) * (wave.Perspective == 1 ? 1.0 + 1.0 / span : 1.0);
    innerFrom[L] = hasJitter_[L] ? 1000 : std::max(kFadePixels + 1, static_cast<int>(std::ceil(std::min(most, 1000.0))) + 2);
  }
  runs_.clear();
  runIndex_.assign(h * 8 + 1, 0);
  std::array<std::array<std::vector<Run>, 2>, 4> rowRuns;
  for (int r = 0; r < height_; ++r) {
    const int8_t* lm = layerMap_.data() + static_cast<size_t>(r) * w;
    const uint8_t* dist = edgeDist_.data() + static_cast<size_t>(r) * w;
    for (auto& kinds : rowRuns)
      for (auto& list : kinds) list.clear();
    for (int c = 0; c < width_;) {
      const int8_t L = lm[c];
      const bool inner = L >= 0 && dist[c] >= innerFrom[static_cast<size_t>(L)];
      const int start = c;
      while (c < width_ && lm[c] == L && (L < 0 || (dist[c] >= innerFrom[static_cast<size_t>(L)]) == inner)) ++c;
      if (L >= 0) rowRuns[static_cast<size_t>(L)][inner ? 0 : 1].push_back({start, c});
    }
    for (size_t L = 0; L < 4; ++L)
      for (size_t kind = 0; kind < 2; ++kind) {
        runIndex_[(static_cast<size_t>(r) * 4 + L) * 2 + kind] = static_cast<uint32_t>(runs_.size());
        runs_.insert(runs_.end(), rowRuns[L][kind].begin(), rowRuns[L][kind].end());
      }
  }
  runIndex_[h * 8] = static_cast<uint32_t>(runs_.size());

  rowDy_.assign(h * 4, 0.0);
  rowDx_.assign(h * 4, 0.0);
  ready_ = true;
  StepPhases();
}

const Bitmap32& SmoothWater::DisplayFrame() const {
  return output_.Empty() && PictureUnchanged() ? project_->Picture : output_;
}

void SmoothWater::EnsureOutput() {
  if (output_.Width() == width_ && output_.Height() == height_) return;
  output_.SetSize(width_, height_);
  output_.Draw(0, 0, project_->Picture);
}

void SmoothWater::SetWeather(bool on) {
  if (!output_.Empty()) RestorePixels(output_.View(), under_);
  under_.clear();
  weatherOn_ = on;
  weatherMoved_ = false;
  drawnBoxes_.clear();
  weather_.reset();
  if (!on) return;
  const WeatherParams weather = project_ ? project_->Weather : WeatherParams{};
  weather_ = MakeSmoothWeather(weather.Kind, random_);
  if (!weather_) return;
  // Rings spread on the pixels of any layer.
  weather_->SetArea(ready_ ? width_ : 0, ready_ ? height_ : 0, ready_ ? layerMap_.data() : nullptr);
  weather_->SetParams(weather, speed_);
  weather_->SetCount(weather.Count);
  weather_->Init();
}

std::pair<int, int> SmoothWater::ChangedRows() const {
  if (!ready_ || !project_ || height_ <= 0) return {0, -1};
  int first = height_, last = -1;
  for (size_t L = 0; L < 4; ++L) {
    if (project_->Waves[L].CycleDegrees <= 0 || topRow_[L] > bottomRow_[L]) continue;
    first = std::min(first, topRow_[L]);
    last = std::max(last, bottomRow_[L]);
  }
  return {first, last};
}

const std::vector<FrameRect>& SmoothWater::NextFrameRegion() {
  if (!PictureUnchanged()) return region_.Build(0, 0, 0, -1, {}, {});
  const auto [first, last] = ChangedRows();
  nextBoxes_.clear();
  if (weatherOn_) {
    if (!weatherMoved_) MoveWeather();
    weatherMoved_ = true;
    if (weather_) weather_->Boxes(nextBoxes_);
  }
  return region_.Build(width_, height_, first, last, drawnBoxes_, nextBoxes_);
}

void SmoothWater::RestoreStill() {
  if (!PictureUnchanged() || output_.Empty()) return;
  output_.Draw(0, 0, project_->Picture);
  under_.clear();
}

// The phase moves by PhaseStep x speed / 100 unrounded, so a slow wave moves slowly rather
// than in whole degrees.
void SmoothWater::StepPhases() {
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    const double k = wave.PhaseStep * (speed_ / 100.0);
    double p = wave.Forward != 0 ? phase_[L] + k : phase_[L] - k;
    if (!std::isfinite(p)) p = 0;
    if (std::abs(p) > kPhaseLimit) {
      // A multiple of both 360 and the cycle, keeping the sign (the angles are reduced with
      // the sign of the dividend) and far from the angles the rows add.
      const double period = wave.CycleDegrees > 0 ? static_cast<double>(std::lcm(int64_t{360}, int64_t{wave.CycleDegrees})) : 360.0;
      const double keep = kPhaseLimit / 2;
      const double cut = std::floor((std::abs(p) - keep) / period) * period;
      p = p > 0 ? p - cut : p + cut;
    }
    phase_[L] = p;
  }
}

// For row s of layer L: x = (height - s) * freq * 360 / height + phase (unrounded),
// dy = cos(x mod CycleDegrees) * amp, dx = cos(x mod 360) * amp, with the perspective ramp
// of classic (amp from 0 by Amplitude / span per row, freq down by a tenth of freq / span).
void SmoothWater::ComputeRowOffsets() {
  const double* table = cosTable_.data();
  auto cosDeg = [table](double a) {
    a = std::abs(a);
    if (a >= 360.0) a = std::fmod(a, 360.0);
    const double at = a * kCosSteps;
    const int k = static_cast<int>(at);
    const double f = at - k;
    return table[k] + (table[k + 1] - table[k]) * f;
  };
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    drawLayer_[L] = wave.CycleDegrees > 0 && topRow_[L] <= bottomRow_[L];
    if (!drawLayer_[L]) continue;
    const bool horizontal = wave.Horizontal == 1, vertical = wave.Vertical == 1;
    const double cycle = wave.CycleDegrees;
    double amp = wave.Amplitude;
    double freq = wave.Cycles / (360.0 / cycle);
    double ampStep = 0, freqStep = 0;
    const bool perspective = wave.Perspective == 1;
    if (perspective) {
      amp = 0;
      const int32_t span = bottomRow_[L] - topRow_[L];
      ampStep = span == 0 ? wave.Amplitude : static_cast<double>(wave.Amplitude) / span;
      freqStep = span == 0 ? freq : freq / span;
    }
    const double height = height_;
    for (int s = topRow_[L]; s <= bottomRow_[L]; ++s) {
      if (perspective) {
        amp += ampStep;
        freq -= freqStep / 10;
      }
      const double x = (height - s) * freq * 360 / height + phase_[L];
      const size_t at = static_cast<size_t>(s) * 4 + L;
      rowDy_[at] = vertical ? cosDeg(std::fmod(x, cycle)) * amp : 0.0;
      rowDx_[at] = horizontal ? cosDeg(std::fmod(x, 360.0)) * amp : 0.0;
    }
  }
}

// The four taps blended with weights that sum to 256, per channel: two channels at a time in
// 16-bit lanes (255 x 256 + 128 fits).
inline uint32_t Blend4(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, Weights w) {
  constexpr uint32_t kEven = 0x00FF00FF;
  const uint32_t even = (p00 & kEven) * w.w00 + (p01 & kEven) * w.w01 + (p10 & kEven) * w.w10 + (p11 & kEven) * w.w11;
  const uint32_t odd = ((p00 >> 8) & kEven) * w.w00 + ((p01 >> 8) & kEven) * w.w01 + ((p10 >> 8) & kEven) * w.w10 +
                       ((p11 >> 8) & kEven) * w.w11;
  return (((even + 0x00800080) >> 8) & kEven) | ((odd + 0x00800080) & ~kEven);
}

// The sample of a pixel at edge distance d displaced by (dy, dx) before the fade. The
// displacement is faded in from the edge and then shortened to the edge distance less two:
// every pixel within that distance is of the layer, so all four taps are, and the shortening
// is continuous in the displacement (the sample comes to rest at the layer's edge instead of
// jumping). Taps of weight 0 may lie one beyond that room: they are read from the sample's own
// row or column, so nothing outside the layer (or the picture) is touched.
SmoothWater::Tap SmoothWater::TapFor(int d, double dy, double dx) const {
  double scale = FadeOf(d);
  const double most = std::max(std::abs(dy), std::abs(dx)) * scale, room = std::max(0, d - 2);
  if (most > room) scale *= room / most;
  Tap t;
  int wy, wx;
  int64_t rows, columns;
  Split(dy * scale, rows, wy);
  Split(dx * scale, columns, wx);
  t.offset = rows * width_ + columns;
  t.down = wy == 0 ? 0 : width_;
  t.right = wx == 0 ? 0 : 1;
  t.weights = WeightsOf(wx, wy);
  return t;
}

// One pixel (s, i) of its layer displaced by (dy, dx) before the fade.
uint32_t SmoothWater::SamplePixel(int s, int i, double dy, double dx) const {
  const int64_t w = width_, h = height_;
  const size_t here = static_cast<size_t>(s) * static_cast<size_t>(w) + static_cast<size_t>(i);
  if (sampling_ == Sampling::Layer) {
    const Tap t = TapFor(edgeDist_[here], dy, dx);
    const uint32_t* p = picData_ + static_cast<int64_t>(here) + t.offset;
    return Blend4(p[0], p[t.right], p[t.down], p[t.down + t.right], t.weights);
  }
  int64_t y0, x0;
  int wy, wx;
  Split(dy, y0, wy);
  Split(dx, x0, wx);
  const int64_t r0 = std::clamp<int64_t>(s + y0, 0, h - 1), r1 = std::clamp<int64_t>(s + y0 + 1, 0, h - 1);
  const int64_t c0 = std::clamp<int64_t>(i + x0, 0, w - 1), c1 = std::clamp<int64_t>(i + x0 + 1, 0, w - 1);
  return Blend4(picData_[r0 * w + c0], picData_[r0 * w + c1], picData_[r1 * w + c0], picData_[r1 * w + c1],
                WeightsOf(wx, wy));
}

void SmoothWater::DrawWater(uint32_t* out, int64_t stride) {
  ComputeRowOffsets();
  const BlendRowFn blend = ChooseBlendRow();
  const bool rowKernel = rowKernel_ && sampling_ == Sampling::Layer;
  const size_t w = static_cast<size_t>(width_);
  for (int s = 0; s < height_; ++s) {
    uint32_t* row = out + s * stride;
    for (int L = 0; L < 4; ++L) {
      const size_t Ls = static_cast<size_t>(L);
      if (!drawLayer_[Ls]) continue;
      const size_t at = (static_cast<size_t>(s) * 4 + Ls) * 2;
      const Run* inner = runs_.data() + runIndex_[at];
      const Run* edge = runs_.data() + runIndex_[at + 1];
      const Run* end = runs_.data() + runIndex_[at + 2];
      if (inner == end) continue;
      if (!hasJitter_[Ls]) {
        const double dy = rowDy_[static_cast<size_t>(s) * 4 + Ls], dx = rowDx_[static_cast<size_t>(s) * 4 + Ls];
        if (rowKernel && inner != edge) {
          int64_t y0, x0;
          int wy, wx;
          Split(dy, y0, wy);
          Split(dx, x0, wx);
          y0 += s;
          const Weights wt = WeightsOf(wx, wy);
          const uint8_t* a = reinterpret_cast<const uint8_t*>(picData_ + static_cast<size_t>(y0) * w);
          const uint8_t* b = reinterpret_cast<const uint8_t*>(picData_ + static_cast<size_t>(y0 + 1) * w);
          for (const Run* r = inner; r != edge; ++r) {
            const int64_t from = (r->x0 + x0) * 4;
            blend(reinterpret_cast<uint8_t*>(row + r->x0), a + from, b + from, int64_t{r->x1 - r->x0} * 4, wt);
          }
        } else {
          edge = inner;  // every run pixel by pixel
        }
        if (sampling_ != Sampling::Layer) {
          for (const Run* r = edge; r != end; ++r)
            for (int i = r->x0; i < r->x1; ++i) row[i] = SamplePixel(s, i, dy, dx);
          continue;
        }
        // The edge pixels of the row differ only in their edge distance: one sample a distance.
        Tap* taps = taps_.data();
        const int known = std::min(innerFrom_[Ls], 256);
        // From this distance on the sample is at full displacement, and below 2 it stays still.
        const int full = std::max(kFadePixels + 1, static_cast<int>(std::ceil(std::min(std::max(std::abs(dy), std::abs(dx)), 1000.0))) + 2);
        const Tap whole = TapFor(255, dy, dx), still = TapFor(0, dy, dx);
        for (int d = 0; d < known; ++d) taps[d] = d >= full ? whole : d < 2 ? still : TapFor(d, dy, dx);
        const uint8_t* dist = edgeDist_.data() + static_cast<size_t>(s) * w;
        const uint32_t* src = picData_ + static_cast<size_t>(s) * w;
        if (rowKernel && known <= 32 && HasAvx512()) {
          int32_t tab[7 * 32] = {};
          for (int d = 0; d < known; ++d) {
            const Tap& t = taps[d];
            const int32_t v[7] = {static_cast<int32_t>(t.offset), t.down, t.right, static_cast<int32_t>(t.weights.w00),
                                  static_cast<int32_t>(t.weights.w01), static_cast<int32_t>(t.weights.w10),
                                  static_cast<int32_t>(t.weights.w11)};
            for (int k = 0; k < 7; ++k) tab[k * 32 + d] = v[k];
          }
          for (const Run* r = edge; r != end; ++r) EdgeRunAvx512(row, src, dist, r->x0, r->x1, tab);
          continue;
        }
        // Edge pixels far enough in for this row's offsets sample at full displacement, as the
        // inner runs do: their stretches go to the row kernel too.
        const int stretchFrom = rowKernel ? full : 256;
        for (const Run* r = edge; r != end; ++r)
          for (int i = r->x0; i < r->x1;) {
            const int d = dist[i];
            if (d >= stretchFrom) {
              int j = i + 1;
              while (j < r->x1 && dist[j] >= stretchFrom) ++j;
              if (j - i >= 8) {
                const uint32_t* p = src + i + whole.offset;
                blend(reinterpret_cast<uint8_t*>(row + i), reinterpret_cast<const uint8_t*>(p),
                      reinterpret_cast<const uint8_t*>(p + w), int64_t{j - i} * 4, whole.weights);
                i = j;
                continue;
              }
            }
            if (d >= known) taps[d] = TapFor(d, dy, dx);  // only with the row kernel off
            const Tap t = taps[d];
            const uint32_t* p = src + i + t.offset;
            row[i] = Blend4(p[0], p[t.right], p[t.down], p[t.down + t.right], t.weights);
            ++i;
          }
        continue;
      }
      // Jitter: column i shows the wave of the row its shift lies below, within the layer.
      const int32_t* jt = jitter_.data() + Ls * w;
      for (const Run* r = inner; r != end; ++r)
        for (int i = r->x0; i < r->x1; ++i) {
          const int from = std::clamp(s + jt[i], topRow_[Ls], bottomRow_[Ls]);
          const size_t o = static_cast<size_t>(from) * 4 + Ls;
          row[i] = SamplePixel(s, i, rowDy_[o], rowDx_[o]);
        }
    }
  }
  StepPhases();
}

void SmoothWater::NextFrame() {
  if (!PictureUnchanged()) return;
  const bool kept = !output_.Empty();
  EnsureOutput();
  DrawInto(output_.View(), kept);
}

bool SmoothWater::DrawInto(const PixelView& target, bool kept) {
  if (!PictureUnchanged() || !target.Data || target.Width != width_ || target.Height != height_ ||
      target.Stride < static_cast<size_t>(width_))
    return false;
  if (kept) {
    RestorePixels(target, under_);
  } else {
    const Bitmap32& still = project_->Picture;
    for (int y = 0; y < height_; ++y) std::memcpy(target.Row(y), still.Row(y), static_cast<size_t>(width_) * 4);
  }
  under_.clear();
  if (target.Data != output_.Data()) output_ = Bitmap32();
  DrawWater(target.Data, static_cast<int64_t>(target.Stride));
  if (weatherOn_) DrawWeather(target, &under_);
  return true;
}

void SmoothWater::MoveWeather() {
  if (!weather_) return;
  weather_->SetParams(project_->Weather, speed_);
  weather_->Move();
}

void SmoothWater::DrawWeather(const PixelView& layer, std::vector<SavedPixel>* saved) {
  if (!weatherMoved_) MoveWeather();
  weatherMoved_ = false;
  if (weather_) weather_->Draw(layer, saved);
  if (weather_) weather_->Boxes(drawnBoxes_);
  else drawnBoxes_.clear();
}

}  // namespace cv
