// The desktop's wallpaper service: which one this session has, and handing it a picture file.
// Desktop tools are run with argument vectors, never through a shell.
#pragma once

#include <functional>
#include <string>

namespace cv {

enum class WallpaperService { None, Gnome, Xfce, Feh, Cinnamon, Kde, Xwallpaper, Mate };

// The service of the running desktop ($XDG_CURRENT_DESKTOP, else $DESKTOP_SESSION), when its
// tool is on PATH; otherwise feh or xwallpaper when present.
WallpaperService DetectWallpaperService();

// The folder wallpaper pictures are kept in: $XDG_DATA_HOME/backgrounds/, or
// ~/.local/share/backgrounds/ when XDG_DATA_HOME is unset, empty or not an absolute path
// (as the XDG base directories say). Never throws; does not create the folder.
std::string WallpaperFolder();

// The desktop portal's wallpaper request, made by the toolkit layer (the message bus is its
// business): asks the portal to make the file at the file:// address the wallpaper. Returns
// whether the portal took the request (it set the picture, or the user declined it there);
// false when no portal answers or it failed, and then the desktop's own tool is tried.
using WallpaperPortal = std::function<bool(const std::string& fileUri)>;

// The file:// address of an absolute path, with every byte outside the unreserved set and
// "/" percent-encoded.
std::string FileUri(const std::string& path);

// Makes the picture file the desktop wallpaper, centred: through the portal when one is given
// and takes it, else with the desktop's tool. Throws cv::Error "Unable to set the wallpaper:
// REASON" when the tool fails or this session has no way to set one.
void ApplyWallpaper(const std::string& fileName, const WallpaperPortal& portal = {});

}  // namespace cv
