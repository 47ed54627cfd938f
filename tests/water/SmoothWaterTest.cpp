// The smooth water: it keeps each layer's colours to itself, moves continuously, stands still
// at the layers' edges, takes the wave records as classic does, and draws the same frames
// through its row kernel, its per-pixel sampler and a kept target.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "water/PictureFitting.h"
#include "water/SmoothWater.h"
#include "water/SmoothWeather.h"
#include "water/WaterRenderer.h"
#include "water/WorkerPool.h"

namespace cv {
namespace {

WaveParams Wave(int amp, int cycles, int step, int cycle = 360) {
  WaveParams w;
  w.Amplitude = amp;
  w.Cycles = cycles;
  w.PhaseStep = step;
  w.Forward = 1;
  w.Horizontal = 1;
  w.Vertical = 1;
  w.CycleDegrees = cycle;
  return w;
}

void SetLayer(PictureProject& p, int x0, int y0, int x1, int y1, int code) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p.RegionMask.SetPixel(x, y, RegionPixelOf(code));
}

// A lake with a red boat: layer 1 is blue water in shades (no red, no green) over the lower
// part, with a red object (no layer) standing in it and land above it; layer 2, a green
// reed bed (no red, no blue), touches the lake on its right.
void MakeLake(PictureProject& p, const WaveParams& wave) {
  const int w = 96, h = 64;
  p.Picture.SetSize(w, h);
  p.RegionMask.SetSize(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Picture.SetPixel(x, y, Rgb(200, 150, 0));  // land
  for (int y = 20; y < h; ++y)
    for (int x = 0; x < 70; ++x) p.Picture.SetPixel(x, y, Rgb(0, 0, static_cast<uint8_t>(60 + x * 2 + y)));
  for (int y = 20; y < h; ++y)
    for (int x = 70; x < w; ++x) p.Picture.SetPixel(x, y, Rgb(0, static_cast<uint8_t>(90 + x + y), 0));
  SetLayer(p, 0, 20, 70, h, 1);
  SetLayer(p, 70, 20, w, h, 2);
  for (int y = 30; y < 42; ++y)  // the boat: red, in no layer
    for (int x = 20; x < 40; ++x) {
      p.Picture.SetPixel(x, y, Rgb(255, 0, 0));
      p.RegionMask.SetPixel(x, y, 0);
    }
  p.Waves = {};
  p.Waves[0] = wave;
  p.Waves[1] = wave;
  p.Speed = 100;
}

// Water pixels (of layer 1 or 2) whose colour holds some of what their layer does not have.
int ForeignPixels(const PictureProject& p, const Bitmap32& frame) {
  int bad = 0;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const int code = RegionCodeOf(p.RegionMask.Row(y)[x]);
      const uint32_t c = frame.Row(y)[x];
      if (code == 1 && (RedOf(c) != 0 || GreenOf(c) != 0)) ++bad;
      if (code == 2 && (RedOf(c) != 0 || BlueOf(c) != 0)) ++bad;
    }
  return bad;
}

struct WaveCase {
  const char* name;
  WaveParams wave;
};

const WaveCase kWaveCases[] = {
    {"amplitude 4", Wave(4, 5, 15)},
    {"amplitude 12", Wave(12, 9, 25)},
    {"amplitude 20, cycle 180", Wave(20, 7, 40, 180)},
    {"perspective and jitter", [] {
       WaveParams w = Wave(12, 6, 20);
       w.Perspective = 1;
       w.Jitter = 4;
       return w;
     }()},
};

TEST(SmoothWater, WaterTakesColourOnlyFromItsOwnLayer) {
  for (const WaveCase& c : kWaveCases) {
    PictureProject p;
    MakeLake(p, c.wave);
    SmoothWater water;
    water.SetSeed(3);
    water.Start(p);
    int bad = 0;
    for (int f = 0; f < 100; ++f) {
      water.NextFrame();
      bad += ForeignPixels(p, water.DisplayFrame());
    }
    EXPECT_EQ(bad, 0) << c.name;

    // A plain bilinear warp mixes the boat, the land and the reeds into the water.
    SmoothWater plain;
    plain.SetSeed(3);
    plain.SetSampling(SmoothWater::Sampling::Unmasked);
    plain.Start(p);
    int mixed = 0;
    for (int f = 0; f < 100; ++f) {
      plain.NextFrame();
      mixed += ForeignPixels(p, plain.DisplayFrame());
    }
    EXPECT_GT(mixed, 0) << c.name << ": the test would not see bleeding";
  }
}

// A gradient lake whose picture holds only even channel values, at 10 % speed.
TEST(SmoothWater, SlowWavesMoveContinuouslyWithInterpolatedValues) {
  PictureProject p;
  const int w = 80, h = 60;
  p.Picture.SetSize(w, h);
  p.RegionMask.SetSize(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Picture.SetPixel(x, y, Rgb(static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 4), 100));
  SetLayer(p, 0, 10, w, h, 1);
  p.Waves = {};
  p.Waves[0] = Wave(6, 4, 15);
  p.Speed = 10;
  SmoothWater water;
  water.Start(p);
  water.NextFrame();  // the first frame leaves the still picture Start showed
  Bitmap32 last = water.DisplayFrame();
  int worst = 0, oddValues = 0;
  for (int f = 0; f < 60; ++f) {
    water.NextFrame();
    const Bitmap32& frame = water.DisplayFrame();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t a = frame.Row(y)[x], b = last.Row(y)[x];
        worst = std::max({worst, std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b))});
        if (RedOf(a) % 2 != 0 || GreenOf(a) % 4 != 0) ++oddValues;
      }
    last = frame;
  }
  // A phase step of 1.5 degrees moves a wave of amplitude 6 by at most 6 x 1.5 x pi / 180 =
  // 0.16 pixel a frame, at most 4 x 0.16 in the green channel (4 a row), plus rounding.
  EXPECT_LE(worst, 2);
  EXPECT_GT(oddValues, 0) << "no value between two picture pixels: classic copies whole pixels";

  // Classic at the same speed jumps whole pixels: a step of 4 in green is the least it makes.
  WaterRenderer classic;
  classic.Start(p);
  classic.NextFrame();
  Bitmap32 was = classic.DisplayFrame();
  int classicWorst = 0;
  for (int f = 0; f < 60; ++f) {
    classic.NextFrame();
    const Bitmap32& frame = classic.DisplayFrame();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        classicWorst = std::max(classicWorst, std::abs(GreenOf(frame.Row(y)[x]) - GreenOf(was.Row(y)[x])));
    was = frame;
  }
  EXPECT_GT(classicWorst, worst);
}

// The pixels along each kind of layer edge keep the picture's own pixel in every frame, while
// the pixels kFadePixels further in do move.
TEST(SmoothWater, NoDisplacementAtTheLayerEdges) {
  for (const WaveCase& c : kWaveCases) {
    PictureProject p;
    MakeLake(p, c.wave);
    SmoothWater water;
    water.SetSeed(9);
    water.Start(p);
    struct Edge {
      const char* name;
      int x, y, inX, inY;  // an edge pixel, and one further in
    };
    const Edge edges[] = {
        {"below the land", 50, 20, 50, 20 + SmoothWater::kFadePixels + 6},
        {"left of the reeds", 69, 50, 69 - SmoothWater::kFadePixels - 6, 50},
        {"right of the boat", 40, 35, 40 + SmoothWater::kFadePixels + 6, 35},
        {"at the picture's bottom", 10, 63, 10, 63 - SmoothWater::kFadePixels - 6},
        {"at the picture's left", 0, 50, SmoothWater::kFadePixels + 6, 50},
    };
    int moved[std::size(edges)] = {};
    for (int f = 0; f < 40; ++f) {
      water.NextFrame();
      const Bitmap32& frame = water.DisplayFrame();
      for (size_t e = 0; e < std::size(edges); ++e) {
        const Edge& ed = edges[e];
        EXPECT_EQ(frame.Row(ed.y)[ed.x], p.Picture.Row(ed.y)[ed.x]) << c.name << ", " << ed.name << ", frame " << f;
        if (frame.Row(ed.inY)[ed.inX] != p.Picture.Row(ed.inY)[ed.inX]) ++moved[e];
      }
    }
    for (size_t e = 0; e < std::size(edges); ++e) EXPECT_GT(moved[e], 0) << c.name << ", " << edges[e].name;
  }
}

// The offsets follow classic's waves, unrounded: the worked example's row 0 and row 50, a
// perspective layer's ramp, the vertical angle taken modulo CycleDegrees, and the fractional
// phase.
TEST(SmoothWater, OffsetsFollowTheWaveRecords) {
  auto cosDeg = [](double a) { return std::cos(a * M_PI / 180.0); };
  PictureProject p;
  p.Picture.SetSize(40, 100);
  p.RegionMask.SetSize(40, 100, 0);
  SetLayer(p, 0, 0, 20, 100, 1);  // layer 1: every row
  SetLayer(p, 20, 10, 40, 21, 2);  // layer 2: rows 10 to 20
  p.Waves = {};
  p.Waves[0] = Wave(6, 17, 15);
  p.Waves[1] = Wave(10, 3, 15, 180);
  p.Waves[1].Perspective = 1;
  p.Speed = 50;  // a step of 7.5 degrees
  SmoothWater water;
  water.Start(p);
  EXPECT_DOUBLE_EQ(water.Phase(0), 7.5);
  water.NextFrame();  // drawn at phase 7.5
  EXPECT_DOUBLE_EQ(water.Phase(0), 15.0);
  EXPECT_NEAR(water.RowDy(0, 0), 6 * cosDeg(6120 + 7.5), 1e-6);
  EXPECT_NEAR(water.RowDx(50, 0), 6 * cosDeg(3060 + 7.5), 1e-6);
  // Perspective: amp 1 on row 10, 11 on row 20; freq starts at 3 / 2 and loses a tenth of
  // freq / 10 per row.
  for (int s : {10, 15, 20}) {
    const int k = s - 10 + 1;
    const double amp = k * 1.0, freq = 1.5 - k * 0.15 / 10;
    const double x = (100.0 - s) * freq * 360 / 100 + 7.5;
    EXPECT_NEAR(water.RowDy(s, 1), cosDeg(std::fmod(x, 180.0)) * amp, 1e-5) << s;
    EXPECT_NEAR(water.RowDx(s, 1), cosDeg(std::fmod(x, 360.0)) * amp, 1e-5) << s;
  }
  EXPECT_EQ(water.RowDy(5, 1), 0.0);
  p.Waves[0].Forward = 0;
  water.SetSpeed(0);
  const Bitmap32 still = water.DisplayFrame();
  water.NextFrame();
  EXPECT_EQ(water.DisplayFrame(), still) << "speed 0 draws the same frame again";
  water.SetSpeed(100);
  water.NextFrame();
  EXPECT_DOUBLE_EQ(water.Phase(0), 0.0) << "Forward 0 turns the phase back";
}

// The row kernel draws exactly what the per-pixel sampler draws, at every vector width, and
// frames drawn into a kept image (with rain on it) are those of the renderer's own frame.
TEST(SmoothWater, KernelTargetAndOwnFrameAgree) {
  struct Limit {
    int bits;
    ~Limit() { SmoothWater::LimitVectorBits(512); }
  };
  for (const int bits : {128, 256, 512})
  for (const WaveCase& c : kWaveCases) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const Limit limit{bits};
    SmoothWater::LimitVectorBits(bits);
    PictureProject p;
    MakeLake(p, c.wave);
    p.Weather = {kWeatherRain, 60, 10, 70, 8, 0};
    SmoothWater fast, sampled, into;
    sampled.SetRowKernel(false);
    for (SmoothWater* r : {&fast, &sampled, &into}) {
      r->SetSeed(4);
      r->Start(p);
    }
    Bitmap32 screen(p.Picture.Width(), p.Picture.Height());
    for (int f = 0; f < 12; ++f) {
      fast.NextFrame();
      sampled.NextFrame();
      into.NextFrameRegion();
      ASSERT_TRUE(into.DrawInto(screen.View(), f > 0));
      ASSERT_EQ(fast.DisplayFrame(), sampled.DisplayFrame()) << c.name << ", frame " << f;
      ASSERT_EQ(screen, sampled.DisplayFrame()) << c.name << ", frame " << f;
    }
  }
}

// Jitter rows are drawn with one set of taps per row shift: every count of shifts, up to
// and past the most that path takes, must draw what the per-pixel sampler draws.
TEST(SmoothWater, JitterRowsAgreeWithTheSamplerForEveryShiftCount) {
  struct Limit {
    ~Limit() { SmoothWater::LimitVectorBits(512); }
  } limit;
  for (const int bits : {128, 256, 512})
    for (const int jitter : {1, 2, 8, 9, 40}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, jitter " + std::to_string(jitter));
      SmoothWater::LimitVectorBits(bits);
      WaveParams w = Wave(7, 5, 20);
      w.Jitter = jitter;
      PictureProject p;
      MakeLake(p, w);
      SmoothWater fast, sampled;
      sampled.SetRowKernel(false);
      for (SmoothWater* r : {&fast, &sampled}) {
        r->SetSeed(11);
        r->Start(p);
      }
      for (int f = 0; f < 6; ++f) {
        fast.NextFrame();
        sampled.NextFrame();
        ASSERT_EQ(fast.DisplayFrame(), sampled.DisplayFrame()) << "frame " << f;
      }
      EXPECT_NE(fast.DisplayFrame(), p.Picture);
    }
}

// Values the project file never holds must not break it: they draw a frame of layer pixels.
TEST(SmoothWater, HostileWaveRecordsDrawSafely) {
  WaveParams huge = Wave(2000000000, 3, 7);
  WaveParams negative = Wave(-30, -5, -20, 90);
  negative.Jitter = -3;
  WaveParams still = Wave(10, 3, 7, 0);
  for (const WaveParams& wave : {huge, negative, still}) {
    PictureProject p;
    MakeLake(p, wave);
    SmoothWater water;
    water.Start(p);
    for (int f = 0; f < 5; ++f) water.NextFrame();
    EXPECT_EQ(ForeignPixels(p, water.DisplayFrame()), 0);
  }
}

TEST(SmoothWater, ChangesOnlyLayerPixels) {
  PictureProject p;
  MakeLake(p, Wave(12, 9, 25));
  SmoothWater water;
  water.Start(p);
  EXPECT_EQ(water.DisplayFrame(), p.Picture) << "the still picture after Start";
  for (int f = 0; f < 10; ++f) water.NextFrame();
  for (int y = 0; y < p.Picture.Height(); ++y)
    for (int x = 0; x < p.Picture.Width(); ++x)
      if (RegionCodeOf(p.RegionMask.Row(y)[x]) == 0) ASSERT_EQ(water.DisplayFrame().Row(y)[x], p.Picture.Row(y)[x]);
  EXPECT_EQ(water.ChangedRows(), std::make_pair(20, 63));
  water.RestoreStill();
  EXPECT_EQ(water.DisplayFrame(), p.Picture);
}

// The editor paints the mask while the water runs: after MaskChanged the next frame is the one
// a renderer started on the edited mask draws after as many frames (same seed, so the same
// jitter and particles), into the renderer's own frame and into a kept target alike, and the
// phases go on. Snow, whose flakes do not depend on the mask (rain's rings start where drops
// land on water, so the edit changes them).
TEST(SmoothWater, MaskChangedDrawsWhatAFreshStartDraws) {
  for (const WaveCase& c : kWaveCases) {
    SCOPED_TRACE(c.name);
    PictureProject p;
    MakeLake(p, c.wave);
    p.Weather = {kWeatherSnow, 60, 10, 70, 8, 0};
    SmoothWater own, into;
    for (SmoothWater* r : {&own, &into}) {
      r->SetSeed(11);
      r->Start(p);
    }
    Bitmap32 screen(p.Picture.Width(), p.Picture.Height());
    const int before = 7;
    for (int f = 0; f < before; ++f) {
      own.NextFrame();
      into.NextFrameRegion();
      ASSERT_TRUE(into.DrawInto(screen.View(), f > 0));
    }
    // The boat goes (its pixels join the lake) and the reeds lose their lower rows.
    SetLayer(p, 20, 30, 40, 42, 1);
    SetLayer(p, 70, 50, 96, 64, 0);
    own.MaskChanged(30, 63);
    into.MaskChanged(30, 63);
    EXPECT_EQ(into.NextFrameRegion(), (std::vector<FrameRect>{FrameRect{0, 0, 96, 64}}))
        << "the whole picture after the layers changed";
    own.NextFrame();
    ASSERT_TRUE(into.DrawInto(screen.View(), true));

    SmoothWater fresh;
    fresh.SetSeed(11);
    fresh.Start(p);
    for (int f = 0; f <= before; ++f) fresh.NextFrame();
    EXPECT_EQ(own.Phase(0), fresh.Phase(0));
    ASSERT_EQ(own.DisplayFrame(), fresh.DisplayFrame());
    ASSERT_EQ(screen, fresh.DisplayFrame());
    // The edit shows: the reeds' old rows are the still picture (under this frame's flakes),
    // the boat's place is water.
    Bitmap32 still = p.Picture;
    ASSERT_NE(into.WeatherEffect(), nullptr);
    into.WeatherEffect()->Draw(still.View());
    bool boatMoves = false;
    for (int y = 50; y < 64; ++y)
      for (int x = 70; x < 96; ++x) ASSERT_EQ(screen.Pixel(x, y), still.Pixel(x, y)) << x << "," << y;
    for (int y = 30; y < 42; ++y)
      for (int x = 20; x < 40; ++x) boatMoves |= screen.Pixel(x, y) != still.Pixel(x, y);
    EXPECT_TRUE(boatMoves);
  }
}

// A mask of its own size read stretched is FitProject's stretched mask; released, it is gone
// after Start and the frames are the same.
TEST(SmoothWater, StretchedAndReleasedMaskDrawsAsTheFittedMask) {
  for (const WaveCase& c : kWaveCases) {
    SCOPED_TRACE(c.name);
    PictureProject small;
    MakeLake(small, c.wave);
    PictureProject fitted = small, kept = small;
    FitProject(false, fitted, 150, 110);
    FitProject(false, kept, 150, 110, /*stretchMask=*/false);
    ASSERT_EQ(kept.RegionMask.Width(), 96) << "the mask kept its size";
    SmoothWater reference, stretched;
    reference.SetSeed(2);
    reference.Start(fitted);
    stretched.SetSeed(2);
    stretched.SetStretchMask(true);
    stretched.SetReleaseMask(true);
    stretched.Start(kept);
    EXPECT_TRUE(kept.RegionMask.Empty()) << "released";
    for (int f = 0; f < 10; ++f) {
      reference.NextFrame();
      stretched.NextFrame();
      ASSERT_EQ(stretched.DisplayFrame(), reference.DisplayFrame()) << "frame " << f;
    }
    EXPECT_NE(reference.DisplayFrame(), fitted.Picture);
  }
}

// Strips of rows drawn on several threads make the frames one thread makes.
TEST(SmoothWater, ThreadsDrawTheSameFrames) {
  for (const WaveCase& c : kWaveCases) {
    SCOPED_TRACE(c.name);
    PictureProject p;
    MakeLake(p, c.wave);
    FitProject(false, p, 400, 300);  // large enough to be split
    SmoothWater one, three;
    three.SetThreads(3);
    for (SmoothWater* r : {&one, &three}) {
      r->SetSeed(8);
      r->Start(p);
    }
    ASSERT_NE(three.Pool(), nullptr);
    EXPECT_EQ(three.Pool()->Threads(), 3);
    EXPECT_EQ(one.Pool(), nullptr);
    for (int f = 0; f < 8; ++f) {
      one.NextFrame();
      three.NextFrame();
      ASSERT_EQ(three.DisplayFrame(), one.DisplayFrame()) << "frame " << f;
    }
    EXPECT_NE(one.DisplayFrame(), p.Picture);
  }
}

}  // namespace
}  // namespace cv
