// The presenter of the wallpaper's surfaces, which draws each frame into whichever buffer the
// compositor has let go: whatever the order the buffers come back in, the newest buffer holds
// exactly what the single screen of the bitmap presenter holds after the same frames (water,
// cuts, fades, a picture larger than the screen), each frame's damage covers every pixel it
// changed, and a buffer one frame behind is brought up by copying that frame's damage alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "show/BitmapPresenter.h"
#include "show/ShowController.h"
#include "wayland/BufferPresenter.h"

namespace cv {
namespace {

using Clock = ShowController::Clock;
using namespace std::chrono_literals;

// A 64 x 48 project whose lower half is one wave layer over vertical stripes, and a plain
// picture.
struct Files {
  cvtest::TempDir dir;
  std::string project, plain;
  Files() {
    Bitmap32 picture(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, (x / 2) % 2 ? 0x00FFFFFF : 0x00000080);
    Bitmap32 mask(64, 48, RegionPixelOf(0));
    for (int y = 24; y < 48; ++y)
      for (int x = 0; x < 64; ++x) mask.SetPixel(x, y, RegionPixelOf(1));
    std::array<WaveParams, 4> waves{};
    for (auto& w : waves) w.CycleDegrees = 360;
    waves[0] = {3, 5, 30, 1, 1, 1, 0, 0, 360, 0, 0};
    project = dir.file("p.cvp");
    WriteCvpFile(project, MakeCvpContent(picture, mask, waves, {0, 20, 10, 90, 10, 0}));
    plain = dir.file("red.bmp");
    SaveBmpFile(plain, Bitmap32(30, 20, 0x00C02010));
  }
};

struct NoEvents : ShowListener {};

std::unique_ptr<ShowController> MakeShow(const Files& f, int width, int height, uint32_t& now, Presenter& p,
                                         ShowListener& l) {
  ShowSetup setup;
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
    std::vector<int> order;  // the buffer of each frame, repeated
  };
  const Case cases[] = {
      {"one buffer, always free", 200, 100, 1, {0}},
      {"two in turn", 200, 100, 2, {0, 1}},
      {"two, irregular", 200, 100, 2, {0, 1, 1, 0, 0, 0, 1, 0, 1, 1}},
      {"three in turn (two frames behind)", 200, 100, 3, {0, 1, 2}},
      {"picture larger than the screen", 40, 30, 2, {0, 1, 0, 0, 1}},
  };
  Files f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
    presenter.SetBuffers(views);
    auto refShow = MakeShow(f, c.width, c.height, refNow, reference, events);
    auto show = MakeShow(f, c.width, c.height, now, presenter, events);

    Bitmap32 before(c.width, c.height);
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

      const int target = c.order[static_cast<size_t>(frames) % c.order.size()];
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
      }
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
    if (c.order.size() > 1 && c.buffers == 2) EXPECT_GT(caughtUp, 10) << "frames drawn over a buffer one behind";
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

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// What the compositor is told covers every rectangle of the frame, in at most the rectangles
// allowed; few rectangles far apart go as they are.
TEST(CoarseDamage, CoversEveryRectangleInAtMostTheRectanglesAllowed) {
  struct Case {
    const char* name;
    std::vector<FrameRect> rects;
    size_t max;
    size_t expected;  // rectangles told; 0: only the bound is checked
  };
  // 120 rows of tiles of rain: 8 x 8 tiles every 40 pixels across 1920 columns.
  std::vector<FrameRect> rain;
  for (int band = 0; band < 120; ++band)
    for (int x = 0; x < 1920; x += 40) rain.push_back({x, band * 9, 8, 8});
  const Case cases[] = {
      {"none", {}, 32, 0},
      {"one", {{5, 6, 70, 8}}, 32, 1},
      {"two far apart in a band stay two", {{0, 0, 8, 8}, {1000, 0, 8, 8}}, 32, 2},
      {"near neighbours in a band join", {{0, 0, 8, 8}, {100, 0, 8, 8}, {200, 0, 8, 8}}, 32, 1},
      {"rows of different bands stay apart", {{0, 0, 1920, 4}, {0, 500, 1920, 4}}, 32, 2},
      {"rain", rain, 32, 0},
      {"rain, eight", rain, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FrameRect> told;
    CoarseDamage(c.rects, c.max, 128, told);
    EXPECT_LE(told.size(), c.max);
    if (c.expected) EXPECT_EQ(told.size(), c.expected);
    if (c.rects.empty()) EXPECT_TRUE(told.empty());
    for (const FrameRect& r : c.rects) {
      const bool covered = std::any_of(told.begin(), told.end(), [&](const FrameRect& t) {
        return r.X >= t.X && r.Y >= t.Y && r.X + r.Width <= t.X + t.Width && r.Y + r.Height <= t.Y + t.Height;
      });
      ASSERT_TRUE(covered) << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
    }
  }
}

}  // namespace
}  // namespace cv
