// Fixtures of the browsing tests: small picture files made in a temporary folder.
#pragma once

#include <string>

#include <QImage>

#include "common/TestUtil.h"
#include "image/Bitmap32.h"

namespace browsetest {

// Writes a w x h picture of one colour: ".jpg" as a JPEG, ".png" as a PNG, ".webp" as a lossy
// WebP, anything else as a 24-bit BMP.
std::string SolidPicture(const cvtest::TempDir& dir, const std::string& name, int w, int h, uint32_t rgb);
// Writes a picture project whose header holds title and a solid 80 x 60 thumbnail; with
// headerOnly the file ends right after the thumbnail, so only a header read succeeds.
std::string HeaderProject(const cvtest::TempDir& dir, const std::string& name, const std::string& title,
                          uint32_t thumbRgb, uint32_t pictureRgb, bool headerOnly);
// A w x h image of one colour whose bottom-left pixel is key (the transparent colour).
QImage Face(int w, int h, QRgb colour, QRgb key);
inline uint32_t Rgb32(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

}  // namespace browsetest
