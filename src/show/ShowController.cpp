#include "show/ShowController.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "picture/PictureProject.h"
#include "platform/Platform.h"
#include "water/WaterSurface.h"
#include "water/WorkerPool.h"

namespace cv {

ShowController::ShowController(ShowSetup setup, TickSource tick, Presenter& presenter, ShowListener& listener)
    : setup_(std::move(setup)),
      tick_(tick ? std::move(tick) : TickSource(&GetTickCount)),
      presenter_(presenter),
      listener_(listener),
      screenWidth_(setup_.ScreenWidth),
      screenHeight_(setup_.ScreenHeight),
      pacer_(setup_.FrameRate) {
  slideshow_ = std::make_unique<Slideshow>(setup_.ShowList, setup_.Settings, tick_, setup_.Seed);
  distinctFiles_ = std::set<std::string>(setup_.ShowList.begin(), setup_.ShowList.end()).size();
}

ShowController::~ShowController() { Close(); }

// ---------------------------------------------------------------------------------------------
// Start and steps

void ShowController::Start() {
  slideshow_->ChooseFirst();
  if (setup_.BackgroundLoads) {
    // The first picture is made while the window appears; the first step that finds it ready
    // shows it. The request asks for the still picture first (RequestFor).
    making_ = Making::First;
    loader_.Start(RequestFor(slideshow_->CurrentFile()));
    return;
  }
  for (;;) {
    try {
      slideshow_->LoadFirst(*this);
      break;
    } catch (const std::exception& e) {
      MarkBroken(slideshow_->CurrentFile(), e.what());
      if (!StartAnotherFirst()) {
        Fail(e.what());
        return;
      }
    }
  }
  listener_.FirstPictureShown();
}

void ShowController::Fail(const std::string& message) {
  state_ = Over{};
  listener_.FirstPictureFailed(message);
}

// Named once; true when every picture of the show has failed.
bool ShowController::MarkBroken(const std::string& file, const std::string& reason) {
  if (broken_.insert(file).second) listener_.PictureSkipped(file, reason);
  return broken_.size() >= distinctFiles_;
}

void ShowController::ThrowIfBroken(const std::string& file) const {
  // Dropped by the step like a failing load: the next step chooses the next picture.
  if (broken_.count(file)) throw std::runtime_error("passed over: " + file);
}

// After a first picture that failed: the next one that has not failed becomes the first (made
// on the loading thread when pictures are made there). False when none is left.
bool ShowController::StartAnotherFirst() {
  if (broken_.size() >= distinctFiles_) return false;
  // At least one picture has not failed, so the choice ends (at random, almost surely soon).
  do slideshow_->ChooseAnother();
  while (broken_.count(slideshow_->CurrentFile()));
  if (setup_.BackgroundLoads) {
    making_ = Making::First;
    loader_.Start(RequestFor(slideshow_->CurrentFile()));
  }
  return true;
}

ShowController::StepResult ShowController::Step(Clock::time_point now) {
  frame_.reset();
  wholeScreen_ = false;
  // The last step's frame has been shown: a fade's old picture kept for it goes (at 4K it is
  // 33 MB that would otherwise stay until the next fade ends).
  retired_ = Bitmap32();
  if (Ended()) return {};
  if (making_ == Making::First) {
    if (!loader_.Ready()) return {std::nullopt, NextTime(now)};
    try {
      slideshow_->LoadFirst(*this);  // the request still asks for the still picture first
    } catch (const std::exception& e) {
      making_ = Making::Nothing;
      MarkBroken(slideshow_->CurrentFile(), e.what());
      if (!StartAnotherFirst()) {
        Fail(e.what());
        return {};
      }
      return {std::nullopt, NextTime(now)};
    }
    making_ = Making::Nothing;
    listener_.FirstPictureShown();
    pacer_.Restart();
  }
  try {
    if (scene_ && scene_->StartingWater() && scene_->TakeStartedWater()) state_ = RunningWater{};
    ShowRefit();
    if (Fading()) {
      NextFadeStep();
    } else if (slideshow_->PictureChangeStep(*this)) {
      pacer_.Restart();
      if (!Fading()) Produce();  // else the change showed the fade's first step
    } else {
      Produce();
    }
  } catch (...) {
    // A failing step is dropped; the next one starts afresh.
    if (!Fading()) outgoing_ = Bitmap32();
  }
  // The fade's first step is timed from here, after the change, to when it is on screen.
  if (auto* fade = std::get_if<Fade>(&state_); fade && fade->timing && !fade->firstTick)
    fade->firstTick = tick_();
  return {frame_, NextTime(now)};
}

void ShowController::Presented() {
  auto* fade = std::get_if<Fade>(&state_);
  if (!fade || !fade->timing || !fade->firstTick) return;
  // The first step's time, or the display frame when it took less, decides how many steps fill
  // the fade. (The time until the next step is not counted: after a load the event loop may
  // be late once, which would cut the fade short.)
  const double frameMs = pacer_.Paced() ? 1000.0 / pacer_.Rate() : 0.0;
  fade->steps = FadeStepCount(kFadeTimeMs, std::max(tick_() - *fade->firstTick, static_cast<uint32_t>(frameMs)));
  fade->timing = false;
}

std::optional<ShowController::Clock::time_point> ShowController::NextTime(Clock::time_point now) {
  if (Ended()) return std::nullopt;
  if (Still()) {
    // Nothing to draw until the picture changes: sleep until then (or for good).
    pacer_.Restart();
    if (loader_.Busy()) {
      // The next picture is being made: the steps look for it once a display frame.
      const auto period = pacer_.Paced() ? std::chrono::duration<double>(1.0 / pacer_.Rate())
                                         : std::chrono::duration<double>(0.001);
      return now + std::chrono::duration_cast<Clock::duration>(period);
    }
    if (const std::optional<uint32_t> ms = slideshow_ ? slideshow_->TimeToNextChange() : std::nullopt)
      return now + std::chrono::milliseconds(std::min<uint32_t>(*ms, 1u << 30));
    return std::nullopt;
  }
  return now + pacer_.NextWait(now);
}

bool ShowController::Still() const {
  if (still_ && stillShown_ && std::holds_alternative<RunningWater>(state_)) return true;
  const auto* still = std::get_if<StillPicture>(&state_);
  return still && still->drawn && scene_ && (scene_->Plain() || still_);
}

void ShowController::SetStill(bool still) {
  if (still == still_) return;
  still_ = still;
  // The water held still goes on afresh from the picture on screen.
  if (auto* water = std::get_if<RunningWater>(&state_); water && !still && stillShown_) {
    scene_->Renderer()->RestoreStill();
    *water = RunningWater{true, true};
  }
}

DisplayOffset ShowController::Offset() const {
  if (!scene_) return {};
  const SlideshowSettings& s = setup_.Settings;
  return DrawOffset(s.Stretch, s.Proportional, screenWidth_, screenHeight_, scene_->Width(), scene_->Height());
}

ShowFrame ShowController::Base(ShowFrame::Kind kind) {
  ShowFrame f;
  f.What = kind;
  f.Shown = scene_.get();
  f.At = Offset();
  f.WholeScreen = wholeScreen_;
  f.ScreenWidth = screenWidth_;
  f.ScreenHeight = screenHeight_;
  return f;
}

void ShowController::Emit(ShowFrame frame) {
  frame_ = frame;
  ++framesShown_;
}

// The frame of the state the scene is in: the still picture once, or the next water frame.
void ShowController::Produce() {
  if (auto* still = std::get_if<StillPicture>(&state_)) {
    if (!still->drawn || wholeScreen_) Emit(Base(scene_ ? ShowFrame::Kind::Picture : ShowFrame::Kind::Black));
    still->drawn = true;
    stillShown_ = scene_ != nullptr;
  } else if (std::holds_alternative<RunningWater>(state_) && still_) {
    // The water held: its still picture once, and the water starts afresh when it resumes.
    if (!stillShown_ || wholeScreen_) Emit(Base(ShowFrame::Kind::Picture));
    stillShown_ = true;
    state_ = RunningWater{true, true};
  } else if (auto* water = std::get_if<RunningWater>(&state_)) {
    stillShown_ = false;
    ShowFrame f = Base(ShowFrame::Kind::Water);
    f.Advance = true;
    f.Restart = water->restart;
    // Where this frame can differ from the last: fixed now, before the presenter draws it.
    const std::vector<FrameRect>& region = scene_->Renderer()->NextFrameRegion();
    f.Region = water->whole ? nullptr : &region;
    *water = RunningWater{false, false};
    Emit(f);
  } else if (std::holds_alternative<Starting>(state_) && wholeScreen_) {
    Emit(Base(ShowFrame::Kind::Black));
  }
}

// The state of a scene just shown: its still picture to be drawn (a plain picture, or a project
// whose renderer is still starting), or its water from the whole picture on.
void ShowController::SceneState() {
  stillShown_ = false;
  if (scene_ && scene_->Water()) state_ = RunningWater{};
  else state_ = StillPicture{};
}

ShowFrame ShowController::Screen() {
  if (auto* fade = std::get_if<Fade>(&state_); fade && fade->width == screenWidth_ && fade->height == screenHeight_)
    return FadeFrame();
  const bool saved = wholeScreen_;
  wholeScreen_ = true;
  ShowFrame f = Base(!scene_                              ? ShowFrame::Kind::Black
                     : scene_->Water() && !stillShown_ ? ShowFrame::Kind::Water
                                                       : ShowFrame::Kind::Picture);
  wholeScreen_ = saved;
  return f;
}

// ---------------------------------------------------------------------------------------------
// Pictures

LoadRequest ShowController::RequestFor(const std::string& file) const {
  LoadRequest r;
  r.File = file;
  r.ScreenWidth = screenWidth_;
  r.ScreenHeight = screenHeight_;
  r.Stretch = setup_.Settings.Stretch;
  r.Proportional = setup_.Settings.Proportional;
  r.Speed = setup_.Settings.Speed;
  r.Water = setup_.Water;
  r.WaterSeed = setup_.WaterSeed;
  // The first picture is on screen sooner on every core and without the renderer's tables,
  // made after it.
  r.First = making_ == Making::First && setup_.BackgroundLoads;
  return r;
}

bool ShowController::PictureReady(const std::string& file) {
  ThrowIfBroken(file);
  if (!setup_.BackgroundLoads) return true;
  if (StartingWater()) return false;  // the picture on screen gets its renderer first
  if (loader_.Busy() && loader_.Request() == RequestFor(file))
    return loader_.Ready() && (!setup_.ChangeTogether || setup_.ChangeTogether());
  // Nothing under way for this file and screen (a load for another screen size, or a refit, is
  // dropped).
  loader_.Start(RequestFor(file));
  making_ = Making::Change;
  return false;
}

bool ShowController::LoadPicture(const std::string& file) {
  ThrowIfBroken(file);
  const LoadRequest request = RequestFor(file);
  PreparedPicture next;
  if (loader_.Busy() && loader_.Request() == request) {
    next = loader_.Take();
  } else {
    loader_.Cancel();
    next = PreparePicture(request);
  }
  making_ = Making::Nothing;
  if (next.Error) {
    // The picture is passed over from now on; the error goes on to the slideshow's step.
    try {
      std::rethrow_exception(next.Error);
    } catch (const std::exception& e) {
      MarkBroken(file, e.what());
      throw;
    } catch (...) {
      MarkBroken(file, "unknown error");
      throw;
    }
  }
  return ShowPrepared(std::move(next), false);
}

// Swaps the prepared picture in: the old one's pixels are kept for the fade that follows (as
// they are on screen, with their place), its other buffers go, and the new scene takes its
// place.
bool ShowController::ShowPrepared(PreparedPicture next, bool refit) {
  // A renderer being started belongs to the picture on screen, which this one replaces: it is
  // taken first, so the old picture leaves as any other does.
  if (scene_) scene_->FinishStartingWater();
  pictureChanged_ = false;
  if (next.Error) std::rethrow_exception(next.Error);
  if (!next.Exists) return false;
  pictureChanged_ = true;
  outgoing_ = Bitmap32();
  // What the screen shows now is the start of the fade that follows.
  if (setup_.Settings.Transition && !slideshow_->LastLoaded().empty() && !refit) outgoing_ = KeepOutgoing(outgoingAt_);
  scene_.reset();
  scene_ = std::make_unique<Scene>(std::move(next), ++lastSceneId_);
  // Shown still until its renderer, started now, is taken by a step.
  if (!scene_->Plain() && !scene_->Water()) scene_->StartWater(rendererGate_);
  SceneState();
  listener_.SceneShown(*scene_);
  return true;
}

// The picture on screen with its place: a plain picture's own pixels, or the water's last frame
// as the screen shows it. A project whose water never ran leaves nothing: the fade starts from
// black.
Bitmap32 ShowController::KeepOutgoing(DisplayOffset& at) {
  at = Offset();
  if (!scene_ || (!scene_->Plain() && !scene_->Water())) return Bitmap32();
  if (scene_->Plain() || stillShown_) return scene_->TakePicture();
  PixelView shown = presenter_.ShownPicture(*scene_);
  const Bitmap32& own = scene_->Renderer()->DisplayFrame();
  if (!shown.Data) shown = PixelView{const_cast<uint32_t*>(own.Data()), own.Width(), own.Height(), own.Stride() / 4};
  // The picture's pixels, which go with the old picture anyway, take the frame on screen.
  Bitmap32 kept = scene_->TakePicture(shown);
  return kept;
}

// The refit made on the loading thread, once ready, replaces the picture shown (no fade).
void ShowController::ShowRefit() {
  if (making_ != Making::Refit) return;
  if (!loader_.Busy() || loader_.Request().File != slideshow_->LastLoaded()) {
    making_ = loader_.Busy() ? Making::Change : Making::Nothing;
    return;
  }
  // After a further size change the refit for it is about to start.
  if (refitQueued_ || !loader_.Ready()) return;
  making_ = Making::Nothing;
  try {
    ShowPrepared(loader_.Take(), true);
  } catch (const std::exception&) {
    // The next picture change tries again.
  }
  wholeScreen_ = true;
}

void ShowController::Resize(int width, int height) {
  if (width == screenWidth_ && height == screenHeight_) return;
  screenWidth_ = width;
  screenHeight_ = height;
  refitQueued_ = true;
}

void ShowController::Refit() {
  refitQueued_ = false;
  if (Ended() || !slideshow_) return;
  if (making_ == Making::First) {
    // The first picture, being made for the old size, is made again for the new one.
    loader_.Start(RequestFor(slideshow_->CurrentFile()));
    return;
  }
  if (slideshow_->LastLoaded().empty()) return;
  if (setup_.BackgroundLoads) {
    // A picture change being made is made for the new size anyway (PictureReady asks again);
    // an older refit gives way to this one.
    if (loader_.Busy() && making_ != Making::Refit) return;
    loader_.Start(RequestFor(slideshow_->LastLoaded()));
    making_ = Making::Refit;
    return;
  }
  try {
    const LoadRequest request = RequestFor(slideshow_->LastLoaded());
    loader_.Cancel();
    ShowPrepared(PreparePicture(request), true);
  } catch (const std::exception&) {
    // The next picture change tries again.
  }
}

// ---------------------------------------------------------------------------------------------
// Fades

ShowFrame ShowController::FadeFrame() {
  const Fade& fade = std::get<Fade>(state_);
  ShowFrame f = Base(ShowFrame::Kind::Fade);
  f.WholeScreen = true;
  f.From = &fade.from;
  f.FromAt = fade.fromAt;
  f.Alpha = fade.alpha;
  f.Pool = fadePool_.get();
  return f;
}

// The fade runs one step per Step, so the frames keep their pace. The first step is shown here;
// its time decides how many steps follow (Presented).
void ShowController::FadeTransition(uint32_t fadeMs) {
  (void)fadeMs;  // always kFadeTimeMs
  // A picture project whose file is missing left the picture as it was: nothing to fade.
  if (!pictureChanged_) return;
  if (!fadePool_)
    fadePool_ = std::make_unique<WorkerPool>(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  Fade fade;
  fade.from = std::move(outgoing_);
  outgoing_ = Bitmap32();
  fade.fromAt = outgoingAt_;
  fade.width = screenWidth_;
  fade.height = screenHeight_;
  fade.alpha = kFirstFadeAlpha;
  fade.timing = true;
  state_ = std::move(fade);
  Emit(FadeFrame());
}

void ShowController::NextFadeStep() {
  Fade& fade = std::get<Fade>(state_);
  if (fade.timing) Presented();  // a first step never reported as shown counts as shown now
  if (fade.width != screenWidth_ || fade.height != screenHeight_) {
    EndFade();  // the hosting window changed size: the new picture is shown at once
    return;
  }
  if (fade.step >= fade.steps) {
    EndFade();
    Produce();
    return;
  }
  ++fade.step;
  fade.alpha = FadeAlpha(fade.step, fade.steps);
  ShowFrame frame = FadeFrame();
  if (fade.step == fade.steps) {
    // The last step ends the fade; its frame blends from the old picture, which stays (as
    // retired_) until the next step.
    EndFade();
    frame.From = &retired_;
  }
  Emit(frame);
}

// Ends the fade: the picture's display time starts, and the next step draws the picture as the
// show does. The old picture stays until the step's frame has been shown.
void ShowController::EndFade() {
  retired_ = std::move(std::get<Fade>(state_).from);
  SceneState();
  slideshow_->RestartDisplayTime();
}

void ShowController::FillBlack() {
  if (Fading()) EndFade();
  outgoing_ = Bitmap32();
  wholeScreen_ = true;  // the step's frame redraws the screen, black around the new picture
}

// ---------------------------------------------------------------------------------------------
// Input and closing

bool ShowController::PointerMoved(int x, int y) {
  if (moveSkip_ > 0) {
    --moveSkip_;
    return false;
  }
  if (lastX_ == -1) lastX_ = x;
  if (lastY_ == -1) lastY_ = y;
  const bool ends = std::abs(x - lastX_) > 2 || std::abs(y - lastY_) > 2;
  lastX_ = x;
  lastY_ = y;
  return ends;
}

bool ShowController::ButtonPressed() { return true; }

bool ShowController::KeyPressed(bool helpKey, bool character) {
  if (helpKey) {
    helpToggle_ = !helpToggle_;
    if (!helpToggle_ && scene_ && scene_->Water()) {
      scene_->Renderer()->RestoreStill();
      if (auto* water = std::get_if<RunningWater>(&state_)) *water = RunningWater{true, true};
    }
  }
  return character;
}

void ShowController::Close() {
  // A picture being made is left to end on its thread (a decode may take long): not waited for.
  loader_.Cancel();
  making_ = Making::Nothing;
  // The scene waits for a renderer being started on it before its project goes.
  scene_.reset();
  slideshow_.reset();
  outgoing_ = Bitmap32();
  retired_ = Bitmap32();
  state_ = Over{};
}

}  // namespace cv
