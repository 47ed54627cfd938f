/*
 * Saves the picture first, since the wallpaper call receives only the file name.
 */
#include "image/Wallpaper.h"

#include "image/BmpCodec.h"
#include "platform/Wallpaper.h"

namespace cv {

void SetWallpaper(const Bitmap32& bmp, const std::string& fileName) {
  SaveBmpFile(fileName, bmp, 32);
  ApplyWallpaper(fileName);
}

}  // namespace cv
