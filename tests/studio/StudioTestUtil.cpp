/*
 * Builds a three-colour test picture, writes it as an image file in the format its name asks for
 * or as a complete project, and counts the mask pixels of a layer. The writers return the full
 * path, ready to be opened, and an image extension without a writer throws. JPEG pictures, alone
 * or inside a project, use quality 92, so their pixels come back only approximately.
 */
#include "studio/StudioTestUtil.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <webp/encode.h>

#include "image/BmpCodec.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"
#include "picture/PictureProjectWriter.h"

namespace studiotest {

cv::Bitmap32 PatternPicture(int w, int h) {
  cv::Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = x < w / 2 ? cv::Rgb(40, 90, 160) : cv::Rgb(200, 180, 120);
      // The band runs down to the right through (w / 4, h / 4), in (24, 16) for a 96 x 64 picture,
      // and is five pixels wide. It is drawn over both halves.
      if (std::abs((x - w / 4) - (y - h / 4)) < 3) c = cv::Rgb(250, 250, 250);
      b.SetPixel(x, y, c);
    }
  }
  return b;
}

std::string WritePicture(const cvtest::TempDir& dir, const std::string& name, const cv::Bitmap32& picture) {
  const std::string path = dir.file(name);
  if (name.ends_with(".jpg")) cvtest::WriteFile(path, cv::EncodeJpeg(picture, 92));
  else if (name.ends_with(".bmp")) cv::SaveBmpFile(path, picture);
  else if (name.ends_with(".gif")) cvtest::WriteFile(path, cv::EncodeGif(picture));
  else if (name.ends_with(".png")) cv::SavePngFile(path, picture);
  else if (name.ends_with(".webp")) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(picture.Pixel(x, y) >> shift));
    uint8_t* out = nullptr;
    // The pixels are packed without padding, so a row takes three bytes per pixel. The encoder
    // allocates the output, which is copied into the file's vector before WebPFree releases it; a
    // size of 0 means failure.
    const size_t size = WebPEncodeLosslessRGB(rgb.data(), picture.Width(), picture.Height(), picture.Width() * 3, &out);
    if (size == 0) throw std::runtime_error("WebP encoder failed for " + name);
    cvtest::WriteFile(path, std::vector<uint8_t>(out, out + size));
    WebPFree(out);
  }
  else throw std::invalid_argument("no writer for " + name);
  return path;
}

std::string WriteProject(const cvtest::TempDir& dir, const std::string& name, const cv::Bitmap32& picture,
                         const cv::Bitmap32& mask, const std::array<cv::WaveParams, 4>& waves,
                         const cv::WeatherParams& weather) {
  const std::string path = dir.file(name);
  cv::CvpContent content = cv::MakeCvpContent(picture, mask, waves, weather, 92);
  content.Title = "Pond";
  content.Description = "Two lines\r\nof text";
  content.SoundFile = "pond.wav";
  cv::WriteCvpFile(path, content);
  return path;
}

int64_t CountCode(const cv::Bitmap32& mask, int code) {
  int64_t n = 0;
  // A comparison adds 1 or 0.
  for (size_t i = 0; i < mask.PixelCount(); ++i) n += cv::RegionCodeOf(mask.Data()[i]) == code;
  return n;
}

}  // namespace studiotest
