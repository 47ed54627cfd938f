// Picture routines shared by the slideshow and the configuration interface: fitting a whole
// picture project to the screen, smooth resampling, the desktop wallpaper and colour mixing.
#pragma once

#include <string>

#include "image/Bitmap32.h"
#include "image/Colors.h"
#include "picture/uCVProject.h"

namespace cv {

// Scales the project's Picture (smoothly) and RegionMask (nearest neighbour, so layer values
// stay exact) to W x H, or, when proportional, to the largest size of the picture's aspect
// ratio that W x H holds on one side; Amplitude and Jitter of the wave layers scale with the
// width and height. A project with an empty picture, or a target below 1 x 1, is left alone.
void FitProject(bool proportional, TProject& project, int W, int H);

// dest keeps its size and receives source smoothly resized (bilinear). An empty source leaves
// dest alone.
void ResampleBitmap(const Bitmap32& source, Bitmap32& dest);

// The desktop services that can take a wallpaper.
enum class WallpaperService { None, Gnome, Xfce, Feh, Cinnamon, Kde, Xwallpaper };
// The service of the running desktop, chosen by XDG_CURRENT_DESKTOP (or DESKTOP_SESSION):
// GNOME (gsettings), Cinnamon (gsettings, its own schema), KDE Plasma
// (plasma-apply-wallpaperimage) or XFCE (xfconf-query) when its program is on PATH; else feh,
// else xwallpaper when on PATH.
WallpaperService DetectWallpaperService();

// Writes bmp as a 32-bit BMP file under fileName, then makes it the centred desktop wallpaper
// through the desktop's service; without one nothing else happens. Programs are run with
// argument vectors, never through a shell. Throws cv::Error "Unable to write to <path>" when
// the file cannot be written; failures of the desktop service are ignored.
void SetWallpaper(const Bitmap32& bmp, const std::string& fileName);

// Colour 2 darkened by p percent of colour 1's distance from white, per component:
// 255 - ((255 - c1) * p + (255 - c2) * 100) div 100, limited to 0..255. System colours are
// resolved first; the result is a plain $00BBGGRR colour.
TColor BlendColors(TColor color1, TColor color2, int p);

}  // namespace cv
