// The slideshow's decisions without a window: picture order, change timing on a controlled
// tick counter, load failure rules, fitting, offsets and the fade's alpha sequence.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "show/Slideshow.h"

namespace {

using cv::SlideshowSettings;
using cv::Slideshow;

// Records what the slideshow asks of its window. Files named "missing*" act as picture
// projects that do not exist; files named "bad*" fail to load.
struct RecordingHost : cv::SlideshowHost {
  std::vector<std::string> calls;
  bool LoadPicture(const std::string& file) override {
    calls.push_back("load " + file);
    if (file.rfind("bad", 0) == 0) throw std::runtime_error("Incorrect Project File!");
    return file.rfind("missing", 0) != 0;
  }
  void FadeTransition(uint32_t ms) override { calls.push_back("fade " + std::to_string(ms)); }
  void FillBlack() override { calls.push_back("black"); }
};

std::vector<int> Sequence(Slideshow& show, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    show.NextPicture();
    out.push_back(show.PictureIndex());
  }
  return out;
}

TEST(NextPicture, OrderByModeAndListSize) {
  struct Case {
    int mode;
    int n;
    std::vector<int> expected;  // from index -1; empty = check only "no immediate repeat"
  };
  const Case cases[] = {
      {1, 3, {0, 1, 2, 0, 1}},  // sequential wraps to the first entry
      {3, 1, {0, 0, 0}},
      {7, 2, {0, 1, 0, 1}},     // unknown modes are sequential
      {0, 1, {0, 0, 0, 0}},     // random over one picture always gives 0
      {2, 1, {0, 0, 0}},
      {0, 5, {}},
      {2, 3, {}},
  };
  for (const Case& c : cases) {
    SlideshowSettings s;
    s.ShowImageMode = c.mode;
    Slideshow show(std::vector<std::string>(static_cast<size_t>(c.n), "x"), s, [] { return 0u; },
                    42);
    const std::vector<int> seq = Sequence(show, c.expected.empty() ? 200 : static_cast<int>(c.expected.size()));
    if (!c.expected.empty()) {
      EXPECT_EQ(seq, c.expected) << "mode " << c.mode << " n " << c.n;
      continue;
    }
    std::vector<int> seen(static_cast<size_t>(c.n), 0);
    for (size_t i = 0; i < seq.size(); ++i) {
      ASSERT_GE(seq[i], 0);
      ASSERT_LT(seq[i], c.n);
      ++seen[static_cast<size_t>(seq[i])];
      if (i > 0) EXPECT_NE(seq[i], seq[i - 1]) << "immediate repeat at " << i;
    }
    for (int k = 0; k < c.n; ++k) EXPECT_GT(seen[static_cast<size_t>(k)], 0) << "never chose " << k;
  }
}

TEST(NextPicture, RandomOverTwoAlternates) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SlideshowSettings s;
    s.ShowImageMode = 0;
    Slideshow show({"a", "b"}, s, [] { return 0u; }, seed);
    std::vector<int> seq = Sequence(show, 8);
    for (size_t i = 1; i < seq.size(); ++i) EXPECT_EQ(seq[i], 1 - seq[i - 1]);
  }
}

// A show on a tick counter the test moves by hand.
struct ClockedShow {
  uint32_t now = 1000;
  RecordingHost host;
  Slideshow show;
  ClockedShow(std::vector<std::string> list, SlideshowSettings s)
      : show(std::move(list), s, [this] { return now; }, 7) {
    show.ChooseFirst();
    show.LoadFirst(host);
  }
};

SlideshowSettings Sequential(int duration, bool transition = true, bool random = true) {
  SlideshowSettings s;
  s.ShowImageMode = 1;
  s.Duration = duration;
  s.Transition = transition;
  s.Random = random;
  return s;
}

TEST(PictureChangeStep, WaitsWholeSecondsThenChangesWithFadeOrCut) {
  for (bool transition : {true, false}) {
    ClockedShow t({"a.cvp", "b.jpg"}, Sequential(3, transition));
    EXPECT_EQ(t.host.calls, (std::vector<std::string>{"load a.cvp"}));
    t.now += 2999;  // 2.999 s is 2 whole seconds: not yet
    EXPECT_FALSE(t.show.PictureChangeStep(t.host));
    t.now += 1;
    EXPECT_TRUE(t.show.PictureChangeStep(t.host));
    const std::string change = transition ? "fade 2000" : "black";
    EXPECT_EQ(t.host.calls, (std::vector<std::string>{"load a.cvp", "load b.jpg", change}));
    EXPECT_EQ(t.show.LastLoaded(), "b.jpg");
    EXPECT_EQ(t.show.LastChangeTick(), t.now);
  }
}

// The time a still picture may sleep agrees with the change step: due at Duration whole
// seconds, across a wrap of the counter, never without Random; a restarted display time
// counts again from its restart.
TEST(PictureChangeStep, TimeToNextChangeMatchesTheStep) {
  ClockedShow t({"a", "b"}, Sequential(3));
  t.now = 0xFFFFFC00u;
  t.show.LoadFirst(t.host);
  EXPECT_EQ(t.show.TimeToNextChange(), 3000u);
  t.now += 2999;
  EXPECT_EQ(t.show.TimeToNextChange(), 1u);
  EXPECT_FALSE(t.show.PictureChangeStep(t.host));
  t.now += 1;
  EXPECT_EQ(t.show.TimeToNextChange(), 0u);
  t.now += 5000;
  EXPECT_EQ(t.show.TimeToNextChange(), 0u);  // overdue
  t.show.RestartDisplayTime();
  EXPECT_EQ(t.show.TimeToNextChange(), 3000u);
  EXPECT_EQ(t.show.LastChangeTick(), t.now);
  ClockedShow still({"a", "b"}, Sequential(1, true, /*random=*/false));
  EXPECT_EQ(still.show.TimeToNextChange(), std::nullopt);
}

TEST(PictureChangeStep, DisplayTimeSurvivesTickWrap) {
  ClockedShow t({"a", "b"}, Sequential(1));
  t.now = 0xFFFFFE00u;  // restart the display time just before the counter wraps
  t.show.LoadFirst(t.host);
  t.now += 0x300;       // wraps to 0x100: 768 ms elapsed
  EXPECT_FALSE(t.show.PictureChangeStep(t.host));
  t.now += 300;
  EXPECT_TRUE(t.show.PictureChangeStep(t.host));
}

TEST(PictureChangeStep, SamePictureOnlyRestartsTheClock) {
  // One picture, or the same file twice in a row: no reload, no fade, but a new start tick.
  for (const std::vector<std::string>& list :
       {std::vector<std::string>{"one.cvp"}, std::vector<std::string>{"x.cvp", "x.cvp"}}) {
    ClockedShow t(list, Sequential(1));
    t.now += 1500;
    EXPECT_TRUE(t.show.PictureChangeStep(t.host));
    EXPECT_EQ(t.host.calls.size(), 1u);
    EXPECT_EQ(t.show.LastChangeTick(), t.now);
  }
}

TEST(PictureChangeStep, RandomOffKeepsTheFirstPicture) {
  ClockedShow t({"a", "b", "c"}, Sequential(1, true, /*random=*/false));
  t.now += 100000;
  EXPECT_FALSE(t.show.PictureChangeStep(t.host));
  EXPECT_EQ(t.show.CurrentFile(), "a");
  EXPECT_EQ(t.host.calls.size(), 1u);
}

TEST(PictureChangeStep, LoadFailureRules) {
  // A missing picture project: the change still takes place, LastLoaded stays.
  {
    ClockedShow t({"a.cvp", "missing.cvp"}, Sequential(1));
    t.now += 1000;
    EXPECT_TRUE(t.show.PictureChangeStep(t.host));
    EXPECT_EQ(t.host.calls, (std::vector<std::string>{"load a.cvp", "load missing.cvp", "fade 2000"}));
    EXPECT_EQ(t.show.LastLoaded(), "a.cvp");
    EXPECT_EQ(t.show.LastChangeTick(), t.now);
  }
  // A picture that fails to load: the error passes, the clock is not renewed, so the very next
  // pass moves on to the following picture.
  {
    ClockedShow t({"a.cvp", "bad.cvp", "c.jpg"}, Sequential(1));
    const uint32_t start = t.now;
    t.now += 1000;
    EXPECT_THROW(t.show.PictureChangeStep(t.host), std::runtime_error);
    EXPECT_EQ(t.show.LastChangeTick(), start);
    EXPECT_EQ(t.show.LastLoaded(), "a.cvp");
    EXPECT_TRUE(t.show.PictureChangeStep(t.host));
    EXPECT_EQ(t.show.CurrentFile(), "c.jpg");
    EXPECT_EQ(t.show.LastLoaded(), "c.jpg");
  }
}

// A host that makes its pictures elsewhere: each file is ready after the given number of
// questions (files not listed are ready at once). Loads follow RecordingHost's rules.
struct PreparingHost : RecordingHost {
  std::map<std::string, int> asksUntilReady;
  bool PictureReady(const std::string& file) override {
    calls.push_back("ready? " + file);
    int& left = asksUntilReady[file];
    if (left == 0) return true;
    --left;
    return false;
  }
};

// A change waits for its picture: the choice is kept (asked again for the same file, never a
// new pick), nothing is loaded or faded meanwhile and the display time is not renewed; the
// change then happens at the pass that finds it ready, which starts the new display time. A
// waiting load that fails or finds no file follows the rules of a load in the pass.
TEST(PictureChangeStep, WaitsForThePictureBeingMade) {
  struct Case {
    const char* what;
    std::vector<std::string> list;
    int asks;                   // passes that find the second picture not ready
    bool throws;                // its load fails
    std::string lastLoaded;     // after the change
    std::string changeCall;     // the call after the load
  };
  const Case cases[] = {
      {"ready after three passes", {"a.cvp", "b.jpg", "c.jpg"}, 3, false, "b.jpg", "fade 2000"},
      {"ready at once", {"a.cvp", "b.jpg", "c.jpg"}, 0, false, "b.jpg", "fade 2000"},
      {"missing project", {"a.cvp", "missing.cvp", "c.jpg"}, 2, false, "a.cvp", "fade 2000"},
      {"failing load", {"a.cvp", "bad.jpg", "c.jpg"}, 2, true, "a.cvp", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t now = 1000;
    PreparingHost host;
    host.asksUntilReady[c.list[1]] = c.asks;
    Slideshow show(c.list, Sequential(2), [&now] { return now; }, 7);
    show.ChooseFirst();
    show.LoadFirst(host);
    const uint32_t start = now;
    now += 2000;
    std::vector<std::string> expected = {"load a.cvp"};
    for (int i = 0; i < c.asks; ++i) {
      EXPECT_FALSE(show.PictureChangeStep(host));
      now += 16;
      expected.push_back("ready? " + c.list[1]);
    }
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(show.LastChangeTick(), start);
    if (c.asks > 0) EXPECT_EQ(show.CurrentFile(), c.list[1]);  // the choice the change waits for
    expected.push_back("ready? " + c.list[1]);
    expected.push_back("load " + c.list[1]);
    if (c.throws) {
      EXPECT_THROW(show.PictureChangeStep(host), std::runtime_error);
      EXPECT_EQ(host.calls, expected);
      EXPECT_EQ(show.LastChangeTick(), start);
      // The next pass moves on to the following picture.
      EXPECT_TRUE(show.PictureChangeStep(host));
      EXPECT_EQ(show.CurrentFile(), c.list[2]);
      EXPECT_EQ(show.LastLoaded(), c.list[2]);
      continue;
    }
    EXPECT_TRUE(show.PictureChangeStep(host));
    expected.push_back(c.changeCall);
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(show.LastLoaded(), c.lastLoaded);
    EXPECT_EQ(show.LastChangeTick(), now);
    // The next change is due a whole display time after this one, and picks the next file.
    now += 1999;
    EXPECT_FALSE(show.PictureChangeStep(host));
    now += 1;
    EXPECT_TRUE(show.PictureChangeStep(host));
    EXPECT_EQ(show.CurrentFile(), c.list[2]);
  }
}

TEST(Fitting, PlainDisplaySizeAndOffset) {
  struct Case {
    bool stretch, proportional;
    int sw, sh, w, h;
    cv::DisplaySize size;
    cv::DisplayOffset offset;
  };
  const Case cases[] = {
      {true, true, 1280, 1024, 400, 300, {1280, 960}, {0, 32}},     // bands above and below
      {true, true, 1280, 1024, 300, 400, {768, 1024}, {256, 0}},    // tall picture: bands left/right
      {true, false, 1280, 1024, 400, 300, {1280, 1024}, {0, 0}},    // distorted to the screen
      {false, false, 800, 600, 1000, 700, {1000, 700}, {-100, -50}},  // larger: cropped both sides
      {false, true, 800, 600, 201, 101, {201, 101}, {299, 249}},
      {true, true, 1920, 1080, 1920, 1080, {1920, 1080}, {0, 0}},
      {true, true, 1000, 1000, 3, 2, {1000, 667}, {0, 166}},         // 666.67 rounds to 667
  };
  for (const Case& c : cases) {
    const cv::DisplaySize size = cv::PlainDisplaySize(c.stretch, c.proportional, c.sw, c.sh, c.w, c.h);
    EXPECT_EQ(size, c.size) << c.w << "x" << c.h << " on " << c.sw << "x" << c.sh;
    EXPECT_EQ(cv::DrawOffset(c.stretch, c.proportional, c.sw, c.sh, size.Width, size.Height),
              c.offset);
  }
}

TEST(Fade, StepCountAndAlphaSequence) {
  struct Case {
    uint32_t firstStepMs;
    int steps;
  };
  const Case cases[] = {{0, 2000}, {1, 2000}, {16, 125}, {17, 117}, {1999, 1}, {2000, 1}, {2500, 0}};
  for (const Case& c : cases) {
    const int steps = cv::FadeStepCount(cv::kFadeTimeMs, c.firstStepMs);
    EXPECT_EQ(steps, c.steps) << c.firstStepMs;
    if (steps == 0) continue;  // the fade is its first step (alpha 10) alone
    int previous = cv::kFirstFadeAlpha;
    for (int i = 1; i <= steps; ++i) {
      const int alpha = cv::FadeAlpha(i, steps);
      EXPECT_GE(alpha, previous);
      EXPECT_LE(alpha, 255);
      previous = alpha;
    }
    EXPECT_EQ(cv::FadeAlpha(steps, steps), 255);
  }
  // Halves round to even: 4 steps give 61.25, 122.5, 183.75, 245 -> 61, 122, 184, 245.
  EXPECT_EQ((std::vector<int>{cv::FadeAlpha(1, 4), cv::FadeAlpha(2, 4), cv::FadeAlpha(3, 4),
                              cv::FadeAlpha(4, 4)}),
            (std::vector<int>{71, 132, 194, 255}));
}

}  // namespace
