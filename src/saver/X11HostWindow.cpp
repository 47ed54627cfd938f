#include "saver/X11HostWindow.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>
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
  // The handler is process-wide, so the old one is kept for the destructor, and the count starts
  // at zero for each trap.
  ErrorTrap() : old_(XSetErrorHandler(&CountXError)) { g_xErrors = 0; }
  ~ErrorTrap() { XSetErrorHandler(old_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  XErrorHandler old_;
};

// The window-state atom while a hosted window is being made; 0 otherwise.
std::atomic<uint32_t> g_windowStateAtom{0};

}  // namespace

}  // namespace cv

// The toolkit asks the window manager for window states (_NET_WM_STATE, sent to the root
// window) whenever it makes a native window, even one inside another program's window. A
// hosted window has no window manager to ask, and a screen locker that watches the root window
// (xsecurelock) reports such a request as unexpected. This program exports xcb_send_event
// (see its link options), so the toolkit's calls come here: while a hosted window is made,
// the requests are dropped; everything else goes on to the library's own function.
extern "C" xcb_void_cookie_t xcb_send_event(xcb_connection_t* c, uint8_t propagate, xcb_window_t destination,
                                            uint32_t eventMask, const char* event) {
  using SendEvent = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, uint32_t, const char*);
  static const SendEvent next = reinterpret_cast<SendEvent>(dlsym(RTLD_NEXT, "xcb_send_event"));
  const uint32_t state = cv::g_windowStateAtom.load(std::memory_order_relaxed);
  if (state != 0 && event != nullptr) {
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if ((message->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == state) return {0};
  }
  return next(c, propagate, destination, eventMask, event);
}

namespace cv {

X11HostWindow::HostedWindowCreation::HostedWindowCreation(const X11HostWindow& host) {
  g_windowStateAtom = static_cast<uint32_t>(
      XInternAtom(static_cast<Display*>(host.display_), "_NET_WM_STATE", False));
}

X11HostWindow::HostedWindowCreation::~HostedWindowCreation() { g_windowStateAtom = 0; }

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

uint64_t X11HostWindow::RootWindowId() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) throw Error("Cannot open the X display.");
  const uint64_t root = RootWindow(d, DefaultScreen(d));
  XCloseDisplay(d);
  return root;
}

X11HostWindow::~X11HostWindow() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

int X11HostWindow::Fd() const { return ConnectionNumber(static_cast<Display*>(display_)); }

bool X11HostWindow::ProcessEvents() {
  Display* d = static_cast<Display*>(display_);
  ErrorTrap trap;
  // XNextEvent blocks on an empty queue, hence the XPending test before each call.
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
