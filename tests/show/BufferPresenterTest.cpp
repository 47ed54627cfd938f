// The presenter of the wallpaper's surfaces, which draws each frame into whichever buffer the
// compositor has let go: whatever the order the buffers come back in, the newest buffer holds
// exactly what the single screen of the bitmap presenter holds after the same frames (water,
// cuts, fades, a picture larger than the screen), each frame's damage covers every pixel it
// changed, and a buffer one frame behind is brought up by copying that frame's damage alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "show/BitmapPresenter.h"
#include "show/BufferPresenter.h"
#include "show/ShowController.h"
#include "show/StripedProject.h"
#include "water/WeatherKinds.h"

namespace cv {
namespace {

using Clock = ShowController::Clock;
using namespace std::chrono_literals;

// The striped project and a plain picture.
struct Files {
  cvtest::TempDir dir;
  std::string project = dir.file("p.cvp"), plain = dir.file("red.bmp");
  explicit Files(int weather = 0) {
    WriteStripedProject(project, weather);
    SaveBmpFile(plain, Bitmap32(30, 20, 0x00C02010));
  }
};

struct NoEvents : ShowListener {};

std::unique_ptr<ShowController> MakeShow(const Files& f, int width, int height, uint32_t& now, Presenter& p,
                                         ShowListener& l, WaterQuality water = WaterQuality::Classic) {
  ShowSetup setup;
  setup.Water = water;
  setup.WaterSeed = 77;  // both shows of a test draw the same particles
  setup.ShowList = {f.project, f.plain};
  setup.Settings.Stretch = false;
  setup.Settings.Duration = 2;
  setup.Settings.ShowImageMode = 1;
  setup.Settings.Transition = true;
  setup.ScreenWidth = width;
  setup.ScreenHeight = height;
  setup.FrameRate = 25;
  auto show = std::make_unique<ShowController>(std::move(setup), [&now] { return now; }, p, l);
  show->Start();
  return show;
}

int64_t Area(const std::vector<FrameRect>& rects) {
  int64_t a = 0;
  for (const FrameRect& r : rects) a += static_cast<int64_t>(r.Width) * r.Height;
  return a;
}

bool Inside(const std::vector<FrameRect>& rects, int x, int y) {
  for (const FrameRect& r : rects)
    if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height) return true;
  return false;
}

TEST(BufferPresenter, NewestBufferIsTheBitmapScreenWhateverOrderTheBuffersComeBackIn) {
  struct Case {
    const char* name;
    int width, height;
    int buffers;
    std::vector<int> order;  // the buffer of each frame, repeated (buffer 0 while that one is not there)
    int addedLater = 0;      // buffers added (AddBuffer) at frame 30, while the water runs
    // Smooth water draws all of its water anew in every frame: a buffer one behind is brought
    // up on the particles' boxes alone (none without weather).
    WaterQuality water = WaterQuality::Classic;
    int weather = 0;
  };
  const Case cases[] = {
      {"one buffer, always free", 200, 100, 1, {0}},
      {"two in turn", 200, 100, 2, {0, 1}},
      {"two, irregular", 200, 100, 2, {0, 1, 1, 0, 0, 0, 1, 0, 1, 1}},
      {"three in turn (two frames behind)", 200, 100, 3, {0, 1, 2}},
      {"picture larger than the screen", 40, 30, 2, {0, 1, 0, 0, 1}},
      {"a second buffer added later", 200, 100, 2, {0, 1}, 1},
      {"smooth water, two in turn", 200, 100, 2, {0, 1}, 0, WaterQuality::Smooth},
      {"smooth water with snow, two irregular", 200, 100, 2, {0, 1, 1, 0, 0, 0, 1, 0, 1, 1}, 0, WaterQuality::Smooth, kWeatherSnow},
      {"smooth water with rain, two in turn", 200, 100, 2, {0, 1}, 0, WaterQuality::Smooth, kWeatherRain},
      {"smooth water with rain, three in turn", 200, 100, 3, {0, 1, 2}, 0, WaterQuality::Smooth, kWeatherRain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files f(c.weather);
    uint32_t refNow = 10000, now = 10000;
    NoEvents events;
    BitmapPresenter reference;
    BufferPresenter presenter;
    std::vector<Bitmap32> memory(static_cast<size_t>(c.buffers));
    std::vector<PixelView> views;
    // Buffers that start with garbage: nothing may rely on a fresh buffer being black.
    for (Bitmap32& b : memory) {
      b.SetSize(c.width, c.height, 0x00ABCDEF);
      views.push_back(b.View());
    }
    int available = c.buffers - c.addedLater;
    presenter.SetBuffers({views.begin(), views.begin() + available});
    auto refShow = MakeShow(f, c.width, c.height, refNow, reference, events, c.water);
    auto show = MakeShow(f, c.width, c.height, now, presenter, events, c.water);

    Bitmap32 before(c.width, c.height);
    bool lastWater = false;
    // Water frames over a buffer one behind that follow a water frame, and those of them that
    // copied pixels across.
    int waterAfterWater = 0, waterCopies = 0;
    int twoBehind = 0, wholeCopies = 0;  // water frames over a buffer two behind, and whole-screen copies among them
    std::vector<int> held(static_cast<size_t>(c.buffers), -10);  // the frame each buffer holds
    int frames = 0, water = 0, fades = 0, caughtUp = 0;
    Clock::time_point at = Clock::now();
    for (int step = 0; step < 260; ++step, at += 40ms, now += 40, refNow += 40) {
      const ShowController::StepResult refResult = refShow->Step(at);
      const ShowController::StepResult result = show->Step(at);
      ASSERT_EQ(refResult.Frame.has_value(), result.Frame.has_value()) << "step " << step;
      if (!result.Frame) continue;
      ASSERT_EQ(refResult.Frame->What, result.Frame->What) << "step " << step;
      reference.Present(*refResult.Frame);
      refShow->Presented();

      if (frames == 30)
        for (; available < c.buffers; ++available) ASSERT_EQ(presenter.AddBuffer(views[static_cast<size_t>(available)]), available);
      int target = c.order[static_cast<size_t>(frames) % c.order.size()];
      if (target >= available) target = 0;
      // The target holds the frame before the newest one (frames are counted from 0).
      const bool behindByOne = frames >= 2 && held[static_cast<size_t>(target)] == frames - 2;
      held[static_cast<size_t>(target)] = frames;
      const int64_t lastDamage = Area(presenter.Damage());
      const int64_t copiedBefore = presenter.PixelsCopied();
      presenter.DrawInto(target);
      presenter.Present(*result.Frame);
      show->Presented();
      ++frames;
      water += result.Frame->What == ShowFrame::Kind::Water;
      fades += result.Frame->What == ShowFrame::Kind::Fade;

      const Bitmap32& screen = memory[static_cast<size_t>(presenter.Newest())];
      ASSERT_EQ(presenter.Newest(), target);
      ASSERT_TRUE(screen == reference.Screen()) << "frame " << frames << " (step " << step << ")";
      const int64_t copied = presenter.PixelsCopied() - copiedBefore;
      if (behindByOne) {
        EXPECT_LE(copied, lastDamage) << "only the last frame's damage is copied across, frame " << frames;
        caughtUp += copied > 0;
        const bool isWater = result.Frame->What == ShowFrame::Kind::Water;
        if (isWater && lastWater) waterAfterWater++, waterCopies += copied > 0;
      }
      if (c.buffers == 3 && lastWater && result.Frame->What == ShowFrame::Kind::Water)
        ++twoBehind, wholeCopies += copied >= static_cast<int64_t>(c.width) * c.height;
      lastWater = result.Frame->What == ShowFrame::Kind::Water;
      if (frames > 1 && c.order.size() == 1) EXPECT_EQ(copied, 0) << "the newest buffer needs no copy";
      if (frames > 1) {
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x)
            if (screen.Pixel(x, y) != before.Pixel(x, y))
              ASSERT_TRUE(Inside(presenter.Damage(), x, y))
                  << "pixel " << x << "," << y << " changed outside the damage, frame " << frames;
      }
      before = screen;
    }
    EXPECT_GT(water, 20);
    EXPECT_GT(fades, 5) << "the show faded between its pictures";
    if (c.order.size() > 1 && c.buffers == 2 && c.weather == 0 && c.water == WaterQuality::Classic)
      EXPECT_GT(caughtUp, 10) << "frames drawn over a buffer one behind";
    if (c.buffers == 3 && c.order.size() == 3) {
      EXPECT_GT(twoBehind, 20);
      EXPECT_LE(wholeCopies, 4) << "a buffer two behind is brought up on two frames' changes, of " << twoBehind;
    }
    // Only after a frame drawn whole (the water's first) does a frame of smooth water without
    // weather copy anything across.
    if (c.water == WaterQuality::Smooth && c.weather == 0 && c.buffers == 2) {
      EXPECT_GT(waterAfterWater, 20);
      EXPECT_LE(waterCopies, 4) << "of " << waterAfterWater << " water frames over a buffer one behind";
    }
  }
}

// A frame whose water moves only in the lower half damages only rows there, not the screen.
TEST(BufferPresenter, WaterDamagesOnlyWhereItMoves) {
  Files f;
  uint32_t now = 10000;
  NoEvents events;
  Bitmap32 a(200, 100), b(200, 100);
  BufferPresenter presenter;
  presenter.SetBuffers({a.View(), b.View()});
  auto show = MakeShow(f, 200, 100, now, presenter, events);
  Clock::time_point at = Clock::now();
  int waterFrames = 0;
  for (int step = 0; step < 30; ++step, at += 40ms, now += 40) {
    const ShowController::StepResult r = show->Step(at);
    if (!r.Frame) continue;
    presenter.DrawInto(step % 2);
    presenter.Present(*r.Frame);
    show->Presented();
    if (r.Frame->What != ShowFrame::Kind::Water || waterFrames++ < 2) continue;
    // The project lies centred: rows 26..73, its water in rows 50..73 (row shifts reach a little above).
    ASSERT_FALSE(presenter.Damage().empty());
    for (const FrameRect& r : presenter.Damage()) {
      EXPECT_GE(r.Y, 40) << "damage above the water";
      EXPECT_LE(r.Y + r.Height, 74);
      EXPECT_GE(r.X, 68);
      EXPECT_LE(r.X + r.Width, 132);
    }
  }
  EXPECT_GT(waterFrames, 10);
}

// What the compositor is told covers every rectangle of the frame, each inside one box, in at
// most the rectangles allowed; few rectangles go as they are (with the wallpaper's gap, far
// neighbours in a band stay apart), empty ones go, and the widest gap between rows is the last
// to be joined. The limits are those of the wallpaper (32 rectangles, gaps of 128) and of the
// show on Wayland (16, a band one box whatever its gaps).
TEST(CoarseDamage, CoversEveryRectangleInAtMostTheRectanglesAllowed) {
  struct Case {
    const char* name;
    std::vector<FrameRect> rects;
    size_t max;
    int gap;
    size_t expected;              // rectangles told; 0: only the bound is checked
    std::vector<FrameRect> told;  // exactly these, when given
    int openFrom = 0, openTo = 0;  // rows no box may span (when openTo > 0)
  };
  // 120 rows of tiles of rain: 8 x 8 tiles every 40 pixels across 1920 columns.
  std::vector<FrameRect> rain;
  for (int band = 0; band < 120; ++band)
    for (int x = 0; x < 1920; x += 40) rain.push_back({x, band * 9, 8, 8});
  // Bands of 8 rows with tiles at random columns (the particles in the sky, rows 0..479), then
  // rows of water from row 600.
  std::mt19937 rng(7);
  std::vector<FrameRect> skyAndWater;
  for (int band = 0; band < 60; ++band) {
    std::vector<int> columns;
    for (int i = 0; i < 6; ++i) columns.push_back(static_cast<int>(rng() % 200) * 8);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (int x : columns) skyAndWater.push_back({x, band * 8, 8, 8});
  }
  for (int y = 600; y < 700; y += 3) skyAndWater.push_back({100, y, 1500, 3});
  const std::vector<FrameRect> few = {{0, 0, 10, 4}, {20, 0, 5, 4}, {3, 10, 7, 2}, {0, 20, 0, 5}};
  const Case cases[] = {
      {"none", {}, 32, 128, 0, {}},
      {"one", {{5, 6, 70, 8}}, 32, 128, 1, {}},
      {"two far apart in a band stay two", {{0, 0, 8, 8}, {1000, 0, 8, 8}}, 32, 128, 2, {}},
      {"two far apart in a band, any gap", {{0, 0, 8, 8}, {1000, 0, 8, 8}}, 16, kAnyGap, 0, {{0, 0, 1008, 8}}},
      {"near neighbours in a band join", {{0, 0, 8, 8}, {100, 0, 8, 8}, {200, 0, 8, 8}}, 32, 128, 1, {}},
      {"rows of different bands stay apart", {{0, 0, 1920, 4}, {0, 500, 1920, 4}}, 32, 128, 2, {}},
      {"rain", rain, 32, 128, 0, {}},
      {"rain, eight", rain, 8, 128, 8, {}},
      {"rain, sixteen, any gap", rain, 16, kAnyGap, 16, {}},
      {"few stay as they are, the empty one goes", few, 16, kAnyGap, 0, {{0, 0, 25, 4}, {3, 10, 7, 2}}},
      {"few into one", few, 1, kAnyGap, 0, {{0, 0, 25, 12}}},
      {"no rectangle allowed still gives one", few, 0, 128, 0, {{0, 0, 25, 12}}},
      {"sky and water", skyAndWater, 16, kAnyGap, 16, {}, 480, 600},
      {"sky and water, the wallpaper's", skyAndWater, 32, 128, 32, {}, 480, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FrameRect> told = {{1, 2, 3, 4}};  // what a caller's vector held before
    CoarseDamage(c.rects, c.max, c.gap, told);
    EXPECT_LE(told.size(), std::max<size_t>(c.max, 1));
    if (c.expected) EXPECT_EQ(told.size(), c.expected);
    if (!c.told.empty()) EXPECT_EQ(told, c.told);
    if (c.rects.empty()) EXPECT_TRUE(told.empty());
    for (const FrameRect& r : c.rects) {
      if (r.Width == 0 || r.Height == 0) continue;
      const bool covered = std::any_of(told.begin(), told.end(), [&](const FrameRect& t) {
        return r.X >= t.X && r.Y >= t.Y && r.X + r.Width <= t.X + t.Width && r.Y + r.Height <= t.Y + t.Height;
      });
      ASSERT_TRUE(covered) << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
    }
    for (const FrameRect& t : told) {
      EXPECT_GT(t.Width, 0);
      EXPECT_GT(t.Height, 0);
      if (c.openTo > 0) EXPECT_TRUE(t.Y + t.Height <= c.openFrom || t.Y >= c.openTo) << t.Y << "+" << t.Height;
    }
  }
}

// The boxes joined through the heap are those of the plain way: every step scans all
// neighbouring pairs and joins the first of those that add least.
TEST(CoarseDamage, JoinsTheBandsAsAScanOfEveryPairWould) {
  const auto area = [](const FrameRect& r) { return int64_t{r.Width} * r.Height; };
  const auto bounds = [](const FrameRect& a, const FrameRect& b) {
    const int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    return FrameRect{x0, y0, std::max(a.X + a.Width, b.X + b.Width) - x0, std::max(a.Y + a.Height, b.Y + b.Height) - y0};
  };
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // Bands of random heights and gaps, each of a few tiles; small numbers, so that equal
    // costs (and the leftmost of them) come up often.
    std::vector<FrameRect> rects, bands;
    const int count = 1 + static_cast<int>(rng() % 60);
    for (int band = 0, y = 0; band < count; ++band) {
      const int height = 1 + static_cast<int>(rng() % 3);
      FrameRect box{};
      for (int x = static_cast<int>(rng() % 8) * 4; x < 64; x += 4 + static_cast<int>(rng() % 4) * 4) {
        rects.push_back({x, y, 2, height});
        box = box.Width ? bounds(box, rects.back()) : rects.back();
        if (rng() % 3 == 0) break;
      }
      bands.push_back(box);
      y += height + static_cast<int>(rng() % 3);
    }
    const size_t max = 1 + rng() % 12;
    while (bands.size() > max) {
      size_t best = 0;
      int64_t bestAdded = INT64_MAX;
      for (size_t i = 0; i + 1 < bands.size(); ++i) {
        const int64_t added = area(bounds(bands[i], bands[i + 1])) - area(bands[i]) - area(bands[i + 1]);
        if (added < bestAdded) bestAdded = added, best = i;
      }
      bands[best] = bounds(bands[best], bands[best + 1]);
      bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    if (rects.size() <= max) continue;  // the tiles go as they are (none is 0 pixels from the next)
    std::vector<FrameRect> told;
    CoarseDamage(rects, max, 0, told);
    EXPECT_EQ(told, bands);
  }
}

}  // namespace
}  // namespace cv
