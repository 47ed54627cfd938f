#include "studio/WaterAnimation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "studio/StudioDocument.h"
#include "water/WaterSurface.h"

namespace cv::studio {

WaterAnimation::WaterAnimation(StudioDocument& doc, QObject* parent)
    : QObject(parent), doc_(doc), renderer_(MakeWater(WaterQuality::Smooth)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    Step();
    ScheduleNext();
  });
  connect(&doc_, &StudioDocument::projectReplaced, this, [this] {
    started_ = false;
    frameNumber_ = 0;
    lastShown_ = 0;
    emit frameAdvanced();
  });
  connect(&doc_, &StudioDocument::maskChanged, this, &WaterAnimation::OnMaskChanged);
  connect(&doc_, &StudioDocument::fieldsChanged, this, &WaterAnimation::OnFieldsChanged);
}

WaterAnimation::~WaterAnimation() = default;

const Bitmap32& WaterAnimation::Frame() const {
  if (!started_) return doc_.Picture();
  return renderer_->DisplayFrame();
}

void WaterAnimation::SetPlaying(bool playing) {
  if (playing_ == playing) return;
  playing_ = playing;
  UpdateClock();
  emit playingChanged(playing_);
}

void WaterAnimation::SetShown(bool shown) {
  shown_ = shown;
  UpdateClock();
}

void WaterAnimation::SetRate(double fps) {
  rate_ = fps > 0 ? fps : 60;
  nextDeadline_ = {};
}

void WaterAnimation::SetSpeed(int32_t percent) {
  doc_.Project().SetSpeed(percent);
  renderer_->SetSpeed(percent);
}

int32_t WaterAnimation::Speed() const { return doc_.Project().Speed; }

void WaterAnimation::SetSeed(std::optional<uint64_t> seed) {
  seed_ = seed;
  renderer_->SetSeed(seed);
}

WaterQuality WaterAnimation::Quality() const { return renderer_->Quality(); }

void WaterAnimation::SetQuality(WaterQuality quality) {
  if (quality == renderer_->Quality()) return;
  renderer_ = MakeWater(quality);
  renderer_->SetSeed(seed_);
  if (!started_) return;
  // The project's speed is the one set last, which Start copies.
  Restart();
  renderer_->NextFrame();
  ++frameNumber_;
  emit frameAdvanced();
}

void WaterAnimation::UpdateClock() {
  if (playing_ && shown_ && doc_.HasProject()) {
    if (!timer_.isActive()) {
      nextDeadline_ = {};
      timer_.start(0);
    }
  } else {
    timer_.stop();
  }
}

// Deadlines advance by whole periods, so the rounding of each wait to milliseconds does not
// drift the rate; a frame that ran late starts the schedule over instead of rushing.
void WaterAnimation::ScheduleNext() {
  if (!playing_ || !shown_) return;
  using namespace std::chrono;
  const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / rate_));
  const auto now = steady_clock::now();
  if (nextDeadline_ == steady_clock::time_point{} || now > nextDeadline_ + period) {
    nextDeadline_ = now + period;
  } else {
    nextDeadline_ += period;
  }
  const double waitMs = duration<double, std::milli>(nextDeadline_ - now).count();
  timer_.start(std::max(0, static_cast<int>(std::lround(waitMs))));
}

void WaterAnimation::Restart() {
  renderer_->Start(doc_.Project());
  started_ = true;
  restartPending_ = false;
  weatherPending_ = false;
  maskTop_ = INT_MAX;
  maskBottom_ = INT_MIN;
}

void WaterAnimation::Step() {
  if (!doc_.HasProject()) return;
  if (!started_) {
    Restart();
  } else {
    if (restartPending_) {
      // New row shifts or cycle tables: the renderer starts over.
      Restart();
    } else {
      // Painted rows: the water goes on where it was.
      if (maskTop_ <= maskBottom_) renderer_->MaskChanged(maskTop_, maskBottom_);
      if (weatherPending_) renderer_->SetWeather(doc_.Project().Weather.Kind > 0);
    }
    weatherPending_ = false;
    maskTop_ = INT_MAX;
    maskBottom_ = INT_MIN;
  }
  renderer_->NextFrame();
  ++frameNumber_;
  emit frameAdvanced();
}

// A paused preview shows edits too: one frame after the edits of this turn of the event loop.
void WaterAnimation::StepWhenPaused() {
  if (Running() || !shown_ || !started_ || stepQueued_) return;
  stepQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    stepQueued_ = false;
    if (!Running()) Step();
  });
}

void WaterAnimation::FrameShown() {
  if (frameNumber_ == lastShown_) return;
  lastShown_ = frameNumber_;
  meter_.Frame();
}

void WaterAnimation::OnMaskChanged(const MaskRect& area) {
  if (area.Empty()) return;
  maskTop_ = std::min(maskTop_, area.y);
  maskBottom_ = std::max(maskBottom_, area.y + area.height - 1);
  StepWhenPaused();
}
void WaterAnimation::OnFieldsChanged(const ProjectFields& before) {
  const PictureProject& now = doc_.Project();
  for (size_t i = 0; i < 4; ++i) {
    // The random row shifts and the cosine table of a layer are made when the renderer is
    // reset; the other wave values are read every frame.
    if (before.Waves[i].Jitter != now.Waves[i].Jitter ||
        before.Waves[i].CycleDegrees != now.Waves[i].CycleDegrees)
      restartPending_ = true;
  }
  if (before.Weather.Kind != now.Weather.Kind || before.Weather.Count != now.Weather.Count)
    weatherPending_ = true;
  StepWhenPaused();
}

}  // namespace cv::studio
