// The desktop session's message bus, as the toolkit's accessibility bridge looks for it when
// a window is first created.
#pragma once

#include <string>

namespace cv {

// Whether the message-bus library can reach a session bus from this environment: an address
// is given (address not null), a socket exists at <runtimeDir>/bus, or "dbus-launch" is an
// executable in fallbackDir or in one of the folders of path (a PATH value; null: the C
// library's default search), so that it can find or start one. The arguments are what the
// library itself reads; null means unset.
bool SessionBusReachable(const char* address, const char* runtimeDir, const char* path,
                         const std::string& fallbackDir = "/usr/bin");

// Whether a session bus runs already: an address is given or the runtime folder holds its
// socket. Without one the library would start a bus daemon through "dbus-launch", which then
// stays until the X server ends.
bool SessionBusRunning(const char* address, const char* runtimeDir);

// When no session bus can be reached, sets DBUS_SESSION_BUS_ADDRESS to an address that no
// transport accepts. The library then fails at once, as it would have after trying to exec
// "dbus-launch" through every folder of PATH from a fork of this whole process, which costs
// a window's start several milliseconds. Programs started later inherit the address and
// fail the same way they would have. With startOne false a bus that does not run yet counts
// as unreachable too: the show has no use for a daemon of its own (the toolkit's
// accessibility bridge asks for the bus when the first window shows, and would start one).
// Call before any thread starts: it changes the environment. Returns whether it set the
// address.
bool MarkSessionBusUnreachable(bool startOne = true);

}  // namespace cv
