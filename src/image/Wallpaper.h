// Setting a bitmap as the desktop wallpaper.
#pragma once

#include <string>

#include "image/Bitmap32.h"
#include "platform/Wallpaper.h"

namespace cv {

// Writes bmp as a PNG file (its folder made, private to the user, when missing) and makes it
// the desktop wallpaper: through the portal when one is given and takes it, else with the
// desktop's own tool. Throws cv::Error when the file cannot be written, and "Unable to set
// the wallpaper: REASON" when the desktop's tool fails or there is none.
void SetWallpaper(const Bitmap32& bmp, const std::string& fileName, const WallpaperPortal& portal = {});

}  // namespace cv
