// The show controller without any toolkit, on the bitmap presenter: when it steps and sleeps,
// what each step puts on the screen, the water's frames and regions, fades, and the first
// picture made on the loading thread.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "show/BitmapPresenter.h"
#include "show/ShowController.h"
#include "show/StripedProject.h"
#include "water/PictureFitting.h"
#include "water/SmoothWater.h"
#include "water/WaterRenderer.h"

namespace cv {
namespace {

using Clock = ShowController::Clock;
using namespace std::chrono_literals;

struct Files {
  cvtest::TempDir dir;
  std::string Plain(const std::string& name, uint32_t colour, int w, int h) {
    SaveBmpFile(dir.file(name), Bitmap32(w, h, colour));
    return dir.file(name);
  }
  std::string Project(const std::string& name, int weather = 0) {
    WriteStripedProject(dir.file(name), weather);
    return dir.file(name);
  }
};

struct Recorder : ShowListener {
  int shown = 0;
  std::string failed;
  std::vector<std::string> scenes;
  void FirstPictureShown() override { ++shown; }
  void FirstPictureFailed(const std::string& message) override { failed = message; }
  void SceneShown(Scene& scene) override { scenes.push_back(scene.File()); }
};

// A show on a 200 x 100 screen with a tick counter the test moves; each read of the counter can
// also advance it.
struct Show {
  uint32_t now = 10000;
  uint32_t stepPerRead = 0;
  BitmapPresenter screen;
  Recorder events;
  std::unique_ptr<ShowController> show;

  explicit Show(std::vector<std::string> files, bool transition = false, bool background = false,
                PictureLoader::Gate gate = {}, WaterQuality water = WaterQuality::Classic, bool stretch = false) {
    ShowSetup setup;
    setup.ShowList = std::move(files);
    setup.Water = water;
    setup.Settings.Stretch = stretch;
    setup.Settings.Duration = 2;
    setup.Settings.ShowImageMode = 1;
    setup.Settings.Transition = transition;
    setup.ScreenWidth = 200;
    setup.ScreenHeight = 100;
    setup.BackgroundLoads = background;
    setup.FrameRate = 50;
    show = std::make_unique<ShowController>(std::move(setup), [this] { return now += stepPerRead; }, screen, events);
    if (gate) show->SetLoadGate(std::move(gate));
    show->Start();
  }
  // One step as a window makes it: the frame presented, then reported.
  ShowController::StepResult Step(Clock::time_point at = Clock::now()) {
    ShowController::StepResult r = show->Step(at);
    if (r.Frame) {
      screen.Present(*r.Frame);
      show->Presented();
    }
    return r;
  }
  uint32_t At(int x, int y) const { return screen.Screen().Pixel(x, y); }
};

// A still picture is drawn once, centred on black; the steps then sleep until its change is
// due; the change cuts to the next picture over the whole screen.
TEST(ShowController, StillPictureSleepsUntilItsChangeThenCuts) {
  Files f;
  Show s({f.Plain("red.bmp", 0xFFFF0000, 40, 30), f.Plain("blue.bmp", 0xFF0000FF, 20, 10)});
  EXPECT_EQ(s.events.shown, 1);
  const Clock::time_point t0 = Clock::now();
  ShowController::StepResult r = s.Step(t0);
  ASSERT_TRUE(r.Frame);
  EXPECT_EQ(r.Frame->What, ShowFrame::Kind::Picture);
  EXPECT_EQ(s.At(100, 50), 0xFFFF0000u);
  EXPECT_EQ(s.At(100 - 21, 50), kOpaqueBlack) << "left of the picture";
  EXPECT_TRUE(s.show->Still());
  ASSERT_TRUE(r.Next);
  EXPECT_EQ(*r.Next - t0, 2000ms) << "sleeps until the change";
  s.now += 1500;
  r = s.Step(t0);
  EXPECT_FALSE(r.Frame) << "a still picture is drawn once";
  ASSERT_TRUE(r.Next);
  EXPECT_EQ(*r.Next - t0, 500ms);

  s.now += 500;
  r = s.Step(t0);
  ASSERT_TRUE(r.Frame);
  EXPECT_TRUE(r.Frame->WholeScreen) << "a cut redraws the whole screen";
  EXPECT_EQ(s.At(100, 50), 0xFF0000FFu);
  EXPECT_EQ(s.At(100 - 15, 50), kOpaqueBlack) << "the old picture is gone";
  EXPECT_EQ(s.events.scenes.size(), 2u);
}

// The water drawn on the bitmap screen, with snow: frame for frame the renderer's water (apart
// from the flakes), and every pixel a frame changes lies in the region the frame reports.
TEST(ShowController, WaterFramesAreTheRenderersAndChangeOnlyTheirRegion) {
  for (int weather : {0, 1}) {
    SCOPED_TRACE(weather ? "snow" : "no weather");
    Files f;
    const std::string file = f.Project("p.cvp", weather);
    Show s({file});
    PictureProject refProject;
    refProject.Load(file);
    refProject.Weather.Kind = 0;
    WaterRenderer ref;
    ref.Start(refProject);
    // Small tiles that cost nothing, so the flakes' tiles leave most of the sky out.
    FrameRegion& tiles = s.show->CurrentScene()->Renderer()->Region();
    tiles.TileWidth = tiles.TileHeight = 4;
    tiles.RectCost = 0;
    tiles.MaxPercent = 100;
    const int x0 = (200 - 64) / 2, y0 = (100 - 48) / 2;
    int partial = 0;
    for (int i = 0; i < 30; ++i) {
      const Bitmap32 before = s.screen.Screen();
      const ShowController::StepResult r = s.Step();
      ASSERT_TRUE(r.Frame);
      ASSERT_EQ(r.Frame->What, ShowFrame::Kind::Water);
      ASSERT_TRUE(r.Next);
      ref.NextFrame();
      Bitmap32 inside(200, 100, 0);
      for (const FrameRect& c : s.screen.Changed())
        for (int y = c.Y; y < c.Y + c.Height; ++y)
          for (int x = c.X; x < c.X + c.Width; ++x) inside.SetPixel(x, y, 1);
      int64_t area = 0;
      for (const FrameRect& c : s.screen.Changed()) area += int64_t{c.Width} * c.Height;
      if (i > 0 && area < 64 * 48) ++partial;
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
          const uint32_t got = s.At(x, y);
          if (i > 0 && !inside.Pixel(x, y)) ASSERT_EQ(got, before.Pixel(x, y)) << "frame " << i << " at " << x << "," << y;
          const bool picture = x >= x0 && x < x0 + 64 && y >= y0 && y < y0 + 48;
          if (!picture) {
            ASSERT_EQ(got, kOpaqueBlack) << "outside the picture at " << x << "," << y;
            continue;
          }
          const uint32_t water = ref.DisplayFrame().Pixel(x - x0, y - y0);
          if (got == water) continue;
          const int r8 = RedOf(got), g8 = GreenOf(got), b8 = BlueOf(got);
          ASSERT_TRUE(weather != 0 && r8 == g8 && g8 == b8 && g8 >= 150)
              << "frame " << i << ": " << std::hex << got << " where the water is " << water;
        }
      }
    }
    EXPECT_NE(ref.DisplayFrame(), refProject.Picture) << "the water has not moved: the checks show nothing";
    EXPECT_GT(partial, 0) << "every frame reported the whole picture";
  }
}

// A smooth scene as the saver shows it, on the first picture (started after it is shown) and
// on a later one (started by the loader): the project fitted to the screen with its mask kept
// at its own size, read stretched and released; every frame is the smooth water of the same
// project fitted with a stretched mask, and changes only pixels inside its region.
TEST(ShowController, SmoothWaterRunsOnAStretchedReleasedMask) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "started after the first picture" : "started by the loader");
    Files f;
    const std::string file = f.Project("p.cvp");
    Show s({file}, false, background, {}, WaterQuality::Smooth, /*stretch=*/true);
    PictureProject refProject;
    refProject.Load(file);
    FitProject(false, refProject, 200, 100);
    SmoothWater ref;
    ref.Start(refProject);
    Bitmap32 last;
    int moved = 0, waterFrames = 0;
    for (int i = 0; i < 5000 && waterFrames < 40; ++i) {
      const ShowController::StepResult r = s.Step();
      if (!r.Frame || r.Frame->What != ShowFrame::Kind::Water) {
        // Made on the loading thread: nothing, then the still picture, until the water runs.
        ASSERT_TRUE(background) << "step " << i << ": the water runs at once";
        if (r.Frame) ASSERT_EQ(s.screen.Screen(), refProject.Picture) << "the still picture first";
        std::this_thread::sleep_for(1ms);
        continue;
      }
      ++waterFrames;
      Scene& scene = *s.show->CurrentScene();
      ASSERT_EQ(scene.Renderer()->Quality(), WaterQuality::Smooth);
      EXPECT_TRUE(scene.Project()->RegionMask.Empty() && scene.Project()->LayerCodes.empty()) << "the mask is released";
      ref.NextFrame();
      ASSERT_EQ(s.screen.Screen(), ref.DisplayFrame()) << "frame " << i;
      if (!last.Empty()) {
        for (int y = 0; y < 100; ++y)
          for (int x = 0; x < 200; ++x) {
            if (s.At(x, y) == last.Pixel(x, y)) continue;
            bool inside = false;
            for (const FrameRect& c : s.screen.Changed())
              inside |= x >= c.X && x < c.X + c.Width && y >= c.Y && y < c.Y + c.Height;
            ASSERT_TRUE(inside) << "frame " << i << " changed " << x << "," << y << " outside its region";
          }
        moved += s.screen.Screen() != last;
      }
      last = s.screen.Screen();
    }
    ASSERT_EQ(waterFrames, 40);
    EXPECT_GT(moved, 10) << "the smooth water did not move";
  }
}

// A fade starts from the old picture in its place and ends on the new one, every step blending
// from the old picture (to a plain picture, and to a picture project whose water follows); its
// first step's time, up to when it was presented, decides how many steps follow, and the new
// picture's display time starts when the fade has ended.
TEST(ShowController, FadeStepsFollowTheFirstStepTime) {
  struct Case {
    uint32_t stepMs;
    bool toProject;
    int steps;  // after the first: 2000 / stepMs
  };
  for (const Case c : {Case{1000, false, 2}, Case{400, false, 5}, Case{400, true, 5}}) {
    SCOPED_TRACE(std::to_string(c.stepMs) + (c.toProject ? " ms, to a project" : " ms"));
    Files f;
    const uint32_t old = 0xFFC03010;
    Show s({f.Plain("red.bmp", old, 40, 30), c.toProject ? f.Project("p.cvp") : f.Plain("blue.bmp", 0xFF2050E0, 40, 30)},
           true);
    s.Step();
    s.now += 2000;
    s.stepPerRead = c.stepMs;
    ShowController::StepResult r = s.show->Step(Clock::now());
    ASSERT_TRUE(r.Frame);
    ASSERT_EQ(r.Frame->What, ShowFrame::Kind::Fade);
    s.screen.Present(*r.Frame);
    s.show->Presented();
    s.stepPerRead = 0;
    // The new picture at the centre of the screen, and the blend of one step there.
    const uint32_t now = c.toProject ? s.show->CurrentScene()->Still().Pixel(32, 24) : 0xFF2050E0;
    auto blend = [&](int alpha) {
      uint32_t v = kOpaque;
      for (int shift : {0, 8, 16}) {
        const int in = (now >> shift) & 255, out = (old >> shift) & 255;
        v |= static_cast<uint32_t>(out + (((in - out) * alpha) >> 8)) << shift;
      }
      return v;
    };
    EXPECT_EQ(s.At(100, 50), blend(kFirstFadeAlpha));
    int steps = 0;
    while (s.show->Fading() && steps < 100) {
      r = s.Step();
      ASSERT_TRUE(r.Frame);
      ASSERT_EQ(r.Frame->What, ShowFrame::Kind::Fade);
      ASSERT_EQ(r.Frame->From->Width(), 40) << "step " << steps << ": the old picture is gone";
      ASSERT_EQ(r.Frame->From->Pixel(20, 15), old) << "step " << steps;
      ++steps;
      EXPECT_EQ(s.At(100, 50), blend(FadeAlpha(steps, c.steps))) << "step " << steps;
    }
    EXPECT_EQ(steps, c.steps);
    ASSERT_TRUE(s.Step().Frame) << "the new picture after the fade";
    if (!c.toProject) EXPECT_EQ(s.At(100, 50), 0xFF2050E0u);
    EXPECT_EQ(s.show->Show()->LastChangeTick(), s.now) << "the display time starts after the fade";
  }
}

// Still water (a wallpaper on battery): the project's still picture is drawn once and the steps
// sleep until the change, which still comes at its time and fades from that still picture (not
// from the last water frame); back on, the water starts afresh from the still picture.
TEST(ShowController, StillWaterShowsThePictureOnceAndKeepsTheChanges) {
  Files f;
  const uint32_t blue = 0x002050E0;
  Show s({f.Project("p.cvp"), f.Plain("blue.bmp", blue, 40, 30)}, true);
  const Bitmap32 still = s.show->CurrentScene()->Still();
  const Clock::time_point t0 = Clock::now();
  const int x0 = (200 - 64) / 2, y0 = (100 - 48) / 2;
  // Colours only: whether a pixel's fourth byte is set is not this test's business.
  auto rgb = [](uint32_t p) { return p & 0xFFFFFFu; };
  auto showsStill = [&] {
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        if (rgb(s.At(x0 + x, y0 + y)) != rgb(still.Pixel(x, y))) return false;
    return true;
  };
  for (int i = 0; i < 5; ++i) ASSERT_EQ(s.Step(t0).Frame->What, ShowFrame::Kind::Water);
  ASSERT_FALSE(showsStill()) << "the water has not moved: the checks below show nothing";

  s.show->SetStill(true);
  ShowController::StepResult r = s.Step(t0);
  ASSERT_TRUE(r.Frame);
  EXPECT_EQ(r.Frame->What, ShowFrame::Kind::Picture);
  EXPECT_TRUE(showsStill());
  EXPECT_TRUE(s.show->Still());
  EXPECT_EQ(s.show->Screen().What, ShowFrame::Kind::Picture) << "a repaint shows the still picture too";
  ASSERT_TRUE(r.Next);
  EXPECT_EQ(*r.Next - t0, 2000ms) << "sleeps until the change, no frame period";
  s.now += 1000;
  r = s.Step(t0);
  EXPECT_FALSE(r.Frame) << "drawn once";
  ASSERT_TRUE(r.Next);
  EXPECT_EQ(*r.Next - t0, 1000ms);

  s.now += 1000;
  r = s.Step(t0);
  ASSERT_TRUE(r.Frame);
  ASSERT_EQ(r.Frame->What, ShowFrame::Kind::Fade) << "the change comes at its time";
  ASSERT_EQ(r.Frame->From->Width(), 64);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(rgb(r.Frame->From->Pixel(x, y)), rgb(still.Pixel(x, y)))
          << "the fade starts from the still picture at " << x << "," << y;
  s.screen.Present(*r.Frame);
  s.show->Presented();
  for (int i = 0; i < 1000 && s.show->Fading(); ++i) ASSERT_TRUE(s.Step(t0).Frame);
  s.Step(t0);
  EXPECT_EQ(rgb(s.At(100, 50)), blue);

  // Back to the project: still again, then the water once the still water is turned off.
  s.now += 2000;
  for (int i = 0; i < 1000 && (i == 0 || s.show->Fading()); ++i) s.Step(t0);
  r = s.Step(t0);
  ASSERT_TRUE(r.Frame);
  EXPECT_EQ(r.Frame->What, ShowFrame::Kind::Picture);
  EXPECT_TRUE(s.show->Still());
  s.show->SetStill(false);
  r = s.Step(t0);
  ASSERT_TRUE(r.Frame);
  EXPECT_EQ(r.Frame->What, ShowFrame::Kind::Water);
  EXPECT_TRUE(r.Frame->Advance);
  EXPECT_TRUE(r.Frame->Restart) << "the water starts afresh from the still picture";
  ASSERT_TRUE(r.Next);
  EXPECT_EQ(*r.Next - t0, 20ms) << "at the frame rate again";
  EXPECT_FALSE(s.show->Still());
}

// The first picture made on the loading thread: the steps show nothing (and keep looking at the
// display rate) until it is ready; a first picture that fails ends the show with its error.
TEST(ShowController, FirstPictureOnTheLoadingThread) {
  Files f;
  const std::string red = f.Plain("red.bmp", 0xFFFF0000, 40, 30);
  std::mutex mutex;
  std::condition_variable changed;
  bool hold = true;
  Show s({red}, false, true, [&](const std::string&) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, 20s, [&] { return !hold; });
  });
  for (int i = 0; i < 3; ++i) {
    const Clock::time_point t = Clock::now();
    const ShowController::StepResult r = s.Step(t);
    EXPECT_FALSE(r.Frame);
    ASSERT_TRUE(r.Next);
    EXPECT_LE(*r.Next - t, 20ms) << "looks again at the display rate";
    std::this_thread::sleep_until(*r.Next);
  }
  EXPECT_TRUE(s.show->Loading());
  EXPECT_EQ(s.events.shown, 0);
  {
    std::lock_guard<std::mutex> lock(mutex);
    hold = false;
    changed.notify_all();
  }
  bool drawn = false;
  for (int i = 0; i < 2000 && !drawn; ++i) {
    drawn = s.Step().Frame.has_value();
    if (!drawn) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(drawn);
  EXPECT_EQ(s.events.shown, 1);
  EXPECT_EQ(s.At(100, 50), 0xFFFF0000u);

  cvtest::WriteFile(f.dir.file("bad.jpg"), std::string("not a jpeg"));
  Show bad({f.dir.file("bad.jpg")}, false, true);
  ShowController::StepResult r;
  for (int i = 0; i < 2000 && bad.events.failed.empty(); ++i) {
    r = bad.Step();
    if (bad.events.failed.empty()) std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(bad.events.failed.empty());
  EXPECT_TRUE(bad.show->Ended());
  EXPECT_FALSE(r.Next) << "an ended show does not step again";
  EXPECT_EQ(bad.events.shown, 0);
}

}  // namespace
}  // namespace cv
