#include "water/SmoothWeather.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "picture/PictureProject.h"
#include "water/WaterMath.h"
#include "water/Weather.h"

namespace cv {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Streaks longer than this are cut to it: the editor's longest drops are 160 rows, and a
// hostile drop length must not make a frame walk millions of rows.
constexpr double kMaxStreakRows = 256;

// Pixels x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
  int64_t x0, y0, x1, y1;
};

// floor and ceil without a library call (the baseline processor has no rounding instruction);
// the values are a few thousand pixels at most.
int64_t Floor(double v) {
  const int64_t n = static_cast<int64_t>(v);
  return static_cast<double>(n) > v ? n - 1 : n;
}

int64_t Ceil(double v) {
  const int64_t n = static_cast<int64_t>(v);
  return static_cast<double>(n) < v ? n + 1 : n;
}

// The pixels whose centres (i + 1/2) lie within reach of the span [left, right] x [top, bottom].
PixelBox BoxAround(double left, double top, double right, double bottom, double reach) {
  return {Ceil(left - reach - 0.5), Ceil(top - reach - 0.5), Floor(right + reach - 0.5) + 1,
          Floor(bottom + reach - 0.5) + 1};
}

// The box limited to the image.
PixelBox Clip(PixelBox b, int64_t w, int64_t h) {
  return {std::max<int64_t>(b.x0, 0), std::max<int64_t>(b.y0, 0), std::min<int64_t>(b.x1, w),
          std::min<int64_t>(b.y1, h)};
}

// Four pixels from (x0, y) of onto (within the row) moved towards white by the shares a (0..1
// each), their alpha bytes kept: c + (255 - c) x k / 256 for k = round(256 a), rounded, in
// 16-bit lanes (red and blue together, then green; (255 - c) x 256 + 128 fits, and no lane
// carries into the next as the result stays within 255). SSE2, which every x86-64 processor
// has. Their old values go to saved when it is set.
__attribute__((always_inline)) inline void Lighten4(const PixelView& onto, int64_t x0, int64_t y, __m128 a,
                                                    std::vector<SavedQuad>* saved) {
  const size_t offset = static_cast<size_t>(y) * onto.Stride + static_cast<size_t>(x0);
  uint32_t* p = onto.Data + offset;
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (saved) {
    saved->push_back({offset, {}});
    _mm_storeu_si128(reinterpret_cast<__m128i*>(saved->back().Old), old);
  }
  a = _mm_min_ps(_mm_max_ps(a, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128i k = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(256.0f)), _mm_set1_ps(0.5f)));
  const __m128i k2 = _mm_or_si128(k, _mm_slli_epi32(k, 16));  // k in both halves of each lane
  const __m128i inv = _mm_xor_si128(old, _mm_set1_epi32(-1));
  const __m128i half = _mm_set1_epi16(128), even = _mm_set1_epi32(0x00FF00FF);
  const __m128i rb =
      _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(inv, even), k2), half), 8), even);
  const __m128i green = _mm_and_si128(_mm_srli_epi32(inv, 8), _mm_set1_epi32(0xFF));
  const __m128i g = _mm_slli_epi32(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(green, k2), half), 8), 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_add_epi32(old, _mm_or_si128(rb, g)));
}

// The offsets from a centre cx of the centres of columns x .. x + 3.
inline __m128 ColumnOffsets(int64_t x, double cx) {
  return _mm_add_ps(_mm_set1_ps(static_cast<float>(static_cast<double>(x) + 0.5 - cx)), _mm_setr_ps(0.f, 1.f, 2.f, 3.f));
}

// Lightens columns x0 <= x < x1 of row y of onto (0 <= x0, x1 <= its width, which is at
// least four), four at a time: share4(x) gives the shares (0..1) of columns x .. x + 3,
// computed without a branch. Particles are a few pixels wide, so their runs are short:
// per-run work, not the arithmetic, is what a particle costs, and four columns at once keep
// both small. A run's last few columns are the lanes of the four that end it, or at the right
// edge the last four of the row, the lanes outside the run left as they are.
template <class Share4>
__attribute__((always_inline)) inline void LightenRun(const PixelView& onto, int64_t y, int64_t x0, int64_t x1,
                                                      std::vector<SavedQuad>* saved, Share4 share4) {
  if (x0 >= x1) return;
  int64_t x = x0;
  for (; x + 4 <= x1; x += 4) Lighten4(onto, x, y, share4(x), saved);
  if (x == x1) return;
  const int64_t from = std::min<int64_t>(x, onto.Width - 4);
  const __m128 columns = _mm_add_ps(_mm_set1_ps(static_cast<float>(from)), _mm_setr_ps(0.f, 1.f, 2.f, 3.f));
  const __m128 keep = _mm_and_ps(_mm_cmpge_ps(columns, _mm_set1_ps(static_cast<float>(x))),
                                 _mm_cmplt_ps(columns, _mm_set1_ps(static_cast<float>(x1))));
  Lighten4(onto, from, y, _mm_and_ps(share4(from), keep), saved);
}

void AddBox(std::vector<FrameRect>& out, const PixelBox& b, int64_t w, int64_t h) {
  AddClippedBox(out, b.x0, b.y0, b.x1, b.y1, w, h);
}

}  // namespace

// ---- SmoothWeather ----

void SmoothWeather::SetCount(int32_t n) { count_ = std::clamp(n, 0, kMaxParticles); }

void SmoothWeather::SetArea(int width, int height, const int8_t* water) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  water_ = water;
}

void SmoothWeather::Init() { Place(count_); }

void SmoothWeather::SetParams(const WeatherParams& params, int32_t speed) {
  Speed = speed;
  SpeedLevel = params.SpeedLevel;
}

// A negative animation speed holds the weather still rather than sending it up for good.
void SmoothWeather::Move() { MoveBy(std::max(0.0, WeatherStep(SpeedLevel, Speed))); }

void RestoreQuads(const PixelView& view, const std::vector<SavedQuad>& saved) {
  for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    std::memcpy(view.Data + it->Offset, it->Old, sizeof it->Old);
}

void SmoothWeather::Draw(const PixelView& onto, std::vector<SavedQuad>* saved) const {
  if (!onto.Data || onto.Width != width_ || onto.Height != height_ || onto.Width < 4) return;
  DrawOn(onto, saved);
}

void SmoothWeather::Boxes(std::vector<FrameRect>& out) const {
  out.clear();
  AddBoxes(out);
}

bool SmoothWeather::IsWater(int64_t x, int64_t y) const {
  return water_ && x >= 0 && y >= 0 && x < width_ && y < height_ &&
         water_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] >= 0;
}

const int8_t* SmoothWeather::WaterRow(int64_t y) const {
  return water_ && y >= 0 && y < height_ ? water_ + static_cast<size_t>(y) * static_cast<size_t>(width_) : nullptr;
}

double SmoothWeather::Uniform() { return random_.Next32() * (1.0 / 4294967296.0); }

// ---- SmoothRain ----

namespace {

// A streak: from its tail (upper end) to its head along the fall, with its half width and
// brightness.
struct Streak {
  double tx, ty, hx, hy, halfWidth, brightness;
};

Streak StreakOf(const SmoothRain& rain, const SmoothRain::Drop& d) {
  const double rows = rain.StreakRows(d);
  return {d.X - rain.Slant() * rows, d.Y - rows, d.X, d.Y, d.HalfWidth, d.Brightness};
}

// The rows whose centres lie within half a row of the streak's ends, and on each the four
// columns from the first within reach of the centre line there.
PixelBox BoxOf(const Streak& s, double slant, double norm) {
  const double span = (s.halfWidth + 0.5) * norm;
  const double lean = 0.5 * std::abs(slant);  // the centre line half a row beyond the ends
  return {Ceil(std::min(s.tx, s.hx) - lean - span - 0.5), Ceil(s.ty - 1.0),
          Ceil(std::max(s.tx, s.hx) + lean - span - 0.5) + 4, Floor(s.hy) + 1};
}

// A ring at its age: centre, radii and brightness. It spreads fast at first and slows down
// (the radius follows 1 - (1 - t)^2 of its life t) while it fades (as (1 - t)^2).
struct RingShape {
  double cx, cy, rx, ry, brightness;
};

RingShape ShapeOf(const SmoothRain::Ring& r) {
  const double t = std::clamp(r.Age / r.Life, 0.0, 1.0), left = 1.0 - t;
  const double rx = r.Radius * (0.15 + 0.85 * (1.0 - left * left));
  return {r.X, r.Y, rx, rx * SmoothRain::kRingFlattening, r.Brightness * left * left};
}

PixelBox BoxOf(const RingShape& s) { return BoxAround(s.cx - s.rx, s.cy - s.ry, s.cx + s.rx, s.cy + s.ry, 1.0); }

}  // namespace

void SmoothRain::SetParams(const WeatherParams& params, int32_t speed) {
  SmoothWeather::SetParams(params, speed);
  slant_ = CosDeg(180.0 - static_cast<double>(params.Angle));
  length_ = std::max(0.0, static_cast<double>(params.DropLength) / 10.0);
}

double SmoothRain::StreakRows(const Drop& d) const {
  return std::clamp(d.LengthFactor * d.Fall / 3.0 * length_, 1.0, kMaxStreakRows);
}

void SmoothRain::Place(int32_t count) {
  drops_.assign(static_cast<size_t>(count), Drop{});
  for (Drop& d : drops_) Respawn(d, true);
  rings_.clear();
  rings_.reserve(static_cast<size_t>(kMaxParticles));
}

// A new drop of a random depth z: the near ones (z towards 1) fall faster, streak longer,
// shine brighter and land lower in the picture, the nearest below its bottom. Its column is
// taken so that the columns where drops cross the picture are spread evenly for any slant.
// anywhere: somewhere on its way (when the weather starts), else just above the picture.
void SmoothRain::Respawn(Drop& d, bool anywhere) {
  const double w = Width(), h = Height();
  const double z = Uniform();
  d.Fall = 3.0 * (2.0 + 2.0 * z);
  d.LengthFactor = 1.0 + 3.0 * Uniform();
  d.Brightness = 0.22 + 0.4 * z + 0.15 * Uniform();
  d.HalfWidth = 0.35 + 0.4 * z;
  d.LandY = h * (0.2 + z + 0.2 * (Uniform() - 0.5));
  const double rows = StreakRows(d);
  d.Y = anywhere ? Uniform() * (std::min(d.LandY, h) + rows) - rows : -Uniform() * d.Fall * 1.5;
  const double travel = slant_ * (std::min(d.LandY, h + rows) - d.Y);
  const double lo = std::min(0.0, -travel) - 2.0, hi = std::max(w, w - travel) + 2.0;
  d.X = lo + Uniform() * (hi - lo);
}

void SmoothRain::MoveBy(double step) {
  const double h = Height();
  const double scale = std::clamp(h / 1080.0, 0.5, 2.0);
  for (Drop& d : drops_) {
    const double dy = d.Fall * step;
    if (d.LandY < h) {
      if (d.Y + dy < d.LandY) {
        d.Y += dy;
        d.X += slant_ * dy;
        continue;
      }
      const double x = d.X + slant_ * (d.LandY - d.Y);
      if (IsWater(Floor(x), Floor(d.LandY)) && rings_.size() < static_cast<size_t>(kMaxParticles)) {
        const double depth = std::clamp(d.LandY / h, 0.0, 1.0);
        Ring r;
        r.X = x;
        r.Y = d.LandY;
        r.Life = 28.0 + 24.0 * Uniform();
        r.Radius = scale * (1.5 + 7.5 * depth) * (0.75 + 0.5 * Uniform());
        r.Brightness = (0.25 + 0.25 * Uniform()) * (0.6 + 0.4 * depth);
        rings_.push_back(r);
      }
      Respawn(d, false);
      continue;
    }
    // Landing below the picture: gone once its tail has left.
    d.Y += dy;
    d.X += slant_ * dy;
    if (d.Y - StreakRows(d) > h) Respawn(d, false);
  }
  for (size_t i = 0; i < rings_.size();) {
    Ring& r = rings_[i];
    r.Age += step;
    if (r.Age >= r.Life) {
      r = rings_.back();
      rings_.pop_back();
    } else {
      ++i;
    }
  }
}

// A streak is a line of width 2 x HalfWidth from tail to head, box-filtered across: a
// pixel's coverage is HalfWidth + 1/2 less the distance of its centre from the line (within
// 0..1), so a thin line shares its weight between the two pixels it passes between. Along the
// line the weight is the row's: it rises from a fifth at the tail to all of it at the head,
// which reads as a falling drop, and the end rows take the share of the row the streak covers.
// The fall leans at most 45 degrees (|slant| <= 1), so the distance from the line is the
// horizontal one times cos of the lean (1 / norm), and a row's pixels within reach are at most
// 2 x 1.25 x sqrt 2 < 4 columns: four pixels a row, in one step.
void SmoothRain::DrawStreaks(const PixelView& onto, std::vector<SavedQuad>* saved) const {
  if (!onto.Data || onto.Width != Width() || onto.Height != Height() || onto.Width < 4) return;
  const double norm = std::sqrt(1.0 + slant_ * slant_), invNorm = 1.0 / norm;
  const __m128 lanes = _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f), sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f);
  const __m128 n = _mm_set1_ps(static_cast<float>(invNorm));
  // Truncation is floor for positive values: columns are shifted by this much first.
  constexpr double kShift = 1 << 20;
  for (const Drop& d : drops_) {
    const Streak s = StreakOf(*this, d);
    const PixelBox box = Clip(BoxOf(s, slant_, norm), onto.Width, onto.Height);
    if (box.x0 >= box.x1 || box.y0 >= box.y1) continue;
    const double rows = s.hy - s.ty, invRows = 1.0 / rows, reach = s.halfWidth + 0.5, span = reach * norm;
    const __m128 r = _mm_set1_ps(static_cast<float>(reach));
    const auto row = [&](int64_t y, double xa, double w) __attribute__((always_inline)) {
      // The first column within reach: ceil(xa - span - 1/2), near enough as floor(xa - span
      // + 1/2) (a column of share 0 more or less).
      const int64_t x0 = static_cast<int64_t>(xa - span + 0.5 + kShift) - static_cast<int64_t>(kShift);
      const __m128 wt = _mm_set1_ps(static_cast<float>(w));
      const auto share4 = [&](int64_t x) {
        const __m128 off = _mm_add_ps(_mm_set1_ps(static_cast<float>(static_cast<double>(x) - xa)), lanes);
        const __m128 dist = _mm_mul_ps(_mm_andnot_ps(sign, off), n);
        return _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_sub_ps(r, dist), _mm_setzero_ps()), one), wt);
      };
      if (x0 >= 0 && x0 + 4 <= onto.Width)
        Lighten4(onto, x0, y, share4(x0), saved);
      else
        LightenRun(onto, y, std::max<int64_t>(x0, 0), std::min<int64_t>(x0 + 4, onto.Width), saved, share4);
    };
    // The rows within half a row of an end take the share of the row the streak covers; on
    // those between, the centre line's column and the weight step by the same amount a row.
    const auto endRow = [&](int64_t y) {
      const double yc = static_cast<double>(y) + 0.5;
      const double ends = std::clamp(yc - s.ty + 0.5, 0.0, 1.0) * std::clamp(s.hy - yc + 0.5, 0.0, 1.0);
      row(y, s.tx + slant_ * (yc - s.ty), s.brightness * (0.2 + 0.8 * std::clamp((yc - s.ty) * invRows, 0.0, 1.0)) * ends);
    };
    const int64_t inner0 = std::clamp<int64_t>(Ceil(s.ty), box.y0, box.y1);           // yc >= ty + 1/2
    const int64_t inner1 = std::clamp<int64_t>(Floor(s.hy - 1.0) + 1, inner0, box.y1);  // yc <= hy - 1/2
    for (int64_t y = box.y0; y < inner0; ++y) endRow(y);
    const double yc0 = static_cast<double>(inner0) + 0.5;
    double xa = s.tx + slant_ * (yc0 - s.ty);
    const double step = 0.8 * s.brightness * invRows;
    double weight = s.brightness * 0.2 + step * (yc0 - s.ty);
    for (int64_t y = inner0; y < inner1; ++y, xa += slant_, weight += step) row(y, xa, weight);
    for (int64_t y = inner1; y < box.y1; ++y) endRow(y);
  }
}

// A ring is the ellipse's outline one pixel wide, anti-aliased: a pixel's distance from the
// ellipse is taken to first order, g / |grad g| for g = (dx / rx)^2 + (dy / ry)^2 - 1, and its
// coverage is 1 less that distance. Only the band between the ellipses one pixel outside and
// one inside is walked (what lies within one pixel of an ellipse lies between them), a span
// either side on each row. Pixels of no layer are left alone.
void SmoothRain::DrawRings(const PixelView& onto, std::vector<SavedQuad>* saved) const {
  if (!onto.Data || onto.Width != Width() || onto.Height != Height() || onto.Width < 4) return;
  for (size_t i = 0; i < rings_.size(); ++i) {
    const RingShape s = ShapeOf(rings_[i]);
    if (s.brightness * 256.0 < 3.0 || s.rx <= 0) continue;  // faded out: below 1 % it cannot be seen
    const PixelBox box = Clip(BoxOf(s), onto.Width, onto.Height);
    const double ax = 1.0 / (s.rx * s.rx), ay = 1.0 / (s.ry * s.ry);
    const double ox = s.rx + 1.0, oy = s.ry + 1.0, ix = s.rx - 1.0, iy = s.ry - 1.0;
    const double invOy2 = 1.0 / (oy * oy), invIy2 = ix > 0 && iy > 0 ? 1.0 / (iy * iy) : 0.0;
    for (int64_t y = box.y0; y < box.y1; ++y) {
      const double dy = static_cast<double>(y) + 0.5 - s.cy;
      const double qo = 1.0 - dy * dy * invOy2;
      if (qo <= 0) continue;
      const double outer = ox * std::sqrt(qo);
      const double qi = invIy2 > 0 ? 1.0 - dy * dy * invIy2 : 0.0;
      const double inner = qi > 0 ? ix * std::sqrt(qi) : 0.0;
      const int8_t* water = WaterRow(y);
      if (MaskRings && !water) continue;
      const bool masked = MaskRings;
      const __m128 ddy = _mm_set1_ps(static_cast<float>(dy)), fx = _mm_set1_ps(static_cast<float>(ax));
      const __m128 fy = _mm_set1_ps(static_cast<float>(ay)), shade = _mm_set1_ps(static_cast<float>(s.brightness));
      const auto share4 = [&](int64_t x) {
        const __m128 dx = ColumnOffsets(x, s.cx);
        const __m128 g = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(dx, dx), fx), _mm_mul_ps(_mm_mul_ps(ddy, ddy), fy)),
                                    _mm_set1_ps(1.0f));
        const __m128 gx = _mm_mul_ps(dx, fx), gy = _mm_mul_ps(ddy, fy);
        const __m128 grad = _mm_max_ps(_mm_mul_ps(_mm_set1_ps(2.0f), _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy)))),
                                       _mm_set1_ps(1e-9f));
        __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), g), grad)), shade);
        if (masked) {
          // The four water bytes (the run's four lie in the row) as lane masks: all ones on water.
          int32_t bytes;
          std::memcpy(&bytes, water + x, 4);
          __m128i on = _mm_cmpgt_epi8(_mm_cvtsi32_si128(bytes), _mm_set1_epi8(-1));
          on = _mm_unpacklo_epi8(on, on);
          a = _mm_and_ps(a, _mm_castsi128_ps(_mm_unpacklo_epi16(on, on)));
        }
        return a;
      };
      // The left span, then the right one (from where the left ends, should they meet).
      const int64_t left0 = std::max(box.x0, Ceil(s.cx - outer - 0.5));
      const int64_t left1 = std::min(box.x1, Floor(s.cx - inner - 0.5) + 1);
      const int64_t right0 = std::max({box.x0, left1, Ceil(s.cx + inner - 0.5)});
      const int64_t right1 = std::min(box.x1, Floor(s.cx + outer - 0.5) + 1);
      LightenRun(onto, y, left0, left1, saved, share4);
      LightenRun(onto, y, right0, right1, saved, share4);
    }
  }
}

void SmoothRain::DrawOn(const PixelView& onto, std::vector<SavedQuad>* saved) const {
  DrawRings(onto, saved);
  DrawStreaks(onto, saved);
}

void SmoothRain::StreakBoxes(std::vector<FrameRect>& out) const {
  out.clear();
  const double norm = std::sqrt(1.0 + slant_ * slant_);
  for (const Drop& d : drops_) AddBox(out, BoxOf(StreakOf(*this, d), slant_, norm), Width(), Height());
}

void SmoothRain::AddBoxes(std::vector<FrameRect>& out) const {
  for (const Ring& r : rings_) AddBox(out, BoxOf(ShapeOf(r)), Width(), Height());
  const double norm = std::sqrt(1.0 + slant_ * slant_);
  for (const Drop& d : drops_) AddBox(out, BoxOf(StreakOf(*this, d), slant_, norm), Width(), Height());
}

// ---- SmoothSnow ----

namespace {

// How far beyond its radius a flake's soft edge reaches.
constexpr double kFlakeEdge = 0.6;

PixelBox BoxOf(const SmoothSnow::Flake& f) {
  const double x = SmoothSnow::DrawnX(f);
  return BoxAround(x, f.Y, x, f.Y, f.Radius + kFlakeEdge);
}

}  // namespace

double SmoothSnow::DrawnX(const Flake& f) { return f.X + f.Sway * std::sin(f.SwayPhase); }

void SmoothSnow::Place(int32_t count) {
  flakes_.assign(static_cast<size_t>(count), Flake{});
  for (Flake& f : flakes_) Respawn(f, true);
}

// A new flake of a random depth z: the near ones (z towards 1) are larger, fall faster, sway
// wider and are whiter; each sways on a period of 60 to 150 steps. The fall is 1.5 to 4.5 rows a frame at step 1, on average classic's 3.
void SmoothSnow::Respawn(Flake& f, bool anywhere) {
  const double z = Uniform();
  f.Radius = kMinRadius + (kMaxRadius - kMinRadius) * z;
  f.Fall = 1.5 + 3.0 * z;
  f.Sway = (0.8 + 2.2 * Uniform()) * (0.6 + 0.8 * z);
  f.SwayPhase = kTwoPi * Uniform();
  f.SwayRate = kTwoPi / (60.0 + 90.0 * Uniform());
  // A wind of at most half the sway's fastest: every flake still turns back and forth.
  f.Drift = (Uniform() - 0.5) * f.Sway * f.SwayRate;
  f.Opacity = 0.5 + 0.45 * z;
  f.X = Uniform() * Width();
  f.Y = anywhere ? Uniform() * Height() : -f.Radius - 1.0 - 2.0 * Uniform();
}

void SmoothSnow::MoveBy(double step) {
  const double w = Width(), h = Height();
  for (Flake& f : flakes_) {
    f.Y += f.Fall * step;
    f.X += f.Drift * step;
    f.SwayPhase += f.SwayRate * step;
    if (f.SwayPhase >= kTwoPi) f.SwayPhase -= kTwoPi;
    const double margin = f.Radius + f.Sway + 2.0;
    if (f.X < -margin) f.X += w + 2 * margin;
    if (f.X > w + margin) f.X -= w + 2 * margin;
    if (f.Y - f.Radius - 1.0 > h) Respawn(f, false);
  }
}

// A flake is a disc whose whiteness falls off smoothly from its centre: full within 0.55 of
// its radius, none kFlakeEdge beyond it (smoothstep between), so even the smallest flakes are
// round and soft rather than one square pixel, and the large ones read as flakes, not dots.
void SmoothSnow::DrawOn(const PixelView& onto, std::vector<SavedQuad>* saved) const {
  for (size_t i = 0; i < flakes_.size(); ++i) {
    const Flake& f = flakes_[i];
    const PixelBox box = Clip(BoxOf(f), onto.Width, onto.Height);
    const double cx = DrawnX(f), outer = f.Radius + kFlakeEdge, span = outer - 0.55 * f.Radius;
    const double invSpan = 1.0 / span;
    for (int64_t y = box.y0; y < box.y1; ++y) {
      const double dy = static_cast<double>(y) + 0.5 - f.Y;
      const __m128 ddy = _mm_set1_ps(static_cast<float>(dy)), o = _mm_set1_ps(static_cast<float>(outer));
      const __m128 is = _mm_set1_ps(static_cast<float>(invSpan)), op = _mm_set1_ps(static_cast<float>(f.Opacity));
      LightenRun(onto, y, box.x0, box.x1, saved, [&](int64_t x) {
        const __m128 dx = ColumnOffsets(x, cx);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(ddy, ddy)));
        const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(o, d), is), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        // smoothstep: t^2 (3 - 2t)
        return _mm_mul_ps(op, _mm_mul_ps(_mm_mul_ps(t, t), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_add_ps(t, t))));
      });
    }
  }
}

void SmoothSnow::AddBoxes(std::vector<FrameRect>& out) const {
  for (const Flake& f : flakes_) AddBox(out, BoxOf(f), Width(), Height());
}

std::unique_ptr<SmoothWeather> MakeSmoothWeather(int32_t kind, RandomGenerator& random) {
  switch (kind) {
    case kWeatherSnow:
      return std::make_unique<SmoothSnow>(random);
    case kWeatherRain:
      return std::make_unique<SmoothRain>(random);
    default:
      return nullptr;
  }
}

}  // namespace cv
