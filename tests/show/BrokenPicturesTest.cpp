// Pictures that fail to load never stop the show: each is named once and passed over, the
// next picture is shown in its place, and only a show none of whose pictures loads ends (with
// the error of the last one tried). Both ways of making pictures: in the step itself, and on
// the loading thread.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "show/Scene.h"
#include "show/ShowController.h"

namespace {

using cv::ShowController;

class NoScreen : public cv::Presenter {
 public:
  void Present(const cv::ShowFrame&) override {}
  cv::PixelView ShownPicture(const cv::Scene&) override { return {}; }
};

class Recorder : public cv::ShowListener {
 public:
  void FirstPictureFailed(const std::string& message) override { failures.push_back(message); }
  void PictureSkipped(const std::string& file, const std::string& reason) override {
    skipped.push_back(file);
    EXPECT_FALSE(reason.empty()) << file;
  }
  void SceneShown(cv::Scene& scene) override { shown.push_back(scene.File()); }

  std::vector<std::string> failures;
  std::vector<std::string> skipped;
  std::vector<std::string> shown;
};

// Counts the loads of each file that reach the loading thread.
struct LoadCounter {
  struct State {
    std::mutex mutex;
    std::map<std::string, int> loads;
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  cv::PictureLoader::Gate Function() {
    return [s = state](const std::string& file) {
      std::lock_guard<std::mutex> lock(s->mutex);
      ++s->loads[file];
    };
  }
  int Loads(const std::string& file) {
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->loads[file];
  }
};

struct Show {
  uint32_t now = 10000;
  NoScreen screen;
  Recorder heard;
  LoadCounter counter;
  std::unique_ptr<ShowController> controller;

  Show(std::vector<std::string> files, bool background) {
    cv::ShowSetup setup;
    setup.ShowList = std::move(files);
    setup.Settings.Stretch = false;
    setup.Settings.Transition = false;
    setup.Settings.Sound = false;
    setup.Settings.Duration = 1;
    setup.Settings.ShowImageMode = 1;  // in list order
    setup.BackgroundLoads = background;
    setup.FrameRate = 0;
    controller = std::make_unique<ShowController>(std::move(setup), [this] { return now; }, screen, heard);
    controller->SetLoadGate(counter.Function());
    controller->Start();
  }
  // Steps until the show has a picture on screen or has ended, letting the loading thread work.
  bool Settle() {
    for (int i = 0; i < 2000; ++i) {
      controller->Step(ShowController::Clock::now());
      if (controller->Ended() || (!controller->Loading() && controller->CurrentScene())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  std::string Current() const {
    const cv::Scene* scene = controller->CurrentScene();
    return scene ? scene->File() : std::string();
  }
};

class BrokenPictures : public testing::TestWithParam<bool> {
 protected:
  std::string Good(const std::string& name) {
    const std::string path = dir.file(name);
    cvtest::WriteFile(path, cv::EncodeBmp(cv::Bitmap32(8, 6, 0x00336699)));
    return path;
  }
  std::string Broken(const std::string& name) {
    const std::string path = dir.file(name);
    cvtest::WriteFile(path, std::string("ga ga, not a picture"));
    return path;
  }
  cvtest::TempDir dir;
};

// The first pictures failing: the first that loads is shown in their place; none loading ends
// the show with the last one's error.
TEST_P(BrokenPictures, TheFirstPictureThatLoadsIsShown) {
  const std::string bad1 = Broken("harbour.jpg"), bad2 = Broken("pier.bmp"), good = Good("lake.bmp");
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string shown;  // empty: the show ends
    std::vector<std::string> skipped;
  };
  const Case cases[] = {
      {"one broken first", {bad1, good}, good, {bad1}},
      {"two broken first", {bad1, bad2, good}, good, {bad1, bad2}},
      {"the same broken file twice", {bad1, bad1, good}, good, {bad1}},
      {"none loads", {bad1, bad2}, "", {bad1, bad2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show show(c.files, GetParam());
    ASSERT_TRUE(show.Settle());
    EXPECT_EQ(show.heard.skipped, c.skipped);
    if (c.shown.empty()) {
      EXPECT_TRUE(show.controller->Ended());
      ASSERT_EQ(show.heard.failures.size(), 1u);
      EXPECT_FALSE(show.heard.failures[0].empty());
      EXPECT_TRUE(show.heard.shown.empty());
    } else {
      EXPECT_FALSE(show.controller->Ended());
      EXPECT_TRUE(show.heard.failures.empty()) << show.heard.failures[0];
      EXPECT_EQ(show.Current(), c.shown);
      EXPECT_EQ(show.controller->Show()->LastLoaded(), c.shown);
    }
  }
}

// A later picture failing is passed over for the next one at once; when the show comes round
// to it again it is neither loaded nor named again.
TEST_P(BrokenPictures, ALaterBrokenPictureIsPassedOverForGood) {
  const std::string a = Good("a.bmp"), bad = Broken("harbour.jpg"), b = Good("b.bmp");
  Show show({a, bad, b}, GetParam());
  ASSERT_TRUE(show.Settle());
  ASSERT_EQ(show.Current(), a);
  std::vector<std::string> seen = {a};
  for (int round = 0; round < 6; ++round) {
    show.now += 1000;
    // The change to the next picture, then the steps until it is on screen.
    const std::string before = show.Current();
    for (int i = 0; i < 2000 && show.Current() == before; ++i) {
      show.controller->Step(ShowController::Clock::now());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(show.Settle());
    seen.push_back(show.Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{a, b, a, b, a, b, a}));
  EXPECT_EQ(show.heard.skipped, std::vector<std::string>{bad});
  EXPECT_TRUE(show.heard.failures.empty());
  EXPECT_FALSE(show.controller->Ended());
  if (GetParam()) EXPECT_EQ(show.counter.Loads(bad), 1);
}

INSTANTIATE_TEST_SUITE_P(Loads, BrokenPictures, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
  return p.param ? "OnTheLoadingThread" : "InTheStep";
});

}  // namespace
