#include "platform/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace cv {
namespace {

// Signal handlers may touch only lock-free atomics and async-signal-safe calls.
int gPipe[2] = {-1, -1};
std::atomic<int> gFirstSignal{0};

extern "C" void OnTerminationSignal(int sig) {
  const int savedErrno = errno;
  int expected = 0;
  gFirstSignal.compare_exchange_strong(expected, sig);
  const unsigned char byte = static_cast<unsigned char>(sig);
  // A full pipe already holds a wake-up; losing this byte loses nothing.
  [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

int InstallTerminationPipe() {
  if (gPipe[0] < 0) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    gPipe[0] = fds[0];
    gPipe[1] = fds[1];
  }
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART keeps reads and writes in progress (a settings file being saved) from
  // failing with EINTR; SA_RESETHAND makes the second signal take the default action.
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  return gPipe[0];
}

int TerminationSignal() { return gFirstSignal.load(); }

int DrainTerminationPipe() {
  if (gPipe[0] < 0) return 0;
  int last = 0;
  unsigned char buf[16];
  for (;;) {
    const ssize_t n = ::read(gPipe[0], buf, sizeof buf);
    if (n > 0) {
      last = buf[n - 1];
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return last;
  }
}

}  // namespace cv
