// The live water of the studio: the real renderer on the document's project, stepped once per
// display refresh while a view shows it and it is playing. Edits reach it at once: wave
// values are read by the renderer every frame; the painted rows of the mask are handed to it
// before the next frame, the water going on where it was; a new jitter or cycle length
// starts it over, and a new weather kind or count starts the rain or snow over.
#pragma once

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include <QObject>
#include <QTimer>

#include "image/Bitmap32.h"
#include "platform/FpsMeter.h"
#include "picture/MaskEditing.h"
#include "water/WaterSurface.h"


namespace cv::studio {

class StudioDocument;
struct ProjectFields;

class WaterAnimation : public QObject {
  Q_OBJECT

 public:
  explicit WaterAnimation(StudioDocument& doc, QObject* parent = nullptr);
  ~WaterAnimation() override;

  // The frame to show: the renderer's display frame (water and weather), or the still
  // picture before the first step. Valid until the next step or project change.
  const Bitmap32& Frame() const;
  // Frames made since the project was opened.
  uint64_t FrameNumber() const { return frameNumber_; }

  bool Playing() const { return playing_; }
  void SetPlaying(bool playing);
  // Whether some view shows the water; the clock runs only while shown and playing.
  void SetShown(bool shown);
  bool Running() const { return timer_.isActive(); }

  // Frames per second (the display's refresh rate); <= 0 falls back to 60.
  void SetRate(double fps);
  double Rate() const { return rate_; }
  // The animation speed in percent (the project speed of the show).
  void SetSpeed(int32_t percent);
  int32_t Speed() const;
  // A fixed seed for the renderer's random generator (tests); nullopt seeds from the clock.
  void SetSeed(std::optional<uint64_t> seed);
  // The rendering quality of the water (smooth unless set, as a new screensaver's). A change
  // starts a renderer of that quality on the project, the speed and seed kept.
  void SetQuality(WaterQuality quality);
  WaterQuality Quality() const;

  // Makes one frame now (what each tick of the clock does).
  void Step();

  // A view painted the current frame; each frame counts once in the meter, whichever view
  // showed it.
  void FrameShown();
  FpsMeter& Meter() { return meter_; }

  // The renderer (for tests that compare frames).
  WaterSurface& Renderer() { return *renderer_; }

 signals:
  void frameAdvanced();
  void playingChanged(bool playing);

 private:
  void Restart();
  void OnFieldsChanged(const ProjectFields& before);
  void OnMaskChanged(const MaskRect& area);
  void UpdateClock();
  void StepWhenPaused();
  void ScheduleNext();

  StudioDocument& doc_;
  std::unique_ptr<WaterSurface> renderer_;
  QTimer timer_;
  bool playing_ = true;
  bool shown_ = false;
  bool started_ = false;       // the renderer was set up for this project
  bool restartPending_ = false;
  bool weatherPending_ = false;
  bool stepQueued_ = false;
  int maskTop_ = INT_MAX;     // the rows of the mask changed since the last frame
  int maskBottom_ = INT_MIN;
  double rate_ = 60;
  uint64_t frameNumber_ = 0;
  uint64_t lastShown_ = 0;
  std::optional<uint64_t> seed_;
  FpsMeter meter_{nullptr};
  std::chrono::steady_clock::time_point nextDeadline_{};
};

}  // namespace cv::studio
