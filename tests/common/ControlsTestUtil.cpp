/*
 * Makes the pictures that the browsing tests feed to the grid and the preview. The file makers
 * start from solid bitmaps, encode them and write into the caller's TempDir, so a returned path is
 * good only while that folder lives. Face builds its image in memory and touches no file.
 */
#include "common/ControlsTestUtil.h"

#include <array>

#include <webp/encode.h>

#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"
#include "picture/PictureProjectWriter.h"

namespace browsetest {

std::string SolidPicture(const cvtest::TempDir& dir, const std::string& name, int w, int h, uint32_t rgb) {
  cv::Bitmap32 bmp(w, h, rgb);
  std::string path = dir.file(name);
  if (name.ends_with(".jpg")) {
    cvtest::WriteFile(path, cv::EncodeJpeg(bmp, 95));
  } else if (name.ends_with(".png")) {
    cvtest::WriteFile(path, cv::EncodePng(bmp));
  } else if (name.ends_with(".webp")) {
    // The encoder wants bytes in R, G, B order: 0x102030 becomes 10 20 30 for each pixel, and a
    // row takes w * 3 bytes.
    const uint8_t sample[] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), std::begin(sample), std::end(sample));
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeRGB(pixels.data(), w, h, w * 3, 95, &out);
    // The encoder allocated out, so its bytes are copied before WebPFree releases them.
    cvtest::WriteFile(path, std::vector<uint8_t>(out, out + size));
    WebPFree(out);
  } else {
    cv::SaveBmpFile(path, bmp);
  }
  return path;
}

std::string HeaderProject(const cvtest::TempDir& dir, const std::string& name, const std::string& title,
                          uint32_t thumbRgb, uint32_t pictureRgb, bool headerOnly) {
  cv::Bitmap32 picture(64, 48, pictureRgb);
  cv::Bitmap32 mask(64, 48, 0);
  std::array<cv::WaveParams, 4> waves{};
  cv::CvpContent content = cv::MakeCvpContent(picture, mask, waves, cv::WeatherParams{}, 95);
  content.Title = title;
  content.Thumbnail = cv::EncodeJpeg(cv::Bitmap32(80, 60, thumbRgb), 95);
  std::vector<uint8_t> bytes = cv::CvpBytes(content);
  if (headerOnly) {
    // Signature, title, description and thumbnail, each text and stream with its length.
    size_t n = 8 + 4 + title.size() + 4 + content.Description.size() + 4 + content.Thumbnail.size();
    // With a five-letter title and an empty description this keeps 25 bytes plus the thumbnail.
    bytes.resize(n);
  }
  std::string path = dir.file(name);
  cvtest::WriteFile(path, bytes);
  return path;
}

QImage Face(int w, int h, QRgb colour, QRgb key) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  img.setPixel(0, h - 1, key);
  return img;
}

}  // namespace browsetest
