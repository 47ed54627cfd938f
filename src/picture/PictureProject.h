// The picture project file (".cvp") reader and the in-memory picture project.
//
// A picture project is one still picture with a thumbnail, a run-length coded region mask
// that assigns pixels to four wave layers, the four wave layer records, a weather record and
// the name of a looping water sound. ProjectFileReader reads the file; PictureProject holds one project
// and is what the renderer, the slideshow and the browsing controls work on.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

// One wave layer. The layout is that of the 32-byte file record: the reader takes it field by
// field, the writer copies it as one block.
struct WaveParams {
  int32_t Amplitude = 0;     // largest displacement in pixels
  int32_t Cycles = 0;        // wave cycles over the picture height (at CycleDegrees = 360)
  int32_t PhaseStep = 0;     // phase change per frame in degrees at 100 % speed
  int32_t Forward = 0;       // non-zero: phase increases each frame; 0: it decreases
  uint8_t Horizontal = 0;    // 1: displaces pixels sideways
  uint8_t Vertical = 0;      // 1: displaces pixels up and down
  uint8_t Perspective = 0;   // 1: amplitude and frequency ramp from the layer's top to bottom row
  uint8_t Reserved1 = 0;
  int32_t CycleDegrees = 0;  // degrees in one wave cycle, normally 360
  int32_t Jitter = 0;        // range of the random per-column row shift (0 = none)
  int32_t Reserved2 = 0;

  bool operator==(const WaveParams&) const = default;
};
static_assert(sizeof(WaveParams) == 32, "TWaveParam must match the 32-byte file record");
static_assert(offsetof(WaveParams, Horizontal) == 16 && offsetof(WaveParams, CycleDegrees) == 20 &&
                  offsetof(WaveParams, Jitter) == 24 && offsetof(WaveParams, Reserved2) == 28,
              "TWaveParam field offsets must match the file record");

// The weather record. The layout is that of the 24-byte file record (read field by field,
// written as one block).
struct WeatherParams {
  int32_t Kind = 0;        // 0 none, 1 snow, 2 rain
  int32_t Count = 0;       // number of flakes or drops
  int32_t SpeedLevel = 0;  // index 0..20 into SpeedTable
  int32_t Angle = 0;       // rain slant in degrees, 90 = vertical
  int32_t DropLength = 0;  // rain drop length in tenths
  int32_t Reserved = 0;

  bool operator==(const WeatherParams&) const = default;
};
static_assert(sizeof(WeatherParams) == 24, "TWeatherParam must match the 24-byte file record");
static_assert(offsetof(WeatherParams, DropLength) == 16, "TWeatherParam field offsets must match");

// The four weather kinds.
enum : int32_t { kWeatherNone = 0, kWeatherSnow = 1, kWeatherRain = 2 };

// Region mask pixel values. The values only carry a layer code through a 32-bit image (also
// through nearest-neighbour stretching); they are never shown.
inline constexpr uint32_t kRegionPixels[5] = {0x00000000, 0x000000FF, 0x00FF00FF, 0x00FF0000,
                                              0x00FFFF00};
// The pixel value of a layer code; codes outside 1..4 mean "no layer" and give 0.
constexpr uint32_t RegionPixelOf(int code) {
  return (code >= 1 && code <= 4) ? kRegionPixels[code] : kRegionPixels[0];
}
// The layer code (1..4) of a mask pixel, 0 for every other value.
constexpr int RegionCodeOf(uint32_t pixel) {
  for (int code = 1; code <= 4; ++code) {
    if (kRegionPixels[code] == pixel) return code;
  }
  return 0;
}

// The signature that opens every picture project file.
inline constexpr char kCvpSignature[] = "CV060697";
// True when the path names a picture project file: extension ".cvp" in any letter case.
bool IsPictureProjectPath(const std::string& path);
// Width or height of a region mask beyond which the file is refused.
inline constexpr int32_t kMaxMaskSide = 32767;

// Sequential reader over one file opened for reading. Every read takes exactly the bytes
// asked for or throws cv::Error("Read beyond end of file"); numbers are decoded from the bytes
// read through ByteStream. Opening a missing file throws "File not found", any other open
// failure the system's message.
class ProjectStream {
 public:
  // mode 1 opens an existing file for reading; 0 creates it for writing.
  ProjectStream(const std::string& fileName, int mode);
  // Reads bytes held in memory (which must outlive the stream) as if they were a file.
  explicit ProjectStream(std::span<const uint8_t> bytes);
  ~ProjectStream();
  ProjectStream(const ProjectStream&) = delete;
  ProjectStream& operator=(const ProjectStream&) = delete;

  void ReadBlock(void* dest, size_t n);
  int32_t ReadInt();
  // Reads n (<= 8) bytes and returns them as text.
  std::string ReadFixed(size_t n);
  // Replaces stream's content with exactly n bytes of the file. n is checked against the
  // bytes left in the file before anything is allocated.
  void ReadToStream(std::vector<uint8_t>& stream, int64_t n);
  // Bytes from the current position to the end of the file.
  int64_t Remaining() const;

  // Writing side, used by the project writer.
  void WriteBlock(const void* src, size_t n);
  void WriteInt(int32_t v);

 private:
  std::FILE* file_ = nullptr;
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

// The region runs of a project file (width, height, then run values: count * 10 + region
// colour index) as layer codes (0..4), one mask row at a time, in order: the runs are one flat
// pixel sequence across rows; past them every pixel is of no layer, and a negative count
// writes nothing.
class RegionRunRows {
 public:
  explicit RegionRunRows(const std::vector<int32_t>& runs) : runs_(runs) {}
  // The next mask row's codes into line, of the mask's width (runs[0]).
  void Next(uint8_t* line);

 private:
  const std::vector<int32_t>& runs_;
  size_t run_ = 2;
  int64_t left_ = 0;  // pixels of the current run not yet placed
  int code_ = 0;
};

// Reads one picture project file. Create one per read, call LoadAll or LoadHeader once,
// take what is needed with the getters, destroy. Reads throw cv::Error with the texts
// "Incorrect Project File!", "File not found", "Read beyond end of file"; the getters of
// the pictures throw the decoder's error ("JPEG error #%d ...").
class ProjectFileReader {
 public:
  ProjectFileReader();
  ~ProjectFileReader();

  void LoadAll(const std::string& fileName);
  void LoadHeader(const std::string& fileName);
  // The same for a file's bytes held in memory (read from a package, say).
  void LoadAll(std::span<const uint8_t> bytes);
  void LoadHeader(std::span<const uint8_t> bytes);

  // Decode the JPEG picture / thumbnail at full size into bmp (bmp takes the picture's size).
  void GetPicture(Bitmap32& bmp) const;
  void GetThumbnail(Bitmap32& bmp) const;
  // Decodes the region runs into bmp (sized to the mask's width and height).
  void GetRegionMask(Bitmap32& bmp) const;
  // The pixels of each layer code 0..4 that GetRegionMask would give, counted from the runs
  // without making the mask (a few bytes of runs can stand for a mask of 256 MB).
  std::array<int64_t, 5> RegionLayerPixels() const;
  // The region runs as layer codes (0..4) stretched to W x H by nearest neighbour (the mask
  // pixel (x * maskW / W, y * maskH / H) of GetRegionMask's bitmap, as Bitmap32::StretchNearest
  // picks it), one byte a pixel, without the mask at its own size. No mask: all zero.
  void GetLayerCodes(std::vector<uint8_t>& codes, int W, int H) const;
  void GetWaves(std::array<WaveParams, 4>& waves) const;
  void GetWeather(WeatherParams& weather) const;

  std::string Title;
  std::string Description;
  std::string SoundFile;

  // The raw data as read, for tools that inspect files without decoding.
  const std::vector<uint8_t>& PictureData() const { return picture_; }
  const std::vector<uint8_t>& ThumbnailData() const { return thumbnail_; }
  const std::vector<int32_t>& RegionRuns() const { return regionRuns_; }
  // The wave layer count as stored in the file (records beyond 4 are read and dropped).
  int32_t StoredWaveCount() const { return storedWaveCount_; }

 private:
  void ReadHeaderFields(ProjectStream& in);
  void ReadAllFields(ProjectStream& in);

  std::vector<uint8_t> picture_;
  std::vector<uint8_t> thumbnail_;
  std::array<WaveParams, 4> waves_{};
  std::vector<int32_t> regionRuns_;
  WeatherParams weather_{};
  int32_t storedWaveCount_ = 0;
};

// One picture project in memory. Members are read (and, by the fitting routine, resized)
// directly. Every load first replaces the bitmaps, waves and weather with fresh, empty ones;
// a failed load leaves them so, with Loaded false, and passes the exception on. FileName,
// Title, Text and SoundFile keep the values of the last successful load; Speed survives loads.
class PictureProject {
 public:
  PictureProject() = default;

  // Full load. Throws the reader's errors (see ProjectFileReader).
  void Load(const std::string& fileName);
  // Header-only load: Thumbnail, FileName, Title, Text. SoundFile keeps its value.
  void LoadHeader(const std::string& fileName);
  // A full load that leaves Picture and RegionMask empty: the file stays read in reader, for
  // a caller that decodes the picture and the mask its own way (at the size shown).
  void LoadWithoutPictures(const std::string& fileName, ProjectFileReader& reader);

  // The record of wave layer i + 1 (0 <= i <= 3).
  WaveParams& GetWave(int i) {
    assert(i >= 0 && i < 4);
    return Waves[static_cast<size_t>(i)];
  }
  const WaveParams& GetWave(int i) const {
    assert(i >= 0 && i < 4);
    return Waves[static_cast<size_t>(i)];
  }
  void SetSpeed(int32_t percent) { Speed = percent; }
  // The file's description text (the member Text).
  const std::string& Description() const { return Text; }

  bool Loaded = false;
  std::string FileName;
  Bitmap32 Picture;
  Bitmap32 Thumbnail;
  Bitmap32 RegionMask;
  // The region mask as layer codes (0 for none, 1..4), one byte a pixel, row by row, for a
  // project that is only shown: the renderer reads it in place of RegionMask (and as it would
  // read RegionMask) when it is not empty. No load fills it; LayerCodesWidth x
  // LayerCodesHeight is its size.
  std::vector<uint8_t> LayerCodes;
  int LayerCodesWidth = 0;
  int LayerCodesHeight = 0;
  std::array<WaveParams, 4> Waves{};
  WeatherParams Weather{};
  std::string Title;
  std::string Text;
  std::string SoundFile;
  int32_t Speed = 100;

 private:
  void ResetMembers();
  // The waves, the weather and the texts of a loaded file.
  void TakeRecords(const ProjectFileReader& loader, const std::string& fileName);
};

}  // namespace cv
