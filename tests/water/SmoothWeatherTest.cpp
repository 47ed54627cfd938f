// The smooth quality's rain and snow: rings only on water, anti-aliased streaks along the
// set angle, flakes of several sizes whose small ones fall slower, the weather record's count
// and speed as classic reads them, and the particles taken off again and covered by the
// frame's region when the smooth renderer draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "picture/PictureProject.h"
#include "water/SmoothWater.h"
#include "water/SmoothWeather.h"
#include "water/WaterMath.h"

namespace cv {
namespace {

WeatherParams RainRecord(int32_t count, int32_t level, int32_t angle, int32_t length) {
  return {kWeatherRain, count, level, angle, length, 0};
}

// A width x height water map whose columns below split are water (layer 0), the rest land.
std::vector<int8_t> HalfWater(int width, int height, int split) {
  std::vector<int8_t> map(static_cast<size_t>(width) * static_cast<size_t>(height), -1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < split; ++x) map[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 0;
  return map;
}

// How far a colour channel of the frame was lightened from a black picture (0..255).
int Lit(const Bitmap32& frame, int x, int y) { return RedOf(frame.Pixel(x, y)); }

// Rain over a picture whose left half is water: the rings are drawn on the water only,
// though many spread across the shore (so a ring drawn without the mask would be caught, as
// the unmasked variant shows), and no ring starts on land: drops landing there vanish.
TEST(SmoothRain, RingsAppearOnlyOnWaterPixels) {
  const int w = 160, h = 120, split = 80;
  const std::vector<int8_t> water = HalfWater(w, h, split);
  for (const bool masked : {true, false}) {
    RandomGenerator random(11);
    SmoothRain rain(random);
    rain.SetArea(w, h, water.data());
    rain.SetParams(RainRecord(600, 14, 100, 14), 100);
    rain.SetCount(600);
    rain.Init();
    rain.MaskRings = masked;
    int64_t ringPixels = 0, onLand = 0, acrossShore = 0;
    for (int frame = 0; frame < 300; ++frame) {
      rain.Move();
      Bitmap32 frameImage(w, h, 0);
      rain.DrawRings(frameImage.View());
      for (const SmoothRain::Ring& r : rain.Rings()) {
        ASSERT_TRUE(rain.IsWater(static_cast<int64_t>(std::floor(r.X)), static_cast<int64_t>(std::floor(r.Y))))
            << "a ring at (" << r.X << ", " << r.Y << "), on land, frame " << frame;
        acrossShore += r.X + r.Radius > split;
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (frameImage.Pixel(x, y) != 0) {
            ++ringPixels;
            onLand += x >= split;
          }
    }
    EXPECT_GT(ringPixels, 1000);
    EXPECT_GT(acrossShore, 50) << "rings must reach the shore for the test to mean anything";
    if (masked)
      EXPECT_EQ(onLand, 0) << "ring pixels on land";
    else
      EXPECT_GT(onLand, 0) << "the unmasked rings cross the shore; the test would catch them";
  }
}

// The same through the smooth renderer, with the water from the project's mask: every pixel
// a frame changes outside the streaks' boxes belongs to a ring, and lies on water.
TEST(SmoothRain, TheRendererRingsOnlyItsLayers) {
  PictureProject p;
  const int w = 160, h = 120;
  p.Picture.SetSize(w, h, Rgb(30, 40, 50));
  p.RegionMask.SetSize(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) p.RegionMask.SetPixel(x, y, RegionPixelOf(1 + y * 4 / h));
  p.Waves = {};  // still water: what changes is the weather
  p.Weather = RainRecord(500, 14, 90, 14);
  p.Speed = 100;
  SmoothWater water;
  water.SetSeed(3);
  water.Start(p);
  auto* rain = dynamic_cast<SmoothRain*>(water.WeatherEffect());
  ASSERT_NE(rain, nullptr);
  std::vector<FrameRect> streaks;
  std::vector<uint8_t> inStreak;
  int64_t ringPixels = 0;
  for (int frame = 0; frame < 200; ++frame) {
    water.NextFrame();
    rain->StreakBoxes(streaks);
    inStreak.assign(static_cast<size_t>(w * h), 0);
    for (const FrameRect& r : streaks)
      for (int y = r.Y; y < r.Y + r.Height; ++y)
        std::fill_n(inStreak.begin() + y * w + r.X, r.Width, 1);
    const Bitmap32& f = water.DisplayFrame();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (f.Pixel(x, y) == p.Picture.Pixel(x, y) || inStreak[static_cast<size_t>(y * w + x)]) continue;
        ++ringPixels;
        ASSERT_NE(RegionCodeOf(p.RegionMask.Pixel(x, y)), 0) << "(" << x << ", " << y << "), frame " << frame;
      }
  }
  EXPECT_GT(ringPixels, 500);
}

// One drop on black, for each angle: its pixels line up along the angle's slant (classic's:
// -cos(angle) columns a row), some of them only partly covered (the edges of a line between
// pixel centres), all grey with their alpha byte kept, brighter towards the lower end.
TEST(SmoothRain, StreaksAreAntiAliasedAndFollowTheAngle) {
  for (const int angle : {90, 60, 120, 45, 135}) {
    for (const uint32_t alpha : {0xFF000000u, 0u}) {
      const int w = 120, h = 100;
      RandomGenerator random(1);
      SmoothRain rain(random);
      rain.SetArea(w, h, nullptr);
      rain.SetParams(RainRecord(1, 10, angle, 20), 100);
      rain.SetCount(1);
      rain.Init();
      SmoothRain::Drop& d = rain.Drops()[0];
      d = {60.3, 70.0, 9.0, 3.0, 1.0, 0.5, 1000.0};
      ASSERT_DOUBLE_EQ(rain.StreakRows(d), 18.0);
      Bitmap32 frame(w, h, alpha);
      rain.Draw(frame.View());
      double sum = 0, sx = 0, sy = 0;
      int partial = 0, lit = 0;
      int64_t upper = 0, lower = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t c = frame.Pixel(x, y);
          ASSERT_EQ(c & 0xFF000000u, alpha);
          ASSERT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c));
          const int v = Lit(frame, x, y);
          if (v == 0) continue;
          ++lit;
          partial += v < 120;
          sum += v;
          sx += v * (x + 0.5);
          sy += v * (y + 0.5);
          (y < 61 ? upper : lower) += v;
        }
      ASSERT_GT(lit, 18) << "angle " << angle;
      EXPECT_GT(partial, 4) << "angle " << angle << ": no partly covered pixels";
      EXPECT_GT(lower, upper) << "angle " << angle;
      // The slope of the weighted least-squares line x = a + b y through the lit pixels.
      const double mx = sx / sum, my = sy / sum;
      double sxy = 0, syy = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int v = Lit(frame, x, y);
          sxy += v * (x + 0.5 - mx) * (y + 0.5 - my);
          syy += v * (y + 0.5 - my) * (y + 0.5 - my);
        }
      EXPECT_NEAR(sxy / syy, -CosDeg(angle), 0.06) << "angle " << angle;
      EXPECT_NEAR(my, 70.0 - 9.0, 2.5) << "angle " << angle << ": the streak's middle";
    }
  }
}

// The drops differ in speed, length and brightness, faster ones longer and brighter; their
// fall per frame is classic's: 3 x size (2..4) x the speed level's step, 9 x step on average.
TEST(SmoothRain, DropsVaryAndFallAtClassicSpeeds) {
  struct Case { int32_t level, speed; };
  for (const Case c : {Case{10, 100}, Case{1, 100}, Case{20, 100}, Case{12, 50}}) {
    const int w = 1920, h = 1080;
    RandomGenerator random(7);
    SmoothRain rain(random);
    rain.SetArea(w, h, nullptr);
    rain.SetParams(RainRecord(1000, c.level, 90, 14), c.speed);
    rain.SetCount(1000);
    rain.Init();
    const std::vector<SmoothRain::Drop> before = rain.Drops();
    rain.Move();
    const double step = WeatherStep(c.level, c.speed);
    double fell = 0;
    int moved = 0;
    double minFall = 1e9, maxFall = 0, minRows = 1e9, maxRows = 0, minB = 1, maxB = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      const SmoothRain::Drop& d = rain.Drops()[i];
      if (d.Y < before[i].Y) continue;  // landed and came back at the top
      fell += d.Y - before[i].Y;
      ++moved;
      minFall = std::min(minFall, d.Fall), maxFall = std::max(maxFall, d.Fall);
      minRows = std::min(minRows, rain.StreakRows(d)), maxRows = std::max(maxRows, rain.StreakRows(d));
      minB = std::min(minB, d.Brightness), maxB = std::max(maxB, d.Brightness);
    }
    ASSERT_GT(moved, 900);
    EXPECT_NEAR(fell / moved, 9.0 * step, 0.4 * step) << "level " << c.level;
    EXPECT_GE(minFall, 6.0);
    EXPECT_LE(maxFall, 12.0);
    EXPECT_GT(maxFall - minFall, 5.0);
    EXPECT_GT(maxRows / minRows, 5.0);
    EXPECT_GT(maxB - minB, 0.4);
  }
}

// The count is classic's: at most 1000, never negative, one particle each.
TEST(SmoothWeather, CountIsCappedAndNeverNegative) {
  struct Case { int32_t asked, kept; };
  for (const Case c : {Case{5000, 1000}, Case{350, 350}, Case{0, 0}, Case{-5, 0}}) {
    RandomGenerator random(1);
    SmoothRain rain(random);
    SmoothSnow snow(random);
    for (SmoothWeather* weather : {static_cast<SmoothWeather*>(&rain), static_cast<SmoothWeather*>(&snow)}) {
      weather->SetArea(64, 48, nullptr);
      weather->SetCount(c.asked);
      weather->Init();
    }
    EXPECT_EQ(rain.Drops().size(), static_cast<size_t>(c.kept));
    EXPECT_EQ(snow.Flakes().size(), static_cast<size_t>(c.kept));
  }
}

// Flakes of several sizes from 1.5 to 5 pixels across; the small ones fall slower, the mean
// fall is classic's 3 x step; each sways from side to side.
TEST(SmoothSnow, SeveralSizesSmallOnesSlowerSwayingSideways) {
  const int w = 1920, h = 1080;
  RandomGenerator random(5);
  SmoothSnow snow(random);
  snow.SetArea(w, h, nullptr);
  snow.SetParams({kWeatherSnow, 900, 6, 90, 0, 0}, 100);
  snow.SetCount(900);
  snow.Init();
  const double step = WeatherStep(6, 100);
  std::vector<SmoothSnow::Flake> before = snow.Flakes();
  snow.Move();
  // Speeds by size, in three bands of radius.
  std::array<double, 3> fell{}, n{};
  double all = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const SmoothSnow::Flake& f = snow.Flakes()[i];
    ASSERT_GE(f.Radius, 0.75);
    ASSERT_LE(f.Radius, 2.5);
    if (f.Y < before[i].Y) continue;
    const size_t band = std::min<size_t>(2, static_cast<size_t>((f.Radius - 0.75) / (1.75 / 3)));
    fell[band] += f.Y - before[i].Y;
    n[band] += 1;
    all += f.Y - before[i].Y;
  }
  for (double count : n) ASSERT_GT(count, 100) << "every size band is there";
  EXPECT_LT(fell[0] / n[0], fell[1] / n[1]);
  EXPECT_LT(fell[1] / n[1], fell[2] / n[2]);
  EXPECT_LT(fell[0] / n[0], 0.6 * fell[2] / n[2]) << "small flakes must be clearly slower";
  EXPECT_NEAR(all / (n[0] + n[1] + n[2]), 3.0 * step, 0.2 * step);

  // Over 600 frames each flake is drawn moving left and right in turn.
  snow.SetCount(20);
  snow.Init();
  std::vector<double> last(20), lastStep(20, 0);
  std::vector<int> turns(20, 0);
  for (size_t i = 0; i < 20; ++i) last[i] = SmoothSnow::DrawnX(snow.Flakes()[i]);
  for (int frame = 0; frame < 600; ++frame) {
    snow.Move();
    for (size_t i = 0; i < 20; ++i) {
      const double x = SmoothSnow::DrawnX(snow.Flakes()[i]), dx = x - last[i];
      if (std::abs(dx) > 50) lastStep[i] = 0;  // wrapped round the picture
      else if (dx * lastStep[i] < 0) ++turns[i];
      if (std::abs(dx) <= 50) lastStep[i] = dx;
      last[i] = x;
    }
  }
  EXPECT_GE(*std::min_element(turns.begin(), turns.end()), 2) << "every flake turns at least twice";
}

// A small and a large flake on black: both soft (brightest at the centre, partly lit around
// it) and round (as wide as tall), the large one covering several times the pixels.
TEST(SmoothSnow, FlakesAreSoftRoundDiscs) {
  const int w = 40, h = 40;
  std::array<int, 2> area{};
  for (const int big : {0, 1}) {
    RandomGenerator random(2);
    SmoothSnow snow(random);
    snow.SetArea(w, h, nullptr);
    snow.SetCount(1);
    snow.Init();
    SmoothSnow::Flake& f = snow.Flakes()[0];
    f = {};
    f.X = 20.5;
    f.Y = 20.5;
    f.Sway = 0;
    f.Opacity = 1.0;
    f.Radius = big ? SmoothSnow::kMaxRadius : SmoothSnow::kMinRadius;
    Bitmap32 frame(w, h, 0xFF000000u);
    snow.Draw(frame.View());
    int x0 = w, x1 = -1, y0 = h, y1 = -1, partial = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int v = Lit(frame, x, y);
        if (v == 0) continue;
        ++area[static_cast<size_t>(big)];
        partial += v < 200;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    EXPECT_EQ(Lit(frame, 20, 20), 255);
    EXPECT_EQ(x1 - x0, y1 - y0);
    EXPECT_EQ(x0 + x1, 40) << "centred on pixel 20";
    EXPECT_GE(partial, 4);
  }
  EXPECT_GT(area[1], 4 * area[0]);
}

// A smooth scene with moving water in its lower sixth, a still pond above it, and rain or snow: every pixel that changes from
// one frame to the next lies in the region the renderer gave for it, which is far less than
// the picture; the kept image and the renderer's own frame agree; and the particles are taken
// off again once the weather is switched off (the renderer's own frame is then the weatherless
// renderer's).
TEST(SmoothWeather, RendererRegionCoversTheParticlesAndTakesThemOff) {
  for (const int32_t kind : {kWeatherRain, kWeatherSnow}) {
    PictureProject p;
    const int w = 480, h = 360;
    p.Picture.SetSize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p.Picture.SetPixel(x, y, 0xFF000000u | Rgb(static_cast<uint8_t>(x / 2), static_cast<uint8_t>(y), 90));
    p.RegionMask.SetSize(w, h, 0);
    for (int y = 300; y < h; ++y)
      for (int x = 0; x < w; ++x) p.RegionMask.SetPixel(x, y, RegionPixelOf(1));
    for (int y = 150; y < 200; ++y)  // a still pond: water, though not in the moving rows
      for (int x = 0; x < 240; ++x) p.RegionMask.SetPixel(x, y, RegionPixelOf(2));
    WaveParams wave;
    wave.Amplitude = 3;
    wave.Cycles = 6;
    wave.PhaseStep = 15;
    wave.Forward = 1;
    wave.Horizontal = 1;
    wave.Vertical = 1;
    wave.CycleDegrees = 360;
    p.Waves = {};
    p.Waves[0] = wave;
    p.Weather = {kind, 50, 10, 80, 14, 0};
    p.Speed = 100;
    PictureProject plain = p;
    plain.Weather.Kind = kWeatherNone;

    SmoothWater water, own, none;
    for (SmoothWater* r : {&water, &own}) {
      r->SetSeed(9);
      r->Start(p);
    }
    none.SetSeed(9);
    none.Start(plain);
    Bitmap32 screen(w, h), before;
    water.NextFrameRegion();
    ASSERT_TRUE(water.DrawInto(screen.View(), false));
    own.NextFrame();
    none.NextFrame();
    for (int frame = 0; frame < 60; ++frame) {
      before = screen;
      const std::vector<FrameRect> region = water.NextFrameRegion();
      ASSERT_TRUE(water.DrawInto(screen.View(), true));
      own.NextFrame();
      none.NextFrame();
      ASSERT_EQ(screen, own.DisplayFrame()) << "frame " << frame;
      std::vector<uint8_t> covered(static_cast<size_t>(w * h), 0);
      int64_t area = 0;
      for (const FrameRect& r : region) {
        area += int64_t{r.Width} * r.Height;
        for (int y = r.Y; y < r.Y + r.Height; ++y)
          for (int x = r.X; x < r.X + r.Width; ++x) covered[static_cast<size_t>(y * w + x)] = 1;
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (screen.Pixel(x, y) != before.Pixel(x, y))
            ASSERT_TRUE(covered[static_cast<size_t>(y * w + x)]) << "(" << x << ", " << y << ") changed outside the region, frame " << frame;
      EXPECT_LT(area, int64_t{w} * h * 65 / 100) << "frame " << frame;
      EXPECT_GT(area, int64_t{w} * 60 + 50 * 16) << "the particles above the water add their boxes";
      for (size_t i = 0; i < screen.PixelCount(); ++i) ASSERT_EQ(screen.Data()[i] >> 24, 0xFFu) << "opaque stays opaque";
    }
    EXPECT_NE(own.DisplayFrame(), none.DisplayFrame()) << "the weather is drawn";
    own.SetWeather(false);
    own.NextFrame();
    none.NextFrame();
    EXPECT_EQ(own.DisplayFrame(), none.DisplayFrame()) << "every particle taken off";
  }
}

}  // namespace
}  // namespace cv
