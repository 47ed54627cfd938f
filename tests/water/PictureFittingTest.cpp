// Fitting, smooth resizing, colours, the fade blend and the wallpaper.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "image/PngCodec.h"
#include "platform/Error.h"
#include "image/Colors.h"
#include "image/JpegCodec.h"
#include "image/Resample.h"
#include "picture/PictureProjectWriter.h"
#include "image/Wallpaper.h"
#include "platform/Wallpaper.h"
#include "water/FadeBlend.h"
#include "water/PictureFitting.h"
#include "water/WaterRenderer.h"
#include "water/WaterSurface.h"
#include "water/WorkerPool.h"

namespace cv {
namespace {

TEST(FitProject, SizesAndWaveParameters) {
  struct Case { bool proportional; int w, h, W, H, wantW, wantH, amp, wantAmp, jitter, wantJitter; };
  const Case cases[] = {
      {true, 800, 600, 1280, 1024, 1280, 960, 6, 10, 0, 0},
      {false, 800, 600, 1024, 768, 1024, 768, 17, 22, 3, 4},
      {true, 800, 600, 1024, 768, 1024, 768, 5, 6, 2, 2},  // same aspect: unchanged target
      {true, 600, 800, 1280, 1024, 768, 1024, 10, 13, 1, 1},
      {false, 40, 30, 20, 15, 20, 15, 5, 2, 3, 2},          // 2.5 and 1.5 round to even
  };
  for (const Case& c : cases) {
    PictureProject p;
    p.Picture.SetSize(c.w, c.h, 0x808080);
    p.RegionMask.SetSize(c.w, c.h, RegionPixelOf(2));
    for (WaveParams& wave : p.Waves) {
      wave.Amplitude = c.amp;
      wave.Jitter = c.jitter;
      wave.Cycles = 17;
    }
    FitProject(c.proportional, p, c.W, c.H);
    EXPECT_EQ(p.Picture.Width(), c.wantW);
    EXPECT_EQ(p.Picture.Height(), c.wantH);
    EXPECT_EQ(p.RegionMask.Width(), c.wantW);
    EXPECT_EQ(p.RegionMask.Height(), c.wantH);
    for (const WaveParams& wave : p.Waves) {
      EXPECT_EQ(wave.Amplitude, c.wantAmp) << c.w << "x" << c.h << " to " << c.W << "x" << c.H;
      EXPECT_EQ(wave.Jitter, c.wantJitter);
      EXPECT_EQ(wave.Cycles, 17);
    }
  }
}

// Jitter bounds the shifts 0 .. Jitter - 1: the largest shift scales with the height, so
// Jitter 0 and 1 (no shift) stay unshifted at any size.
TEST(FitProject, JitterScalesItsLargestShift) {
  const int jitters[] = {0, 1, 2, 5, 10};
  struct Scale { int H; int want[5]; };
  const Scale scales[] = {{100, {0, 1, 2, 5, 10}},
                          {150, {0, 1, 3, 7, 15}},  // 1.5 and 13.5 round to even
                          {200, {0, 1, 3, 9, 19}},
                          {300, {0, 1, 4, 13, 28}},
                          {50, {0, 1, 1, 3, 5}}};   // 0.5 and 4.5 round to even
  for (const Scale& sc : scales) {
    for (size_t k = 0; k < std::size(jitters); ++k) {
      PictureProject p;
      p.Picture.SetSize(100, 100, 0x808080);
      p.RegionMask.SetSize(100, 100, RegionPixelOf(1));
      p.GetWave(static_cast<int>(k % 4)).Jitter = jitters[k];
      FitProject(false, p, 100, sc.H);
      EXPECT_EQ(p.GetWave(static_cast<int>(k % 4)).Jitter, sc.want[k]) << "Jitter " << jitters[k] << " to height " << sc.H;
    }
  }
}

// The saver's load straight into the size shown against a full load fitted after: the same
// picture, the same waves, and a renderer started on each draws the same frames. Masks of
// other sizes than the picture's and runs that stop short of the mask are included.
// For both qualities; smooth water's reductions beyond 2:1 (the last cases) are area averaged
// with the mask majority reduced, on both ways.
TEST(LoadProjectFitted, MatchesLoadThenFit) {
  struct Case { int w, h, maskW, maskH, W, H; bool proportional; bool shortRuns; };
  const Case cases[] = {
      {320, 200, 320, 200, 160, 100, false, false}, {320, 200, 320, 200, 1000, 700, true, false},
      {301, 187, 150, 90, 640, 480, true, false},   {200, 300, 260, 310, 97, 61, false, true},
      {123, 77, 123, 77, 0, 0, false, false},        // not fitted: its own size
      {640, 360, 640, 360, 640, 360, true, true},
      {320, 200, 320, 200, 100, 60, false, false},  {640, 360, 640, 360, 200, 100, true, true},
      {301, 187, 150, 90, 90, 50, false, false},    {200, 300, 260, 310, 61, 97, false, false},
      {600, 400, 60, 40, 100, 80, false, false},    // a small mask, the picture reduced 6:1
  };
  for (const WaterQuality quality : {WaterQuality::Classic, WaterQuality::Smooth}) {
  std::mt19937 rng(99);
  cvtest::TempDir dir;
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.W) + "x" +
                              std::to_string(c.H) + (quality == WaterQuality::Smooth ? " smooth" : " classic");
    Bitmap32 picture(c.w, c.h);
    for (size_t i = 0; i < picture.PixelCount(); ++i) picture.Data()[i] = rng() & 0xFFFFFF;
    Bitmap32 mask(c.maskW, c.maskH, 0);
    for (int k = 0; k < 6; ++k) {
      const int x0 = static_cast<int>(rng() % c.maskW), y0 = static_cast<int>(rng() % c.maskH);
      const uint32_t v = RegionPixelOf(static_cast<int>(rng() % 5));
      for (int y = y0; y < std::min(c.maskH, y0 + c.maskH / 2); ++y)
        for (int x = x0; x < std::min(c.maskW, x0 + c.maskW / 3); ++x) mask.SetPixel(x, y, v);
    }
    std::array<WaveParams, 4> waves{};
    for (int L = 0; L < 4; ++L) {
      waves[static_cast<size_t>(L)] = {4 + L, 13, 11, L % 2, 1, 1, static_cast<uint8_t>(L == 2), 0, 360, L, 0};
    }
    CvpContent content = MakeCvpContent(Bitmap32(c.maskW, c.maskH, 0), mask, waves, WeatherParams{}, 90);
    content.Picture = EncodeJpeg(picture, 90);
    if (c.shortRuns) content.RegionRuns.resize(content.RegionRuns.size() / 2 + 2);
    const std::string file = dir.file("p.cvp");
    WriteCvpFile(file, content);

    PictureProject want;
    want.Load(file);
    if (c.W > 0) FitProject(c.proportional, want, c.W, c.H, false, nullptr, quality);
    PictureProject got;
    LoadProjectFitted(got, file, c.proportional, c.W, c.H, nullptr, quality);
    ASSERT_EQ(got.Picture.Width(), want.Picture.Width()) << where;
    ASSERT_EQ(got.Picture.Height(), want.Picture.Height()) << where;
    EXPECT_TRUE(std::equal(got.Picture.Data(), got.Picture.Data() + got.Picture.PixelCount(), want.Picture.Data()))
        << where;
    EXPECT_TRUE(got.RegionMask.Empty()) << where;
    if (c.W > 0 && FitPrefilters(quality, c.w, c.h, want.Picture.Width(), want.Picture.Height())) {
      // Reduced with the picture, both ways to the same layer codes.
      ASSERT_EQ(got.LayerCodesWidth, want.RegionMask.Width()) << where;
      ASSERT_EQ(got.LayerCodesHeight, want.RegionMask.Height()) << where;
      int differ = 0;
      for (int y = 0; y < want.RegionMask.Height(); ++y)
        for (int x = 0; x < want.RegionMask.Width(); ++x)
          differ += RegionCodeOf(want.RegionMask.Pixel(x, y)) !=
                    got.LayerCodes[static_cast<size_t>(y) * static_cast<size_t>(got.LayerCodesWidth) + static_cast<size_t>(x)];
      EXPECT_EQ(differ, 0) << where;
    }
    for (size_t L = 0; L < 4; ++L) EXPECT_EQ(got.Waves[L], want.Waves[L]) << where;

    const std::unique_ptr<WaterSurface> a = MakeWater(quality), b = MakeWater(quality);
    for (WaterSurface* r : {a.get(), b.get()}) {
      r->SetSeed(5);
      r->SetStretchMask(true);
      r->SetReleaseMask(true);
    }
    a->Start(want);
    b->Start(got);
    EXPECT_TRUE(got.LayerCodes.empty()) << "released with the mask";
    EXPECT_EQ(a->ChangedRows(), b->ChangedRows()) << where;
    for (int frame = 0; frame < 5; ++frame) {
      a->NextFrame();
      b->NextFrame();
      const Bitmap32 &fa = a->DisplayFrame(), &fb = b->DisplayFrame();
      ASSERT_TRUE(std::equal(fa.Data(), fa.Data() + fa.PixelCount(), fb.Data())) << where << " frame " << frame;
    }
    if (quality == WaterQuality::Classic) {
      auto& ca = static_cast<WaterRenderer&>(*a);
      auto& cb = static_cast<WaterRenderer&>(*b);
      for (int L = 0; L < 4; ++L) {
        EXPECT_EQ(ca.TopRow(L), cb.TopRow(L)) << where;
        EXPECT_EQ(ca.BottomRow(L), cb.BottomRow(L)) << where;
      }
    }
  }
  }
}

// Fine detail fitted 3:1. Smooth water's picture is the average of each 3 x 3 block (its
// variance that of an average, no moiré) and its mask the layer of most of each block;
// classic keeps the bilinear picture and the nearest-neighbour mask exactly.
TEST(FitProject, SmoothWaterAveragesDetailFittedDownBeyondHalf) {
  struct Pattern {
    const char* name;
    uint32_t (*at)(int x, int y);
  };
  const Pattern patterns[] = {
      {"checker", [](int x, int y) { return ((x + y) % 2) ? 0xFFFFFFu : 0u; }},
      {"stripes", [](int x, int) { return (x % 2) ? 0xFFFFFFu : 0u; }},
      {"two-pixel stripes", [](int, int y) { return (y / 2 % 2) ? 0xFFFFFFu : 0u; }},
  };
  auto variance = [](const Bitmap32& b) {
    double sum = 0, squares = 0;
    for (size_t i = 0; i < b.PixelCount(); ++i) {
      const double v = b.Data()[i] & 0xFF;
      sum += v;
      squares += v * v;
    }
    const double n = static_cast<double>(b.PixelCount());
    return squares / n - (sum / n) * (sum / n);
  };
  for (const Pattern& pattern : patterns) {
    SCOPED_TRACE(pattern.name);
    PictureProject source;
    source.Picture.SetSize(300, 240);
    source.RegionMask.SetSize(300, 240, RegionPixelOf(0));
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 300; ++x) {
        source.Picture.SetPixel(x, y, pattern.at(x, y));
        // Layer 1 below row 121: the block of rows 120..122 is two thirds layer 1; layer 2 in
        // every third column from 150 on: a third of each block, so it is taken nowhere.
        source.RegionMask.SetPixel(x, y, RegionPixelOf(y > 120 ? 1 : x >= 150 && x % 3 == 1 ? 2 : 0));
      }
    PictureProject smooth = source, classic = source;
    FitProject(false, smooth, 100, 80, true, nullptr, WaterQuality::Smooth);
    FitProject(false, classic, 100, 80, true, nullptr, WaterQuality::Classic);

    // Classic: today's fitting, pixel for pixel.
    Bitmap32 bilinear(100, 80);
    SmoothResize(source.Picture, bilinear);
    EXPECT_EQ(classic.Picture, bilinear);
    EXPECT_EQ(classic.RegionMask, Bitmap32::StretchNearest(source.RegionMask, 100, 80));

    // Smooth: each pixel the mean of its block.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) {
        int sum = 0;
        for (int v = 0; v < 3; ++v)
          for (int u = 0; u < 3; ++u) sum += static_cast<int>(source.Picture.Pixel(3 * x + u, 3 * y + v) & 0xFF);
        const int got = static_cast<int>(smooth.Picture.Pixel(x, y) & 0xFF);
        ASSERT_LE(std::abs(got * 9 - sum), 9) << "pixel " << x << "," << y << ": " << got << ", mean " << sum / 9.0;
        ASSERT_EQ(smooth.RegionMask.Pixel(x, y), RegionPixelOf(y >= 40 ? 1 : 0)) << "mask " << x << "," << y;
      }
    // The bilinear resize shows the pattern's beat (moiré) where the average is nearly flat.
    EXPECT_GT(variance(classic.Picture), 2 * variance(smooth.Picture) + 100)
        << "classic " << variance(classic.Picture) << ", smooth " << variance(smooth.Picture);
  }
  // 2:1 and less is fitted as in classic.
  PictureProject half, classicHalf;
  half.Picture.SetSize(200, 100);
  for (size_t i = 0; i < half.Picture.PixelCount(); ++i) half.Picture.Data()[i] = (i % 7) * 0x242424;
  half.RegionMask.SetSize(200, 100, RegionPixelOf(1));
  classicHalf = half;
  FitProject(false, half, 100, 50, true, nullptr, WaterQuality::Smooth);
  FitProject(false, classicHalf, 100, 50, true, nullptr, WaterQuality::Classic);
  EXPECT_EQ(half.Picture, classicHalf.Picture);
  EXPECT_EQ(half.RegionMask, classicHalf.RegionMask);
}

// The layer of most of each area; ties to the one met first from the area's top left; an
// axis that grows takes the nearest neighbour.
TEST(MajorityReduce, TakesTheLayerOfMostOfTheArea) {
  const struct {
    const char* name;
    int w, h;
    std::vector<uint8_t> src;
    int W, H;
    std::vector<uint8_t> want;
  } cases[] = {
      {"most of each block", 6, 3, {0, 1, 1, 2, 2, 0,  //
                                    1, 1, 0, 2, 0, 0,  //
                                    0, 1, 0, 2, 0, 0},
       2, 1, {1, 0}},
      {"a tie goes to the top left", 4, 1, {3, 4, 4, 3}, 2, 1, {3, 4}},
      {"three-way tie", 3, 3, {2, 1, 4, 1, 4, 2, 4, 2, 1}, 1, 1, {2}},
      {"growing is nearest", 2, 1, {1, 3}, 5, 1, {1, 1, 1, 3, 3}},
      {"uneven blocks", 5, 1, {1, 1, 2, 2, 2}, 2, 1, {1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> got(static_cast<size_t>(c.W * c.H), 99);
    MajorityReduce(c.src.data(), c.w, c.h, got.data(), c.W, c.H);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(FitProject, MaskKeepsWholeLayerValues) {
  PictureProject p;
  p.Picture.SetSize(2, 2);
  p.RegionMask.SetSize(2, 2, 0);
  p.RegionMask.SetPixel(0, 0, RegionPixelOf(1));
  FitProject(false, p, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.RegionMask.Pixel(x, y), (x < 2 && y < 2) ? RegionPixelOf(1) : 0u);

  std::mt19937 rng(4);
  p.Picture.SetSize(37, 23);
  p.RegionMask.SetSize(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) p.RegionMask.SetPixel(x, y, RegionPixelOf(static_cast<int>(rng() % 5)));
  FitProject(false, p, 101, 57);
  for (int y = 0; y < 57; ++y)
    for (int x = 0; x < 101; ++x) ASSERT_EQ(RegionPixelOf(RegionCodeOf(p.RegionMask.Pixel(x, y))), p.RegionMask.Pixel(x, y));
}

TEST(FitProject, EmptyPictureOrTargetIsLeftAlone) {
  PictureProject p;
  p.Waves[0].Amplitude = 5;
  FitProject(true, p, 640, 480);
  EXPECT_TRUE(p.Picture.Empty());
  p.Picture.SetSize(10, 10);
  FitProject(false, p, 0, 480);
  EXPECT_EQ(p.Picture.Width(), 10);
  EXPECT_EQ(p.Waves[0].Amplitude, 5);
}

TEST(SmoothResize, BilinearFifteenBitWeights) {
  Bitmap32 row(2, 1);
  row.SetPixel(0, 0, 0x000000);
  row.SetPixel(1, 0, 0xFFFFFF);
  Bitmap32 wide(4, 1);
  SmoothResize(row, wide);
  EXPECT_EQ(wide.Pixel(0, 0), kOpaque | 0x000000u);
  EXPECT_EQ(wide.Pixel(1, 0), kOpaque | 0x3F3F3Fu);  // 255 * 0.25 = 63.75, truncated
  EXPECT_EQ(wide.Pixel(2, 0), kOpaque | 0x7F7F7Fu);
  EXPECT_EQ(wide.Pixel(3, 0), kOpaque | 0xBFBFBFu);

  // Two dimensions: the source position of (1, 1) in a 2x2 -> 4x4 resize is (0.25, 0.25).
  Bitmap32 square(2, 2, 0);
  square.SetPixel(1, 1, 0x0000FF);
  Bitmap32 big(4, 4);
  SmoothResize(square, big);
  EXPECT_EQ(big.Pixel(1, 1), kOpaque | 0x00000Fu);  // 255 * 2048 >> 15 = 15.9
  EXPECT_EQ(big.Pixel(3, 3), kOpaque | 0x00008Fu);  // weight (24576 * 24576) >> 15 = 18432: 143.4

  Bitmap32 column(1, 3);
  for (int y = 0; y < 3; ++y) column.SetPixel(0, y, 0x10u * (y + 1));
  Bitmap32 repeated(2, 6);
  SmoothResize(column, repeated);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(repeated.Pixel(x, y), kOpaque | 0x10u * (y / 2 + 1));

  Bitmap32 same(5, 3);
  for (int i = 0; i < 15; ++i) same.SetPixel(i % 5, i / 5, Opaque(0x010203u * static_cast<uint32_t>(i)));
  Bitmap32 copy(5, 3);
  SmoothResize(same, copy);
  EXPECT_EQ(copy, same);

  // The alpha byte is no colour: whatever a source holds there, every written pixel is opaque
  // and the colours are those of the source without it.
  for (auto [w, h] : {std::pair{5, 3}, std::pair{1, 3}, std::pair{2, 2}}) {
    Bitmap32 plain(w, h), padded(w, h);
    for (int i = 0; i < w * h; ++i) {
      plain.Data()[i] = 0x00102030u + 0x00050709u * static_cast<uint32_t>(i);
      padded.Data()[i] = plain.Data()[i] | 0xAB000000u;
    }
    for (auto [W, H] : {std::pair{4, 6}, std::pair{w, h}}) {
      Bitmap32 want(W, H), got(W, H, 0xCD000000u);
      SmoothResize(plain, want);
      SmoothResize(padded, got);
      EXPECT_EQ(got, want) << w << "x" << h << " to " << W << "x" << H;
      for (size_t i = 0; i < got.PixelCount(); ++i) ASSERT_EQ(got.Data()[i] >> 24, 0xFFu) << "pixel " << i;
    }
  }
}

// Shared among threads in bands of rows, the resampling gives the very pixels of one thread:
// enlarged, reduced, from one column or one row, at the same size, and with fewer rows than
// bands; and the fitted project with its mask kept at its own size has the same picture.
// Row by row as a decoder hands the rows over, the area average is AreaResize's to the bit:
// reduced, grown on one axis, both, and a single row or column.
TEST(AreaRowResizer, MatchesAreaResize) {
  const struct { int w, h, W, H; } cases[] = {
      {300, 240, 100, 80}, {301, 187, 90, 50}, {640, 360, 97, 61}, {50, 400, 120, 60},
      {400, 30, 90, 70},   {7, 5, 7, 5},       {1, 300, 1, 40},    {300, 1, 20, 3},
  };
  std::mt19937 rng(12);
  for (const auto& c : cases) {
    Bitmap32 src(c.w, c.h);
    for (size_t i = 0; i < src.PixelCount(); ++i) src.Data()[i] = rng() & 0xFFFFFF;
    Bitmap32 want(c.W, c.H), got(c.W, c.H, 0xABCDEF);
    AreaResize(src, want);
    AreaRowResizer resizer(c.w, c.h, got);
    for (int y = 0; y < c.h; ++y) resizer.Add(src.Row(y));
    resizer.Add(src.Row(0));  // a row beyond h is ignored
    EXPECT_EQ(got, want) << c.w << "x" << c.h << " to " << c.W << "x" << c.H;
  }
}

TEST(SmoothResize, BandsOnThreadsMatchOneThread) {
  struct Case { int w, h, W, H; };
  const Case cases[] = {{37, 23, 301, 199}, {640, 480, 97, 71}, {1, 50, 80, 90},
                        {50, 1, 80, 90},    {64, 64, 64, 64},   {90, 70, 300, 70}, {90, 70, 300, 5}};
  std::mt19937 rng(99);
  cv::WorkerPool pool(3);
  for (const Case& c : cases) {
    Bitmap32 src(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) src.SetPixel(x, y, rng());
    Bitmap32 one(c.W, c.H, 0x11111111), bands(c.W, c.H, 0x22222222);
    cv::SmoothResize(src, one);
    cv::SmoothResizeOn(&pool, src, bands);
    EXPECT_TRUE(bands == one) << c.w << "x" << c.h << " to " << c.W << "x" << c.H;
  }
  cv::PictureProject a, b;
  a.Picture.SetSize(33, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 33; ++x) a.Picture.SetPixel(x, y, rng() & 0xFFFFFF);
  a.RegionMask.SetSize(33, 21, cv::RegionPixelOf(2));
  b = a;
  cv::FitProject(false, a, 400, 300);
  cv::FitProject(false, b, 400, 300, false, &pool);
  EXPECT_TRUE(b.Picture == a.Picture);
  EXPECT_EQ(b.RegionMask.Width(), 33) << "the mask keeps its own size";
  EXPECT_EQ(a.RegionMask.Width(), 400);
}

TEST(Colors, NamesAndNumbers) {
  struct Case { const char* text; bool ok; BgrColor value; uint32_t pixel; };
  const Case cases[] = {
      {"clBtnFace", true, clBtnFace, 0xC0C0C0}, {"CLHIGHLIGHTTEXT", true, clHighlightText, 0xFFFFFF},
      {"clHighlight", true, clHighlight, 0x000080}, {"clRed", true, 0x0000FF, 0xFF0000},
      {"$00FF8000", true, 0xFF8000, 0x0080FF}, {"-16777201", true, static_cast<BgrColor>(0xFF00000F), 0xC0C0C0},
      {" 255 ", true, 255, 0xFF0000}, {"clNoSuchColour", false, 0, 0}, {"$123456789", false, 0, 0},
      {"12x", false, 0, 0}, {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    BgrColor v = 0;
    ASSERT_EQ(StringToColor(c.text, v), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(ColorToPixel(v), kOpaque | c.pixel) << c.text;
  }
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
}

// Every pair of colour bytes at several alphas: the vector paths (with ordinary and with
// streaming stores, alone and on a pool) must agree with the per-byte formula, in every
// pixel of a frame whose size is no multiple of the vector width, and make the alpha byte
// 0xFF whatever the inputs hold there.
TEST(AlphaBlend, EveryBytePair) {
  struct Case { int w, h, threads; };
  // 1031 x 520 is large enough for streaming stores; 257 x 86 holds every pair once.
  for (Case c : {Case{257, 86, 0}, Case{257, 86, 2}, Case{1031, 520, 0}, Case{1031, 520, 3}}) {
    Bitmap32 first(c.w, c.h), second(c.w, c.h), out(c.w, c.h, 0xFFFFFFFF);
    uint32_t* f = first.Data();
    uint32_t* s = second.Data();
    // Byte k of the colour bytes holds pair k mod 65536: first the high byte, second the low.
    for (size_t i = 0; i < first.PixelCount(); ++i) {
      uint32_t fp = 0xA5000000u, sp = 0x5A000000u;
      for (int b = 0; b < 3; ++b) {
        const uint32_t pair = static_cast<uint32_t>((i * 3 + static_cast<size_t>(b)) % 65536);
        fp |= (pair >> 8) << (8 * b);
        sp |= (pair & 255) << (8 * b);
      }
      f[i] = fp;
      s[i] = sp;
    }
    std::unique_ptr<WorkerPool> pool = c.threads ? std::make_unique<WorkerPool>(c.threads) : nullptr;
    for (int alpha : {0, 1, 10, 127, 128, 200, 255}) {
      AlphaBlend(out, first, second, alpha, pool.get());
      for (size_t i = 0; i < out.PixelCount(); ++i) {
        uint32_t want = kOpaque;
        for (int b = 0; b < 3; ++b) {
          const int fc = static_cast<int>((f[i] >> (8 * b)) & 255), sc = static_cast<int>((s[i] >> (8 * b)) & 255);
          want |= static_cast<uint32_t>(sc + (((fc - sc) * alpha) >> 8)) << (8 * b);
        }
        ASSERT_EQ(out.Data()[i], want) << c.w << "x" << c.h << " alpha " << alpha << " pixel " << i;
      }
    }
  }
}

// Bitmaps of different sizes blend where all three overlap; the rest of dst stays.
TEST(AlphaBlend, CommonAreaOfDifferentSizes) {
  Bitmap32 out(5, 4, 0x00777777), first(7, 3, 0x00FF0000), second(6, 5, 0x000000FF);
  AlphaBlend(out, first, second, 128);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out.Pixel(x, y), y < 3 ? 0xFF7F007Fu : 0x00777777u) << x << "," << y;
}

// The fade step written into an image with padding after each row: every colour byte blends
// the outgoing screen with the incoming picture where it lies and with black elsewhere, by the
// per-byte formula, the alpha byte of each pixel is 0xFF, for pictures inside, larger than and
// partly off the screen; the row padding is left alone; a pool gives the same bytes.
TEST(FadeStepInto, BlendsThePlacedPictureOverBlack) {
  struct Case {
    const char* what;
    int w, h, x, y;
  };
  const Case cases[] = {
      {"centred", 20, 10, 30, 25},     {"cropped on both sides", 90, 70, -5, -3},
      {"off the left top", 40, 30, -25, -20}, {"off the right bottom", 40, 30, 60, 50},
      {"wholly outside", 10, 10, 200, 0},     {"empty", 0, 0, 0, 0},
  };
  constexpr int kW = 77, kH = 61, kPad = 12;
  Bitmap32 outgoing(kW, kH);
  std::mt19937 rng(7);
  for (int i = 0; i < kW * kH; ++i) outgoing.Data()[i] = rng();
  WorkerPool pool(3);
  for (const Case& c : cases) {
    Bitmap32 incoming(c.w, c.h);
    for (size_t i = 0; i < incoming.PixelCount(); ++i) incoming.Data()[i] = rng();
    for (int alpha : {0, 10, 131, 255}) {
      for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
        const size_t stride = kW * 4 + kPad;
        std::vector<uint8_t> dst(stride * kH, 0xA5);
        FadeStepInto(dst.data(), stride, kW, kH, outgoing, incoming, c.x, c.y, alpha, p);
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
            const uint32_t in = inside ? incoming.Pixel(x - c.x, y - c.y) : 0, out = outgoing.Pixel(x, y);
            for (int b = 0; b < 4; ++b) {
              const int f = (in >> (8 * b)) & 255, s = (out >> (8 * b)) & 255;
              ASSERT_EQ(dst[y * stride + x * 4 + b], b == 3 ? 0xFF : s + (((f - s) * alpha) >> 8))
                  << c.what << " alpha " << alpha << " at " << x << "," << y;
            }
          }
          for (int b = 0; b < kPad; ++b) ASSERT_EQ(dst[y * stride + kW * 4 + b], 0xA5) << c.what;
        }
      }
    }
  }
}

// The fade whose outgoing screen is the old picture with its place (no full-screen copy of the
// old screen) writes, byte for byte, what the step writes from that picture composed on a black
// screen, every pixel of the screen included; both pictures may lie inside, over or partly off
// the screen, and the step count and alpha rule are the callers' as before.
TEST(FadeStepInto, PlacedOutgoingPictureMatchesTheComposedScreen) {
  struct Placed {
    int w, h, x, y;
  };
  struct Case {
    const char* what;
    Placed out, in;
  };
  const Case cases[] = {
      {"both centred, different sizes", {50, 30, 13, 15}, {20, 44, 28, 8}},
      {"old covers the screen, new centred", {77, 61, 0, 0}, {30, 20, 23, 20}},
      {"old larger than the screen", {90, 70, -6, -4}, {77, 61, 0, 0}},
      {"old off the left top, new off the right bottom", {40, 30, -25, -20}, {40, 30, 60, 50}},
      {"old wholly outside", {10, 10, 200, 0}, {77, 20, 0, 20}},
      {"no old picture", {0, 0, 0, 0}, {50, 40, 10, 10}},
      {"same place", {60, 41, 8, 10}, {60, 41, 8, 10}},
  };
  constexpr int kW = 77, kH = 61, kPad = 8;
  std::mt19937 rng(11);
  auto noise = [&](int w, int h) {
    Bitmap32 b(w, h);
    for (size_t i = 0; i < b.PixelCount(); ++i) b.Data()[i] = rng();
    return b;
  };
  WorkerPool pool(3);
  for (const Case& c : cases) {
    const Bitmap32 outgoing = noise(c.out.w, c.out.h), incoming = noise(c.in.w, c.in.h);
    Bitmap32 screen(kW, kH);  // the old screen as the window used to compose it: black around
    screen.Draw(c.out.x, c.out.y, outgoing);
    for (int alpha : {0, 10, 97, 255}) {
      for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
        const size_t stride = kW * 4 + kPad;
        std::vector<uint8_t> composed(stride * kH, 0xA5), placed(stride * kH, 0x5A);
        FadeStepInto(composed.data(), stride, kW, kH, screen, incoming, c.in.x, c.in.y, alpha, p);
        FadeStepInto(placed.data(), stride, kW, kH, outgoing, c.out.x, c.out.y, incoming, c.in.x, c.in.y, alpha, p);
        for (int y = 0; y < kH; ++y) {
          const size_t row = static_cast<size_t>(y) * stride;
          ASSERT_TRUE(std::equal(composed.begin() + row, composed.begin() + row + kW * 4, placed.begin() + row))
              << c.what << " alpha " << alpha << " row " << y;
          for (int b = 0; b < kPad; ++b) ASSERT_EQ(placed[row + kW * 4 + b], 0x5A) << c.what;
        }
      }
    }
  }
}

TEST(SetWallpaper, WritesTheBitmapAndTellsTheDesktop) {
  cvtest::ScopedEnv env;
  cvtest::TempDir dir;
  const std::string bin = dir.file("bin"), log = dir.file("calls.txt");
  std::filesystem::create_directory(bin);
  cvtest::WriteFile(bin + "/gsettings", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log + "'\necho >> '" + log + "'\n");
  chmod((bin + "/gsettings").c_str(), 0755);
  env.Set("PATH", bin + ":/usr/bin:/bin");
  env.Unset("DESKTOP_SESSION");

  Bitmap32 pic(7, 5);
  for (int i = 0; i < 35; ++i) pic.SetPixel(i % 7, i / 7, Opaque(0x030507u * static_cast<uint32_t>(i)));

  env.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  ASSERT_EQ(DetectWallpaperService(), WallpaperService::Gnome);
  const std::string file = dir.file("my saver.png");
  SetWallpaper(pic, file);
  const std::string bytes = cvtest::ReadFile(file);
  EXPECT_EQ(DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}), pic);
  const std::string uri = "file://" + dir.path().string() + "/my%20saver.png";
  EXPECT_EQ(cvtest::ReadFile(log), "set|org.gnome.desktop.background|picture-uri|" + uri + "|\n" +
                                       "set|org.gnome.desktop.background|picture-uri-dark|" + uri + "|\n" +
                                       "set|org.gnome.desktop.background|picture-options|centered|\n");

  // No supported desktop and no feh: the file is written, and the reason is thrown.
  std::filesystem::remove(log);
  env.Set("XDG_CURRENT_DESKTOP", "SomethingElse");
  env.Set("PATH", bin);
  EXPECT_EQ(DetectWallpaperService(), WallpaperService::None);
  EXPECT_THROW(SetWallpaper(pic, dir.file("second.png")), Error);
  EXPECT_TRUE(std::filesystem::exists(dir.file("second.png")));
  EXPECT_FALSE(std::filesystem::exists(log));

  // A folder that cannot be made (a plain file is in the way): the write fails.
  cvtest::WriteFile(dir.file("plain"), "");
  EXPECT_THROW(SetWallpaper(pic, dir.file("plain/folder.png")), Error);
}

}  // namespace
}  // namespace cv
