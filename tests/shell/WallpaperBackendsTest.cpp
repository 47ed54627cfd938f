// The wallpaper goes to the desktop's own service, chosen by $XDG_CURRENT_DESKTOP, with
// stand-in programs first on PATH that record how they were called.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "image/Wallpaper.h"
#include "platform/Wallpaper.h"

namespace cv {
namespace {

// Each table row names a desktop and the programs installed there, then checks the detected
// service and every command run for it. A row builds a fresh directory of logging shell scripts,
// makes it the whole PATH, sets the desktop variable and calls DetectWallpaperService and
// SetWallpaper. The scripts append to one log, which is compared as a whole, so a missing, extra
// or reordered call fails the row.
TEST(WallpaperBackends, EachDesktopGetsItsOwnProgram) {
  cvtest::ScopedEnv env;
  env.Unset("DESKTOP_SESSION");
  const Bitmap32 pic(4, 3, 0x102030);

  struct Case {
    const char* desktop;  // nullptr: unset
    std::vector<const char*> programs;
    WallpaperService service;
    std::string calls;  // one line per call: program|arg|arg|..., with @ for the picture's path
  };
  // With all five installed, the desktop's name has to decide: KDE must pass over gsettings, and
  // the unset desktop must prefer feh to xwallpaper.
  const std::vector<const char*> all = {"gsettings", "plasma-apply-wallpaperimage", "xfconf-query", "feh",
                                        "xwallpaper"};
  const Case cases[] = {
      {"ubuntu:GNOME", all, WallpaperService::Gnome,
       "gsettings|set|org.gnome.desktop.background|picture-uri|file://@|\n"
       "gsettings|set|org.gnome.desktop.background|picture-uri-dark|file://@|\n"
       "gsettings|set|org.gnome.desktop.background|picture-options|centered|\n"},
      {"X-Cinnamon", all, WallpaperService::Cinnamon,
       "gsettings|set|org.cinnamon.desktop.background|picture-uri|file://@|\n"
       "gsettings|set|org.cinnamon.desktop.background|picture-options|centered|\n"},
      {"KDE", all, WallpaperService::Kde, "plasma-apply-wallpaperimage|@|\n"},
      {"XFCE", all, WallpaperService::Xfce,
       "xfconf-query|-c|xfce4-desktop|-l|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/last-image|-s|@|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/image-style|-n|-t|int|-s|1|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/last-image|-s|@|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/image-style|-n|-t|int|-s|1|\n"},
      {nullptr, all, WallpaperService::Feh, "feh|--bg-center|@|\n"},
      {"i3", {"xwallpaper"}, WallpaperService::Xwallpaper, "xwallpaper|--center|@|\n"},
      // A desktop whose program is missing falls back to the plain X11 setters.
      {"KDE", {"gsettings", "feh"}, WallpaperService::Feh, "feh|--bg-center|@|\n"},
      {"GNOME", {}, WallpaperService::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop ? c.desktop : "(unset)");
    cvtest::TempDir dir;
    const std::string bin = dir.file("bin"), log = dir.file("calls.txt");
    std::filesystem::create_directory(bin);
    for (const char* program : c.programs) {
      std::string script = "#!/bin/sh\nprintf '%s|' \"${0##*/}\" \"$@\" >> '" + log + "'\necho >> '" + log + "'\n";
      // xfconf-query lists the backdrop properties of two monitors.
      if (std::string(program) == "xfconf-query")
        script += "[ \"$3\" = -l ] && printf '%s\\n' /backdrop/screen0/monitorHDMI-1/workspace0/last-image "
                  "/backdrop/screen0/monitorHDMI-1/workspace0/color-style "
                  "/backdrop/screen0/monitoreDP-1/workspace0/last-image\nexit 0\n";
      cvtest::WriteFile(bin + "/" + program, script);
      // Lookup along PATH needs the execute bit.
      chmod((bin + "/" + program).c_str(), 0755);
    }
    env.Set("PATH", bin);
    env.Put("XDG_CURRENT_DESKTOP", c.desktop);

    EXPECT_EQ(DetectWallpaperService(), c.service);
    const std::string file = dir.file("saver.scr.bmp");
    SetWallpaper(pic, file);
    EXPECT_TRUE(std::filesystem::exists(file));
    std::string want = c.calls;
    // The search restarts at the front after each replacement, so the loop ends only if the path
    // itself holds no @.
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, file);
    // With no program installed no script creates the log, so an absent file counts as no calls.
    EXPECT_EQ(std::filesystem::exists(log) ? cvtest::ReadFile(log) : std::string(), want);
  }
}

}  // namespace
}  // namespace cv
