// Watching the window a screensaver framework gives a show to draw into: its size and its end,
// through an X connection of its own (kept apart from Qt's, and from Qt's headers: Xlib's
// macros clash with Qt's names).
#pragma once

#include <cstdint>

namespace cv {

class X11HostWindow {
 public:
  // Opens the display and takes the window: `id`, or when `root` is set $XSCREENSAVER_WINDOW
  // (0x hex or decimal) and else the root window. Throws cv::Error "Cannot open the X display." or
  // "No window with id 0x<id>.".
  X11HostWindow(bool root, uint64_t id);
  ~X11HostWindow();
  X11HostWindow(const X11HostWindow&) = delete;
  X11HostWindow& operator=(const X11HostWindow&) = delete;

  // The root window of the display's default screen. Throws cv::Error "Cannot open the X
  // display.".
  static uint64_t RootWindowId();

  uint64_t Id() const { return id_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The connection's descriptor, readable when events wait.
  int Fd() const;

  // Handles the waiting events; Width and Height follow the window. Returns false once the
  // window is gone (destroyed, or an X error on this connection).
  bool ProcessEvents();

  // While one lives, the toolkit's window-state requests (which it sends for every native
  // window it makes) are not sent: make the hosted window (winId) under one.
  class HostedWindowCreation {
   public:
    explicit HostedWindowCreation(const X11HostWindow& host);
    ~HostedWindowCreation();
    HostedWindowCreation(const HostedWindowCreation&) = delete;
    HostedWindowCreation& operator=(const HostedWindowCreation&) = delete;
  };

 private:
  void* display_ = nullptr;
  uint64_t id_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool alive_ = true;
};

}  // namespace cv
