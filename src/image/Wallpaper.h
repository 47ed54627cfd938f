// Setting a bitmap as the desktop wallpaper.
#pragma once

#include <string>

#include "image/Bitmap32.h"

namespace cv {

// Writes bmp as a 32-bit BMP file and hands it to the desktop's wallpaper service. Throws
// cv::Error when the file cannot be written.
void SetWallpaper(const Bitmap32& bmp, const std::string& fileName);

}  // namespace cv
