// FCVScrSvr: the full-screen saver window. A borderless black window over the whole primary
// screen that shows the slideshow, animates picture projects through the water renderer,
// plays water sounds and music, and closes on mouse movement, a mouse button or a typed
// character.
//
// The idle pass (AppIdle) runs once per display frame from a precise timer: picture-change
// step, one renderer step (or one fade step), draw. A still picture is drawn once; the timer
// then sleeps until the next picture change (Qt repaints it on expose). Everything but the
// row-parallel blends, the making of the next picture (PictureLoader) and the start of the
// first picture project's renderer (RendererStarter) runs on the GUI thread.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/Bitmap32.h"
#include "saver/FramePacer.h"
#include "saver/PictureLoader.h"
#include "saver/SaverAudio.h"
#include "saver/Slideshow.h"
#include "shell/CommandLineSettings.h"

class QImage;
class QPainter;
class QTimer;
class QEventLoop;
class QPainter;

namespace cv {

class ScreensaverProject;
class InstallConfig;
class PictureProject;
class WaterRenderer;
class WorkerPool;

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
inline constexpr const char* kNoImageMessage = "No image found in Images List.";
inline constexpr const char* kUnableToRunMessage = "Unable to run screensaver.\r\nPlease configure!";

class SaverWindow : public QWidget, private SlideshowHost {
 public:
  using TickSource = std::function<uint32_t()>;

  // project: not owned; read at show time. options: the window uses the program path and the
  // frame-rate options. tick: the millisecond counter of the slideshow (GetTickCount unless a
  // test supplies its own).
  SaverWindow(ScreensaverProject& project, SaverOptions options, TickSource tick = {});
  ~SaverWindow() override;

  // Hosted in a window of the screensaver framework (or a plain window of its own) instead
  // of covering the primary screen: the show takes the window's size and follows its
  // changes, and mouse and keys do not end it (the host does). Set before showing.
  void SetHosted(bool hosted) { hosted_ = hosted; }
  bool Hosted() const { return hosted_; }
  // Water frames drawn straight into the window system's image of the window (the backing
  // store's buffer, shared with the X server through MIT-SHM under xcb) instead of the
  // renderer's own bitmap, which then needs no copy to the screen. On by default under xcb;
  // taken only while the store is a 32-bit RGB image at pixel ratio 1 holding the last frame,
  // else frames go the copying way.
  void SetDirectFrames(bool on) { directFrames_ = on; }
  // Frames drawn straight into the store so far.
  int DirectFramesDrawn() const { return directFramesDrawn_; }
  // Pictures made on a thread of their own (PictureLoader) while the current one goes on
  // being shown: the first picture while the window appears, the next one when a change is
  // due, which then takes place at the first pass after it is ready. On by default under
  // xcb; else each picture is made in the pass that shows it. Set before showing.
  void SetBackgroundLoads(bool on) { backgroundLoads_ = on; }
  // Called on the loading thread before each load (a test holds a load there).
  void SetLoadGate(PictureLoader::Gate gate) { loader_.SetGate(std::move(gate)); }
  // Called on the thread that starts the first picture project's renderer, before the start.
  void SetRendererGate(RendererStarter::Gate gate) { rendererStart_.SetGate(std::move(gate)); }
  // A picture is being made on the loading thread.
  bool Loading() const { return loader_.Busy(); }
  // The picture project on screen is shown still while its renderer starts.
  bool StartingWater() const { return !rendererReady_ && rendererStart_.Busy(); }

  // Event handlers.
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormMouseMove(int x, int y);
  void FormMouseDown();
  void FormKeyDown(int key);
  void FormKeyPress();
  bool FormCloseQuery();
  void FormClose();
  void MediaPlayerNotify();
  // One idle pass; done is set to false to be called again.
  void AppIdle(bool& done);
  void DrawFrame();
  QRect FpsOverlayRect() const;
  void DrawFpsOverlay(QPainter& p) const;

  // State, for the host and tests.
  const Slideshow* Show() const { return slideshow_.get(); }
  bool IsPlainPicture() const { return plain_; }
  int DisplayWidth() const { return displayWidth_; }
  int DisplayHeight() const { return displayHeight_; }
  bool HelpToggle() const { return helpToggle_; }
  int MoveSkip() const { return moveSkip_; }
  int CloseRequests() const { return closeRequests_; }
  bool IdleInstalled() const { return idleInstalled_; }
  const WaterSound* WaterSoundPlayer() const { return water_.get(); }
  const MusicPlayer* Music() const { return music_.get(); }
  WaterRenderer* Renderer() { return renderer_.get(); }
  // The frame DrawFrame shows (plain picture, or the renderer's display frame), null if none.
  // After frames drawn straight into the window's image the renderer's frame is out of date:
  // SyncShownFrame brings it up to the screen first.
  const Bitmap32* ShownFrame() const;
  void SyncShownFrame();
  int FramesDrawn() const { return framesDrawn_; }
  // A fade is under way (one step per pass).
  bool Fading() const { return fading_; }
  // Nothing changes on screen until the next picture change: the passes sleep.
  bool Still() const { return !fading_ && plain_ && stillShown_; }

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
  // SlideshowHost
  bool LoadPicture(const std::string& file) override;
  bool PictureReady(const std::string& file) override;
  void FadeTransition(uint32_t fadeMs) override;
  void FillBlack() override;

  void RequestClose();
  void Refit();
  bool StillPicture() const { return plain_ || StartingWater(); }
  void TakeRenderer();
  void ShowRefit();
  void StartMusic();
  void StartWaterSound();
  void ScheduleIdle();
  void OnIdleTimer();
  LoadRequest RequestFor(const std::string& file) const;
  bool ShowPrepared(PreparedPicture next);
  void KeepOutgoing();
  void FirstPictureFailed(const std::string& message);
  void NextFadeStep();
  void ShowFadeStep(int alpha);
  void EndFade();
  bool PaintFadeStep(QPainter& p);
  QImage* StoreImage(const QPainter* p) const;
  QImage* FrameStore() const;
  PixelView StoreView(QImage& image) const;
  DisplayOffset Offset() const;

  ScreensaverProject& project_;
  const SaverOptions options_;
  TickSource tick_;
  int screenWidth_ = 800;
  int screenHeight_ = 600;
  bool hosted_ = false;
  bool refitPending_ = false;

  // Settings copies.
  SlideshowSettings settings_;

  std::unique_ptr<Slideshow> slideshow_;
  bool plain_ = false;
  Bitmap32 fittedPicture_;
  int displayWidth_ = 0;
  int displayHeight_ = 0;
  std::unique_ptr<PictureProject> picture_;
  std::unique_ptr<WaterRenderer> renderer_;
  // Threads for the fade blend, which splits rows well across cores; made at the first fade.
  std::unique_ptr<WorkerPool> fadePool_;
  // The renderer is attached to the current project and reset; false while a load replaces
  // the project's bitmaps, so a failed load never lets the renderer read replaced pixels.
  bool rendererReady_ = false;
  // The picture shown before a picture change and its place on the black screen, kept while
  // its fade runs; the fade steps are blended straight into the window's backing store, or
  // into fadeShown_ when that cannot be written.
  Bitmap32 outgoing_;
  DisplayOffset outgoingAt_;
  int fadeWidth_ = 0;  // the screen the fade started on
  int fadeHeight_ = 0;
  bool pictureChanged_ = false;  // the last LoadPicture replaced the picture
  Bitmap32 fadeShown_;
  PictureLoader loader_;
  // The first picture project is shown still at once, its renderer started meanwhile.
  RendererStarter rendererStart_;
  bool backgroundLoads_ = false;
  bool firstPending_ = false;  // the first picture is being made
  bool fading_ = false;
  int fadeAlpha_ = 0;
  int fadeStep_ = 0;
  int fadeSteps_ = 0;
  bool refitting_ = false;  // a load that refits the shown picture, with no fade after it
  bool refitLoad_ = false;  // the loading thread makes the shown picture for a new size
  bool stillShown_ = false;  // the plain picture is on screen as it is
  bool wholePicture_ = true;  // the next frame sends the whole picture, not only changed rows
  // This pass fixed the renderer's region of the frame it draws (WaterRenderer::NextFrameRegion),
  // which DrawFrame sends.
  bool regionPlanned_ = false;
  // The direct way of water frames (SetDirectFrames). storeMatches_: the window's image shows
  // the renderer's frame in the picture's place (drawn whole since the last change, and every
  // frame since sent); frameInStore_: it holds a newer frame than the renderer's own, drawn
  // into it; frameDue_: this pass's frame is to be drawn in the paint that follows.
  bool directFrames_ = false;
  bool storeMatches_ = false;
  bool frameInStore_ = false;
  bool frameDue_ = false;
  bool frameDueWhole_ = false;  // and the image must first be given the renderer's last frame
  const void* frameStoreBits_ = nullptr;  // the image frameInStore_ refers to
  const void* preparedStoreBits_ = nullptr;  // the image whose pages PrepareForWriting backed
  int storePaints_ = 0;
  int directFramesDrawn_ = 0;
  std::unique_ptr<InstallConfig> config_;

  AudioOutput audio_;
  std::unique_ptr<WaterSound> water_;
  std::unique_ptr<MusicPlayer> music_;
  std::mt19937 rng_;

  int moveSkip_ = 5;
  int lastMouseX_ = -1;
  int lastMouseY_ = -1;
  bool helpToggle_ = false;
  int closeRequests_ = 0;
  bool closed_ = false;

  QTimer* idleTimer_ = nullptr;
  bool idleInstalled_ = false;
  FramePacer pacer_;
  std::unique_ptr<FpsMeter> fps_;
  int framesDrawn_ = 0;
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
