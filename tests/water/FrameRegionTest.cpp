// The region of a frame: a band of whole rows and many small boxes joined into few tiles.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "water/FrameRegion.h"

namespace cv {
namespace {

// The rectangles as a coverage count per pixel of a w x h picture (a pixel covered twice
// shows an overlap).
std::vector<int> Coverage(const std::vector<FrameRect>& rects, int w, int h) {
  std::vector<int> n(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (const FrameRect& r : rects)
    for (int y = r.Y; y < r.Y + r.Height; ++y)
      for (int x = r.X; x < r.X + r.Width; ++x) ++n[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  return n;
}

// What every region must be, whatever the tiles: inside the picture, covering the band and
// every box, without overlaps, sorted by row then column, and banded (rectangles that share a
// row share all their rows), so a window system's region takes them in order.
::testing::AssertionResult WellFormed(const FrameRegion& region, int w, int h, int first, int last,
                                      const std::vector<FrameRect>& a, const std::vector<FrameRect>& b) {
  const std::vector<FrameRect>& rects = region.Rects();
  for (size_t i = 0; i < rects.size(); ++i) {
    const FrameRect& r = rects[i];
    if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.X + r.Width > w || r.Y + r.Height > h)
      return ::testing::AssertionFailure() << "rectangle " << i << " empty or outside the picture";
    if (i == 0) continue;
    const FrameRect& p = rects[i - 1];
    const bool sameBand = p.Y == r.Y && p.Height == r.Height;
    if (sameBand ? p.X + p.Width > r.X : p.Y + p.Height > r.Y)
      return ::testing::AssertionFailure() << "rectangle " << i << " out of order or not banded";
  }
  const std::vector<int> n = Coverage(rects, w, h);
  auto at = [&](int x, int y) { return n[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (at(x, y) > 1) return ::testing::AssertionFailure() << "overlap at " << x << "," << y;
      if (y >= first && y <= last && at(x, y) == 0) return ::testing::AssertionFailure() << "band row " << y << " left out";
    }
  for (const std::vector<FrameRect>* boxes : {&a, &b})
    for (const FrameRect& r : *boxes)
      for (int y = std::max(r.Y, 0); y < std::min(r.Y + r.Height, h); ++y)
        for (int x = std::max(r.X, 0); x < std::min(r.X + r.Width, w); ++x)
          if (at(x, y) == 0) return ::testing::AssertionFailure() << "box pixel " << x << "," << y << " left out";
  return ::testing::AssertionSuccess();
}

struct Case {
  const char* what;
  int w, h, first, last;
  std::vector<FrameRect> a, b;
  std::vector<FrameRect> want;  // with 4 x 4 tiles, room for many rectangles and no cost for them
};

TEST(FrameRegion, SmallCasesByHand) {
  const std::vector<Case> cases = {
      {"nothing", 20, 12, 0, -1, {}, {}, {}},
      {"the band alone", 20, 12, 3, 5, {}, {}, {{0, 3, 20, 3}}},
      {"a band beyond the picture is clipped", 20, 12, -4, 30, {}, {}, {{0, 0, 20, 12}}},
      {"one box, widened to its tile", 20, 12, 0, -1, {{5, 1, 2, 2}}, {}, {{4, 0, 4, 4}}},
      // Rows of tiles with one equal run each make one rectangle.
      {"a box across tiles", 20, 12, 0, -1, {{3, 3, 2, 2}}, {}, {{0, 0, 8, 8}}},
      {"a box in the band adds nothing", 20, 12, 2, 9, {{5, 4, 2, 2}}, {}, {{0, 2, 20, 8}}},
      // Tiles above the band end at its first row, tiles below start after its last: the
      // box's rows outside the band add rows of their own tiles only.
      {"a box over the band's edges", 20, 12, 5, 6, {{9, 3, 2, 6}}, {},
       {{8, 0, 4, 5}, {0, 5, 20, 2}, {8, 7, 4, 4}}},
      {"the last frame's box and the next one's", 20, 12, 0, -1, {{0, 0, 1, 1}}, {{17, 10, 3, 2}},
       {{0, 0, 4, 4}, {16, 8, 4, 4}}},
      {"neighbouring tiles make one run", 20, 12, 0, -1, {{1, 1, 1, 1}, {6, 2, 1, 1}}, {{13, 0, 1, 1}},
       {{0, 0, 8, 4}, {12, 0, 4, 4}}},
      {"boxes partly outside are clipped", 10, 6, 0, -1, {{-3, -3, 5, 5}, {8, 5, 9, 9}}, {{-9, 2, 3, 3}},
       {{0, 0, 4, 4}, {8, 4, 2, 2}}},
      {"the last tiles are cut at the picture's edge", 10, 6, 0, 0, {{9, 5, 1, 1}}, {}, {{0, 0, 10, 1}, {8, 5, 2, 1}}},
      {"rows of tiles with two runs stay apart", 20, 12, 0, -1, {{1, 1, 1, 5}, {13, 1, 1, 5}}, {},
       {{0, 0, 4, 4}, {12, 0, 4, 4}, {0, 4, 4, 4}, {12, 4, 4, 4}}},
  };
  for (const Case& c : cases) {
    FrameRegion region;
    region.TileWidth = 4;
    region.TileHeight = 4;
    region.MaxRects = 1000;
    region.RectCost = 0;  // the finest tiles cover least
    region.MaxPercent = 100;
    region.Build(c.w, c.h, c.first, c.last, c.a, c.b);
    EXPECT_EQ(region.Rects(), c.want) << c.what;
    EXPECT_TRUE(WellFormed(region, c.w, c.h, c.first, c.last, c.a, c.b)) << c.what;
  }
}

// Many particles: the rectangles stay within the limit, by larger tiles, and still cover
// every box; with 1 x 1 tiles and no limit the region is exactly the band and the boxes.
TEST(FrameRegion, ManyBoxesStayFewAndCovered) {
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 60; ++round) {
    const int w = pick(1, 300), h = pick(1, 200);
    const int first = pick(-5, h), last = pick(first - 3, h + 5);
    std::vector<FrameRect> a, b;
    for (auto* boxes : {&a, &b})
      for (int k = pick(0, 400); k > 0; --k) boxes->push_back({pick(-6, w + 2), pick(-6, h + 2), pick(1, 6), pick(1, 22)});
    FrameRegion region;
    region.MaxRects = pick(1, 60);
    region.TileWidth = pick(1, 70);
    region.TileHeight = pick(1, 20);
    region.RectCost = pick(0, 3) * pick(0, 500);
    region.MaxPercent = pick(0, 110);
    region.Build(w, h, first, last, a, b);
    ASSERT_TRUE(WellFormed(region, w, h, first, last, a, b)) << "round " << round;
    // Once the tiles cover the picture there is one rectangle above the band, the band, and
    // one below it: the limit may be passed only that far.
    EXPECT_LE(region.Rects().size(), static_cast<size_t>(std::max(region.MaxRects, 3))) << "round " << round;

    FrameRegion exact;
    exact.TileWidth = exact.TileHeight = 1;
    exact.MaxRects = 1 << 30;
    exact.RectCost = 0;
    exact.MaxPercent = 100;
    exact.Build(w, h, first, last, a, b);
    ASSERT_TRUE(WellFormed(exact, w, h, first, last, a, b)) << "round " << round;
    std::vector<int> want(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = std::max(first, 0); y <= std::min(last, h - 1); ++y)
      for (int x = 0; x < w; ++x) want[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
    for (const auto* boxes : {&a, &b})
      for (const FrameRect& r : *boxes)
        for (int y = std::max(r.Y, 0); y < std::min(r.Y + r.Height, h); ++y)
          for (int x = std::max(r.X, 0); x < std::min(r.X + r.Width, w); ++x)
            want[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
    ASSERT_EQ(Coverage(exact.Rects(), w, h), want) << "round " << round;
  }
}

// The grid taken weighs each rectangle as RectCost pixels: sparse boxes in a wide picture keep
// their small tiles, dense ones or dear rectangles take larger tiles, and the limit on the
// count overrides the cost.
TEST(FrameRegion, RectangleCostChoosesTheTiles) {
  std::vector<FrameRect> sparse, dense;
  for (int k = 0; k < 8; ++k) sparse.push_back({k * 120 + 3, k * 100 + 5, 2, 3});
  for (int y = 0; y < 64; y += 6)
    for (int x = 0; x < 64; x += 6) dense.push_back({x, y, 2, 2});
  struct Case {
    const char* what;
    const std::vector<FrameRect>* boxes;
    int64_t rectCost;
    int32_t maxRects;
    std::vector<FrameRect> want;
  };
  const std::vector<FrameRect> whole = {{0, 0, 1000, 1000}};
  const Case cases[] = {
      {"sparse, cheap rectangles: the finest tiles", &sparse, 100, 100,
       {{0, 0, 8, 8}, {120, 104, 8, 8}, {240, 200, 8, 8}, {360, 304, 8, 8}, {480, 400, 8, 8},
        {600, 504, 8, 8}, {720, 600, 8, 8}, {840, 704, 8, 8}}},
      {"sparse, dear rectangles: one", &sparse, 1000000, 100, whole},
      // 256 x 256 tiles give three rectangles; 512 x 512 tiles two, covering less than one.
      {"sparse, at most two, free rectangles: the least pixels in two", &sparse, 0, 2,
       {{0, 0, 1000, 512}, {512, 512, 488, 488}}},
      {"dense, cheap rectangles: one block of tiles", &dense, 100, 100, {{0, 0, 64, 64}}},
  };
  for (const Case& c : cases) {
    FrameRegion region;
    region.TileWidth = region.TileHeight = 8;
    region.RectCost = c.rectCost;
    region.MaxRects = c.maxRects;
    region.MaxPercent = 100;
    region.Build(1000, 1000, 0, -1, *c.boxes, {});
    EXPECT_EQ(region.Rects(), c.want) << c.what;
    EXPECT_TRUE(WellFormed(region, 1000, 1000, 0, -1, *c.boxes, {})) << c.what;
  }
}

// Tiles that would cover more than MaxPercent of the picture give way to the whole picture
// in one rectangle (a window system puts a whole image faster than most of it in parts).
TEST(FrameRegion, MostOfThePictureIsSentWhole) {
  std::vector<FrameRect> dense;  // over rows 0..63 of a 64 x 80 picture: 80 % of it
  for (int y = 0; y < 64; y += 6)
    for (int x = 0; x < 64; x += 6) dense.push_back({x, y, 2, 2});
  struct Case {
    int maxPercent;
    int first, last;  // the band
    std::vector<FrameRect> want;
  };
  const Case cases[] = {
      {90, 0, -1, {{0, 0, 64, 64}}},
      {80, 0, -1, {{0, 0, 64, 64}}},
      {79, 0, -1, {{0, 0, 64, 80}}},
      {0, 0, -1, {{0, 0, 64, 80}}},
      // The band counts: rows 64..71 make 90 %.
      {85, 64, 71, {{0, 0, 64, 80}}},
      {90, 64, 71, {{0, 0, 64, 64}, {0, 64, 64, 8}}},
  };
  for (const Case& c : cases) {
    FrameRegion region;
    region.MaxPercent = c.maxPercent;
    region.RectCost = 100;
    region.Build(64, 80, c.first, c.last, dense, {});
    EXPECT_EQ(region.Rects(), c.want) << c.maxPercent << "%, band " << c.first << ".." << c.last;
  }
}

// Rows of water given as rectangles (some columns of their rows) and boxes: the boxes' tiles
// lie beside the water's rectangles, which stay as they are, the union banded as always; with
// 1 x 1 tiles the region is exactly the union, whatever the rectangles.
TEST(FrameRegion, WaterRectanglesAndTilesBesideThem) {
  struct Case {
    const char* what;
    std::vector<FrameRect> water, boxes, want;
  };
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"the water alone", {{0, 2, 20, 3}, {5, 8, 6, 2}}, {}, {{0, 2, 20, 3}, {5, 8, 6, 2}}},
      {"water beyond the picture is clipped", {{-3, -2, 40, 4}}, {}, {{0, 0, 20, 2}}},
      {"a box inside the water adds nothing", {{0, 0, 20, 8}}, {{5, 3, 2, 2}}, {{0, 0, 20, 8}}},
      // The tile's rows outside the water are its own; inside, the water's columns and the
      // tile's join.
      {"a tile over the water's edge", {{8, 2, 12, 4}}, {{1, 1, 2, 2}},
       {{0, 0, 4, 2}, {0, 2, 4, 2}, {8, 2, 12, 2}, {8, 4, 12, 2}}},
      {"a tile touching the water joins it", {{4, 4, 8, 4}}, {{1, 5, 1, 1}}, {{0, 4, 12, 4}}},
  };
  for (const Case& c : cases) {
    FrameRegion region;
    region.TileWidth = region.TileHeight = 4;
    region.MaxRects = 1000;
    region.RectCost = 0;
    region.MaxPercent = 100;
    region.Build(20, 12, c.water, c.boxes, {});
    EXPECT_EQ(region.Rects(), c.want) << c.what;
    std::vector<FrameRect> all = c.water;
    all.insert(all.end(), c.boxes.begin(), c.boxes.end());
    EXPECT_TRUE(WellFormed(region, 20, 12, 0, -1, all, {})) << c.what;
  }

  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 60; ++round) {
    const int w = pick(1, 200), h = pick(1, 150);
    std::vector<FrameRect> water, a, b;
    for (int y = pick(-3, 10); y < h; y += pick(1, 30)) {
      const int rows = pick(1, 12), x = pick(-4, w);
      water.push_back({x, y, pick(1, w + 4), rows});
      y += rows;
    }
    for (auto* boxes : {&a, &b})
      for (int k = pick(0, 200); k > 0; --k) boxes->push_back({pick(-6, w + 2), pick(-6, h + 2), pick(1, 6), pick(1, 22)});
    FrameRegion region;
    region.TileWidth = pick(1, 20);
    region.TileHeight = pick(1, 20);
    region.MaxRects = pick(1, 300);
    region.RectCost = pick(0, 2) * pick(0, 500);
    region.MaxPercent = pick(50, 110);
    region.Build(w, h, water, a, b);
    std::vector<FrameRect> all = water;
    all.insert(all.end(), a.begin(), a.end());
    ASSERT_TRUE(WellFormed(region, w, h, 0, -1, all, b)) << "round " << round;

    FrameRegion exact;
    exact.TileWidth = exact.TileHeight = 1;
    exact.MaxRects = 1 << 30;
    exact.RectCost = 0;
    exact.MaxPercent = 100;
    exact.Build(w, h, water, a, b);
    ASSERT_TRUE(WellFormed(exact, w, h, 0, -1, all, b)) << "round " << round;
    all.insert(all.end(), b.begin(), b.end());
    std::vector<int> want(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (const FrameRect& r : all)
      for (int y = std::max(r.Y, 0); y < std::min(r.Y + r.Height, h); ++y)
        for (int x = std::max(r.X, 0); x < std::min(r.X + r.Width, w); ++x)
          want[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
    ASSERT_EQ(Coverage(exact.Rects(), w, h), want) << "round " << round;

    // Room for every rectangle: the water and each box widened to its tiles, no more.
    FrameRegion tiled;
    tiled.TileWidth = pick(1, 9);
    tiled.TileHeight = pick(1, 9);
    tiled.MaxRects = 1 << 30;
    tiled.MaxPercent = 100;
    tiled.Build(w, h, water, a, b);
    ASSERT_TRUE(WellFormed(tiled, w, h, 0, -1, all, {})) << "round " << round;
    std::vector<int> widened(want.size(), 0);
    auto cover = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
      for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, h); ++y)
        for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x1, w); ++x)
          widened[static_cast<size_t>(y * w + x)] = 1;
    };
    for (const FrameRect& r : water) cover(r.X, r.Y, int64_t{r.X} + r.Width, int64_t{r.Y} + r.Height);
    const int64_t tw = std::min(tiled.TileWidth, w), th = std::min(tiled.TileHeight, h);
    for (const auto* boxes : {&a, &b})
      for (const FrameRect& r : *boxes) {
        const int64_t x0 = std::max(r.X, 0), y0 = std::max(r.Y, 0);
        const int64_t x1 = std::min(r.X + r.Width, w), y1 = std::min(r.Y + r.Height, h);
        if (x0 < x1 && y0 < y1) cover(x0 / tw * tw, y0 / th * th, (x1 + tw - 1) / tw * tw, (y1 + th - 1) / th * th);
      }
    ASSERT_EQ(Coverage(tiled.Rects(), w, h), widened) << "round " << round;
  }
}

}  // namespace
}  // namespace cv
