#include "water/SmoothWeather.h"

#include <algorithm>
#include <cmath>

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

int64_t Floor(double v) { return static_cast<int64_t>(std::floor(v)); }

// The box of pixels whose centres lie within reach of the span [left, right] x [top, bottom].
PixelBox BoxAround(double left, double top, double right, double bottom, double reach) {
  return {Floor(left - reach - 0.5), Floor(top - reach - 0.5), Floor(right + reach + 0.5) + 1,
          Floor(bottom + reach + 0.5) + 1};
}

// The box limited to the image.
PixelBox Clip(PixelBox b, int64_t w, int64_t h) {
  return {std::max<int64_t>(b.x0, 0), std::max<int64_t>(b.y0, 0), std::min<int64_t>(b.x1, w),
          std::min<int64_t>(b.y1, h)};
}

// The pixel moved towards white by k / 256 (0 < k <= 256) in each colour channel, its alpha
// byte kept: c + (255 - c) x k / 256, rounded. Red and blue share one multiply in 16-bit lanes
// ((255 - c) x 256 + 128 fits); no lane carries into the next, as the result stays within 255.
inline uint32_t LightenPixel(uint32_t p, uint32_t k) {
  const uint32_t inv = ~p;
  const uint32_t rb = (((inv & 0x00FF00FFu) * k + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t g = (((inv & 0x0000FF00u) * k + 0x00008000u) >> 8) & 0x0000FF00u;
  return p + rb + g;
}

// Lightens pixel (x, y), which lies in onto, by the share a (0..1), saving its old value.
inline void Lighten(const PixelView& onto, int64_t x, int64_t y, double a, std::vector<SavedPixel>* saved) {
  const int k = static_cast<int>(a * 256.0 + 0.5);
  if (k <= 0) return;
  uint32_t& p = onto.Row(static_cast<int>(y))[x];
  if (saved) saved->push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), p});
  p = LightenPixel(p, static_cast<uint32_t>(std::min(k, 256)));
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

void SmoothWeather::Draw(const PixelView& onto, std::vector<SavedPixel>* saved) const {
  if (!onto.Data || onto.Width != width_ || onto.Height != height_) return;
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

PixelBox BoxOf(const Streak& s) {
  return BoxAround(std::min(s.tx, s.hx), s.ty, std::max(s.tx, s.hx), s.hy, s.halfWidth + 0.5);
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

// A streak is a line of width 2 x HalfWidth from tail to head, box-filtered: a pixel's
// coverage is HalfWidth + 1/2 less its centre's distance from the segment (within 0..1), so
// a thin line shares its weight between the two pixels it passes between. The brightness
// rises from a fifth at the tail to all of it at the head, which reads as a falling drop.
// The fall leans at most 45 degrees (|slant| <= 1), so the streak is walked row by row, each
// row over the few columns within reach of its centre line.
void SmoothRain::DrawStreaks(const PixelView& onto, std::vector<SavedPixel>* saved) const {
  if (!onto.Data || onto.Width != Width() || onto.Height != Height()) return;
  const double norm = std::sqrt(1.0 + slant_ * slant_);
  const double ux = slant_ / norm, uy = 1.0 / norm;
  for (const Drop& d : drops_) {
    const Streak s = StreakOf(*this, d);
    const PixelBox box = Clip(BoxOf(s), onto.Width, onto.Height);
    if (box.x0 >= box.x1 || box.y0 >= box.y1) continue;
    const double length = (s.hy - s.ty) * norm, reach = s.halfWidth + 0.5;
    const double across = reach * norm + 1.0;  // columns either side of the centre line
    for (int64_t y = box.y0; y < box.y1; ++y) {
      const double yc = static_cast<double>(y) + 0.5;
      const double xa = s.hx + slant_ * (std::clamp(yc, s.ty, s.hy) - s.hy);
      const int64_t x0 = std::max(box.x0, Floor(xa - across)), x1 = std::min(box.x1, Floor(xa + across) + 1);
      for (int64_t x = x0; x < x1; ++x) {
        const double vx = static_cast<double>(x) + 0.5 - s.tx, vy = yc - s.ty;
        const double along = std::clamp(vx * ux + vy * uy, 0.0, length);
        const double ex = vx - ux * along, ey = vy - uy * along;
        const double coverage = reach - std::sqrt(ex * ex + ey * ey);
        if (coverage <= 0) continue;
        const double t = length > 0 ? along / length : 1.0;
        Lighten(onto, x, y, std::min(coverage, 1.0) * s.brightness * (0.2 + 0.8 * t), saved);
      }
    }
  }
}

// A ring is the ellipse's outline one pixel wide, anti-aliased: a pixel's distance from the
// ellipse is taken to first order, g / |grad g| for g = (dx / rx)^2 + (dy / ry)^2 - 1, and its
// coverage is 1 less that distance. Pixels of no layer are left alone.
void SmoothRain::DrawRings(const PixelView& onto, std::vector<SavedPixel>* saved) const {
  if (!onto.Data || onto.Width != Width() || onto.Height != Height()) return;
  for (const Ring& r : rings_) {
    const RingShape s = ShapeOf(r);
    if (s.brightness <= 0 || s.rx <= 0) continue;
    const PixelBox box = Clip(BoxOf(s), onto.Width, onto.Height);
    const double ax = 1.0 / (s.rx * s.rx), ay = 1.0 / (s.ry * s.ry);
    for (int64_t y = box.y0; y < box.y1; ++y) {
      const double dy = static_cast<double>(y) + 0.5 - s.cy;
      for (int64_t x = box.x0; x < box.x1; ++x) {
        if (MaskRings && !IsWater(x, y)) continue;
        const double dx = static_cast<double>(x) + 0.5 - s.cx;
        const double g = dx * dx * ax + dy * dy * ay - 1.0;
        const double gx = dx * ax, gy = dy * ay;
        const double grad = 2.0 * std::sqrt(gx * gx + gy * gy);
        if (grad < 1e-9) continue;
        const double coverage = 1.0 - std::abs(g) / grad;
        if (coverage <= 0) continue;
        Lighten(onto, x, y, coverage * s.brightness, saved);
      }
    }
  }
}

void SmoothRain::DrawOn(const PixelView& onto, std::vector<SavedPixel>* saved) const {
  DrawRings(onto, saved);
  DrawStreaks(onto, saved);
}

void SmoothRain::StreakBoxes(std::vector<FrameRect>& out) const {
  out.clear();
  for (const Drop& d : drops_) AddBox(out, BoxOf(StreakOf(*this, d)), Width(), Height());
}

void SmoothRain::AddBoxes(std::vector<FrameRect>& out) const {
  for (const Ring& r : rings_) AddBox(out, BoxOf(ShapeOf(r)), Width(), Height());
  for (const Drop& d : drops_) AddBox(out, BoxOf(StreakOf(*this, d)), Width(), Height());
}

// ---- SmoothSnow ----

namespace {

PixelBox BoxOf(const SmoothSnow::Flake& f) {
  const double x = SmoothSnow::DrawnX(f);
  return BoxAround(x, f.Y, x, f.Y, f.Radius + 0.5);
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

// A flake is a disc whose whiteness falls off smoothly from its centre: full within a quarter
// of its radius, none beyond half a pixel outside it (smoothstep between), so even the
// smallest flakes are round and soft rather than one square pixel.
void SmoothSnow::DrawOn(const PixelView& onto, std::vector<SavedPixel>* saved) const {
  for (const Flake& f : flakes_) {
    const PixelBox box = Clip(BoxOf(f), onto.Width, onto.Height);
    const double cx = DrawnX(f), outer = f.Radius + 0.5, span = outer - 0.25 * f.Radius;
    for (int64_t y = box.y0; y < box.y1; ++y) {
      const double dy = static_cast<double>(y) + 0.5 - f.Y;
      for (int64_t x = box.x0; x < box.x1; ++x) {
        const double dx = static_cast<double>(x) + 0.5 - cx;
        const double t = (outer - std::sqrt(dx * dx + dy * dy)) / span;
        if (t <= 0) continue;
        const double s = std::min(t, 1.0);
        Lighten(onto, x, y, f.Opacity * s * s * (3.0 - 2.0 * s), saved);
      }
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
