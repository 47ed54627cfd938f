/* Splits the X screen into RandR monitors as a multi-monitor desktop has them:
 *   set_monitors WxH+X+Y ...   (the first one primary; the screen's output goes with it)
 * The server must run with -noreset, or the monitors go when this program disconnects. */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "set_monitors: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(d);
  XRRScreenResources* res = XRRGetScreenResources(d, root);
  for (int i = 1; i < argc; ++i) {
    int w, h, x, y;
    if (sscanf(argv[i], "%dx%d+%d+%d", &w, &h, &x, &y) != 4) {
      fprintf(stderr, "set_monitors: not WxH+X+Y: %s\n", argv[i]);
      return 2;
    }
    XRRMonitorInfo* m = XRRAllocateMonitor(d, i == 1 && res && res->noutput > 0 ? 1 : 0);
    char name[32];
    snprintf(name, sizeof name, "BENCH%d", i);
    m->name = XInternAtom(d, name, False);
    m->primary = i == 1;
    m->x = x;
    m->y = y;
    m->width = w;
    m->height = h;
    m->mwidth = w / 4;
    m->mheight = h / 4;
    /* The first monitor takes the screen's one output, so the automatic monitor of the whole
     * screen goes. */
    if (m->noutput > 0) m->outputs[0] = res->outputs[0];
    XRRSetMonitor(d, root, m);
    XRRFreeMonitors(m);
  }
  if (res) XRRFreeScreenResources(res);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
