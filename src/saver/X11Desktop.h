// What a window asks of the X11 window manager to be the desktop's background, through the
// toolkit's own connection (so each request follows the toolkit's making of the window). Each
// does nothing on a platform other than X11.
#pragma once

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

}  // namespace cv
