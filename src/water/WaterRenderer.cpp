#include "water/WaterRenderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <thread>

#include <immintrin.h>

#include "water/LayerMap.h"
#include "water/WorkerPool.h"
#include "water/Weather.h"
#include "water/WeatherKinds.h"

namespace cv {
namespace {

// Frames of fewer pixels are drawn on the calling thread: waking a worker costs more.
constexpr int64_t kMinPixelsForThreads = 256 * 256;
// Cosine tables are built for cycles up to this many degrees; beyond, CosDeg is called.
constexpr int32_t kMaxCosTable = 1 << 16;
constexpr int32_t kNoRow = kNoLayerRow;
// Layers whose row shifts stay below this use the kernel with one set of rows per shift.
constexpr int32_t kNarrowJitter = 16;

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The unclamped middle of a jitter run, where every pixel passes the layer tests: pixel i goes
// to out[shift[i]][i] from src[shift[i]][i], the rows of each shift given from the run's first
// column on. Each pixel is written once, so the shifts' rows are filled with whole-vector
// selects, all shifts at each step (the rows stay in the cache), in place of picking a row
// for every pixel.
template <int J>
void SelectShiftsPlain(uint32_t* const* outRows, const uint32_t* const* srcRows, const int32_t* shift, int64_t n) {
  uint32_t* out[J];
  const uint32_t* src[J];
  for (int j = 0; j < J; ++j) out[j] = outRows[j], src[j] = srcRows[j];
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shift + i));
    for (int j = 0; j < J; ++j) {
      const __m128i m = _mm_cmpeq_epi32(sh, _mm_set1_epi32(j));
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out[j] + i));
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[j] + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[j] + i), _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, o)));
    }
  }
  for (; i < n; ++i) out[shift[i]][i] = src[shift[i]][i];
}

template <int J>
__attribute__((target("avx2"))) void SelectShiftsAvx2(uint32_t* const* outRows, const uint32_t* const* srcRows,
                                                      const int32_t* shift, int64_t n) {
  uint32_t* out[J];
  const uint32_t* src[J];
  for (int j = 0; j < J; ++j) out[j] = outRows[j], src[j] = srcRows[j];
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shift + i));
    for (int j = 0; j < J; ++j) {
      const __m256i m = _mm256_cmpeq_epi32(sh, _mm256_set1_epi32(j));
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[j] + i));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out[j] + i), m, v);
    }
  }
  for (; i < n; ++i) out[shift[i]][i] = src[shift[i]][i];
}

template <int J>
__attribute__((target("avx512f"))) void SelectShiftsAvx512(uint32_t* const* outRows, const uint32_t* const* srcRows,
                                                           const int32_t* shift, int64_t n) {
  uint32_t* out[J];
  const uint32_t* src[J];
  for (int j = 0; j < J; ++j) out[j] = outRows[j], src[j] = srcRows[j];
  for (int64_t i = 0; i < n; i += 16) {
    const __mmask16 live = n - i >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (n - i)) - 1);
    const __m512i sh = _mm512_maskz_loadu_epi32(live, shift + i);
    for (int j = 0; j < J; ++j) {
      const __mmask16 m = _mm512_mask_cmpeq_epi32_mask(live, sh, _mm512_set1_epi32(j));
      _mm512_mask_storeu_epi32(out[j] + i, m, _mm512_maskz_loadu_epi32(m, src[j] + i));
    }
  }
}

using SelectShiftsFn = void (*)(uint32_t* const*, const uint32_t* const*, const int32_t*, int64_t);

template <size_t... J>
constexpr std::array<SelectShiftsFn, sizeof...(J)> SelectTable(int level, std::index_sequence<J...>) {
  return {(level == 2   ? &SelectShiftsAvx512<static_cast<int>(J) + 1>
           : level == 1 ? &SelectShiftsAvx2<static_cast<int>(J) + 1>
                        : &SelectShiftsPlain<static_cast<int>(J) + 1>)...};
}

int CpuVectorBits() {
  static const int bits = __builtin_cpu_supports("avx512f") ? 512 : __builtin_cpu_supports("avx2") ? 256 : 128;
  return bits;
}

std::atomic<int> vectorBitsLimit{512};

// The kernel for 1 .. kNarrowJitter shifts, for this processor (and the limit).
SelectShiftsFn SelectShifts(int shifts) {
  static const std::array<std::array<SelectShiftsFn, kNarrowJitter>, 3> tables = {
      SelectTable(0, std::make_index_sequence<kNarrowJitter>{}), SelectTable(1, std::make_index_sequence<kNarrowJitter>{}),
      SelectTable(2, std::make_index_sequence<kNarrowJitter>{})};
  const int bits = std::min(CpuVectorBits(), vectorBitsLimit.load(std::memory_order_relaxed));
  return tables[bits >= 512 ? 2 : bits >= 256 ? 1 : 0][static_cast<size_t>(shifts - 1)];
}

// The phase moved back towards zero by a multiple of the least common multiple of 360 and
// cycle, without ever changing its sign or coming within reach of the angles the rows add
// (|x - phase| <= |freq| * 360). Then n = round(x) keeps its sign and changes by a multiple
// of both moduli, so n mod 360 and n mod cycle, and with them every offset, stay the same.
int64_t BoundPhase(int64_t phase, double freq, int32_t cycle) {
  const int64_t period = std::lcm(int64_t{360}, int64_t{cycle});
  const double reach = std::abs(freq) * 360.0 + 2.0 + static_cast<double>(period);
  if (!(reach < 1e15)) return phase;  // so wide that the phase can never outgrow it in practice
  const int64_t floor = static_cast<int64_t>(reach);
  if (phase > floor + period) return phase - (phase - floor) / period * period;
  if (phase < -floor - period) return phase + (-floor - phase) / period * period;
  return phase;
}

}  // namespace

WaterRenderer::WaterRenderer() {
  cos360_.resize(719);
  for (int m = -359; m <= 359; ++m) cos360_[static_cast<size_t>(m + 359)] = CosDeg(m);
}

WaterRenderer::~WaterRenderer() = default;

void WaterRenderer::LimitVectorBits(int bits) { vectorBitsLimit.store(bits, std::memory_order_relaxed); }

void WaterRenderer::Start(PictureProject& project) {
  project_ = &project;
  speed_ = project.Speed;
  // The weather is off while Reset draws its first frame, so that frame is the water alone
  // and the weather layer then starts from it.
  SetWeather(false);
  Reset();
  SetWeather(project.Weather.Kind > 0);
}

const Bitmap32* WaterRenderer::Picture() const { return project_ ? &project_->Picture : nullptr; }

bool WaterRenderer::PictureUnchanged() const {
  return ready_ && project_ && project_->Picture.Data() == picData_ && project_->Picture.Width() == width_ &&
         project_->Picture.Height() == height_;
}

void WaterRenderer::Reset() {
  ready_ = false;
  under_.clear();
  if (!project_) return;
  const Bitmap32& pic = project_->Picture;
  width_ = pic.Width();
  height_ = pic.Height();
  picData_ = pic.Data();
  random_.Seed(seed_ ? *seed_
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  phase_.fill(0);

  // Layer map and row ranges.
  const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);
  layerMap_.assign(w * h, -1);
  topRow_.fill(kNoRow);
  bottomRow_.fill(0);
  ReadLayerMap(*project_, width_, height_, stretchMask_, layerMap_.data(), topRow_, bottomRow_);
  // The frame is made after the mask has gone, when the caller lets it go: the two are the
  // largest buffers of a load and need not be held together.
  if (releaseMask_) {
    project_->RegionMask = Bitmap32();
    project_->LayerCodes = std::vector<uint8_t>();
    project_->LayerCodesWidth = project_->LayerCodesHeight = 0;
  }
  // Output is the still picture until a frame is drawn into it: no buffer of its own yet.
  output_ = Bitmap32();

  // Runs of one layer per row, grouped by row and layer: one pass over each row collects the
  // runs of all four layers, which are then appended layer by layer.
  runs_.clear();
  runIndex_.assign(h * 4 + 1, 0);
  std::array<std::vector<Run>, 4> rowRuns;
  for (int r = 0; r < height_; ++r) {
    const int8_t* lm = layerMap_.data() + static_cast<size_t>(r) * w;
    for (auto& list : rowRuns) list.clear();
    for (int c = 0; c < width_;) {
      const int8_t L = lm[c];
      const int start = c;
      while (c < width_ && lm[c] == L) ++c;
      if (L >= 0) rowRuns[static_cast<size_t>(L)].push_back({start, c});
    }
    for (size_t L = 0; L < 4; ++L) {
      runIndex_[static_cast<size_t>(r) * 4 + L] = static_cast<uint32_t>(runs_.size());
      runs_.insert(runs_.end(), rowRuns[L].begin(), rowRuns[L].end());
    }
  }
  runIndex_[h * 4] = static_cast<uint32_t>(runs_.size());

  // Row shifts: a negative Jitter counts as none.
  jitter_.assign(4 * w, 0);
  jitter8_.assign(4 * w, 0);
  for (size_t L = 0; L < 4; ++L) {
    jitterMax_[L] = 0;
    const int32_t range = project_->Waves[L].Jitter;
    for (size_t c = 0; c < w; ++c) {
      const int32_t v = range > 0 ? random_.Random(range) : 0;
      jitter_[L * w + c] = v;
      jitter8_[L * w + c] = static_cast<uint8_t>(v);
      jitterMax_[L] = std::max(jitterMax_[L], v);
    }
    hasJitter_[L] = jitterMax_[L] > 0;
  }

  for (size_t L = 0; L < 4; ++L) {
    const int32_t cycle = project_->Waves[L].CycleDegrees;
    if (cycle > 0 && cycle <= kMaxCosTable && cycle != cosCycleOf_[L]) {
      cosCycle_[L].resize(static_cast<size_t>(2 * cycle - 1));
      for (int32_t m = -(cycle - 1); m <= cycle - 1; ++m)
        cosCycle_[L][static_cast<size_t>(m + cycle - 1)] = CosDeg(m);
      cosCycleOf_[L] = cycle;
    }
  }
  rowDy_.assign(h * 4, 0);
  rowDx_.assign(h * 4, 0);
  lastDy_.assign(h * 4, 0);
  lastDx_.assign(h * 4, 0);
  lastValid_ = false;
  prepared_ = false;
  sink_.assign(w, 0);

  int parts = threadsWanted_ > 0 ? threadsWanted_ : 1;
  if (static_cast<int64_t>(w) * static_cast<int64_t>(h) < kMinPixelsForThreads) parts = 1;
  parts = std::clamp(parts, 1, 8);
  if (!pool_ || pool_->Threads() != parts) pool_ = std::make_unique<WorkerPool>(parts);
  // Several column strips per thread, claimed as threads come free, so one thread that runs
  // late does not hold up the frame.
  strips_ = parts == 1 ? 1 : std::min(parts * 4, std::max(width_, 1));

  ready_ = true;
  // The first step's phases, as drawing it would leave them; its pixels would be replaced by
  // the still picture at once.
  StepPhases();
}

const Bitmap32& WaterRenderer::DisplayFrame() const {
  return output_.Empty() && PictureUnchanged() ? project_->Picture : output_;
}

void WaterRenderer::EnsureOutput() {
  if (output_.Width() == width_ && output_.Height() == height_) return;
  output_.SetSize(width_, height_);
  output_.Draw(0, 0, project_->Picture);
}

void WaterRenderer::SetWeather(bool on) {
  // The particles of the last frame leave the renderer's own frame with the weather that
  // drew them.
  if (!output_.Empty()) RestorePixels(output_.View(), under_);
  under_.clear();
  weatherOn_ = on;
  weatherMoved_ = false;
  drawnBoxes_.clear();
  weather_.reset();
  if (!on) return;
  const WeatherParams weather = project_ ? project_->Weather : WeatherParams{};
  if (const WeatherKind* kind = FindWeatherKind(weather.Kind)) {
    weather_ = kind->Make(random_);
    weather_->Layer = project_ ? &project_->Picture : nullptr;  // its size; the particles are drawn where the frame is
    weather_->SetCount(weather.Count);
    weather_->Init();
  }
}

std::pair<int, int> WaterRenderer::ChangedRows() const {
  if (!ready_ || !project_ || height_ <= 0) return {0, -1};
  int first = height_, last = -1;
  for (size_t L = 0; L < 4; ++L) {
    if (project_->Waves[L].CycleDegrees <= 0 || topRow_[L] > bottomRow_[L]) continue;
    first = std::min(first, std::max(0, topRow_[L] - jitterMax_[L]));
    last = std::max(last, std::min(height_ - 1, bottomRow_[L]));
  }
  return {first, last};
}

const std::vector<FrameRect>& WaterRenderer::NextFrameRegion() {
  if (!PictureUnchanged()) return region_.Build(0, 0, 0, -1, {}, {});
  PrepareFrame();
  nextBoxes_.clear();
  if (weatherOn_) {
    if (!weatherMoved_) MoveWeather();
    weatherMoved_ = true;
    ParticleBoxes(nextBoxes_);
  }
  return region_.Build(width_, height_, waterRows_, drawnBoxes_, nextBoxes_);
}

const std::vector<FrameRect>& WaterRenderer::NextWaterRows() {
  if (!PictureUnchanged()) {
    waterRows_.clear();
    return waterRows_;
  }
  PrepareFrame();
  return waterRows_;
}

// Output row c of layer L is written from the source rows c .. c + the layer's largest shift.
// A row all of whose writers keep their offsets would get the very writes of the last frame,
// over the last frame, which leaves it as it is: it is not drawn. A row some writer of which
// changed is drawn with all its writers, in their order, as a whole frame would; a writer also
// writes rows kept as they are, and those writes go to a row of nobody's (sink_), since the
// last frame's later writers of those rows are not drawn again.
void WaterRenderer::PrepareFrame() {
  if (prepared_) return;
  ComputeRowOffsets();
  const size_t h = static_cast<size_t>(height_);
  const bool compare = lastValid_ && lastDrawLayer_ == drawLayer_;
  std::vector<int32_t>& marks = dirtyCount_;  // first a difference array of the marked ranges
  marks.assign(h + 1, 0);
  // A pixel can change only where a writer that changed writes, this frame or the last (the
  // other writers write what they wrote): the columns of the changed writers' runs.
  spanLo_.assign(h, width_);
  spanHi_.assign(h, 0);
  for (size_t L = 0; L < 4; ++L) {
    if (!drawLayer_[L]) continue;
    const int jm = jitterMax_[L];
    for (int s = std::max(topRow_[L], 0); s <= std::min(bottomRow_[L], height_ - 1); ++s) {
      const Run* b = RunsBegin(s, static_cast<int>(L));
      const Run* e = RunsEnd(s, static_cast<int>(L));
      if (b == e) continue;
      const size_t at = static_cast<size_t>(s) * 4 + L;
      if (compare && rowDx_[at] == lastDx_[at] && rowDy_[at] == lastDy_[at]) continue;
      const int lo = std::max(s - jm, 0);
      ++marks[static_cast<size_t>(lo)];
      --marks[static_cast<size_t>(s) + 1];
      for (int c = lo; c <= s; ++c) {
        spanLo_[static_cast<size_t>(c)] = std::min(spanLo_[static_cast<size_t>(c)], b->x0);
        spanHi_[static_cast<size_t>(c)] = std::max(spanHi_[static_cast<size_t>(c)], (e - 1)->x1);
      }
    }
  }
  dirtyRow_.assign(h, 0);
  for (size_t c = 0, open = 0; c < h; ++c) {
    open += static_cast<size_t>(marks[c]);
    dirtyRow_[c] = open > 0;
  }
  dirtyCount_.assign(h + 1, 0);
  for (size_t c = 0; c < h; ++c) dirtyCount_[c + 1] = dirtyCount_[c] + dirtyRow_[c];
  // A layer's source row is drawn when it writes a dirty row.
  drawRow_.assign(h * 4, 0);
  for (size_t L = 0; L < 4; ++L) {
    if (!drawLayer_[L]) continue;
    const int jm = jitterMax_[L];
    for (int s = std::max(topRow_[L], 0); s <= std::min(bottomRow_[L], height_ - 1); ++s) {
      if (RunsBegin(s, static_cast<int>(L)) == RunsEnd(s, static_cast<int>(L))) continue;
      const int lo = std::max(s - jm, 0);
      if (dirtyCount_[static_cast<size_t>(s) + 1] == dirtyCount_[static_cast<size_t>(lo)]) continue;
      drawRow_[static_cast<size_t>(s) * 4 + L] = 1;
    }
  }
  waterRows_.clear();
  for (int c = 0; c < height_; ++c) {
    const int32_t lo = spanLo_[static_cast<size_t>(c)], hi = spanHi_[static_cast<size_t>(c)];
    if (lo >= hi) continue;
    FrameRect& last = waterRows_.empty() ? waterRows_.emplace_back() : waterRows_.back();
    if (last.Height > 0 && last.Y + last.Height == c && last.X == lo && last.X + last.Width == hi) {
      ++last.Height;
    } else if (last.Height == 0) {
      last = {lo, c, hi - lo, 1};
    } else {
      waterRows_.push_back({lo, c, hi - lo, 1});
    }
  }
  prepared_ = true;
}

void WaterRenderer::DrawEveryRow() {
  dirtyRow_.assign(static_cast<size_t>(height_), 1);
  drawRow_.assign(static_cast<size_t>(height_) * 4, 1);
}

void WaterRenderer::MaskChanged(int top, int bottom) {
  if (!PictureUnchanged()) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, height_ - 1);
  if (top > bottom) return;
  // The layers' writes change: the next frame draws every row.
  lastValid_ = false;
  prepared_ = false;
  const Bitmap32& mask = project_->RegionMask;
  const size_t w = static_cast<size_t>(width_);
  for (int r = top; r <= bottom; ++r) {
    int8_t* lm = layerMap_.data() + static_cast<size_t>(r) * w;
    std::fill(lm, lm + w, int8_t{-1});
    if (r >= mask.Height()) continue;
    const uint32_t* m = mask.Row(r);
    const int cols = std::min(width_, mask.Width());
    for (int c = 0; c < cols; ++c) {
      const int code = RegionCodeOf(m[c]);
      if (code != 0) lm[c] = static_cast<int8_t>(code - 1);
    }
  }
  // The runs of the rows above and below are moved over as they are; the changed rows get
  // new ones, and the index of the rows below shifts by the difference in count.
  const size_t first = static_cast<size_t>(top) * 4, after = static_cast<size_t>(bottom + 1) * 4;
  runsScratch_.assign(runs_.begin(), runs_.begin() + runIndex_[first]);
  for (int r = top; r <= bottom; ++r) {
    const int8_t* lm = layerMap_.data() + static_cast<size_t>(r) * w;
    for (int L = 0; L < 4; ++L) {
      runIndex_[static_cast<size_t>(r) * 4 + static_cast<size_t>(L)] = static_cast<uint32_t>(runsScratch_.size());
      for (int c = 0; c < width_;) {
        if (lm[c] != L) { ++c; continue; }
        const int start = c;
        while (c < width_ && lm[c] == L) ++c;
        runsScratch_.push_back({start, c});
      }
    }
  }
  const uint32_t oldAfter = runIndex_[after];
  const uint32_t newAfter = static_cast<uint32_t>(runsScratch_.size());
  runsScratch_.insert(runsScratch_.end(), runs_.begin() + oldAfter, runs_.end());
  for (size_t i = after; i < runIndex_.size(); ++i) runIndex_[i] = runIndex_[i] - oldAfter + newAfter;
  runs_.swap(runsScratch_);

  // Frames drew the changed rows, and through the row shifts up to the largest shift above
  // them, from the old layers; those rows show the still picture again until the new layers
  // draw them.
  const int32_t shift = std::max({jitterMax_[0], jitterMax_[1], jitterMax_[2], jitterMax_[3]});
  const int from = std::max(0, top - shift);
  if (!output_.Empty()) output_.DrawRect(0, from, project_->Picture, 0, from, width_, bottom - from + 1);

  topRow_.fill(kNoRow);
  bottomRow_.fill(0);
  for (int r = 0; r < height_; ++r) {
    for (size_t L = 0; L < 4; ++L) {
      const size_t at = static_cast<size_t>(r) * 4 + L;
      if (runIndex_[at] == runIndex_[at + 1]) continue;
      topRow_[L] = std::min(topRow_[L], r);
      bottomRow_[L] = std::max(bottomRow_[L], r);
    }
  }
}

void WaterRenderer::RestoreStill() {
  if (!PictureUnchanged() || output_.Empty()) return;
  output_.Draw(0, 0, project_->Picture);
  under_.clear();  // the particles went with the frame
  lastValid_ = false;
  prepared_ = false;
}

// The offsets of every layer on every row it spans. For row s and layer L:
//   x = (height - s) * freq * 360 / height + phase,  n = round(x),
//   dy = round(cos(n mod CycleDegrees) * amp),  dx = round(cos(n mod 360) * amp),
// where a perspective layer starts at amp 0 and grows by Amplitude / span per row while its
// frequency shrinks by a tenth of freq / span per row. The cosines of whole degrees come from
// tables built with CosDeg itself, so they are the very same values.
void WaterRenderer::ComputeRowOffsets() {
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    drawLayer_[L] = wave.CycleDegrees > 0 && topRow_[L] <= bottomRow_[L];
    horizontal_[L] = wave.Horizontal == 1;
    vertical_[L] = wave.Vertical == 1;
    if (!drawLayer_[L]) continue;
    const int32_t cycle = wave.CycleDegrees;
    double amp = wave.Amplitude;
    double freq = wave.Cycles / (360.0 / cycle);
    double ampStep = 0, freqStep = 0;
    const bool perspective = wave.Perspective == 1;
    if (perspective) {
      amp = 0;
      const int32_t span = bottomRow_[L] - topRow_[L];
      if (span == 0) {
        ampStep = wave.Amplitude;
        freqStep = freq;
      } else {
        ampStep = static_cast<double>(wave.Amplitude) / span;
        freqStep = freq / span;
      }
    }
    const double phase = static_cast<double>(phase_[L]);
    const double height = height_;
    const double* cosCycle = cosCycleOf_[L] == cycle ? cosCycle_[L].data() + (cycle - 1) : nullptr;
    const double* cos360 = cos360_.data() + 359;
    for (int s = topRow_[L]; s <= bottomRow_[L]; ++s) {
      if (perspective) {
        amp = amp + ampStep;
        freq = freq - freqStep / 10;
      }
      const double x = (height - s) * freq * 360 / height + phase;
      const int64_t n = RoundHalfEven(x);
      const int64_t mc = ModTrunc(n, cycle), m360 = ModTrunc(n, 360);
      const double cy = cosCycle ? cosCycle[mc] : CosDeg(static_cast<double>(mc));
      const size_t at = static_cast<size_t>(s) * 4 + L;
      rowDy_[at] = vertical_[L] ? RoundHalfEven(cy * amp) : 0;
      rowDx_[at] = horizontal_[L] ? RoundHalfEven(cos360[m360] * amp) : 0;
    }
  }
}

void WaterRenderer::StepPhases() {
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    // Both terms stay within +-2^61, so the sum cannot overflow even for absurd steps.
    constexpr int64_t kLimit = int64_t{1} << 61;
    const int64_t k = Clamp64(RoundHalfEven(wave.PhaseStep * (speed_ / 100.0)), -kLimit, kLimit);
    int64_t p = Clamp64(wave.Forward != 0 ? phase_[L] + k : phase_[L] - k, -kLimit, kLimit);
    if (wave.CycleDegrees > 0) {
      p = BoundPhase(p, wave.Cycles / (360.0 / wave.CycleDegrees), wave.CycleDegrees);
    } else {
      p %= 360;  // the layer is never drawn; only the value stays small
    }
    phase_[L] = p;
  }
}

void WaterRenderer::NextFrame() {
  if (!PictureUnchanged()) return;
  // The first frame, or the first after frames went elsewhere, starts from the still picture.
  const bool kept = !output_.Empty();
  EnsureOutput();
  DrawInto(output_.View(), kept);
}

bool WaterRenderer::DrawInto(const PixelView& target, bool kept) {
  if (!PictureUnchanged() || !target.Data || target.Width != width_ || target.Height != height_ ||
      target.Stride < static_cast<size_t>(width_))
    return false;
  if (kept) {
    // Taking the last frame's particles off leaves the clean water, which the water draws
    // over (the particles may lie on pixels the water does not rewrite, so they go first).
    RestorePixels(target, under_);
  } else {
    // A fresh image: the water starts afresh from the still picture. It reads only the
    // picture, so it draws over the copy as it would over its own last frame.
    const Bitmap32& still = project_->Picture;
    for (int y = 0; y < height_; ++y)
      std::memcpy(target.Row(y), still.Row(y), static_cast<size_t>(width_) * 4);
  }
  under_.clear();
  // Frames drawn elsewhere leave the renderer without a frame of its own: at 4K it is 33 MB
  // that nobody reads.
  if (target.Data != output_.Data()) output_ = Bitmap32();
  PrepareFrame();
  if (!kept) DrawEveryRow();
  DrawWater(target);
  if (weatherOn_) DrawWeather(target, &under_);
  return true;
}

void WaterRenderer::DrawWater(const PixelView& out) {
  out_ = out.Data;
  outStride_ = static_cast<int64_t>(out.Stride);
  PrepareFrame();
  if (width_ > 0 && height_ > 0) pool_->Run(&WaterRenderer::DrawPart, this, strips_);
  // These offsets are the last frame's now, and every row of the target holds them.
  lastDx_.swap(rowDx_);
  lastDy_.swap(rowDy_);
  lastDrawLayer_ = drawLayer_;
  lastValid_ = true;
  prepared_ = false;
  StepPhases();
}

void WaterRenderer::MoveWeather() {
  if (!weather_) return;
  weather_->SetParams(project_->Weather, speed_);
  weather_->Move();
}

// The particles where NextFrameRegion moved them, or moved now; their boxes are kept for the
// region of the frame after.
void WaterRenderer::DrawWeather(const PixelView& layer, std::vector<SavedPixel>* saved) {
  if (!weatherMoved_) MoveWeather();
  weatherMoved_ = false;
  if (weather_) weather_->Draw(layer, saved);
  ParticleBoxes(drawnBoxes_);
}

void WaterRenderer::ParticleBoxes(std::vector<FrameRect>& out) const {
  if (weather_) weather_->Boxes(out);
  else out.clear();
}

// Output pixel (c, i) is written only from column i, so column strips are independent even
// with jitter, whose writes land on other rows; each strip keeps the top-to-bottom row order.
void WaterRenderer::DrawPart(void* self, int part, int parts) {
  auto* g = static_cast<WaterRenderer*>(self);
  const int64_t w = g->width_;
  g->DrawColumns(static_cast<int>(w * part / parts), static_cast<int>(w * (part + 1) / parts));
}

void WaterRenderer::DrawColumns(int x0, int x1) {
  if (x0 >= x1) return;
  for (int s = 0; s < height_; ++s) {
    for (int L = 0; L < 4; ++L) {
      if (!drawLayer_[static_cast<size_t>(L)] || RunsBegin(s, L) == RunsEnd(s, L)) continue;
      if (!drawRow_[static_cast<size_t>(s) * 4 + static_cast<size_t>(L)]) continue;
      const size_t at = static_cast<size_t>(s) * 4 + static_cast<size_t>(L);
      const int64_t dx = rowDx_[at], dy = rowDy_[at];
      const bool h = horizontal_[static_cast<size_t>(L)], v = vertical_[static_cast<size_t>(L)];
      if (hasJitter_[static_cast<size_t>(L)] && jitterMax_[static_cast<size_t>(L)] < kNarrowJitter) {
        JitterRuns(s, L, h ? dx : 0, v ? dy : 0, x0, x1);
      } else if (hasJitter_[static_cast<size_t>(L)]) {
        if (h && v) WideJitterRuns<true, true>(s, L, dx, dy, x0, x1);
        else if (h) WideJitterRuns<true, false>(s, L, dx, dy, x0, x1);
        else if (v) WideJitterRuns<false, true>(s, L, dx, dy, x0, x1);
        else WideJitterRuns<false, false>(s, L, dx, dy, x0, x1);
      } else {
        const int a = static_cast<int>(Clamp64(s + dy, 0, height_ - 1));
        CopyRuns(s, L, dx, a, x0, x1);
      }
    }
  }
}

// A layer without jitter writes row s only: pixel i takes picture (a, d) with d = i + dx
// clamped to the row, when d is in the layer on row s and on row a. Where d is not clamped
// the pixels passing both tests are the intersection of the shifted run with the layer's
// runs on rows s and a, copied as whole segments; where d is clamped to the first or last
// column every pixel takes the same source pixel, under one precomputed test.
void WaterRenderer::CopyRuns(int s, int layer, int64_t dx, int a, int x0, int x1) {
  const int64_t w = width_;
  uint32_t* out = out_ + s * outStride_;
  const uint32_t* src = picData_ + static_cast<size_t>(a) * static_cast<size_t>(w);
  const int8_t* lmS = layerMap_.data() + static_cast<size_t>(s) * static_cast<size_t>(w);
  const int8_t* lmA = layerMap_.data() + static_cast<size_t>(a) * static_cast<size_t>(w);
  const bool leftOk = lmS[0] == layer && lmA[0] == layer;
  const bool rightOk = lmS[w - 1] == layer && lmA[w - 1] == layer;
  const Run* p = RunsBegin(s, layer);
  const Run* const pEnd = RunsEnd(s, layer);
  const Run* q = RunsBegin(a, layer);
  const Run* const qEnd = RunsEnd(a, layer);
  for (const Run* run = p; run != pEnd; ++run) {
    int64_t lo = std::max<int64_t>(run->x0, x0), hi = std::min<int64_t>(run->x1, x1);
    if (lo >= hi) continue;
    if (dx < 0) {  // i + dx < 0: the source is column 0
      const int64_t end = std::min(hi, std::max(lo, -dx));
      if (leftOk) std::fill(out + lo, out + end, src[0]);
      lo = end;
    } else if (dx > 0) {  // i + dx > w - 1: the source is the last column
      const int64_t start = std::max(lo, std::min(hi, w - dx));
      if (rightOk) std::fill(out + start, out + hi, src[w - 1]);
      hi = start;
    }
    if (lo >= hi) continue;
    const int64_t dlo = lo + dx, dhi = hi + dx;
    while (p != pEnd && p->x1 <= dlo) ++p;
    while (q != qEnd && q->x1 <= dlo) ++q;
    for (const Run *pp = p, *qq = q; pp != pEnd && qq != qEnd;) {
      const int64_t start = std::max<int64_t>({dlo, pp->x0, qq->x0});
      if (start >= dhi) break;
      const int64_t end = std::min<int64_t>({dhi, pp->x1, qq->x1});
      if (start < end) std::memcpy(out + (start - dx), src + start, static_cast<size_t>(end - start) * 4);
      if (pp->x1 < qq->x1) ++pp;
      else ++qq;
    }
  }
}

// A layer with jitter: pixel i of row s goes to row c = s - j (j the column's shift), taking
// picture (a, d) with a = s - j + dy (or c without vertical motion) and d = i + dx (or i),
// all clamped, when d is in the layer on rows c and a. With few distinct shifts the rows c
// and a of every shift are looked up once per row and layer. Where every pixel passes the
// tests (most of a run) the run is copied with one vector select per shift (SelectShifts);
// the rest of the run, near its ends and the clamped columns, is tested pixel by pixel.
// Every pixel of row s lands on its own place, so the order of the writes within the row does
// not matter. Without horizontal motion dx is 0 and without vertical motion dy is 0 here,
// which gives exactly d = i and a = c.
void WaterRenderer::JitterRuns(int s, int layer, int64_t dx, int64_t dy, int x0, int x1) {
  const int64_t w = width_, lastRow = height_ - 1;
  const int8_t L = static_cast<int8_t>(layer);
  const int shifts = jitterMax_[static_cast<size_t>(layer)] + 1;
  uint32_t* outRow[kNarrowJitter];
  const uint32_t* srcRow[kNarrowJitter];
  const int8_t* mapC[kNarrowJitter];
  const int8_t* mapA[kNarrowJitter];
  int rowC[kNarrowJitter], rowA[kNarrowJitter];
  for (int j = 0; j < shifts; ++j) {
    const int64_t c = std::max<int64_t>(s - j, 0), a = Clamp64(s - j + dy, 0, lastRow);
    rowC[j] = static_cast<int>(c);
    rowA[j] = static_cast<int>(a);
    // A row kept as it is takes none of this row's writes.
    outRow[j] = dirtyRow_[static_cast<size_t>(c)] ? out_ + c * outStride_ : sink_.data();
    srcRow[j] = picData_ + a * w;
    mapC[j] = layerMap_.data() + c * w;
    mapA[j] = layerMap_.data() + a * w;
  }
  const uint8_t* jt = jitter8_.data() + static_cast<size_t>(layer) * static_cast<size_t>(w);
  const SelectShiftsFn select = SelectShifts(shifts);
  auto pixel = [&](int64_t i, int64_t d) {
    const int j = jt[i];
    if (mapC[j][d] == L && mapA[j][d] == L) outRow[j][i] = srcRow[j][d];
  };
  // The run of the layer on row r that holds column d, as [from, to); empty when none does.
  auto runAt = [&](int r, int64_t d, int64_t& from, int64_t& to) {
    const Run* b = RunsBegin(r, layer);
    const Run* e = RunsEnd(r, layer);
    const Run* it = std::upper_bound(b, e, d, [](int64_t v, const Run& run) { return v < run.x1; });
    if (it != e && it->x0 <= d) {
      from = std::max<int64_t>(from, it->x0);
      to = std::min<int64_t>(to, it->x1);
    } else {
      to = from;
    }
  };
  for (const Run* run = RunsBegin(s, layer); run != RunsEnd(s, layer); ++run) {
    const int64_t lo = std::max<int64_t>(run->x0, x0), hi = std::min<int64_t>(run->x1, x1);
    if (lo >= hi) continue;
    // Columns whose source is clamped to the first or last column, and those in between.
    const int64_t mid0 = Clamp64(-dx, lo, hi), mid1 = Clamp64(w - dx, mid0, hi);
    for (int64_t i = lo; i < mid0; ++i) pixel(i, 0);
    // Around the middle of the unclamped columns, the source columns that lie in the layer on
    // every row any shift reads: there both tests pass for every pixel, and the run is copied
    // shift by shift.
    int64_t from = mid0 + dx, to = mid1 + dx;
    if (from < to) {
      const int64_t d = from + (to - from) / 2;
      for (int j = 0; j < shifts && from < to; ++j) {
        runAt(rowC[j], d, from, to);
        if (from < to) runAt(rowA[j], d, from, to);
      }
    }
    const int64_t fast0 = from < to ? from - dx : mid1, fast1 = from < to ? to - dx : mid1;
    for (int64_t i = mid0; i < fast0; ++i) pixel(i, i + dx);
    if (fast0 < fast1) {
      uint32_t* outAt[kNarrowJitter];
      const uint32_t* srcAt[kNarrowJitter];
      for (int j = 0; j < shifts; ++j) {
        outAt[j] = outRow[j] + fast0;
        srcAt[j] = srcRow[j] + fast0 + dx;
      }
      select(outAt, srcAt, jitter_.data() + static_cast<size_t>(layer) * static_cast<size_t>(w) + fast0, fast1 - fast0);
    }
    for (int64_t i = fast1; i < mid1; ++i) pixel(i, i + dx);
    for (int64_t i = mid1; i < hi; ++i) pixel(i, w - 1);
  }
}

// The same for shifts of any size, pixel by pixel; the layer's attributes are template
// parameters, so the loop has no branches on them.
template <bool H, bool V>
void WaterRenderer::WideJitterRuns(int s, int layer, int64_t dx, int64_t dy, int x0, int x1) {
  const int64_t w = width_, lastRow = height_ - 1;
  uint32_t* out = out_;
  const int64_t outStride = outStride_;
  const uint32_t* pic = picData_;
  const int8_t* lm = layerMap_.data();
  const int32_t* jt = jitter_.data() + static_cast<size_t>(layer) * static_cast<size_t>(w);
  const int8_t L = static_cast<int8_t>(layer);
  const uint8_t* dirty = dirtyRow_.data();
  for (const Run* run = RunsBegin(s, layer); run != RunsEnd(s, layer); ++run) {
    const int64_t lo = std::max<int64_t>(run->x0, x0), hi = std::min<int64_t>(run->x1, x1);
    for (int64_t i = lo; i < hi; ++i) {
      const int64_t j = jt[i];
      const int64_t c = std::max<int64_t>(s - j, 0);
      int64_t a = c;
      if constexpr (V) a = Clamp64(s - j + dy, 0, lastRow);
      int64_t d = i;
      if constexpr (H) d = Clamp64(i + dx, 0, w - 1);
      if (dirty[c] && lm[c * w + d] == L && lm[a * w + d] == L) out[c * outStride + i] = pic[a * w + d];
    }
  }
}

}  // namespace cv
