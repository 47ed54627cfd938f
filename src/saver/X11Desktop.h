// What a window asks of the X11 window manager to be the desktop's background, through the
// toolkit's own connection (so each request follows the toolkit's making of the window). Each
// does nothing on a platform other than X11.
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace cv {

// Marks the window's native window (made by this call) as the desktop: window type
// _NET_WM_WINDOW_TYPE_DESKTOP, on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF, state
// sticky), no taskbar or pager entry, below the others. Call before the window is shown.
void MarkAsDesktopWindow(QWidget& window);
// Takes the window out of the window manager's hands (override-redirect); call before it is
// shown.
void KeepOutOfWindowManager(QWidget& window);
// Puts the window below its siblings.
void LowerWindow(QWidget& window);

// Tells whether windows are wholly covered by others: the X server's visibility events, which
// the toolkit does not ask for, asked for each watched window and taken from the toolkit's
// event stream. (A compositing manager keeps every window "unobscured": nothing is told then.)
class X11CoverWatch {
 public:
  // covered(window, true) when the window is hidden behind others, false when a part of it
  // shows again. Lives while the toolkit's application does.
  explicit X11CoverWatch(std::function<void(QWidget&, bool)> covered);
  ~X11CoverWatch();
  X11CoverWatch(const X11CoverWatch&) = delete;
  X11CoverWatch& operator=(const X11CoverWatch&) = delete;

  // Starts watching the window (its native window is made by this call); Forget before it goes.
  void Watch(QWidget& window);
  void Forget(QWidget& window);

 private:
  struct Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace cv
