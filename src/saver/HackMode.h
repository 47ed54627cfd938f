// The show under XScreenSaver's conventions: inside a window the framework made (or a window
// of its own), ended by the framework rather than by mouse and keys; and, for the screensaver
// switch, the show on every screen but the primary one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace cv {

class ScreensaverProject;
class SaverWindow;
struct HackOptions;
struct SaverOptions;

// Runs the show as the screensaver switch does (every picture selected, the user settings
// file, then the saver options' command-line settings and silence applied, slideshow, water,
// sound and music; -fps turns the frame-rate line on), drawn into
// the window the options name and following its size; -window gives a 1280 x 720 window that
// q, Escape and its close button end. The destruction of the host window ends the show.
// Returns the exit code: 0 after a normal end, 1 when the host window cannot be used (the
// message is printed on stderr) or the project has no pictures.
int RunHackMode(ScreensaverProject& project, const HackOptions& options, const SaverOptions& saverOptions);

// What the wallpaper on the root window adds to the hosted show.
struct HostedWallpaper {
  // Called with the show's window once it is made, before it is shown.
  std::function<void(SaverWindow&)> made;
};
// The hosted show as the wallpaper on the root window: the project prepared by the caller
// (settings applied), the window kept out of the window manager's hands (override-redirect) and
// below every other window. Returns as RunHackMode does.
int RunHostedWallpaper(ScreensaverProject& project, const SaverOptions& saverOptions, const HostedWallpaper& wallpaper);

// The show on every screen but the primary one while the full-screen show runs (each screen its
// own fitted picture, the same pictures changing at the same moments; black when the primary
// screen shows nothing); mouse and keys on them are handed to the show's own exit rules, so
// input on any screen ends it.
class OtherScreens {
 public:
  explicit OtherScreens(SaverWindow& saver);
  ~OtherScreens();
  OtherScreens(const OtherScreens&) = delete;
  OtherScreens& operator=(const OtherScreens&) = delete;

  int Count() const { return static_cast<int>(windows_.size()); }

 private:
  std::vector<std::unique_ptr<QWidget>> windows_;
};

}  // namespace cv
