// The renderer against the plain reference over randomized scenes, and the behaviours that
// are easiest to state directly: the worked example, the border tests, speed and direction,
// and the values the project file never holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "ReferenceRenderer.h"
#include "water/Rain.h"
#include "water/Snow.h"
#include "water/WaterRenderer.h"

namespace cv {
namespace {

// A picture whose pixel (x, y) encodes its own position, so a copied pixel names its source.
uint32_t PosPixel(int x, int y) { return (static_cast<uint32_t>(y) << 12) | static_cast<uint32_t>(x); }

void FillPositions(Bitmap32& pic) {
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) pic.SetPixel(x, y, PosPixel(x, y));
}

WaveParams Wave(int amp, int cycles, int step, bool h, bool v, int cycle = 360) {
  WaveParams w;
  w.Amplitude = amp;
  w.Cycles = cycles;
  w.PhaseStep = step;
  w.Forward = 1;
  w.Horizontal = h;
  w.Vertical = v;
  w.CycleDegrees = cycle;
  return w;
}

// A random scene: rectangles and scattered pixels of the four layers (some touching the
// borders), wave records from plausible to hostile, and sometimes a mask of another size.
void RandomScene(std::mt19937& rng, PictureProject& p, int w, int h) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  p.Picture.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Picture.SetPixel(x, y, rng() & 0xFFFFFF);
  const int mw = pick(0, 3) == 0 ? std::max(1, w - pick(0, 6)) : w + pick(0, 1) * 3;
  const int mh = pick(0, 3) == 0 ? std::max(1, h - pick(0, 6)) : h;
  p.RegionMask.SetSize(mw, mh, 0);
  for (int k = pick(1, 7); k > 0; --k) {
    const int x0 = pick(-4, mw - 1), y0 = pick(-4, mh - 1);
    const int x1 = x0 + pick(1, mw), y1 = y0 + pick(1, mh);
    const uint32_t v = RegionPixelOf(pick(0, 4));
    for (int y = std::max(0, y0); y < std::min(mh, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(mw, x1); ++x) p.RegionMask.SetPixel(x, y, v);
  }
  for (int k = pick(0, mw * mh / 8); k > 0; --k)
    p.RegionMask.SetPixel(pick(0, mw - 1), pick(0, mh - 1), pick(0, 5) == 5 ? 0x123456u : RegionPixelOf(pick(0, 4)));
  static const int kCycles[] = {360, 360, 360, 180, 90, 720, 45, 7, 1, 100000, 0, -90};
  static const int kJitter[] = {0, 0, 0, 1, 2, 3, 5, -2, 40};
  for (WaveParams& wv : p.Waves) {
    wv.Amplitude = pick(0, 5) == 0 ? pick(-3 * w, 3 * w) : pick(-12, 12);
    wv.Cycles = pick(-5, 30);
    wv.PhaseStep = pick(-40, 40);
    wv.Forward = pick(0, 1);
    wv.Horizontal = static_cast<uint8_t>(pick(0, 4) == 4 ? 2 : pick(0, 1));
    wv.Vertical = static_cast<uint8_t>(pick(0, 1));
    wv.Perspective = static_cast<uint8_t>(pick(0, 1));
    wv.CycleDegrees = kCycles[pick(0, static_cast<int>(std::size(kCycles)) - 1)];
    wv.Jitter = kJitter[pick(0, static_cast<int>(std::size(kJitter)) - 1)];
  }
  static const int kSpeeds[] = {0, 50, 70, 100, 100, 240, 500};
  p.Speed = kSpeeds[pick(0, static_cast<int>(std::size(kSpeeds)) - 1)];
}

::testing::AssertionResult SameFrame(const Bitmap32& got, const Bitmap32& want) {
  if (got.Width() != want.Width() || got.Height() != want.Height())
    return ::testing::AssertionFailure() << "size " << got.Width() << "x" << got.Height();
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x)
      if (got.Pixel(x, y) != want.Pixel(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") " << std::hex << got.Pixel(x, y)
                                             << " instead of " << want.Pixel(x, y);
  return ::testing::AssertionSuccess();
}

TEST(WaveGenerator, MatchesReferenceOnRandomScenes) {
  std::mt19937 rng(20240601);
  bool phaseWasBounded = false;
  struct Size { int w, h, threads, scenes, frames; };
  // Small scenes in numbers; a few large enough to be drawn by several threads.
  for (Size size : {Size{1, 1, 1, 5, 10}, Size{9, 7, 1, 60, 40}, Size{40, 31, 1, 60, 40}, Size{75, 60, 1, 20, 30},
                    Size{320, 240, 2, 4, 12}, Size{301, 257, 3, 3, 12}}) {
    for (int scene = 0; scene < size.scenes; ++scene) {
      PictureProject project;
      RandomScene(rng, project, size.w, size.h);
      const uint64_t seed = rng();
      WaterRenderer gen;
      gen.SetSeed(seed);
      gen.SetThreads(size.threads);
      gen.Start(project);
      cvtest::ReferenceRenderer ref;
      ref.Reset(project, seed);
      const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h) + " scene " + std::to_string(scene);
      ASSERT_TRUE(SameFrame(gen.DisplayFrame(), ref.Output)) << where << " after Reset";
      for (int frame = 1; frame <= size.frames; ++frame) {
        gen.NextFrame();
        ref.NextFrame();
        ASSERT_TRUE(SameFrame(gen.DisplayFrame(), ref.Output)) << where << " frame " << frame;
      }
      for (int L = 0; L < 4; ++L) phaseWasBounded = phaseWasBounded || gen.Phase(L) != ref.Phase(L);
    }
  }
  EXPECT_TRUE(phaseWasBounded) << "no scene moved a phase back; the bound was not exercised";
}

// An editor paints the mask while the water runs: after each change of some rows the renderer
// goes on exactly as the reference does with its whole layer map made anew, phases and row
// shifts kept; an erased part shows the still picture again.
TEST(WaveGenerator, MaskChangedWhileRunningMatchesReference) {
  std::mt19937 rng(77031);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int scene = 0; scene < 40; ++scene) {
    PictureProject project;
    RandomScene(rng, project, pick(8, 60), pick(6, 50));
    const uint64_t seed = rng();
    WaterRenderer gen;
    gen.SetSeed(seed);
    project.Weather.Kind = kWeatherNone;
    gen.Start(project);
    cvtest::ReferenceRenderer ref;
    ref.Reset(project, seed);
    Bitmap32& mask = project.RegionMask;
    for (int edit = 0; edit < 6; ++edit) {
      for (int frame = 0; frame < 3; ++frame) {
        gen.NextFrame();
        ref.NextFrame();
      }
      // A band of rows painted with one code (0 erases), part of it beyond the mask sometimes.
      const int top = pick(-2, mask.Height() - 1), bottom = std::min(top + pick(0, 8), mask.Height() + 1);
      const int x0 = pick(0, mask.Width() - 1), x1 = pick(x0, mask.Width() - 1);
      const uint32_t v = RegionPixelOf(pick(0, 4));
      for (int y = std::max(top, 0); y <= std::min(bottom, mask.Height() - 1); ++y)
        for (int x = x0; x <= x1; ++x) mask.SetPixel(x, y, v);
      gen.MaskChanged(top, bottom);
      ref.MaskChanged(top, bottom);
      const std::string where = "scene " + std::to_string(scene) + " edit " + std::to_string(edit);
      ASSERT_TRUE(SameFrame(gen.DisplayFrame(), ref.Output)) << where << " right after the change";
      gen.NextFrame();
      ref.NextFrame();
      ASSERT_TRUE(SameFrame(gen.DisplayFrame(), ref.Output)) << where;
    }
  }
}

// Jitter on wide layers, where most of each run is copied by the vector kernel: every vector
// width this processor has, shift counts from one to the widest narrow kernel and beyond, with
// and without motion, on bands whose widths leave odd tails; the frames match the reference.
TEST(WaveGenerator, JitterKernelsMatchReference) {
  struct Case { int jitter; bool h, v; int amp; };
  const Case cases[] = {{2, true, true, 6},  {3, true, true, 9},  {3, false, false, 0}, {5, true, false, 4},
                        {5, false, true, 7}, {16, true, true, 3}, {17, true, true, 5},  {40, false, true, 2}};
  std::mt19937 rng(515);
  for (int bits : {128, 256, 512}) {
    WaterRenderer::LimitVectorBits(bits);
    for (const Case& c : cases) {
      PictureProject project;
      const int w = 203, h = 97;
      project.Picture.SetSize(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) project.Picture.SetPixel(x, y, rng() & 0xFFFFFF);
      // Two bands of layers 1 and 2 over the lower two thirds, a hole of layer 3 in one, and a
      // ragged top edge so some runs start below rows that hold no layer.
      project.RegionMask.SetSize(w, h, 0);
      for (int y = h / 3; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (y > h / 3 + (x * 7) % 5)
            project.RegionMask.SetPixel(x, y, RegionPixelOf(x < 117 ? 1 : (x > 150 && x < 160 && y > 60) ? 3 : 2));
      for (int L = 0; L < 3; ++L) {
        project.Waves[static_cast<size_t>(L)] = Wave(c.amp + L, 13, 17, c.h, c.v);
        project.Waves[static_cast<size_t>(L)].Jitter = c.jitter + L;
        project.Waves[static_cast<size_t>(L)].Perspective = L == 1;
      }
      const uint64_t seed = rng();
      WaterRenderer gen;
      gen.SetSeed(seed);
      gen.Start(project);
      cvtest::ReferenceRenderer ref;
      ref.Reset(project, seed);
      for (int frame = 1; frame <= 12; ++frame) {
        gen.NextFrame();
        ref.NextFrame();
        ASSERT_TRUE(SameFrame(gen.DisplayFrame(), ref.Output))
            << bits << "-bit vectors, jitter " << c.jitter << " frame " << frame;
      }
    }
  }
  WaterRenderer::LimitVectorBits(512);
}

TEST(WaveGenerator, PhaseStaysBoundedOverLongRuns) {
  PictureProject project;
  project.Picture.SetSize(8, 8);
  FillPositions(project.Picture);
  project.RegionMask.SetSize(8, 8, RegionPixelOf(1));
  for (int cycle : {360, 100, 7}) {
    project.Waves[0] = Wave(3, 5, 40, true, true, cycle);
    project.Waves[1] = project.Waves[0];
    project.Waves[1].Forward = 0;
    project.Speed = 500;
    WaterRenderer gen;
    gen.SetSeed(1);
    gen.Start(project);
    const int64_t bound = std::lcm(int64_t{360}, int64_t{cycle}) * 2 + 5 * 360 + 400;
    for (int frame = 0; frame < 20000; ++frame) {
      gen.NextFrame();
      ASSERT_LE(std::abs(gen.Phase(0)), bound) << "cycle " << cycle;
      ASSERT_LE(std::abs(gen.Phase(1)), bound) << "cycle " << cycle;
    }
    EXPECT_GT(gen.Phase(0), 0);
    EXPECT_LT(gen.Phase(1), 0);
  }
}

// Height 100, one full layer, Amplitude 6, Cycles 17: row 0 is displaced by +6 both ways,
// row 50 by -6 (x = 6120 and 3060, that is 0 and 180 degrees).
TEST(WaveGenerator, WorkedExample) {
  PictureProject project;
  project.Picture.SetSize(20, 100);
  FillPositions(project.Picture);
  project.RegionMask.SetSize(20, 100, RegionPixelOf(1));
  project.Waves[0] = Wave(6, 17, 0, true, true);
  WaterRenderer gen;
  gen.Start(project);
  EXPECT_TRUE(SameFrame(gen.DisplayFrame(), project.Picture));
  gen.NextFrame();
  EXPECT_EQ(gen.DisplayFrame().Pixel(3, 0), PosPixel(9, 6));
  EXPECT_EQ(gen.DisplayFrame().Pixel(10, 50), PosPixel(4, 44));
  EXPECT_EQ(gen.DisplayFrame().Pixel(19, 0), PosPixel(19, 6)) << "source column clamped to the last";
  EXPECT_EQ(gen.DisplayFrame().Pixel(2, 50), PosPixel(0, 44)) << "source column clamped to the first";

  struct StepCase { int step, forward, speed; int64_t phase; };
  for (StepCase c : {StepCase{15, 1, 100, 15}, StepCase{15, 1, 50, 8}, StepCase{15, 0, 100, -15},
                     StepCase{15, 1, 0, 0}, StepCase{5, 1, 50, 2}}) {
    project.Waves[0].PhaseStep = c.step;
    project.Waves[0].Forward = c.forward;
    project.Speed = c.speed;
    gen.Start(project);
    EXPECT_EQ(gen.Phase(0), c.phase) << "step " << c.step << " speed " << c.speed;
    gen.NextFrame();
    EXPECT_EQ(gen.Phase(0), 2 * c.phase) << "step " << c.step << " speed " << c.speed;
  }
}

// Rows 0..9 hold a vertical layer over a band of layer 2; a wave that reaches below the first
// layer leaves those pixels as they were, and the bottom row of a layer reads the clamped row.
TEST(WaveGenerator, BorderTestsAndClamping) {
  PictureProject project;
  project.Picture.SetSize(6, 12);
  FillPositions(project.Picture);
  project.RegionMask.SetSize(6, 12, RegionPixelOf(1));
  for (int x = 0; x < 6; ++x) project.RegionMask.SetPixel(x, 11, RegionPixelOf(2));
  // Cycles 0: x = phase = 0 on every row, so dy = Amplitude everywhere.
  project.Waves[0] = Wave(2, 0, 0, false, true);
  WaterRenderer gen;
  gen.Start(project);
  gen.NextFrame();
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(gen.DisplayFrame().Pixel(x, 3), PosPixel(x, 5));
    EXPECT_EQ(gen.DisplayFrame().Pixel(x, 8), PosPixel(x, 10));
    EXPECT_EQ(gen.DisplayFrame().Pixel(x, 9), PosPixel(x, 9)) << "source row 11 is in another layer";
    EXPECT_EQ(gen.DisplayFrame().Pixel(x, 10), PosPixel(x, 10)) << "source row 12 clamps into layer 2";
    EXPECT_EQ(gen.DisplayFrame().Pixel(x, 11), PosPixel(x, 11)) << "layer 2 does not move";
  }
  // Only layer 2, on the last row, moving down: the source row clamps to the last row.
  project.Waves[0] = WaveParams{};
  project.Waves[1] = Wave(3, 0, 0, false, true);
  gen.Start(project);
  gen.NextFrame();
  EXPECT_TRUE(SameFrame(gen.DisplayFrame(), project.Picture));
}

// Perspective layers ramp up from amplitude 0: over rows 10..20 with Amplitude 10 the
// amplitude is 1 on row 10 and 11 on row 20; a layer of one row gets the full amplitude and
// nine tenths of its frequency (x = 50 * 1.8 * 360 / 100 = 324 degrees instead of 360).
TEST(WaveGenerator, PerspectiveRamps) {
  PictureProject project;
  project.Picture.SetSize(40, 100);
  FillPositions(project.Picture);
  project.RegionMask.SetSize(40, 100, 0);
  for (int x = 0; x < 40; ++x) {
    for (int y = 10; y <= 20; ++y) project.RegionMask.SetPixel(x, y, RegionPixelOf(1));
    project.RegionMask.SetPixel(x, 50, RegionPixelOf(2));
  }
  project.Waves[0] = Wave(10, 0, 0, true, false);
  project.Waves[0].Perspective = 1;
  project.Waves[1] = Wave(10, 2, 0, true, false);
  project.Waves[1].Perspective = 1;
  WaterRenderer gen;
  gen.Start(project);
  gen.NextFrame();
  EXPECT_EQ(gen.DisplayFrame().Pixel(0, 10), PosPixel(1, 10));
  EXPECT_EQ(gen.DisplayFrame().Pixel(0, 15), PosPixel(6, 15));
  EXPECT_EQ(gen.DisplayFrame().Pixel(0, 20), PosPixel(11, 20));
  EXPECT_EQ(gen.DisplayFrame().Pixel(0, 50), PosPixel(8, 50));  // round(cos(324) * 10) = 8
}

TEST(WaveGenerator, StillWhereNothingMoves) {
  struct Case { const char* what; uint32_t maskPixel; int cycle; int speed; };
  for (Case c : {Case{"no layer pixels", 0x123456, 360, 100}, Case{"CycleDegrees 0", RegionPixelOf(1), 0, 100},
                 Case{"CycleDegrees negative", RegionPixelOf(1), -360, 100}}) {
    PictureProject project;
    project.Picture.SetSize(30, 20);
    FillPositions(project.Picture);
    project.RegionMask.SetSize(30, 20, c.maskPixel);
    project.Waves[0] = Wave(5, 3, 10, true, true, c.cycle);
    project.Waves[0].Jitter = 4;
    project.Speed = c.speed;
    WaterRenderer gen;
    gen.Start(project);
    for (int i = 0; i < 5; ++i) gen.NextFrame();
    EXPECT_TRUE(SameFrame(gen.DisplayFrame(), project.Picture)) << c.what;
  }
}

TEST(WaveGenerator, SpeedZeroRepeatsTheFrame) {
  PictureProject project;
  project.Picture.SetSize(30, 20);
  FillPositions(project.Picture);
  project.RegionMask.SetSize(30, 20, RegionPixelOf(3));
  project.Waves[2] = Wave(4, 3, 25, true, true);
  project.Speed = 0;
  WaterRenderer gen;
  gen.Start(project);
  gen.NextFrame();
  const Bitmap32 first = gen.DisplayFrame();
  EXPECT_FALSE(SameFrame(first, project.Picture)) << "the wave must move something";
  for (int i = 0; i < 3; ++i) {
    gen.NextFrame();
    EXPECT_TRUE(SameFrame(gen.DisplayFrame(), first));
  }
}

// Rows whose layers keep the offsets of the last frame are not drawn and not in the region:
// a layer whose phase never moves (PhaseStep 0, or speed 0) leaves its rows out after the first
// frame, and a moving layer leaves out the rows whose rounded offsets stay (near the crests);
// a jittered layer's rows reach up by its shifts, on its columns only. The frames stay the
// reference's, which draws every row every frame.
TEST(WaveGenerator, RowsThatKeepTheirOffsetsAreNeitherDrawnNorSent) {
  struct Case {
    const char* what;
    int movingStep, stillStep, jitter, speed;
    FrameRect within;  // every rectangle from the second frame on lies in it
    int top;           // the first row any of them reaches over the frames (60: none)
  };
  const Case cases[] = {
      {"a moving layer beside a still one", 10, 0, 0, 100, {0, 0, 40, 20}, 0},
      {"a still jittered layer", 10, 0, 3, 100, {0, 0, 40, 20}, 0},
      {"a moving jittered layer reaches the rows above it", 0, 10, 3, 100, {10, 28, 20, 22}, 28},
      {"speed 0: nothing moves", 10, 10, 3, 0, {0, 0, 0, 0}, 60},
  };
  for (const Case& c : cases) {
    PictureProject project;
    project.Picture.SetSize(40, 60);
    FillPositions(project.Picture);
    project.RegionMask.SetSize(40, 60, 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) project.RegionMask.SetPixel(x, y, RegionPixelOf(1));
    for (int y = 30; y < 50; ++y)
      for (int x = 10; x < 30; ++x) project.RegionMask.SetPixel(x, y, RegionPixelOf(2));
    project.Waves[0] = Wave(6, 3, c.movingStep, true, true);
    project.Waves[1] = Wave(6, 2, c.stillStep, true, true);
    project.Waves[1].Jitter = c.jitter;
    project.Speed = c.speed;
    WaterRenderer gen;
    gen.SetSeed(7);
    gen.Start(project);
    cvtest::ReferenceRenderer ref;
    ref.Reset(project, 7);
    int top = 60, rowsSent = 0;
    for (int frame = 1; frame <= 12; ++frame) {
      const std::vector<FrameRect> rows = gen.NextWaterRows();
      ASSERT_EQ(gen.NextFrameRegion(), rows) << c.what << ": without weather the region is the water's rows";
      if (frame > 1) {
        for (const FrameRect& r : rows) {
          EXPECT_TRUE(r.X >= c.within.X && r.Y >= c.within.Y && r.X + r.Width <= c.within.X + c.within.Width &&
                      r.Y + r.Height <= c.within.Y + c.within.Height)
              << c.what << ", frame " << frame << ": rows " << r.Y << ".." << r.Y + r.Height - 1;
          top = std::min(top, r.Y);
          rowsSent += r.Height;
        }
      }
      gen.NextFrame();
      ref.NextFrame();
      ASSERT_TRUE(SameFrame(gen.DisplayFrame(), ref.Output)) << c.what << ", frame " << frame;
    }
    EXPECT_EQ(top, c.top) << c.what;
    // A moving layer keeps some rows' offsets from frame to frame: fewer rows than it has go.
    if (c.speed > 0) EXPECT_LT(rowsSent, 11 * c.within.Height) << c.what;
  }
}

// A mask smaller than the picture and a picture replaced without a new Reset: nothing is read
// outside an image (the sanitizers watch), and a replaced picture leaves Output alone.
TEST(WaveGenerator, SurvivesMismatchedAndReplacedBitmaps) {
  PictureProject project;
  project.Picture.SetSize(40, 30);
  FillPositions(project.Picture);
  project.RegionMask.SetSize(10, 5, RegionPixelOf(1));
  project.Waves[0] = Wave(50, 3, 10, true, true);
  project.Waves[0].Jitter = 3;
  WaterRenderer gen;
  gen.Start(project);
  gen.NextFrame();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (x >= 10 || y >= 5) ASSERT_EQ(gen.DisplayFrame().Pixel(x, y), PosPixel(x, y));
  const Bitmap32 before = gen.DisplayFrame();
  project.Picture.SetSize(5, 5);
  gen.NextFrame();
  gen.RestoreStill();
  EXPECT_TRUE(SameFrame(gen.DisplayFrame(), before));
}

TEST(WaveGenerator, TwoRenderersWithOneSeedAgree) {
  PictureProject project;
  std::mt19937 rng(7);
  RandomScene(rng, project, 50, 40);
  project.Weather = {kWeatherSnow, 30, 12, 0, 0, 0};
  WaterRenderer a, b;
  for (WaterRenderer* g : {&a, &b}) {
    g->SetSeed(99);
    g->Start(project);
  }
  for (int i = 0; i < 10; ++i) {
    a.NextFrame();
    b.NextFrame();
    ASSERT_TRUE(SameFrame(a.DisplayFrame(), b.DisplayFrame())) << "frame " << i;
  }
}

// The weather draws over the water in the same frame, and switching it off takes its particles
// off again: the frame is then the water a renderer without weather draws.
TEST(WaveGenerator, WeatherDrawsOverTheWaterAndLeavesWithIt) {
  for (int kind : {0, 3, int{kWeatherSnow}, int{kWeatherRain}}) {
    PictureProject project;
    project.Picture.SetSize(30, 20);
    FillPositions(project.Picture);
    project.RegionMask.SetSize(30, 20, RegionPixelOf(1));
    project.Waves[0] = Wave(2, 3, 10, true, false);
    PictureProject dry = project;
    project.Weather = {kind, 40, 10, 80, 10, 0};
    WaterRenderer gen, water;
    gen.SetSeed(3);
    water.SetSeed(3);
    gen.Start(project);
    water.Start(dry);
    EXPECT_EQ(gen.WeatherOn(), kind > 0);
    EXPECT_EQ(dynamic_cast<Snow*>(gen.Particles()) != nullptr, kind == kWeatherSnow);
    EXPECT_EQ(dynamic_cast<Rain*>(gen.Particles()) != nullptr, kind == kWeatherRain);
    gen.NextFrame();
    water.NextFrame();
    const bool plainCopy = SameFrame(gen.DisplayFrame(), water.DisplayFrame());
    EXPECT_EQ(plainCopy, kind == 0 || kind == 3) << "kind " << kind;
    gen.SetWeather(false);
    EXPECT_TRUE(SameFrame(gen.DisplayFrame(), water.DisplayFrame())) << "kind " << kind << ": particles left";
    gen.NextFrame();
    water.NextFrame();
    EXPECT_TRUE(SameFrame(gen.DisplayFrame(), water.DisplayFrame())) << "kind " << kind;
  }
}

// Frames drawn into an outside image (padded rows, as a window system's) with rain or snow
// show what NextFrame shows, also where the water leaves rows and pixels alone (the particles
// there must be taken off again), and go on alike in an exact copy of the image (another
// stride) and back: a kept image may be any image that holds the last frame.
TEST(WaveGenerator, DirectFramesWithWeatherMatchNextFrame) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    PictureProject project;
    RandomScene(rng, project, 41, 33);
    const int kind = seed % 2 ? kWeatherSnow : kWeatherRain;
    project.Weather = {kind, static_cast<int32_t>(20 + rng() % 200), static_cast<int32_t>(rng() % 21), 60, 30, 0};
    WaterRenderer a, b;
    for (WaterRenderer* g : {&a, &b}) {
      g->SetSeed(seed);
      g->Start(project);
    }
    Bitmap32 image(41 + 7, 33 + 2, 0xABCDEF), other(41 + 2, 33, 0x654321);
    const PixelView view{image.Data() + image.Width() + 3, 41, 33, static_cast<size_t>(image.Width())};
    const PixelView copy{other.Data() + 1, 41, 33, static_cast<size_t>(other.Width())};
    auto move = [](const PixelView& from, const PixelView& to) {
      for (int y = 0; y < from.Height; ++y) std::copy_n(from.Row(y), from.Width, to.Row(y));
    };
    for (int i = 0; i < 30; ++i) {
      a.NextFrame();
      const bool inCopy = i >= 10 && i < 16;
      if (i == 10) move(view, copy);
      if (i == 16) move(copy, view);
      const PixelView& target = inCopy ? copy : view;
      // The first frame goes into an image that holds nothing yet.
      ASSERT_TRUE(b.DrawInto(target, i > 0));
      Bitmap32 got(41, 33);
      for (int y = 0; y < target.Height; ++y) std::copy_n(target.Row(y), target.Width, got.Row(y));
      ASSERT_TRUE(SameFrame(got, a.DisplayFrame())) << "seed " << seed << " frame " << i;
    }
    // The padding around the picture is never written.
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        if (y < 1 || y > 33 || x < 3 || x >= 44) ASSERT_EQ(image.Pixel(x, y), 0xABCDEFu) << x << "," << y;
  }
}

// The region a frame reports holds every pixel the frame changes: over random scenes with rain
// and with snow (many particles, some placed across the picture's edges so they leave and
// come back), drawn by NextFrame and into an outside image, with the default tiles, small
// ones, and 1 x 1 tiles at no cost (where the region is exactly the water's rows and the
// particles' boxes, so a box short by one row shows). Asking for the region twice moves the particles once: the
// frames stay those of a renderer that is never asked.
TEST(WaveGenerator, FramesChangeNothingOutsideTheirRegion) {
  struct Case {
    const char* what;
    int kind;
    bool into;
    int tile;  // 0: the default tiles; else tiles of that size, with rectangles costing tile - 1 pixels
  };
  const Case cases[] = {
      {"snow, NextFrame", kWeatherSnow, false, 0},       {"rain, NextFrame", kWeatherRain, false, 0},
      {"snow, into an image", kWeatherSnow, true, 0},    {"rain, into an image", kWeatherRain, true, 0},
      {"snow, exact boxes", kWeatherSnow, false, 1},     {"rain, exact boxes", kWeatherRain, false, 1},
      {"snow, exact boxes, into", kWeatherSnow, true, 1}, {"rain, exact boxes, into", kWeatherRain, true, 1},
      {"snow, small tiles", kWeatherSnow, false, 4},     {"rain, small tiles, into", kWeatherRain, true, 4},
      {"no weather", 0, false, 1},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      std::mt19937 rng(seed);
      PictureProject project;
      const int w = 30 + static_cast<int>(rng() % 40), h = 20 + static_cast<int>(rng() % 30);
      RandomScene(rng, project, w, h);
      project.Weather = {c.kind, static_cast<int32_t>(30 + rng() % 300), static_cast<int32_t>(rng() % 21),
                         static_cast<int32_t>(40 + rng() % 100), static_cast<int32_t>(5 + rng() % 40), 0};
      WaterRenderer gen, ref;
      for (WaterRenderer* g : {&gen, &ref}) {
        g->SetSeed(seed);
        g->Start(project);
      }
      if (c.tile) {
        gen.Region().TileWidth = gen.Region().TileHeight = c.tile;
        gen.Region().MaxRects = 1 << 30;
        gen.Region().RectCost = c.tile - 1;
        gen.Region().MaxPercent = 100;
      }
      // Particles across every edge, the same in both renderers.
      for (WaterRenderer* g : {&gen, &ref}) {
        if (auto* snow = dynamic_cast<Snow*>(g->Particles())) {
          auto& f = snow->Flakes();
          const Snow::Flake edges[] = {{-1.5, 3, 4, -1}, {w - 1.0, 5, 4, 1}, {7, h - 2.0, 4, 0}, {w - 0.5, h - 1.5, 3, 1}};
          for (size_t i = 0; i < std::size(edges) && i < f.size(); ++i) f[i] = edges[i];
        }
        if (auto* rain = dynamic_cast<Rain*>(g->Particles())) {
          auto& d = rain->Drops();
          const Rain::Drop edges[] = {{-19, 4, 4, 4}, {w + 19.0, 6, 3, 2}, {5, h + 19.0, 4, 4}, {w / 2.0, -20, 2, 3}};
          for (size_t i = 0; i < std::size(edges) && i < d.size(); ++i) d[i] = edges[i];
        }
      }
      Bitmap32 image(w + 5, h + 3, 0x123456);
      const PixelView view{image.Data() + 2 * image.Width() + 1, w, h, static_cast<size_t>(image.Width())};
      for (int y = 0; y < h; ++y) std::copy_n(gen.DisplayFrame().Row(y), w, view.Row(y));
      auto shown = [&] {
        Bitmap32 frame(w, h);
        for (int y = 0; y < h; ++y) std::copy_n(c.into ? view.Row(y) : gen.DisplayFrame().Row(y), w, frame.Row(y));
        return frame;
      };
      for (int i = 0; i < 40; ++i) {
        const Bitmap32 before = shown();
        std::vector<FrameRect> region = gen.NextFrameRegion();
        if (i % 2) ASSERT_EQ(gen.NextFrameRegion(), region) << c.what << ": asked again";
        Bitmap32 inside(w, h, 0);
        for (const FrameRect& r : region) {
          ASSERT_TRUE(r.X >= 0 && r.Y >= 0 && r.X + r.Width <= w && r.Y + r.Height <= h) << c.what;
          for (int y = r.Y; y < r.Y + r.Height; ++y)
            for (int x = r.X; x < r.X + r.Width; ++x) inside.SetPixel(x, y, 1);
        }
        if (c.into) ASSERT_TRUE(gen.DrawInto(view, true));
        else gen.NextFrame();
        ref.NextFrame();
        const Bitmap32 after = shown();
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (!inside.Pixel(x, y))
              ASSERT_EQ(after.Pixel(x, y), before.Pixel(x, y))
                  << c.what << ", seed " << seed << ", frame " << i << ": pixel " << x << "," << y << " changed outside the region";
        ASSERT_TRUE(SameFrame(after, ref.DisplayFrame())) << c.what << ", seed " << seed << ", frame " << i;
      }
    }
  }
}


// While frames go into an outside image the renderer holds no frame buffer of its own (its
// frame is the picture itself, from Start on), and the frames are byte for byte those of a
// renderer that draws every frame into its own; an image that does not hold the last frame
// gets the still picture and the water starts afresh there, as NextFrame does after frames
// went elsewhere.
TEST(WaveGenerator, DirectFramesHoldNoBufferAndMatchNextFrame) {
  for (int kind : {int{kWeatherNone}, int{kWeatherSnow}, int{kWeatherRain}}) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      std::mt19937 rng(seed * 31 + static_cast<unsigned>(kind));
      PictureProject project;
      RandomScene(rng, project, 37, 29);
      project.Weather = {kind, 60, 8, 60, 30, 0};
      WaterRenderer a, b;
      for (WaterRenderer* g : {&a, &b}) {
        g->SetSeed(seed);
        g->Start(project);
      }
      const std::string where = "kind " + std::to_string(kind) + " seed " + std::to_string(seed);
      ASSERT_EQ(&b.DisplayFrame(), &project.Picture) << where << ": a frame buffer right after Start";
      Bitmap32 image(37 + 5, 29 + 1, 0x123456);
      const PixelView view{image.Data() + 5, 37, 29, static_cast<size_t>(image.Width())};
      auto shown = [&] {
        Bitmap32 got(37, 29);
        for (int y = 0; y < view.Height; ++y) std::copy_n(view.Row(y), view.Width, got.Row(y));
        return got;
      };
      for (int i = 0; i < 12; ++i) {
        a.NextFrame();
        ASSERT_TRUE(b.DrawInto(view, i > 0));
        ASSERT_EQ(&b.DisplayFrame(), &project.Picture) << where << " frame " << i << ": a frame buffer kept";
        ASSERT_TRUE(SameFrame(shown(), a.DisplayFrame())) << where << " frame " << i;
      }
      // A fresh start in the same image: the still picture, then the water over it, as a
      // renderer whose own frame is the still picture draws its next frame.
      WaterRenderer c;
      c.SetSeed(seed);
      c.Start(project);
      for (int i = 0; i < 12; ++i) c.NextFrame();
      c.RestoreStill();
      c.NextFrame();
      for (int y = 0; y < view.Height; ++y) std::fill_n(view.Row(y), view.Width, 0x00FF00FFu);
      ASSERT_TRUE(b.DrawInto(view, false));
      if (kind == kWeatherNone) EXPECT_TRUE(SameFrame(shown(), c.DisplayFrame())) << where << ": fresh start";
      for (int y = 0; y < view.Height; ++y)
        for (int x = 0; x < view.Width; ++x) ASSERT_NE(view.Row(y)[x], 0x00FF00FFu) << where << " at " << x << "," << y;
      // NextFrame after frames went elsewhere gets a buffer of its own again.
      b.NextFrame();
      EXPECT_NE(&b.DisplayFrame(), &project.Picture) << where;
    }
  }
}

// A mask of another size than the picture, read stretched (SetStretchMask), gives the frames
// of the same mask stretched beforehand as FitProject stretches it: smaller, larger, of other
// proportions, one pixel, and empty.
TEST(WaveGenerator, StretchedMaskMatchesTheStretchedCopy) {
  struct Case { int w, h, mw, mh; };
  const Case cases[] = {{64, 48, 16, 12}, {64, 48, 23, 17}, {30, 20, 90, 61}, {41, 33, 41, 7},
                        {41, 33, 5, 33}, {25, 19, 1, 1},    {25, 19, 0, 0}};
  std::mt19937 rng(4711);
  for (const Case& c : cases) {
    for (int scene = 0; scene < 4; ++scene) {
      PictureProject small;
      RandomScene(rng, small, c.w, c.h);
      small.RegionMask.SetSize(c.mw, c.mh, 0);
      for (int y = 0; y < c.mh; ++y)
        for (int x = 0; x < c.mw; ++x) small.RegionMask.SetPixel(x, y, RegionPixelOf(static_cast<int>(rng() % 5)));
      PictureProject fitted = small;
      fitted.RegionMask = Bitmap32::StretchNearest(small.RegionMask, c.w, c.h);
      WaterRenderer a, b;
      a.SetSeed(5);
      b.SetSeed(5);
      b.SetStretchMask(true);
      b.SetReleaseMask(true);
      a.Start(fitted);
      b.Start(small);
      EXPECT_TRUE(small.RegionMask.Empty()) << "the mask is let go after it was read";
      for (int L = 0; L < 4; ++L) {
        ASSERT_EQ(b.TopRow(L), a.TopRow(L)) << c.mw << "x" << c.mh << " layer " << L;
        ASSERT_EQ(b.BottomRow(L), a.BottomRow(L)) << c.mw << "x" << c.mh << " layer " << L;
      }
      for (int i = 0; i < 6; ++i) {
        a.NextFrame();
        b.NextFrame();
        ASSERT_TRUE(SameFrame(b.DisplayFrame(), a.DisplayFrame())) << c.mw << "x" << c.mh << " scene " << scene << " frame " << i;
      }
    }
  }
}

}  // namespace
}  // namespace cv
