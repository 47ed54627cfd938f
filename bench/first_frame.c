/* Milliseconds from starting a program to the first non-black pixel at a point of the root
 * window (the saver's first frame), polled every millisecond with XGetImage. The program keeps
 * running; its pid is printed after the time so the caller can end it.
 *   first_frame X Y TIMEOUT_MS PROGRAM [ARGS...]  ->  "<ms> <pid>" on stdout (ms -1: timed out)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: first_frame X Y TIMEOUT_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]);
  const double timeout = atof(argv[3]);
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "first_frame: no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(d);
  const double t0 = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[4], argv + 4);
    _exit(127);
  }
  double ms = -1;
  while (NowMs() - t0 < timeout) {
    XImage* img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (img) {
      const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
      XDestroyImage(img);
      if (p != 0) {
        ms = NowMs() - t0;
        break;
      }
    }
    usleep(1000);
  }
  printf("%.0f %d\n", ms, (int)pid);
  XCloseDisplay(d);
  return 0;
}
