// The pixels a program sends to its window per frame, as a compositing window manager sees
// them: the X DAMAGE extension's raw rectangles on the largest mapped top-level window, summed
// per frame. A frame is a burst of rectangles: a gap of 4 ms or more of the server's time starts
// the next one.
//
//   damage_count SECONDS [WINDOW]   (WINDOW: an id; default the largest mapped child of the root)
//
// Prints: frames, the mean and median pixels per frame, the mean rectangles per frame.
// The extension's few calls are declared here (its headers need not be installed); link with
// -lX11 -l:libXdamage.so.1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

typedef XID Damage;
typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Drawable drawable;
  Damage damage;
  int level;
  Bool more;
  Time timestamp;
  XRectangle area;
  XRectangle geometry;
} XDamageNotifyEvent;
Bool XDamageQueryExtension(Display* dpy, int* event_base, int* error_base);
Damage XDamageCreate(Display* dpy, Drawable drawable, int level);
enum { kReportRawRectangles = 0, kDamageNotify = 0 };

static double Now(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

static int CompareLong(const void* a, const void* b) {
  const long x = *(const long*)a, y = *(const long*)b;
  return x < y ? -1 : x > y;
}

static Window Largest(Display* dpy) {
  Window root = DefaultRootWindow(dpy), parent, *children = NULL, best = 0;
  unsigned n = 0;
  long bestArea = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.class != InputOutput) continue;
    const long area = (long)a.width * a.height;
    if (area >= bestArea) best = children[i], bestArea = area;
  }
  if (children) XFree(children);
  return best;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: damage_count SECONDS [WINDOW]\n");
    return 2;
  }
  const double seconds = atof(argv[1]);
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(dpy, &eventBase, &errorBase)) {
    fprintf(stderr, "no DAMAGE extension\n");
    return 1;
  }
  const Window win = argc > 2 ? (Window)strtoul(argv[2], NULL, 0) : Largest(dpy);
  if (!win) {
    fprintf(stderr, "no window\n");
    return 1;
  }
  XDamageCreate(dpy, win, kReportRawRectangles);
  XSync(dpy, False);

  size_t cap = 1 << 16, frames = 0;
  long* areas = malloc(cap * sizeof *areas);
  long area = 0, rects = 0, allRects = 0;
  Time last = 0;
  int open = 0;
  const double end = Now() + seconds;
  while (Now() < end) {
    if (!XPending(dpy)) {
      struct timeval tv = {0, 1000};
      select(0, NULL, NULL, NULL, &tv);
      continue;
    }
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type != eventBase + kDamageNotify) continue;
    const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)&ev;
    if (open && d->timestamp - last >= 4) {
      if (frames == cap) areas = realloc(areas, (cap *= 2) * sizeof *areas);
      areas[frames++] = area;
      area = 0;
    }
    open = 1;
    last = d->timestamp;
    area += (long)d->area.width * d->area.height;
    ++rects;
  }
  allRects = rects;
  // The burst under way when time ran out is left out: it may be cut short.
  if (frames == 0) {
    printf("frames=0\n");
    return 0;
  }
  long sum = 0;
  for (size_t i = 0; i < frames; ++i) sum += areas[i];
  qsort(areas, frames, sizeof *areas, CompareLong);
  printf("frames=%zu mean=%ld median=%ld rects=%.1f\n", frames, sum / (long)frames, areas[frames / 2],
         (double)allRects / (double)(frames + 1));
  return 0;
}
