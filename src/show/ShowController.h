// The show without a window: the slideshow, the loading of pictures, the scene on screen, fades,
// the help key and the exit rules of input. One call advances it: Step(now) says what to show
// and when to step again, as a screensaver framework's draw callback returns its delay; a
// Presenter puts that on a screen. The window around it passes events in and calls Step from
// its frame clock.
//
// The state is one of a closed set: starting (the first picture being made, the screen black),
// a still picture (to be drawn, or drawn and left until the next change), running water, a
// fade, ended. What the loading thread is making (nothing, the next picture, a refit of the
// current one) is the second, independent part of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "image/Bitmap32.h"
#include "show/FramePacer.h"
#include "show/PictureLoader.h"
#include "show/Presenter.h"
#include "show/Scene.h"
#include "show/Slideshow.h"

namespace cv {

class WorkerPool;

// What the controller tells the program around it, besides frames.
class ShowListener {
 public:
  virtual ~ShowListener() = default;
  // The first picture is on screen (the music may start).
  virtual void FirstPictureShown() {}
  // No picture of the show could be made: the show ends on a black screen with the error of
  // the last one tried.
  virtual void FirstPictureFailed(const std::string& message) { (void)message; }
  // A picture failed to load (its full path, and why): the show passes over it from now on.
  // Said once for each picture.
  virtual void PictureSkipped(const std::string& file, const std::string& reason) {
    (void)file;
    (void)reason;
  }
  // A new scene is on screen (its water sound may start; a plain picture stops it).
  virtual void SceneShown(Scene& scene) { (void)scene; }
};

struct ShowSetup {
  std::vector<std::string> ShowList;  // full paths, in file-list order; not empty
  SlideshowSettings Settings;
  uint32_t Seed = 0;
  int ScreenWidth = 800;
  int ScreenHeight = 600;
  // Pictures made on a thread of their own while the current one goes on being shown.
  bool BackgroundLoads = false;
  double FrameRate = kDefaultRefreshHz;  // steps per second while something moves; 0: unpaced
  // Screens that change together (ScreenBarrier): asked, with BackgroundLoads, when this
  // screen's next picture is ready; the change waits while it answers false. None: the change
  // is taken at once.
  std::function<bool()> ChangeTogether;
  // The rendering quality of the picture projects' water.
  WaterQuality Water = WaterQuality::Classic;
  // A fixed seed for the renderers' random numbers (LoadRequest::WaterSeed); none: the clock.
  std::optional<uint64_t> WaterSeed;
};

class ShowController : private SlideshowHost {
 public:
  using Clock = FramePacer::Clock;
  using TickSource = std::function<uint32_t()>;

  struct StepResult {
    // What to show now; none when the screen stays as it is.
    std::optional<ShowFrame> Frame;
    // When to step again; none when nothing changes until an event.
    std::optional<Clock::time_point> Next;
  };

  // tick: the millisecond counter of the slideshow. presenter and listener are not owned and
  // must outlive the controller.
  ShowController(ShowSetup setup, TickSource tick, Presenter& presenter, ShowListener& listener);
  ~ShowController();
  ShowController(const ShowController&) = delete;
  ShowController& operator=(const ShowController&) = delete;

  // Starts the show: chooses the first picture and makes it (on the loading thread, or here).
  // A picture that fails to load is passed over for the next one; only when none loads does
  // the show end (FirstPictureFailed).
  void Start();
  // One step at now. Errors of a step are dropped: the next one starts afresh.
  StepResult Step(Clock::time_point now);
  // The frame Step returned is on the screen (the fade's first step is timed up to here).
  void Presented();
  // The whole screen as it stands, for a paint the window system asks for.
  ShowFrame Screen();

  // The screen changed size: the show is fitted to the new size at the next Refit.
  void Resize(int width, int height);
  // Fits the current picture to the screen's size again (on the loading thread, when pictures
  // are made there; the current picture goes on until the new fit is ready).
  void Refit();
  // Ends the show: a load under way is left to end on its thread, not waited for; a renderer
  // start under way, which reads the scene's project, is waited for; the scene goes.
  void Close();

  // Input. Each returns true when the show is to end.
  bool PointerMoved(int x, int y);
  bool ButtonPressed();
  // helpKey: F1, which shows the still picture while toggled on; character: the key types one.
  bool KeyPressed(bool helpKey, bool character);
  // A close was asked for (the first moves after it are ignored again).
  void CloseAsked() { moveSkip_ = 5; }

  // Still water (a wallpaper on battery): a picture project's still picture is shown instead
  // of its water, drawn once, and the steps sleep until the next picture change as for a
  // plain picture; changes and their fades go on. Turned off, the water starts afresh from the
  // still picture at the next step. The caller steps at once after a change of it.
  void SetStill(bool still);
  bool StillWater() const { return still_; }

  // Hooks for tests.
  void SetLoadGate(PictureLoader::Gate gate) { loader_.SetGate(std::move(gate)); }
  void SetRendererGate(RendererStarter::Gate gate) { rendererGate_ = std::move(gate); }

  // State.
  const Slideshow* Show() const { return slideshow_.get(); }
  Scene* CurrentScene() { return scene_.get(); }
  bool Loading() const { return loader_.Busy(); }
  bool StartingWater() const { return scene_ && scene_->StartingWater(); }
  bool Fading() const { return std::holds_alternative<Fade>(state_); }
  // Nothing changes on screen until the next picture change.
  bool Still() const;
  bool Ended() const { return std::holds_alternative<Over>(state_); }
  bool HelpToggle() const { return helpToggle_; }
  int MoveSkip() const { return moveSkip_; }
  int FramesShown() const { return framesShown_; }
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  double FrameRate() const { return pacer_.Rate(); }

 private:
  struct Starting {};
  struct StillPicture {
    bool drawn = false;
  };
  struct RunningWater {
    bool whole = true;     // the next frame sends the whole picture
    bool restart = false;  // and starts afresh from the still picture
  };
  struct Fade {
    Bitmap32 from;
    DisplayOffset fromAt;
    int width = 0, height = 0;  // the screen it started on
    int step = 0, steps = 0;
    int alpha = 0;
    bool timing = false;   // the first step's time decides the count once it is on screen
    std::optional<uint32_t> firstTick;
  };
  struct Over {};
  using State = std::variant<Starting, StillPicture, RunningWater, Fade, Over>;
  enum class Making { Nothing, First, Change, Refit };

  // SlideshowHost
  bool LoadPicture(const std::string& file) override;
  bool PictureReady(const std::string& file) override;
  void FadeTransition(uint32_t fadeMs) override;
  void FillBlack() override;

  LoadRequest RequestFor(const std::string& file) const;
  bool ShowPrepared(PreparedPicture next, bool refit);
  void ShowRefit();
  Bitmap32 KeepOutgoing(DisplayOffset& at);
  void SceneState();
  DisplayOffset Offset() const;
  ShowFrame Base(ShowFrame::Kind kind);
  ShowFrame FadeFrame();
  void NextFadeStep();
  void EndFade();
  void Produce();
  void Emit(ShowFrame frame);
  std::optional<Clock::time_point> NextTime(Clock::time_point now);
  void Fail(const std::string& message);
  bool MarkBroken(const std::string& file, const std::string& reason);
  bool StartAnotherFirst();
  void ThrowIfBroken(const std::string& file) const;

  ShowSetup setup_;
  TickSource tick_;
  Presenter& presenter_;
  ShowListener& listener_;
  int screenWidth_;
  int screenHeight_;
  std::mt19937 rng_;
  std::unique_ptr<Slideshow> slideshow_;
  PictureLoader loader_;
  Making making_ = Making::Nothing;
  bool refitQueued_ = false;  // a size change waits for its Refit
  std::set<std::string> broken_;  // pictures that failed to load
  size_t distinctFiles_ = 0;      // in the show list
 public:
  bool RefitQueued() const { return refitQueued_; }

 private:
  RendererStarter::Gate rendererGate_;
  std::unique_ptr<Scene> scene_;
  uint64_t lastSceneId_ = 0;
  State state_ = Starting{};
  bool pictureChanged_ = false;  // the last LoadPicture replaced the picture
  Bitmap32 outgoing_;            // the picture a change replaced, for the fade that follows
  DisplayOffset outgoingAt_;
  Bitmap32 retired_;  // a fade's old picture, kept until the fade's last frame has been shown
  // Threads for the fade blend, which splits rows well across cores; made at the first fade.
  std::unique_ptr<WorkerPool> fadePool_;
  FramePacer pacer_;
  std::optional<ShowFrame> frame_;  // what this step shows
  bool wholeScreen_ = false;        // this step cut to the new picture
  int framesShown_ = 0;

  int moveSkip_ = 5;
  int lastX_ = -1;
  int lastY_ = -1;
  bool helpToggle_ = false;
  bool still_ = false;
  // The screen shows the scene's still picture, not a water frame of it (a fade then starts
  // from the picture itself).
  bool stillShown_ = false;
};

}  // namespace cv
