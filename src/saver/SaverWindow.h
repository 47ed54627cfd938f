// The full-screen saver window: a thin toolkit shell around the show. A borderless black window
// over the whole primary screen (or hosted in a window of a screensaver framework) that passes
// input to the show controller, calls its Step from a precise frame clock, hands each frame to
// a presenter, plays water sounds and music, and closes on mouse movement, a mouse button or a
// typed character.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "image/Bitmap32.h"
#include "platform/FpsMeter.h"
#include "saver/SaverAudio.h"
#include "shell/CommandLineSettings.h"
#include "show/ScreenBarrier.h"
#include "show/ShowController.h"

class QPainter;
class QTimer;

namespace cv {

class ScreensaverProject;
class InstallConfig;
class ImagePresenter;
class StorePresenter;
class WaylandPresenter;

// What a show takes from its run besides the project.
struct SaverOptions {
  // The program the run belongs to: the work folder, the user settings file and the folder
  // searched last for water sounds derive from its path.
  std::string ProgramPath;
  // Given on the command line before the switch.
  int MaxFps = -1;       // -1: the display's rate; 0: unpaced; N: N passes per second
  bool ShowFps = false;  // print "fps=<n> cpu=<percent>" on stderr once per second
  bool FpsOverlay = false;  // draw the frame rate and load on the picture, bottom left
  // Laid over the user settings file by RunScreenSaver and RunHackMode (ApplyRunOverrides).
  CommandLineSettings Settings;
  bool Silenced = false;  // another process of the same screensaver plays the sound
};

// The message texts of the saver.
inline constexpr const char* kNoImageMessage = QT_TRANSLATE_NOOP("SaverWindow", "No image found in Images List.");
inline constexpr const char* kUnableToRunMessage =
    QT_TRANSLATE_NOOP("SaverWindow", "Unable to run screensaver.\r\nPlease configure!");

class SaverWindow : public QWidget, public ShowListener {
 public:
  using TickSource = std::function<uint32_t()>;

  // project: not owned; read at show time. options: the window uses the program path and the
  // frame-rate options. tick: the millisecond counter of the slideshow (GetTickCount unless a
  // test supplies its own).
  SaverWindow(ScreensaverProject& project, SaverOptions options, TickSource tick = {});
  ~SaverWindow() override;

  // Set before showing.
  // Hosted in a window of the screensaver framework (or a plain window of its own) instead
  // of covering the primary screen: the show takes the window's size and follows its
  // changes, and mouse and keys do not end it (the host does).
  void SetHosted(bool hosted) { hosted_ = hosted; }
  bool Hosted() const { return hosted_; }
  // Water frames and fades written straight into the window system's image of the window
  // (StorePresenter under xcb; on Wayland the compositor's buffers of our own,
  // WaylandPresenter, at the compositor's frame callbacks) instead of an image of our own the
  // toolkit draws (ImagePresenter). On by default under xcb and Wayland without the
  // frame-rate overlay.
  void SetDirectFrames(bool on) { directFrames_ = on; }
  // Pictures made on a thread of their own while the current one goes on being shown. On by
  // default under xcb and Wayland.
  void SetBackgroundLoads(bool on) { backgroundLoads_ = on; }
  // Still water (the wallpaper on battery): a picture project's still picture instead of its
  // water, the changes as before. May change while the show runs.
  void SetStillWater(bool still);
  // Called on the loading thread before each load (a test holds a load there).
  void SetLoadGate(PictureLoader::Gate gate) { loadGate_ = std::move(gate); }
  // Called on the thread that starts a picture project's renderer, before the start.
  void SetRendererGate(RendererStarter::Gate gate) { rendererGate_ = std::move(gate); }

  // The show for another screen of width x height: this one's setup (the same pictures in the
  // same order from the same tick counter, the changes held together by the barrier, whose
  // screen number is put in screen); none when nothing is shown here.
  std::optional<ShowSetup> SetupFor(int width, int height, int& screen);
  ScreenBarrier& Barrier() { return barrier_; }
  TickSource Tick() const { return tick_; }
  // Frames written into the window's own image (StorePresenter, WaylandPresenter) on every
  // screen.
  bool DirectFrames() const { return directFrames_ && !options_.FpsOverlay; }

  // Input, also from the windows over the other screens.
  void PointerMoved(int x, int y);
  void ButtonPressed();
  void CharacterTyped();

  // One step of the show now, then the next one scheduled (tests call it for a pass).
  void StepNow();

  // State, for the host and tests. The controller exists from the show until the close.
  ShowController* Controller() { return controller_.get(); }
  const Slideshow* Show() const { return controller_ ? controller_->Show() : nullptr; }
  bool IdleInstalled() const { return stepping_; }
  bool Loading() const { return controller_ && controller_->Loading(); }
  bool StartingWater() const { return controller_ && controller_->StartingWater(); }
  int CloseRequests() const { return closeRequests_; }
  int FramesDrawn() const { return controller_ ? controller_->FramesShown() : framesBeforeClose_; }
  int DirectFramesDrawn() const;
  const WaterSound* WaterSoundPlayer() const { return water_.get(); }
  const MusicPlayer* Music() const { return music_.get(); }
  // A copy of the current picture as the screen shows it (the last water frame); empty when
  // nothing is shown.
  Bitmap32 ShownPicture();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // ShowListener
  void FirstPictureShown() override;
  void FirstPictureFailed(const std::string& message) override;
  void SceneShown(Scene& scene) override;
  void PictureSkipped(const std::string& file, const std::string& reason) override;

  void StartShow();
  void EndShow();
  void RequestClose();
  void Schedule(const ShowController::StepResult& result);
  // The compositor asks for the next frame (WaylandPresenter): a step held for it runs now.
  void FrameWanted();
  void StartMusic();
  QRect FpsOverlayRect() const;
  void DrawFpsOverlay(QPainter& p) const;

  ScreensaverProject& project_;
  const SaverOptions options_;
  TickSource tick_;
  bool hosted_ = false;
  bool directFrames_ = false;
  bool backgroundLoads_ = false;
  bool stillWater_ = false;
  bool shown_ = false;
  bool closed_ = false;
  PictureLoader::Gate loadGate_;
  RendererStarter::Gate rendererGate_;

  std::unique_ptr<ImagePresenter> presenter_;
  StorePresenter* store_ = nullptr;  // presenter_, when it writes into the window's image
  WaylandPresenter* wayland_ = nullptr;  // presenter_, when it writes the compositor's buffers
  bool stepHeld_ = false;  // a step waits for the compositor's frame callback
  std::unique_ptr<ShowController> controller_;
  std::optional<ShowSetup> setup_;  // what the other screens' shows are made from
  ScreenBarrier barrier_;
  bool refitPosted_ = false;
  int framesBeforeClose_ = 0;

  std::unique_ptr<InstallConfig> config_;
  AudioOutput audio_;
  std::unique_ptr<WaterSound> water_;
  std::unique_ptr<MusicPlayer> music_;
  std::mt19937 rng_;

  int closeRequests_ = 0;
  QTimer* stepTimer_ = nullptr;
  bool stepping_ = false;
  std::unique_ptr<FpsMeter> fps_;
};

// Runs the saver on a loaded project (file paths in the work folder): every listed picture
// selected, the user settings file applied, then the options' command-line settings and
// silence, the window shown modally. An empty file list shows "No image found in Images
// List." instead.
void RunScreenSaver(ScreensaverProject& project, const SaverOptions& options);
// Shows one picture file full-screen with the given project's Stretch, Proportional and Speed,
// water sound on and no music; the user settings file applies, the options' command-line
// settings and silence do not.
void RunSinglePicture(const ScreensaverProject& project, const std::string& fileName,
                      const SaverOptions& options);

}  // namespace cv
