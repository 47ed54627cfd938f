/* Milliseconds from starting a program to the mapping of its top-level window whose title
 * contains TITLE, seen as the X server's MapNotify event on the root window: no polling, so
 * the measurement takes no processor from the program measured. The program is then ended
 * (SIGTERM) and waited for before the time is printed.
 *   window_mapped TITLE TIMEOUT_MS PROGRAM [ARGS...]  ->  "<ms>" on stdout (-1: timed out)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int HasTitle(Display* d, Window w, const char* title) {
  char* name = NULL;
  int same = 0;
  if (XFetchName(d, w, &name) && name) {
    same = strstr(name, title) != NULL;
    XFree(name);
  }
  return same;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: window_mapped TITLE TIMEOUT_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* title = argv[1];
  const double timeout = atof(argv[2]);
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "window_mapped: no display\n");
    return 2;
  }
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  const double t0 = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  double ms = -1;
  struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
  while (ms < 0) {
    const double left = timeout - (NowMs() - t0);
    if (left <= 0) break;
    if (!XPending(d) && poll(&p, 1, (int)left + 1) <= 0) continue;
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && ms < 0 && HasTitle(d, e.xmap.window, title)) ms = NowMs() - t0;
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, NULL, 0);
  printf("%.0f\n", ms);
  XCloseDisplay(d);
  return ms < 0;
}
