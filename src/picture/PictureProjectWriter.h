// Writing picture project files, for cvtool, the demo generator and tests. The runtime
// itself only reads them (uCVProject).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/Bitmap32.h"
#include "picture/PictureProject.h"

namespace cv {

// Everything a picture project file holds, as stored.
struct CvpContent {
  std::string Title;
  std::string Description;  // line breaks as CR LF
  std::vector<uint8_t> Thumbnail;  // a complete JPEG stream (80 x 60 by convention)
  std::vector<WaveParams> Waves = std::vector<WaveParams>(4);  // normally exactly four
  std::vector<int32_t> RegionRuns;  // width, height, then run values (count * 10 + code)
  std::vector<uint8_t> Picture;     // a complete JPEG stream
  std::string SoundFile;
  WeatherParams Weather{0, 50, 1, 0, 0, 0};
  bool WithTail = true;  // the 1000 zero bytes the reader never looks at
};

// The file's bytes.
std::vector<uint8_t> CvpBytes(const CvpContent& content);
// Writes the file. Throws cv::Error "Unable to write to <path>".
void WriteCvpFile(const std::string& path, const CvpContent& content);

// Run-length codes a region mask image (pixel values of RegionPixelOf; any other value is
// "no layer") into width, height and runs.
std::vector<int32_t> EncodeRegionRuns(const Bitmap32& mask);

// Shrinks a picture to w x h by averaging the source pixels each target pixel covers (for
// thumbnails; the picture is never enlarged by more than nearest sampling).
Bitmap32 ShrinkAverage(const Bitmap32& src, int w, int h);

// Builds a project from a picture and a region mask image of the same size: the picture and
// an 80 x 60 thumbnail are JPEG-encoded at the given quality. When pictureJpeg is not empty it
// is stored as the picture stream unchanged (it must be the JPEG encoding of picture).
CvpContent MakeCvpContent(const Bitmap32& picture, const Bitmap32& mask,
                          const std::array<WaveParams, 4>& waves, const WeatherParams& weather,
                          int quality = 90, std::vector<uint8_t> pictureJpeg = {});

}  // namespace cv
