// The picture formats the system reads, in one table. A picture file is recognised by its
// extension, picture bytes carried inside a form text by their signature; either way the
// format's entry decodes them. Adding a format is one entry in the table plus its decoder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

struct PictureFormat {
  // The format's name ("JPEG"), for tools and tests.
  std::string_view name;
  // The upper-case extensions, with their dot, of picture files in this format (".JPG");
  // unused places stay empty.
  std::array<std::string_view, 3> extensions;
  // The graphic class a form text names for pictures of this format ("TJPEGImage"), or empty.
  std::string_view graphicClass;
  // True when the bytes start with this format's signature.
  bool (*sniff)(std::span<const uint8_t> bytes);
  // Decodes the whole picture at full size. Throws cv::Error with the decoder's message.
  Bitmap32 (*decode)(std::span<const uint8_t> bytes);
  // Decodes at the smallest size the format can cheaply produce that still covers
  // minWidth x minHeight (JPEG scales in the DCT), for thumbnails. Null: decode is used.
  Bitmap32 (*decodeAtLeast)(std::span<const uint8_t> bytes, int minWidth, int minHeight);
  // The Exif orientation (1..8) the bytes record, for formats that can carry one; the
  // picture is then turned upright. Null: the format has none. Must not throw.
  int (*orientation)(std::span<const uint8_t> bytes);

  bool HasExtension(std::string_view upperExtension) const;
};

// Every format, in the order signatures are tried.
std::span<const PictureFormat> PictureFormats();

// The format of a picture file by its extension (any letter case), or nullptr.
const PictureFormat* PictureFormatForPath(const std::string& path);
// The format whose signature the bytes start with, or nullptr.
const PictureFormat* PictureFormatForBytes(std::span<const uint8_t> bytes);
// The format a form text's graphic class stands for (any letter case), or nullptr.
const PictureFormat* PictureFormatForGraphicClass(std::string_view graphicClass);

// Reads a whole file. Throws cv::Error "File not found" for a missing file and
// "Cannot open file "<path>". <reason>" for others.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Whether a decoded picture is turned upright as its Exif orientation says. Photos are shown
// upright, as photo viewers show them; pictures inside form texts are drawn as stored, as the
// form designer drew them.
enum class Orientation { Upright, AsStored };

// Decodes a picture file in the format its extension names. Throws
// "Unsupported picture format <EXT>" for other extensions (before the file is read), the
// file's error, or the decoder's error.
Bitmap32 DecodePicture(const std::string& path, Orientation orientation = Orientation::Upright);
// Decodes picture bytes in the format their signature names. Throws "Unknown picture format"
// or the decoder's error.
Bitmap32 DecodePicture(std::span<const uint8_t> bytes, Orientation orientation = Orientation::Upright);
// As DecodePicture, upright, but at the smallest size the format can cheaply decode that
// still covers minWidth x minHeight once upright (for thumbnails); formats without such a
// decoder come out at full size.
Bitmap32 DecodePictureAtLeast(const std::string& path, int minWidth, int minHeight);
Bitmap32 DecodePictureAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight);
// As DecodePictureAtLeast of a file, for bytes read from elsewhere: the format is the one the
// extension of name names.
Bitmap32 DecodeNamedPictureAtLeast(const std::string& name, std::span<const uint8_t> bytes, int minWidth,
                                   int minHeight);

}  // namespace cv
