// The live wallpaper under X11: the show as the desktop's background, a desktop window on every
// monitor (or, for window managers without a desktop, the hosted show on the root window).
// Pictures change as in the show; there is no sound, input does not end it, and the water holds
// still on battery and in the power-saver profile unless asked to move.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shell/CommandLineSettings.h"
#include "show/ScreenBarrier.h"
#include "show/ShowController.h"

class QScreen;
class QWidget;

namespace cv {

class ScreensaverProject;
class PowerWatcher;
class X11CoverWatch;
struct SaverOptions;

// The desktop windows, one per monitor, each with its own fitted picture; one seed and one tick
// counter give every monitor the same pictures in the same order, and a barrier keeps their
// changes together. A monitor added later gets a window; one removed loses it. A monitor that
// overlaps one with a window (a mirror, or a monitor spanning others) gets none. A window that
// other windows cover wholly holds its water still until a part of it shows again.
class Wallpaper : public QObject {
 public:
  using TickSource = std::function<uint32_t()>;

  // project: the pictures and settings as the run has made them (not owned; it must outlive
  // the wallpaper). tick: the slideshow's millisecond counter (GetTickCount unless a test
  // supplies one).
  Wallpaper(const ScreensaverProject& project, const WallpaperOptions& options, TickSource tick = {});
  ~Wallpaper() override;
  Wallpaper(const Wallpaper&) = delete;
  Wallpaper& operator=(const Wallpaper&) = delete;

  // "fps=<frames> cpu=<percent>" on stderr once a second, for the first monitor's frames.
  // Set before Start.
  void ReportFps(bool on) { reportFps_ = on; }
  // Shows a window on every monitor and starts their shows.
  void Start();
  // Still water on every monitor (and on monitors added later).
  void SetStill(bool still);
  bool Still() const { return still_; }

  int Screens() const { return static_cast<int>(windows_.size()); }
  QWidget* Window(int i) const;
  ShowController* Controller(int i) const;
  // Every window has been closed (a termination signal closes them all).
  bool Closed() const;
  // Called once every window has been closed.
  void OnClosed(std::function<void()> closed) { closed_ = std::move(closed); }

  class DesktopWindow;

 private:
  void AddScreen(QScreen* screen);
  void RemoveScreen(QScreen* screen);

  const ScreensaverProject& project_;
  WallpaperOptions options_;
  TickSource tick_;
  uint32_t seed_ = 0;
  bool still_ = false;
  bool reportFps_ = false;
  ScreenBarrier barrier_;
  std::unique_ptr<X11CoverWatch> cover_;  // a window wholly covered holds its water still
  std::vector<std::unique_ptr<DesktopWindow>> windows_;
  std::function<void()> closed_;
};

// Lays the run over the project as the wallpaper shows it: every listed picture selected, the
// user settings file and the command-line settings applied, sound and music off. Returns false
// after "No image found in Images List." on stderr when the project has no pictures.
bool PrepareWallpaperProject(ScreensaverProject& project, const SaverOptions& saverOptions);
// The show of one monitor (or output) of width x height: the project's pictures and settings,
// one seed for all monitors, the frame cap (never above refreshHz when that is plausible).
// ChangeTogether is left to the caller's barrier.
ShowSetup WallpaperSetup(const ScreensaverProject& project, const WallpaperOptions& options, uint32_t seed, int width,
                         int height, double refreshHz, bool backgroundLoads);

// Runs the wallpaper on a loaded project (file paths in the work folder): every listed picture
// selected, the user settings file and the command-line settings applied, sound and music off;
// desktop windows, or with options.Root the root window; the water held still while the power
// watcher says the machine saves power (unless options.AnimateOnBattery). Ends when its windows
// are closed (a termination signal). Returns the exit code: 1 after a message on stderr when
// the project has no pictures or the root window cannot be used.
int RunWallpaper(ScreensaverProject& project, const WallpaperOptions& options, const SaverOptions& saverOptions);

}  // namespace cv
