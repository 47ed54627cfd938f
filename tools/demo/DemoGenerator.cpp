// Makes the content of the demo screensaver from nothing but code: three procedurally painted
// picture projects (a lake under mountains with snow, a harbour in the rain, a waterfall
// pool), two plain pictures (JPEG and GIF), a synthesized looping water sound and a short
// music track, and the settings that show them all. `cvtool pack` then appends them to a
// copy of the engine as Demo.scr.
//
//   cvdemo_gen --out DIR [--placeholder-form FILE.cvu]
//
// writes DIR/content/* and DIR/content/settings.ini (and a minimal "MainWindow" form where
// asked). Everything is seeded, so two runs give the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/Bitmap32.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "picture/PictureProjectWriter.h"
#include "picture/PictureProject.h"

namespace fs = std::filesystem;
using cv::Bitmap32;

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

// ------------------------------------------------------------------------------------------
// Painting helpers

struct Rgbf {
  double r, g, b;
};

uint32_t Pack(Rgbf c) {
  auto ch = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return cv::Rgb(ch(c.r), ch(c.g), ch(c.b));
}
Rgbf Unpack(uint32_t c) { return {double(cv::RedOf(c)), double(cv::GreenOf(c)), double(cv::BlueOf(c))}; }
Rgbf Mix(Rgbf a, Rgbf b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgbf Scale(Rgbf a, double k) { return {a.r * k, a.g * k, a.b * k}; }

void VerticalGradient(Bitmap32& b, int y0, int y1, Rgbf top, Rgbf bottom) {
  for (int y = std::max(0, y0); y < std::min(b.Height(), y1); ++y) {
    const uint32_t c = Pack(Mix(top, bottom, double(y - y0) / std::max(1, y1 - y0 - 1)));
    std::fill(b.Row(y), b.Row(y) + b.Width(), c);
  }
}

void FillRect(Bitmap32& b, int x0, int y0, int x1, int y1, uint32_t c) {
  for (int y = std::max(0, y0); y < std::min(b.Height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(b.Width(), x1); ++x) b.Row(y)[x] = c;
}

void FillCircle(Bitmap32& b, double cx, double cy, double r, const std::function<uint32_t(int, int, double)>& shade,
                double squash = 1.0) {
  for (int y = std::max(0, int(cy - r * squash)); y <= std::min(b.Height() - 1, int(cy + r * squash)); ++y)
    for (int x = std::max(0, int(cx - r)); x <= std::min(b.Width() - 1, int(cx + r)); ++x) {
      const double d = std::hypot(x - cx, (y - cy) / squash) / r;
      if (d <= 1.0) b.Row(y)[x] = shade(x, y, d);
    }
}

// Fills a polygon (even-odd rule) by scanlines.
void FillPolygon(Bitmap32& b, const std::vector<std::array<double, 2>>& pts, uint32_t c) {
  for (int y = 0; y < b.Height(); ++y) {
    const double sy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      const auto& p = pts[i];
      const auto& q = pts[(i + 1) % pts.size()];
      if ((p[1] <= sy && q[1] > sy) || (q[1] <= sy && p[1] > sy))
        xs.push_back(p[0] + (sy - p[1]) / (q[1] - p[1]) * (q[0] - p[0]));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      for (int x = std::max(0, int(std::ceil(xs[i] - 0.5))); x < std::min(b.Width(), int(std::ceil(xs[i + 1] - 0.5))); ++x)
        b.Row(y)[x] = c;
  }
}

void Line(Bitmap32& b, double x0, double y0, double x1, double y1, uint32_t c, int width = 1) {
  const int n = int(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
  for (int i = 0; i <= n; ++i) {
    const double t = double(i) / n;
    const int x = int(x0 + (x1 - x0) * t);
    const int y = int(y0 + (y1 - y0) * t);
    FillRect(b, x - width / 2, y - width / 2, x - width / 2 + width, y - width / 2 + width, c);
  }
}

// A ridge line across the width by midpoint displacement: heights in pixels from the top.
std::vector<double> Ridge(std::mt19937& rng, int width, double base, double rough) {
  int n = 1;
  while (n < width) n *= 2;
  std::vector<double> h(size_t(n) + 1, base);
  std::uniform_real_distribution<double> u(-1, 1);
  h[0] = base + u(rng) * rough;
  h[size_t(n)] = base + u(rng) * rough;
  for (int step = n; step > 1; step /= 2, rough *= 0.55)
    for (int i = 0; i < n; i += step)
      h[size_t(i + step / 2)] = (h[size_t(i)] + h[size_t(i + step)]) / 2 + u(rng) * rough;
  h.resize(size_t(width));
  return h;
}

// Noise texture added to a region, so JPEG and the waves have detail to move.
void Grain(Bitmap32& b, int y0, int y1, std::mt19937& rng, int amount) {
  std::uniform_int_distribution<int> u(-amount, amount);
  for (int y = std::max(0, y0); y < std::min(b.Height(), y1); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const int d = u(rng);
      const uint32_t c = b.Row(y)[x];
      auto ch = [d](int v) { return static_cast<uint8_t>(std::clamp(v + d, 0, 255)); };
      b.Row(y)[x] = cv::Rgb(ch(cv::RedOf(c)), ch(cv::GreenOf(c)), ch(cv::BlueOf(c)));
    }
}

// Paints rows [horizon, end) as the reflection of the rows above the horizon, tinted.
void Reflect(Bitmap32& b, int horizon, int end, Rgbf tint, double strength) {
  for (int y = horizon; y < std::min(end, b.Height()); ++y) {
    const int src = std::max(0, 2 * horizon - y - 1);
    const double fade = double(y - horizon) / std::max(1, end - horizon);
    for (int x = 0; x < b.Width(); ++x) {
      const Rgbf c = Unpack(b.Row(src)[x]);
      b.Row(y)[x] = Pack(Mix(Scale(c, 0.8), tint, strength + (1 - strength) * fade * 0.6));
    }
  }
}

void MaskRect(Bitmap32& mask, int x0, int y0, int x1, int y1, int code) {
  FillRect(mask, x0, y0, x1, y1, cv::RegionPixelOf(code));
}

cv::WaveParams Wave(int amp, int cycles, int step, bool forward, bool h, bool v, bool persp, int jitter) {
  cv::WaveParams w;
  w.Amplitude = amp;
  w.Cycles = cycles;
  w.PhaseStep = step;
  w.Forward = forward ? 1 : 0;
  w.Horizontal = h;
  w.Vertical = v;
  w.Perspective = persp;
  w.CycleDegrees = 360;
  w.Jitter = jitter;
  return w;
}

struct Scene {
  Bitmap32 picture;
  Bitmap32 mask;
  std::array<cv::WaveParams, 4> waves{};
  cv::WeatherParams weather{};
  std::string title, description;
};

// ------------------------------------------------------------------------------------------
// Scenes

Scene Lake() {
  std::mt19937 rng(101);
  Scene s;
  s.title = "Mountain Lake";
  s.description = "A still lake under snowy peaks.";
  Bitmap32& b = s.picture;
  b.SetSize(kW, kH);
  const int horizon = 400;
  VerticalGradient(b, 0, horizon, {30, 60, 120}, {190, 210, 235});
  FillCircle(b, 980, 120, 46, [](int, int, double d) { return Pack(Mix({255, 250, 225}, {240, 220, 170}, d * d)); });
  // Far range, bluish, with snow above a line.
  auto far = Ridge(rng, kW, 230, 90);
  auto near = Ridge(rng, kW, 320, 60);
  for (int x = 0; x < kW; ++x) {
    for (int y = int(far[size_t(x)]); y < horizon; ++y) {
      const bool snow = y < 250 - 0.15 * (far[size_t(x)] - 160);  // snow above the snowline
      b.Row(y)[x] = Pack(snow ? Rgbf{240, 245, 252} : Mix({110, 125, 160}, {80, 95, 130}, double(y) / horizon));
    }
    for (int y = int(near[size_t(x)]); y < horizon; ++y)
      b.Row(y)[x] = Pack(Mix({60, 80, 70}, {30, 50, 40}, double(y - near[size_t(x)]) / 80));
  }
  // A line of dark firs at the shore.
  std::uniform_real_distribution<double> hgt(18, 46);
  for (int x = 0; x < kW; x += 9) {
    const double h = hgt(rng);
    FillPolygon(b, {{double(x - 7), double(horizon)}, {double(x + 7), double(horizon)}, {double(x), horizon - h}}, cv::Rgb(20, 45, 30));
  }
  Grain(b, 0, horizon, rng, 4);
  Reflect(b, horizon, kH, {40, 70, 110}, 0.25);
  Grain(b, horizon, kH, rng, 6);
  s.mask.SetSize(kW, kH);
  MaskRect(s.mask, 0, horizon + 2, kW, 560, 1);   // far water: gentle, in perspective
  MaskRect(s.mask, 0, 560, kW, kH, 2);             // near water: larger ripples
  s.waves[0] = Wave(3, 40, 6, true, true, true, true, 0);
  s.waves[1] = Wave(5, 18, 10, true, true, true, false, 1);
  s.waves[2] = Wave(0, 1, 0, true, false, false, false, 0);
  s.waves[3] = s.waves[2];
  s.weather = {cv::kWeatherSnow, 350, 6, 90, 0, 0};
  return s;
}

Scene Harbour() {
  std::mt19937 rng(202);
  Scene s;
  s.title = "Harbour";
  s.description = "Boats at the pier in the rain.";
  Bitmap32& b = s.picture;
  b.SetSize(kW, kH);
  const int horizon = 380;
  VerticalGradient(b, 0, horizon, {95, 105, 115}, {165, 170, 175});
  auto hills = Ridge(rng, kW, 330, 40);
  for (int x = 0; x < kW; ++x)
    for (int y = int(hills[size_t(x)]); y < horizon; ++y) b.Row(y)[x] = Pack({70, 85, 80});
  // Town at the waterline: little houses.
  std::uniform_int_distribution<int> hw(20, 44), hh(18, 50), col(0, 3);
  const uint32_t walls[] = {cv::Rgb(200, 180, 150), cv::Rgb(170, 80, 60), cv::Rgb(220, 215, 200), cv::Rgb(120, 140, 160)};
  for (int x = 0; x < kW;) {
    const int w = hw(rng), h = hh(rng);
    FillRect(b, x, horizon - h, x + w - 2, horizon, walls[col(rng)]);
    FillPolygon(b, {{double(x - 2), double(horizon - h)}, {double(x + w), double(horizon - h)}, {double(x + w / 2 - 1), double(horizon - h - 12)}}, cv::Rgb(90, 50, 40));
    x += w;
  }
  Grain(b, 0, horizon, rng, 3);
  // Boats on the water, drawn before the reflection so they mirror.
  Reflect(b, horizon, kH, {45, 60, 70}, 0.35);
  auto boat = [&](double cx, double wl, double len, uint32_t hull) {
    FillPolygon(b, {{cx - len / 2, wl - 22}, {cx + len / 2, wl - 22}, {cx + len / 2 - 18, wl + 6}, {cx - len / 2 + 12, wl + 6}}, hull);
    FillRect(b, int(cx - len / 5), int(wl - 42), int(cx + len / 6), int(wl - 22), cv::Rgb(235, 235, 230));
    Line(b, cx, wl - 22, cx, wl - 150, cv::Rgb(60, 50, 40), 3);
    FillPolygon(b, {{cx + 3, wl - 145}, {cx + 3, wl - 35}, {cx + len / 2.4, wl - 35}}, cv::Rgb(240, 236, 220));
    // Its reflection, broken up a little.
    FillPolygon(b, {{cx - len / 2 + 12, wl + 6}, {cx + len / 2 - 18, wl + 6}, {cx + len / 2 - 10, wl + 30}, {cx - len / 2 + 6, wl + 30}}, Pack(Scale(Unpack(hull), 0.55)));
  };
  boat(300, 470, 220, cv::Rgb(150, 30, 30));
  boat(720, 520, 260, cv::Rgb(30, 60, 130));
  // The pier on the right, on posts.
  FillRect(b, 900, 440, kW, 456, cv::Rgb(110, 80, 55));
  for (int x = 910; x < kW; x += 48) FillRect(b, x, 456, x + 8, 600, cv::Rgb(70, 50, 35));
  Grain(b, horizon, kH, rng, 6);
  s.mask.SetSize(kW, kH);
  MaskRect(s.mask, 0, horizon + 2, kW, kH, 1);          // open water
  MaskRect(s.mask, 900, 456, kW, kH, 2);                  // under the pier: choppy, jittered
  // The boats' hulls above the waterline stay still (no layer).
  MaskRect(s.mask, 190, 440, 410, 476, 0);
  MaskRect(s.mask, 590, 490, 850, 526, 0);
  s.waves[0] = Wave(4, 30, 9, true, true, true, true, 0);
  s.waves[1] = Wave(3, 50, 14, false, true, false, false, 3);
  s.waves[2] = Wave(0, 1, 0, true, false, false, false, 0);
  s.waves[3] = s.waves[2];
  s.weather = {cv::kWeatherRain, 420, 12, 80, 14, 0};
  return s;
}

Scene Waterfall() {
  std::mt19937 rng(303);
  Scene s;
  s.title = "Waterfall Pool";
  s.description = "A waterfall pours into a green pool.";
  Bitmap32& b = s.picture;
  b.SetSize(kW, kH);
  VerticalGradient(b, 0, 200, {120, 170, 220}, {200, 225, 240});
  // Cliffs: two rock masses with a gap in the middle for the fall.
  auto rock = [&](int x0, int x1) {
    for (int y = 60; y < 540; ++y)
      for (int x = x0; x < x1; ++x) {
        const double n = std::sin(x * 0.05 + y * 0.02) * 12 + std::sin(y * 0.13) * 8;
        b.Row(y)[x] = Pack({105 + n, 95 + n, 85 + n});
      }
  };
  rock(0, 560);
  rock(720, kW);
  // Foliage along the cliff tops and sides.
  std::uniform_real_distribution<double> ux(0, kW), uy(40, 420), ur(10, 34), ug(0.6, 1.0);
  for (int i = 0; i < 160; ++i) {
    const double x = ux(rng), y = uy(rng);
    if (x > 540 && x < 740) continue;
    const double g = ug(rng);
    FillCircle(b, x, y, ur(rng), [g](int, int, double d) { return Pack(Scale({40, 120, 50}, g * (1.1 - 0.4 * d))); });
  }
  // The fall: bright vertical streaks.
  std::uniform_int_distribution<int> streak(0, 60);
  for (int x = 560; x < 720; ++x) {
    const int v = streak(rng);
    for (int y = 60; y < 540; ++y) b.Row(y)[x] = Pack({170.0 + v, 200.0 + v / 2.0, 225.0 + v / 2.0});
  }
  Grain(b, 0, 540, rng, 5);
  // The pool: deep green, lighter foam where the fall lands.
  VerticalGradient(b, 540, kH, {30, 90, 85}, {15, 55, 60});
  FillCircle(b, 640, 548, 150, [](int, int, double d) { return Pack(Mix({235, 245, 245}, {40, 110, 100}, std::min(1.0, d * d * 1.2))); }, 0.3);
  Grain(b, 540, kH, rng, 7);
  s.mask.SetSize(kW, kH);
  MaskRect(s.mask, 560, 60, 720, 540, 3);   // the fall: fast vertical flow, jittered columns
  MaskRect(s.mask, 0, 542, kW, kH, 1);      // the pool: ripples
  s.waves[0] = Wave(4, 25, 7, true, true, true, true, 0);
  s.waves[1] = Wave(0, 1, 0, true, false, false, false, 0);
  s.waves[2] = Wave(6, 12, 24, false, false, true, false, 4);
  s.waves[3] = s.waves[1];
  s.weather = {cv::kWeatherNone, 0, 0, 90, 0, 0};
  return s;
}

Bitmap32 Sunset() {
  std::mt19937 rng(404);
  Bitmap32 b(kW, kH);
  VerticalGradient(b, 0, 430, {60, 40, 110}, {250, 150, 80});
  FillCircle(b, 640, 430, 90, [](int, int, double d) { return Pack(Mix({255, 240, 170}, {255, 170, 90}, d)); });
  VerticalGradient(b, 430, kH, {200, 110, 70}, {40, 30, 70});
  for (int y = 440; y < kH; y += 6) Line(b, 640 - (y - 420) * 0.6, y, 640 + (y - 420) * 0.6, y, cv::Rgb(255, 200, 120), 2);
  Grain(b, 0, kH, rng, 3);
  return b;
}

// A night sky in few colours, as a GIF must be.
Bitmap32 Night() {
  std::mt19937 rng(505);
  Bitmap32 b(kW, kH);
  for (int y = 0; y < kH; ++y) {
    const int level = y * 24 / kH;  // 24 bands of blue
    std::fill(b.Row(y), b.Row(y) + kW, cv::Rgb(uint8_t(5 + level * 2), uint8_t(10 + level * 3), uint8_t(40 + level * 5)));
  }
  std::uniform_int_distribution<int> ux(0, kW - 1), uy(0, 520);
  for (int i = 0; i < 400; ++i) b.SetPixel(ux(rng), uy(rng), cv::Rgb(255, 255, 230));
  FillCircle(b, 300, 150, 60, [](int x, int y, double) {
    return std::hypot(x - 325.0, y - 140.0) < 55 ? cv::Rgb(20, 30, 80) : cv::Rgb(250, 245, 210);
  });
  FillRect(b, 0, 560, kW, kH, cv::Rgb(10, 12, 20));
  for (int x = 40; x < kW; x += 140) FillPolygon(b, {{double(x - 50), 560.0}, {double(x + 50), 560.0}, {double(x), 430.0}}, cv::Rgb(8, 30, 20));
  return b;
}

// ------------------------------------------------------------------------------------------
// Sound

void PutWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { f.put(char(v)); f.put(char(v >> 8)); };
  const uint32_t bytes = uint32_t(samples.size() * 2);
  f.write("RIFF", 4); u32(36 + bytes); f.write("WAVEfmt ", 8); u32(16); u16(1); u16(1);
  u32(uint32_t(rate)); u32(uint32_t(rate * 2)); u16(2); u16(16); f.write("data", 4); u32(bytes);
  for (int16_t s : samples) u16(uint16_t(s));
  if (!f) throw std::runtime_error("Unable to write to " + path);
}

// Water: low-passed noise that swells and bubbles; the ends are cross-faded so the loop
// has no click.
std::vector<int16_t> WaterSound(int rate, double seconds) {
  std::mt19937 rng(606);
  std::normal_distribution<double> noise(0, 1);
  const int n = int(rate * seconds);
  std::vector<double> v(static_cast<size_t>(n));
  double lp1 = 0, lp2 = 0;
  for (int i = 0; i < n; ++i) {
    lp1 += 0.08 * (noise(rng) - lp1);
    lp2 += 0.02 * (noise(rng) - lp2);
    const double swell = 0.6 + 0.4 * std::sin(2 * M_PI * i / n * 3);
    v[size_t(i)] = (lp1 * 0.7 + lp2 * 2.0) * swell;
  }
  std::uniform_int_distribution<int> at(0, n - 2000);
  for (int k = 0; k < 14; ++k) {  // bubbles: short rising chirps
    const int start = at(rng);
    for (int i = 0; i < 1200; ++i) {
      const double t = double(i) / rate;
      v[size_t(start + i)] += 0.5 * std::sin(2 * M_PI * (300 + 2500 * t) * t) * std::exp(-i / 250.0);
    }
  }
  const int fade = rate / 5;
  std::vector<int16_t> out(size_t(n - fade));
  for (int i = 0; i < n - fade; ++i) {
    double s = v[size_t(i)];
    if (i < fade) s = s * double(i) / fade + v[size_t(n - fade + i)] * (1 - double(i) / fade);
    out[size_t(i)] = int16_t(std::clamp(s * 9000, -32000.0, 32000.0));
  }
  return out;
}

// Music: a gentle arpeggio over four chords with soft bell-like notes.
std::vector<int16_t> MusicTrack(int rate, double seconds) {
  const int n = int(rate * seconds);
  std::vector<double> v(size_t(n), 0.0);
  const double chords[4][3] = {{220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {196.0, 246.94, 329.63}};
  const double beat = 0.25;
  for (int k = 0; k * beat < seconds; ++k) {
    const auto& ch = chords[(k / 8) % 4];
    const double f = ch[k % 3] * ((k % 6) < 3 ? 1 : 2);
    const int start = int(k * beat * rate);
    for (int i = 0; i < int(rate * 1.2) && start + i < n; ++i) {
      const double t = double(i) / rate;
      v[size_t(start + i)] += 0.22 * std::exp(-t * 3.0) * (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t));
    }
  }
  std::vector<int16_t> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double edge = std::min(1.0, std::min(i, n - i) / (0.05 * rate));
    out[size_t(i)] = int16_t(std::clamp(v[size_t(i)] * edge * 26000, -32000.0, 32000.0));
  }
  return out;
}

// ------------------------------------------------------------------------------------------

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("Unable to write to " + path);
}

int Usage() {
  std::cerr << "usage: cvdemo_gen --out DIR [--placeholder-form FILE.cvu]\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, form;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--out") out = argv[i + 1];
    else if (k == "--placeholder-form") form = argv[i + 1];
    else return Usage();
  }
  if (out.empty() || argc % 2 == 0) return Usage();
  try {
    const fs::path content = fs::path(out) / "content";
    fs::create_directories(content);
    auto at = [&](const std::string& name) { return (content / name).string(); };

    // The projects name their sound as the author's machine stored it; the runtime finds it
    // by its bare name in the work folder.
    const std::string sound = "C:\\Program Files\\Corvane\\sounds\\water.wav";
    struct Made { std::string file; Scene scene; };
    std::vector<Made> scenes;
    scenes.push_back({"lake.cvp", Lake()});
    scenes.push_back({"harbour.cvp", Harbour()});
    scenes.push_back({"waterfall.cvp", Waterfall()});
    for (Made& m : scenes) {
      cv::CvpContent c = cv::MakeCvpContent(m.scene.picture, m.scene.mask, m.scene.waves, m.scene.weather, 88);
      c.Title = m.scene.title;
      c.Description = m.scene.description;
      c.SoundFile = sound;
      cv::WriteCvpFile(at(m.file), c);
    }
    WriteBytes(at("sunset.jpg"), cv::EncodeJpeg(Sunset(), 90));
    WriteBytes(at("night.gif"), cv::EncodeGif(Night()));
    PutWav(at("water.wav"), WaterSound(22050, 3.0), 22050);
    PutWav(at("music.wav"), MusicTrack(22050, 8.0), 22050);

    // The settings that show everything: every picture in list order, fades, fitting with
    // the aspect ratio kept, water sounds and the music track.
    std::ofstream settings(at("settings.ini"), std::ios::binary | std::ios::trunc);
    settings << "[General]\r\nProductName=Demo Waters\r\nPublisher=cvsaver demo\r\n"
                "Website=https://example.org/\r\n"
                "[Default]\r\nStretch=1\r\nProportional=1\r\nSound=1\r\nMusic=1\r\nAnimation=1\r\n"
                "Random=1\r\nDuration=8\r\nTransition=1\r\nSpeed=100\r\nShowImageMode=1\r\n"
                "[Advance]\r\nPreviewFile=sunset.jpg\r\nMusicFile=music.wav;\r\nMusicMode=1\r\n"
                "[Build]\r\nBuildMethod=1\r\n";
    if (!settings) throw std::runtime_error("Unable to write to " + at("settings.ini"));
    if (!form.empty()) {
      // FIXME: a bare placeholder until the demo's own form definition file is in the tree.
      std::ofstream f(form, std::ios::binary | std::ios::trunc);
      f << "object MainWindow: TfmForm\r\n  Caption = 'Demo Waters'\r\n  ClientHeight = 200\r\n"
           "  ClientWidth = 320\r\nend\r\n";
    }
    std::cout << "demo content: " << content.string() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "cvdemo_gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
