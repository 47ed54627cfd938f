// The EXIF orientation of a photo: cameras store the sensor's pixels as they came and
// record in the Exif block how the picture has to be turned to be seen upright. Photo
// viewers honour it, so plain JPEG pictures do too.
#pragma once

#include <cstdint>
#include <span>

#include "image/Bitmap32.h"

namespace cv {

// The orientation tag (0x0112) of the first Exif APP1 segment of a JPEG stream, 1..8.
// 1 (as stored) when the stream carries none, or when the Exif block is damaged or holds a
// value outside 1..8: a bad tag never costs the picture. Never throws.
int ReadJpegOrientation(std::span<const uint8_t> jpeg);

// The JPEG thumbnail a camera embeds in the Exif block of a JPEG stream (the second IFD's
// JPEGInterchangeFormat offset and JPEGInterchangeFormatLength), as a view into jpeg. Empty
// when there is none, when the block is damaged or an offset points outside it, or when the
// bytes there do not start like a JPEG stream. The thumbnail is stored as the main picture is,
// so the main picture's orientation turns it upright. Never throws.
std::span<const uint8_t> FindExifThumbnail(std::span<const uint8_t> jpeg);

// True for the orientations 5..8, whose upright picture has width and height exchanged.
constexpr bool OrientationSwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// Turns a bitmap as stored into its upright form for the orientation: 2 mirrors it left to
// right, 3 turns it by 180 degrees, 4 mirrors it top to bottom, 5 transposes it, 6 turns it
// clockwise by 90 degrees, 7 transposes it across the other diagonal, 8 turns it
// anticlockwise. 1 and values outside 1..8 leave it alone.
void ApplyOrientation(Bitmap32& bmp, int orientation);

}  // namespace cv
