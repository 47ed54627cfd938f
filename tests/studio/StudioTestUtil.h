// Fixtures of the studio tests: pictures and projects written into a temporary folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/TestUtil.h"
#include "image/Bitmap32.h"
#include "picture/PictureProject.h"

namespace studiotest {

// A w x h picture with a left half of one colour and a right half of another, and a
// diagonal band of a third, so fills and strokes have edges to find.
cv::Bitmap32 PatternPicture(int w, int h);
// Writes the picture in the format of name's extension (.jpg .bmp .gif .png, .webp lossless);
// returns the path.
std::string WritePicture(const cvtest::TempDir& dir, const std::string& name, const cv::Bitmap32& picture);
// Writes a picture project of the picture with the given mask (same size), waves and weather.
std::string WriteProject(const cvtest::TempDir& dir, const std::string& name, const cv::Bitmap32& picture,
                         const cv::Bitmap32& mask, const std::array<cv::WaveParams, 4>& waves,
                         const cv::WeatherParams& weather);

// Number of mask pixels of the given layer code.
int64_t CountCode(const cv::Bitmap32& mask, int code);

}  // namespace studiotest
