#include "saver/X11HostWindow.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/Error.h"
#include "shell/HackOptions.h"

namespace cv {
namespace {

int g_xErrors = 0;
extern "C" int CountXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

// Counts the X errors of the requests made while it lives, then restores the handler.
class ErrorTrap {
 public:
  ErrorTrap() : old_(XSetErrorHandler(&CountXError)) { g_xErrors = 0; }
  ~ErrorTrap() { XSetErrorHandler(old_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  XErrorHandler old_;
};

}  // namespace

X11HostWindow::X11HostWindow(bool root, uint64_t id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) throw Error("Cannot open the X display.");
  display_ = d;
  if (root) {
    const char* env = std::getenv("XSCREENSAVER_WINDOW");
    if (!env || !ParseWindowIdText(env, id)) id = RootWindow(d, DefaultScreen(d));
  }
  id_ = id;
  XWindowAttributes attr{};
  bool ok;
  {
    ErrorTrap trap;
    ok = XGetWindowAttributes(d, static_cast<Window>(id), &attr) != 0;
    XSelectInput(d, static_cast<Window>(id), StructureNotifyMask);
    XSync(d, False);
    ok = ok && g_xErrors == 0;
  }
  if (!ok) {
    XCloseDisplay(d);
    display_ = nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "No window with id 0x%llx.", static_cast<unsigned long long>(id));
    throw Error(text);
  }
  width_ = attr.width;
  height_ = attr.height;
}

X11HostWindow::~X11HostWindow() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

int X11HostWindow::Fd() const { return ConnectionNumber(static_cast<Display*>(display_)); }

bool X11HostWindow::ProcessEvents() {
  Display* d = static_cast<Display*>(display_);
  ErrorTrap trap;
  while (alive_ && XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == ConfigureNotify && ev.xconfigure.window == id_) {
      width_ = ev.xconfigure.width;
      height_ = ev.xconfigure.height;
    } else if (ev.type == DestroyNotify && ev.xdestroywindow.window == id_) {
      alive_ = false;
    }
  }
  if (g_xErrors) alive_ = false;
  return alive_;
}

}  // namespace cv
