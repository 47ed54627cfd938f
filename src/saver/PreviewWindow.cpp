#include "saver/PreviewWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdint>
#include <memory>

#include "image/Bitmap32.h"
#include "image/PictureFormats.h"
#include "platform/Error.h"
#include "shell/PackageFiles.h"

namespace cv {

namespace {

// Xlib reports protocol errors through a process-wide handler; the preview only needs to
// know that one happened (a window id that names no window gives BadWindow).
int g_xErrors = 0;
int CountError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// Restores the previous error handler when the preview is done.
class ErrorTrap {
 public:
  ErrorTrap() : old_(XSetErrorHandler(&CountError)) { g_xErrors = 0; }
  ~ErrorTrap() { XSetErrorHandler(old_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  int (*old_)(Display*, XErrorEvent*);
};

std::string NoWindow(unsigned long id) { return "No window with id " + std::to_string(id) + "."; }

bool GetAttributes(Display* d, Window w, XWindowAttributes& attrs) {
  g_xErrors = 0;
  const Status ok = XGetWindowAttributes(d, w, &attrs);
  XSync(d, False);
  return ok != 0 && g_xErrors == 0;
}

}  // namespace

unsigned long ParseWindowId(const std::string& text) {
  const Error invalid("Invalid window id " + text + ".");
  if (text.empty() || text.size() > 19) throw invalid;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw invalid;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  // X11 resource ids have 29 significant bits; 0 is never a window.
  if (v == 0 || v > 0x1FFFFFFFu) throw invalid;
  return static_cast<unsigned long>(v);
}

void DrawPreviewInto(unsigned long windowId, const std::string& pictureFile) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) throw Error("Cannot open the X display.");
  Display* d = display.get();
  ErrorTrap trap;
  const Window w = static_cast<Window>(windowId);

  // Ask for map and structure events first, then test: a window mapped in between still
  // wakes the wait below.
  g_xErrors = 0;
  XSelectInput(d, w, StructureNotifyMask | VisibilityChangeMask);
  XSync(d, False);
  if (g_xErrors != 0) throw Error(NoWindow(windowId));

  XWindowAttributes attrs{};
  for (;;) {
    if (!GetAttributes(d, w, attrs)) throw Error(NoWindow(windowId));
    if (attrs.map_state == IsViewable) break;
    // The window becomes viewable when it or an ancestor is mapped; only its own events reach
    // this client, so the wait also wakes every 200 ms to test again.
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    poll(&pfd, 1, 200);
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
    }
  }

  const int width = attrs.width;
  const int height = attrs.height;
  Visual* visual = attrs.visual;
  if ((attrs.depth != 24 && attrs.depth != 32) || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF) {
    throw Error("Unsupported window format (depth " + std::to_string(attrs.depth) + ").");
  }

  const Bitmap32 picture = DecodePicture(MaterializeContentFile(pictureFile));
  Bitmap32 stretched = Bitmap32::StretchNearest(picture, width, height);
  if (stretched.Empty()) return;

  XImage* image = XCreateImage(d, visual, static_cast<unsigned>(attrs.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(stretched.Data()),
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                               static_cast<int>(stretched.Stride()));
  if (!image) throw Error("Cannot create the preview image.");
  // Opaque 0xFFRRGGBB words in the machine's little-endian order: a depth-32 window reads the
  // fourth byte as alpha.
  image->byte_order = LSBFirst;
  GC gc = XCreateGC(d, w, 0, nullptr);
  XPutImage(d, w, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  XFreeGC(d, gc);
  image->data = nullptr;  // the pixels belong to the bitmap
  XDestroyImage(image);
  XSync(d, False);
  if (g_xErrors != 0) throw Error(NoWindow(windowId));
}

}  // namespace cv
