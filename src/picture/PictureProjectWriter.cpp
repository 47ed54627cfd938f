/*
 * Builds picture project files in memory and writes them out. MakeCvpContent gathers the JPEG
 * streams, waves, weather and region runs into a CvpContent, CvpBytes serialises that into one
 * byte vector, and WriteCvpFile puts those bytes on disk. Parts of variable length are preceded by
 * a 32-bit count, so they can be stepped through in order.
 */
#include "picture/PictureProjectWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "image/JpegCodec.h"
#include "platform/Error.h"

namespace cv {
namespace {

// Shifting fixes the order as low byte first on any machine: 258 gives 02 01 00 00.
void PutInt(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

template <typename Bytes>
void PutCounted(std::vector<uint8_t>& out, const Bytes& bytes) {
  PutInt(out, static_cast<int32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Copies the in-memory image, so T must be trivially copyable, and its field layout and the
// machine's byte order become part of the file format.
template <typename T>
void PutRecord(std::vector<uint8_t>& out, const T& rec) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &rec, sizeof raw);
  out.insert(out.end(), raw, raw + sizeof raw);
}

}  // namespace

std::vector<uint8_t> CvpBytes(const CvpContent& c) {
  std::vector<uint8_t> out(kCvpSignature, kCvpSignature + 8);
  PutCounted(out, c.Title);
  PutCounted(out, c.Description);
  PutCounted(out, c.Thumbnail);
  PutInt(out, static_cast<int32_t>(c.Waves.size()));
  for (const WaveParams& w : c.Waves) PutRecord(out, w);
  // The count covers the width and height entries in front of the runs as well.
  PutInt(out, static_cast<int32_t>(c.RegionRuns.size()));
  for (int32_t v : c.RegionRuns) PutInt(out, v);
  PutCounted(out, c.Picture);
  PutCounted(out, c.SoundFile);
  PutRecord(out, c.Weather);
  if (c.WithTail) out.resize(out.size() + 1000, 0);
  return out;
}

void WriteCvpFile(const std::string& path, const CvpContent& content) {
  const std::vector<uint8_t> bytes = CvpBytes(content);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  // Closing flushes buffered data, so its result counts as part of the write; release() keeps the
  // deleter from closing the file a second time.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
      std::fclose(f.release()) != 0) {
    throw UnableToWrite(path);
  }
}

std::vector<int32_t> EncodeRegionRuns(const Bitmap32& mask) {
  std::vector<int32_t> runs{mask.Width(), mask.Height()};
  const uint32_t* px = mask.Data();
  const size_t n = mask.PixelCount();
  // Runs cross row ends; a run value holds count * 10 + code, so long runs are split to
  // keep the value inside 32 bits.
  constexpr int64_t kMaxRun = INT32_MAX / 10;
  size_t i = 0;
  while (i < n) {
    const int code = RegionCodeOf(px[i]);
    size_t j = i + 1;
    while (j < n && RegionCodeOf(px[j]) == code && static_cast<int64_t>(j - i) < kMaxRun) ++j;
    // Twenty-five pixels of code 3 become 253.
    runs.push_back(static_cast<int32_t>((j - i) * 10 + static_cast<size_t>(code)));
    i = j;
  }
  return runs;
}

Bitmap32 ShrinkAverage(const Bitmap32& src, int w, int h) {
  Bitmap32 out(w, h);
  if (src.Empty() || out.Empty()) return out;
  for (int y = 0; y < h; ++y) {
    const int y0 = static_cast<int>(int64_t{y} * src.Height() / h);
    // At least one source row is taken, so count is never zero when enlarging. Shrinking height
    // 150 to 60, target row 1 averages source rows 2 to 4.
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * src.Height() / h));
    for (int x = 0; x < w; ++x) {
      const int x0 = static_cast<int>(int64_t{x} * src.Width() / w);
      const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{x + 1} * src.Width() / w));
      uint64_t r = 0, g = 0, b = 0, count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint32_t* row = src.Row(sy);
        for (int sx = x0; sx < x1; ++sx) {
          r += RedOf(row[sx]);
          g += GreenOf(row[sx]);
          b += BlueOf(row[sx]);
          ++count;
        }
      }
      out.Row(y)[x] = Rgb(static_cast<uint8_t>(r / count), static_cast<uint8_t>(g / count),
                          static_cast<uint8_t>(b / count));
    }
  }
  return out;
}

// Title, Description and SoundFile stay empty for the caller to fill in; the sizes of picture and
// mask are not compared here.
CvpContent MakeCvpContent(const Bitmap32& picture, const Bitmap32& mask,
                          const std::array<WaveParams, 4>& waves, const WeatherParams& weather,
                          int quality, std::vector<uint8_t> pictureJpeg) {
  CvpContent c;
  c.Picture = pictureJpeg.empty() ? EncodeJpeg(picture, quality) : std::move(pictureJpeg);
  c.Thumbnail = EncodeJpeg(ShrinkAverage(picture, 80, 60), quality);
  c.Waves.assign(waves.begin(), waves.end());
  c.RegionRuns = EncodeRegionRuns(mask);
  c.Weather = weather;
  return c;
}

}  // namespace cv
