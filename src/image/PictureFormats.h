// Plain pictures: decoding a JPEG, BMP or GIF file chosen by its extension, or picture bytes
// chosen by their signature (pictures carried inside form texts).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

// The upper-cased extension of a path's file name, with its dot (".JPG"), or "".
std::string UpperExtension(const std::string& path);
// True for ".JPG", ".BMP" and ".GIF" (any letter case).
bool IsPlainPicture(const std::string& path);

// Reads a whole file. Throws cv::Error "File not found" for a missing file and
// "Cannot open file "<path>". <reason>" for others.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Decodes a plain picture file by its extension; a JPEG comes out turned upright as its
// Exif orientation says. Throws the decoder's error, or
// "Unsupported picture format <ext>" for other extensions.
Bitmap32 DecodePictureFile(const std::string& path);
// As DecodePictureFile, but a JPEG is decoded at the smallest DCT scale that still covers
// minWidth x minHeight (for thumbnails); other formats are decoded at full size.
Bitmap32 DecodePictureFileAtLeast(const std::string& path, int minWidth, int minHeight);

// Decodes picture bytes by their signature (JPEG, BMP or GIF). Throws the decoder's error,
// or "Unknown picture format".
Bitmap32 DecodePictureBytes(std::span<const uint8_t> data);

}  // namespace cv
