// Rain and snow with fixed seeds and hand-placed particles, and the table of weather kinds.
#include <gtest/gtest.h>

#include "picture/PictureProject.h"
#include "water/Rain.h"
#include "water/Snow.h"
#include "water/WaterRenderer.h"
#include "water/WeatherKinds.h"

namespace cv {
namespace {

// Checks the snow and rain particles, and the renderer that draws them, on small bitmaps with
// fixed seeds. The particle tests share one order: give the object a layer, call SetCount and then
// Init, overwrite particles by hand, set speed and angle, then Step and read back positions or
// pixels. Particles are placed after Init because Init does its own random placing. The last test
// runs the whole renderer instead and compares complete frame sequences between weather settings.
TEST(Weather, CountIsCappedAndNeverNegative) {
  struct Case { int32_t asked, kept; };
  for (Case c : {Case{5000, 1000}, Case{1000, 1000}, Case{7, 7}, Case{0, 0}, Case{-5, 0}}) {
    RandomGenerator random(1);
    Bitmap32 layer(40, 30, 0);
    Snow snow(random);
    Rain rain(random);
    snow.Layer = rain.Layer = &layer;
    snow.SetCount(c.asked);
    rain.SetCount(c.asked);
    snow.Init();
    rain.Init();
    EXPECT_EQ(snow.Flakes().size(), static_cast<size_t>(c.kept));
    EXPECT_EQ(rain.Drops().size(), static_cast<size_t>(c.kept));
    for (const Snow::Flake& f : snow.Flakes()) {
      ASSERT_TRUE(f.X >= 0 && f.X < 40 && f.Y >= 0 && f.Y < 30);
      ASSERT_TRUE(f.Size >= 2 && f.Size <= 4 && f.Drift >= -1 && f.Drift <= 1);
    }
    // No position check for drops: rain uses margins outside the layer, as the wrapping cases
    // further down show.
    for (const Rain::Drop& d : rain.Drops())
      ASSERT_TRUE(d.Size >= 2 && d.Size <= 4 && d.LengthFactor >= 1 && d.LengthFactor <= 4);
    // Stepping with no particles must be harmless and leave every pixel at 0.
    if (c.kept == 0) {
      snow.Step();
      rain.Step();
      EXPECT_EQ(layer, Bitmap32(40, 30, 0)) << "nothing to draw";
    }
  }
}

TEST(Weather, SnowWrapsAndStillFlakesChangeSize) {
  RandomGenerator random(3);
  Bitmap32 layer(40, 30, 0);
  Snow snow(random);
  snow.Layer = &layer;
  snow.SetCount(200);
  snow.Init();
  // Speed 0 stops fall and drift, so any change of position below comes from wrapping alone.
  snow.Speed = 0;
  auto& flakes = snow.Flakes();
  // The first two flakes lie past the left and right edges. The third is at 29.5, still below the
  // height of 30, yet it has to wrap to the top.
  flakes[0] = {-0.25, 10, 2, 0};
  flakes[1] = {40.5, 12, 3, 0};
  flakes[2] = {7, 29.5, 4, 1};
  // The copy starts at flake 3, so flakes[i] pairs with before[i - 3].
  const std::vector<Snow::Flake> before(flakes.begin() + 3, flakes.end());
  bool sizeChanged = false;
  for (int frame = 0; frame < 5; ++frame) {
    snow.Step();
    for (size_t i = 3; i < flakes.size(); ++i) {
      ASSERT_EQ(flakes[i].X, before[i - 3].X);
      ASSERT_EQ(flakes[i].Y, before[i - 3].Y);
      // Sizes change at random, so one change among 197 flakes and 5 frames is enough.
      sizeChanged = sizeChanged || flakes[i].Size != before[i - 3].Size;
    }
  }
  // The flake returns at 40, the width itself and not 39, and stays there for the remaining
  // frames: exactly 40 does not yet count as past the right edge.
  EXPECT_EQ(flakes[0].X, 40) << "left the left edge: re-enters at the right";
  EXPECT_EQ(flakes[1].X, 0) << "left the right edge: re-enters at the left";
  EXPECT_EQ(flakes[2].Y, 0);
  EXPECT_EQ(flakes[2].X, 7);
  EXPECT_TRUE(sizeChanged);
}

TEST(Weather, SnowFallsBySizeTimesStep) {
  RandomGenerator random(5);
  Bitmap32 layer(100, 100, 0);
  Snow snow(random);
  snow.Layer = &layer;
  snow.SetCount(1);
  snow.Init();
  snow.Flakes()[0] = {50, 10, 3, -1};
  snow.SpeedLevel = 1;  // 20 % at speed 100: step 0.2
  snow.Speed = 100;
  snow.Step();
  // Fall is size times step, 10 + 3 * 0.2 = 10.6; drift is scaled by the step alone, 50 - 1 * 0.2
  // = 49.8.
  EXPECT_DOUBLE_EQ(snow.Flakes()[0].Y, 10.6);
  EXPECT_DOUBLE_EQ(snow.Flakes()[0].X, 49.8);
  // The flake is drawn white inside a light grey outline at its rounded position.
  const int size = snow.Flakes()[0].Size;
  // The position rounds to (50, 11), so this pixel is one right and one down of it: outline for a
  // size 2 flake, white inside a larger one. The size is read back after the step because a step
  // may change it.
  EXPECT_EQ(layer.Pixel(51, 12), size == 2 ? Rgb(225, 225, 225) : Rgb(255, 255, 255));
  EXPECT_EQ(layer.Pixel(49, 12), 0u);
}

TEST(Weather, RainMovesAlongItsAngleAndWraps) {
  struct Case { const char* what; int angle, level; Rain::Drop start; double x, y; };
  // Fall per unit of size does not grow evenly with the level: 1.2 / 2 = 0.6 at level 1, 6 / 2 = 3
  // at level 10 and 60 / 4 = 15 at level 20.
  const Case cases[] = {
      {"straight down", 90, 1, {10, 10, 2, 1}, 10, 11.2},
      {"angle 180: one pixel left per pixel of fall", 180, 1, {10, 10, 2, 1}, 8.8, 11.2},
      {"level 20: a size 4 drop falls 60 pixels", 90, 20, {10, -40, 4, 1}, 10, 20},
      {"past the left margin", 180, 10, {-19.5, 10, 2, 1}, 40, 16},
      {"past the right margin", 0, 10, {59.5, 10, 2, 1}, -20, 16},
      {"past the bottom margin", 90, 10, {10, 48, 2, 1}, 10, -20},
  };
  // The margins are 20 pixels wide. On the 40 x 30 layer, -19.5 - 6 = -25.5 passes -20 and
  // re-enters at 40, the width without the margin; 59.5 + 6 = 65.5 passes 60 and re-enters at -20;
  // 48 + 6 = 54 passes 50 and re-enters at -20.
  for (const Case& c : cases) {
    RandomGenerator random(1);
    Bitmap32 layer(40, 30, 0);
    Rain rain(random);
    rain.Layer = &layer;
    rain.SetCount(1);
    rain.Init();
    rain.Drops()[0] = c.start;
    rain.Angle = c.angle;
    rain.SpeedLevel = c.level;
    rain.Speed = 100;
    rain.Step();
    EXPECT_NEAR(rain.Drops()[0].X, c.x, 1e-9) << c.what;
    EXPECT_NEAR(rain.Drops()[0].Y, c.y, 1e-9) << c.what;
  }
}

// A vertical drop is a darker upper two thirds and a lighter lower third.
TEST(Weather, DropGreyLevelsAndLength) {
  // The column lists the greys from the drop's first row downwards, ending with a 0 that proves
  // the drop stops there.
  struct Case { int size, lengthFactor, length; std::vector<int> column; };
  // Pixels drawn are size * lengthFactor * length / 10. The fourth drop has 4 * 2 * 10 / 10 = 8,
  // its joint at round(16/3) = 5: five dark pixels, then three light. The lower grey is 60 above
  // the upper one in each row.
  const Case cases[] = {
      {2, 1, 10, {158, 218, 0}},                 // 2 pixels: joint at round(4/3) = 1
      {3, 1, 10, {167, 167, 227, 0}},            // 3 pixels: joint at 2
      {4, 1, 10, {195, 195, 195, 255, 0}},       // 4 pixels: joint at round(8/3) = 3
      {4, 2, 10, {195, 195, 195, 195, 195, 255, 255, 255, 0}},
      {3, 4, 0, {0, 0}},                         // length 0: nothing
  };
  for (const Case& c : cases) {
    RandomGenerator random(1);
    Bitmap32 layer(10, 20, 0);
    Rain rain(random);
    rain.Layer = &layer;
    rain.SetCount(1);
    rain.Init();
    rain.Drops()[0] = {4, 2, c.size, c.lengthFactor};
    rain.Angle = 90;
    rain.Length = c.length;
    // Without movement the drop stays at (4, 2), where the loop below starts reading.
    rain.Speed = 0;
    rain.Step();
    for (size_t i = 0; i < c.column.size(); ++i) {
      // Grey 0 is a pixel the drop leaves as it was; the drop's own pixels are opaque greys.
      const uint8_t g = static_cast<uint8_t>(c.column[i]);
      EXPECT_EQ(layer.Pixel(4, 2 + static_cast<int>(i)), g ? Rgb(g, g, g) : 0u) << "size " << c.size << " row " << i;
    }
    // The column covers only two pixels here, so the whole layer is compared as well.
    if (c.length == 0) EXPECT_EQ(layer, Bitmap32(10, 20, 0));
  }
}

// The editor enables a weather field exactly where the table says the kind uses it, so the
// table must match what the renderer reads: changing a field a kind uses changes its frames,
// changing one it does not leaves them as they were.
TEST(Weather, TableSaysWhichFieldsChangeTheFrames) {
  // Each call builds a new project and renderer with the same seed, so two results can differ only
  // through the weather passed in.
  auto frames = [](const WeatherParams& weather) {
    PictureProject project;
    project.Picture.SetSize(60, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) project.Picture.SetPixel(x, y, Rgb(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6), 90));
    project.RegionMask.SetSize(60, 40, 0);
    project.Weather = weather;
    WaterRenderer gen;
    gen.SetSeed(5);
    gen.Start(project);
    std::vector<Bitmap32> out;
    for (int i = 0; i < 6; ++i) {
      gen.NextFrame();
      out.push_back(gen.DisplayFrame());
    }
    return out;
  };
  struct Field { WeatherField field; const char* name; int32_t WeatherParams::*member; int32_t other; };
  // Each replacement value must differ from the one in base below (60, 8, 90, 10), or the changed
  // run would repeat the base run and prove nothing.
  const Field fields[] = {
      {kWeatherUsesCount, "Count", &WeatherParams::Count, 25},
      {kWeatherUsesSpeedLevel, "SpeedLevel", &WeatherParams::SpeedLevel, 17},
      {kWeatherUsesAngle, "Angle", &WeatherParams::Angle, 40},
      {kWeatherUsesDropLength, "DropLength", &WeatherParams::DropLength, 35},
  };
  ASSERT_FALSE(WeatherKinds().empty());
  for (const WeatherKind& kind : WeatherKinds()) {
    // Comparing addresses demands the table's own entry, so two kinds sharing a code would fail
    // here too.
    ASSERT_EQ(FindWeatherKind(kind.Code), &kind) << kind.Name;
    const WeatherParams base{kind.Code, 60, 8, 90, 10, 0};
    const std::vector<Bitmap32> baseFrames = frames(base);
    // A kind that draws nothing would pass the checks for unused fields trivially, so it is ruled
    // out first.
    ASSERT_NE(baseFrames.back(), frames({kWeatherNone, 60, 8, 90, 10, 0}).back()) << kind.Name << " draws nothing";
    for (const Field& f : fields) {
      WeatherParams changed = base;
      changed.*f.member = f.other;
      // Checks both directions: a used field must alter at least one of the six frames, an unused
      // one must leave all six identical.
      EXPECT_EQ(frames(changed) != baseFrames, kind.Uses(f.field)) << kind.Name << " " << f.name;
    }
  }
  EXPECT_EQ(FindWeatherKind(kWeatherNone), nullptr);
  EXPECT_EQ(FindWeatherKind(3), nullptr);
}

}  // namespace
}  // namespace cv
