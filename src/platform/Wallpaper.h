// The desktop's wallpaper service: which one this session has, and handing it a picture file.
// Desktop tools are run with argument vectors, never through a shell.
#pragma once

#include <string>

namespace cv {

enum class WallpaperService { None, Gnome, Xfce, Feh, Cinnamon, Kde, Xwallpaper };

// The service of the running desktop ($XDG_CURRENT_DESKTOP, else $DESKTOP_SESSION), when its
// tool is on PATH; otherwise feh or xwallpaper when present.
WallpaperService DetectWallpaperService();

// Makes the picture file the desktop wallpaper, centred. Nothing happens without a service.
void ApplyWallpaper(const std::string& fileName);

}  // namespace cv
