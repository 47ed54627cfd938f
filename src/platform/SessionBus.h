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

// When no session bus can be reached, sets DBUS_SESSION_BUS_ADDRESS to an address that no
// transport accepts. The library then fails at once, as it would have after trying to exec
// "dbus-launch" through every folder of PATH from a fork of this whole process, which costs
// a window's start several milliseconds. Programs started later inherit the address and
// fail the same way they would have. Call before any thread starts: it changes the
// environment. Returns whether it set the address.
bool MarkSessionBusUnreachable();

}  // namespace cv
