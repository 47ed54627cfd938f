#include "image/Wallpaper.h"

#include <sys/stat.h>

#include <filesystem>

#include "image/PngCodec.h"

namespace cv {

void SetWallpaper(const Bitmap32& bmp, const std::string& fileName, const WallpaperPortal& portal) {
  // Missing folders on the way are made as the XDG base directories ask, readable by the user
  // alone; one that cannot be made shows up as the file's write error.
  std::filesystem::path folder;
  for (const auto& part : std::filesystem::path(fileName).parent_path()) {
    folder /= part;
    mkdir(folder.c_str(), 0700);
  }
  SavePngFile(fileName, bmp);
  ApplyWallpaper(fileName, portal);
}

}  // namespace cv
