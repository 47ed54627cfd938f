// The wallpaper goes to the desktop portal when it takes it, else to the desktop's own
// service, chosen by $XDG_CURRENT_DESKTOP, with stand-in programs first on PATH that record
// how they were called and succeed or fail; a failure, or no service, is reported with why.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "image/PngCodec.h"
#include "image/Wallpaper.h"
#include "platform/Error.h"
#include "platform/Wallpaper.h"

namespace cv {
namespace {

TEST(WallpaperBackends, EachDesktopGetsItsOwnProgramAndItsFailureIsReported) {
  cvtest::ScopedEnv env;
  env.Unset("DESKTOP_SESSION");
  const Bitmap32 pic(4, 3, Rgb(0x10, 0x20, 0x30));

  struct Case {
    const char* desktop;  // nullptr: unset
    std::vector<const char*> programs;
    WallpaperService service;
    std::string calls;  // one line per call: program|arg|arg|..., with @ for the picture's path
    const char* failing;  // a program that exits with status 1
    std::string error;    // what SetWallpaper throws, "" for nothing
  };
  const std::vector<const char*> all = {"gsettings", "plasma-apply-wallpaperimage", "xfconf-query", "feh",
                                        "xwallpaper"};
  const std::string gnome =
      "gsettings|set|org.gnome.desktop.background|picture-uri|file://@|\n"
      "gsettings|set|org.gnome.desktop.background|picture-uri-dark|file://@|\n"
      "gsettings|set|org.gnome.desktop.background|picture-options|centered|\n";
  const Case cases[] = {
      {"ubuntu:GNOME", all, WallpaperService::Gnome, gnome, "", ""},
      {"X-Cinnamon", all, WallpaperService::Cinnamon,
       "gsettings|set|org.cinnamon.desktop.background|picture-uri|file://@|\n"
       "gsettings|set|org.cinnamon.desktop.background|picture-options|centered|\n", "", ""},
      {"MATE", all, WallpaperService::Mate,
       "gsettings|set|org.mate.background|picture-filename|@|\n"
       "gsettings|set|org.mate.background|picture-options|centered|\n", "", ""},
      {"KDE", all, WallpaperService::Kde, "plasma-apply-wallpaperimage|@|\n", "", ""},
      {"XFCE", all, WallpaperService::Xfce,
       "xfconf-query|-c|xfce4-desktop|-l|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/last-image|-s|@|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/image-style|-n|-t|int|-s|1|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/last-image|-s|@|\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/image-style|-n|-t|int|-s|1|\n", "", ""},
      {nullptr, all, WallpaperService::Feh, "feh|--bg-center|@|\n", "", ""},
      {"i3", {"xwallpaper"}, WallpaperService::Xwallpaper, "xwallpaper|--center|@|\n", "", ""},
      // A desktop whose program is missing falls back to the plain X11 setters.
      {"KDE", {"gsettings", "feh"}, WallpaperService::Feh, "feh|--bg-center|@|\n", "", ""},
      // The first failing call ends the attempt and is the reason given.
      {"GNOME", all, WallpaperService::Gnome, "gsettings|set|org.gnome.desktop.background|picture-uri|file://@|\n",
       "gsettings", "Unable to set the wallpaper: gsettings failed (exit status 1)"},
      {"KDE", all, WallpaperService::Kde, "plasma-apply-wallpaperimage|@|\n", "plasma-apply-wallpaperimage",
       "Unable to set the wallpaper: plasma-apply-wallpaperimage failed (exit status 1)"},
      {"i3", {"xwallpaper"}, WallpaperService::Xwallpaper, "xwallpaper|--center|@|\n", "xwallpaper",
       "Unable to set the wallpaper: xwallpaper failed (exit status 1)"},
      {"GNOME", {}, WallpaperService::None, "", "",
       "Unable to set the wallpaper: no supported desktop was found (GNOME, Cinnamon, MATE, KDE Plasma or XFCE, "
       "or feh or xwallpaper)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.desktop ? c.desktop : "(unset)") + " " + c.failing);
    cvtest::TempDir dir;
    const std::string bin = dir.file("bin"), log = dir.file("calls.txt");
    std::filesystem::create_directory(bin);
    for (const char* program : c.programs) {
      std::string script = "#!/bin/sh\nprintf '%s|' \"${0##*/}\" \"$@\" >> '" + log + "'\necho >> '" + log + "'\n";
      if (std::string(program) == c.failing) script += "exit 1\n";
      // xfconf-query lists the backdrop properties of two monitors.
      if (std::string(program) == "xfconf-query")
        script += "[ \"$3\" = -l ] && printf '%s\\n' /backdrop/screen0/monitorHDMI-1/workspace0/last-image "
                  "/backdrop/screen0/monitorHDMI-1/workspace0/color-style "
                  "/backdrop/screen0/monitoreDP-1/workspace0/last-image\nexit 0\n";
      cvtest::WriteFile(bin + "/" + program, script);
      chmod((bin + "/" + program).c_str(), 0755);
    }
    env.Set("PATH", bin);
    env.Put("XDG_CURRENT_DESKTOP", c.desktop);

    EXPECT_EQ(DetectWallpaperService(), c.service);
    const std::string file = dir.file("backgrounds/saver.png");
    std::string error;
    try {
      SetWallpaper(pic, file);
    } catch (const Error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    // The picture is written either way, as a PNG, in a folder made for it, private to the user.
    const std::string png = cvtest::ReadFile(file);
    EXPECT_EQ(DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()}).Pixel(3, 2), Rgb(0x10, 0x20, 0x30));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("backgrounds").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string want = c.calls;
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, file);
    EXPECT_EQ(std::filesystem::exists(log) ? cvtest::ReadFile(log) : std::string(), want);
  }
}

// A portal that takes the request leaves the desktop's tools alone; one that does not (none
// on the bus, or it failed) hands over to them. It gets the file's address.
TEST(WallpaperBackends, ThePortalComesFirst) {
  cvtest::ScopedEnv env;
  env.Unset("DESKTOP_SESSION");
  env.Set("XDG_CURRENT_DESKTOP", "i3");
  cvtest::TempDir dir;
  const std::string log = dir.file("calls.txt");
  cvtest::WriteFile(dir.file("xwallpaper"), "#!/bin/sh\necho \"$*\" >> '" + log + "'\n");
  chmod(dir.file("xwallpaper").c_str(), 0755);
  env.Set("PATH", dir.path().string());
  const std::string file = dir.file("my pictures/saver.png");
  for (const bool takes : {true, false}) {
    SCOPED_TRACE(takes ? "the portal takes it" : "no portal");
    std::filesystem::remove(log);
    std::vector<std::string> asked;
    SetWallpaper(Bitmap32(2, 2, 0), file, [&](const std::string& uri) {
      asked.push_back(uri);
      return takes;
    });
    EXPECT_EQ(asked, std::vector<std::string>{"file://" + dir.path().string() + "/my%20pictures/saver.png"});
    EXPECT_EQ(std::filesystem::exists(log), !takes);
  }
}

TEST(WallpaperBackends, PicturesGoWhereTheDesktopKeepsBackgrounds) {
  cvtest::ScopedEnv env;
  env.Set("HOME", "/home/ann");
  struct Case {
    const char* xdgDataHome;  // nullptr: unset
    const char* folder;
  };
  const Case cases[] = {
      {"/data/ann", "/data/ann/backgrounds/"},
      {nullptr, "/home/ann/.local/share/backgrounds/"},
      {"", "/home/ann/.local/share/backgrounds/"},
      {"relative/data", "/home/ann/.local/share/backgrounds/"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    env.Put("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(WallpaperFolder(), c.folder) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
  }
}

}  // namespace
}  // namespace cv
