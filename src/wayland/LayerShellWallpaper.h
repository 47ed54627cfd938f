// The show as the desktop background of a wlroots compositor (sway, Hyprland, river, labwc,
// Wayfire): one surface on the background layer of the layer-shell protocol
// (zwlr_layer_shell_v1) for every output, each with a ShowController of its own fitted to that
// output. Outputs that appear later get a surface; those that go lose theirs.
//
// Contract for the program around it:
//  - Connect() first; it throws cv::Error with a plain message when there is no compositor or
//    the compositor lacks the layer-shell protocol. Then Start() inside a running (or about to
//    run) Qt event loop of this thread: the Wayland socket is watched with a QSocketNotifier
//    and each output's next step is a QTimer, so a QCoreApplication or QGuiApplication (its
//    D-Bus watchers, its signals) runs beside it. Nothing here blocks.
//  - The factory is called once for each output, once the compositor has told the output's
//    size and scale; it gets the output and the presenter its controller must draw through, and
//    returns a controller that is not started yet (Start() is called here). It may return null
//    (that output stays without a surface). The presenter and the output's listener outlive
//    the controller; OutputGone is told after the controller of an output that went has been
//    closed and destroyed (a ScreenBarrier's Leave(output.Id) belongs there).
//  - A size or scale change of an output resizes and refits its controller; no new one is made.
//  - Frames are drawn only when the compositor asks for one (its frame callback), at most
//    Options::MaxFps a second on each output: a surface that is covered, or an output that is
//    off, costs nothing. Pixels are written as XRGB8888: the fourth byte means nothing.
//  - SetStill(true) shows each output's still picture instead of its water (pictures still
//    change at their time, with their fades); false lets the water run again.
//  - Ended() tells that the compositor went away (or a protocol error ended the connection);
//    EndedMessage() says why. The object then does nothing more; the caller ends the program.
//  - The destructor closes every controller and the connection. Single-threaded: every call on
//    the thread that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cv {

class Presenter;
class ShowController;
struct WallpaperOutput;

// One output as the wallpaper sees it.
struct OutputInfo {
  // A number of its own in this run, counted from 0 in the order outputs are given surfaces,
  // never reused (so it can name a screen of a ScreenBarrier joined once per factory call).
  int Id = 0;
  // The compositor's name ("HEADLESS-1", "DP-2"); empty when the compositor gives none.
  std::string Name;
  // The surface's size in buffer pixels: the output's logical size times Scale.
  int Width = 0;
  int Height = 0;
  int Scale = 1;
};

class LayerShellWallpaper {
 public:
  struct Options {
    // Most frames a second on each output; <= 0: one for each frame callback.
    double MaxFps = 30;
    // The layer surfaces' namespace, which compositors' rules can match.
    std::string Namespace = "wallpaper";
  };
  using ControllerFactory = std::function<std::unique_ptr<ShowController>(const OutputInfo&, Presenter&)>;

  LayerShellWallpaper(Options options, ControllerFactory factory);
  ~LayerShellWallpaper();
  LayerShellWallpaper(const LayerShellWallpaper&) = delete;
  LayerShellWallpaper& operator=(const LayerShellWallpaper&) = delete;

  // Connects to the compositor of $WAYLAND_DISPLAY and finds its globals. Throws cv::Error
  // ("No Wayland compositor to connect to (WAYLAND_DISPLAY=...): ..." or "The Wayland compositor
  // has no layer-shell protocol (zwlr_layer_shell_v1): ...").
  void Connect();
  // Makes the surfaces of the outputs known so far and starts watching the connection from the
  // current thread's Qt event loop.
  void Start();

  void SetStill(bool still);
  bool Still() const { return still_; }

  // Called after an output's surface and controller are gone.
  void SetOutputGone(std::function<void(const OutputInfo&)> gone) { outputGone_ = std::move(gone); }
  // Called once when the connection ends (Ended() is true from then on).
  void SetEndedHandler(std::function<void()> ended) { ended_ = std::move(ended); }

  bool Ended() const { return !endedMessage_.empty(); }
  const std::string& EndedMessage() const { return endedMessage_; }

  // State for tests and the benchmark.
  std::vector<OutputInfo> Outputs() const;
  // Frames committed to the compositor on every output so far.
  int64_t FramesCommitted() const { return framesCommitted_; }

  struct Connection;  // the Wayland objects (wayland/LayerShellWallpaper.cpp)

 private:
  Options options_;
  ControllerFactory factory_;
  std::function<void(const OutputInfo&)> outputGone_;
  std::function<void()> ended_;
  std::unique_ptr<Connection> connection_;
  bool still_ = false;
  std::string endedMessage_;
  int64_t framesCommitted_ = 0;

  friend struct Connection;
  friend struct WallpaperOutput;
};

}  // namespace cv
