// One show on two screens of different sizes: a controller per screen, made from one setup and
// one tick counter. Each screen shows its own fitted picture; both show the same pictures in
// the same order, and the changes stay together even when one screen's pictures take far
// longer to make.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "show/BitmapPresenter.h"
#include "show/ScreenBarrier.h"
#include "show/ShowController.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kPassMs = 20;  // the tick counter's advance at each pass

struct Seen {
  std::string file;
  uint32_t tick;
};

struct Quiet : ShowListener {};

struct Screen {
  BitmapPresenter presenter;
  Quiet events;
  std::unique_ptr<ShowController> show;
  std::vector<Seen> seen;  // each picture as it went up, with the tick of the pass
};

// Holds each load of the slow screen until the test has made a number of passes since it began.
struct SlowLoads {
  std::mutex mutex;
  std::condition_variable passed;
  int passes = 0;
  bool stop = false;
  void Wait(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    const int until = passes + count;
    passed.wait(lock, [&] { return stop || passes >= until; });
  }
  void Pass() {
    std::lock_guard<std::mutex> lock(mutex);
    ++passes;
    passed.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    passed.notify_all();
  }
};

TEST(Monitors, TwoScreensShowTheSamePicturesAndChangeTogether) {
  cvtest::TempDir dir;
  const std::vector<uint32_t> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF};
  std::vector<std::string> files;
  for (size_t i = 0; i < colours.size(); ++i) {
    const std::string name = dir.file("p" + std::to_string(i) + ".bmp");
    SaveBmpFile(name, Bitmap32(40 + 8 * static_cast<int>(i), 30, colours[i]));
    files.push_back(name);
  }
  const auto colourOf = [&](const std::string& file) {
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i] == file) return colours[i];
    return 0u;
  };
  const struct {
    const char* name;
    bool transition;
    bool together;  // the screens share a barrier
  } cases[] = {
      {"cuts, together", false, true},
      {"fades, together", true, true},
      {"cuts, each on its own", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<uint32_t> now{50000};
    SlowLoads slow;
    ScreenBarrier barrier;
    ShowSetup setup;
    setup.ShowList = files;
    setup.Settings.Stretch = true;
    setup.Settings.Proportional = false;
    setup.Settings.Duration = 2;
    setup.Settings.ShowImageMode = 0;  // random: the order comes from the seed
    setup.Settings.Transition = c.transition;
    setup.Seed = 1234;
    setup.BackgroundLoads = true;
    setup.FrameRate = 1000.0 / kPassMs;
    const int sizes[2][2] = {{200, 100}, {90, 160}};
    Screen screens[2];
    for (int i = 0; i < 2; ++i) {
      ShowSetup own = setup;
      own.ScreenWidth = sizes[i][0];
      own.ScreenHeight = sizes[i][1];
      if (c.together) own.ChangeTogether = barrier.Join();
      screens[i].show =
          std::make_unique<ShowController>(std::move(own), [&] { return now.load(); }, screens[i].presenter, screens[i].events);
    }
    // The second screen's pictures take 40 passes each to make (the first one's, a pass or two).
    screens[1].show->SetLoadGate([&](const std::string&) { slow.Wait(40); });
    for (Screen& s : screens) s.show->Start();

    for (int pass = 0; pass < 3000 && screens[0].seen.size() < 6; ++pass) {
      for (int i = 0; i < 2; ++i) {
        Screen& s = screens[i];
        const ShowController::StepResult r = s.show->Step(ShowController::Clock::now());
        if (r.Frame) {
          s.presenter.Present(*r.Frame);
          s.show->Presented();
        }
        const Scene* scene = s.show->CurrentScene();
        if (!scene) continue;
        if (s.seen.empty() || s.seen.back().file != scene->File()) s.seen.push_back({scene->File(), now.load()});
        EXPECT_EQ(scene->Width(), sizes[i][0]) << "fitted to its own screen";
        EXPECT_EQ(scene->Height(), sizes[i][1]);
        if (r.Frame && r.Frame->What == ShowFrame::Kind::Picture)
          EXPECT_EQ(s.presenter.Screen().Pixel(sizes[i][0] / 2, sizes[i][1] / 2), colourOf(scene->File()));
      }
      now += kPassMs;
      slow.Pass();
      std::this_thread::sleep_for(200us);
    }
    slow.Stop();
    ASSERT_GE(screens[0].seen.size(), 6u) << "several changes";
    const size_t n = std::min(screens[0].seen.size(), screens[1].seen.size());
    // Each on its own, the slow screen falls further behind at every change.
    ASSERT_GE(n, c.together ? 6u : 2u);
    bool allTogether = true;
    for (size_t k = 0; k < n; ++k) {
      EXPECT_EQ(screens[0].seen[k].file, screens[1].seen[k].file) << "picture " << k << ": the same sequence";
      // The first pictures go up as each is made; every change after waits for both.
      const uint32_t apart = screens[0].seen[k].tick > screens[1].seen[k].tick
                                 ? screens[0].seen[k].tick - screens[1].seen[k].tick
                                 : screens[1].seen[k].tick - screens[0].seen[k].tick;
      if (k > 0 && apart > kPassMs) allTogether = false;
    }
    EXPECT_EQ(allTogether, c.together) << "changes within a pass of each other only with the barrier";
    for (Screen& s : screens) s.show->Close();
  }
}

}  // namespace
}  // namespace cv
