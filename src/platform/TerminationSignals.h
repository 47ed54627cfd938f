// Ending on SIGTERM, SIGINT and SIGHUP as at a normal end. The screensaver framework ends a
// show with SIGTERM; a terminal's Ctrl+C or a closed session sends the others. The default
// action would kill the process at once, leaving the extracted files behind and the music
// cut off mid-buffer. Instead the handler only writes the signal number into a self-pipe;
// the user interface watches the pipe's read end (a socket notifier on the event loop) and
// closes its windows the normal way, so the usual clean-up runs.
#pragma once

namespace cv {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP and returns the read end of the
// self-pipe (non-blocking, close-on-exec); each signal delivers one byte, its number. Each
// handler fires once and then restores the default action, so a second signal of the same
// kind ends a process whose clean-up hangs. Calling again re-arms the handlers and returns
// the same descriptor. Returns -1 when the pipe cannot be made (the defaults then stay).
int InstallTerminationPipe();

// The first termination signal received since the handlers were installed, or 0.
int TerminationSignal();

// Reads and discards what is waiting in the pipe; returns the last signal number read, or 0.
int DrainTerminationPipe();

}  // namespace cv
