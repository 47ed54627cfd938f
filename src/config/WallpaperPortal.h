// The desktop portal's wallpaper service over the session bus: on desktops whose own tool is
// unknown here, or for a program in a sandbox, the portal is the desktop's one way in.
#pragma once

#include <QDBusConnection>
#include <string>

namespace cv {

// Asks org.freedesktop.portal.Wallpaper on bus to make the file at fileUri the background,
// without its preview dialog, and waits for its answer (at most timeoutMs, the toolkit's
// events running meanwhile). Returns true when the portal set it or the user declined it
// there; false when the bus has no portal, the portal has no wallpaper service, it failed or
// did not answer in time. The portal is not started for this when it is neither running nor
// startable on demand.
bool SetWallpaperThroughPortal(QDBusConnection bus, const std::string& fileUri, int timeoutMs = 15000);

// The same on the session bus; false at once when there is none.
bool SetWallpaperThroughSessionPortal(const std::string& fileUri);

}  // namespace cv
