// The table of picture formats: arbitrary bytes go through the one dispatcher by signature,
// at full size (upright and as stored) and at a thumbnail size. Any input decodes or raises
// cv::Error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/PictureFormats.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  const std::span<const uint8_t> bytes(data, size);
  const cv::PictureFormat* format = cv::PictureFormatForBytes(bytes);
  try {
    // One bitmap alive at a time: a hostile header may ask for the largest picture allowed.
    int width = 0, height = 0;
    {
      const cv::Bitmap32 upright = cv::DecodePicture(bytes);
      width = upright.Width();
      height = upright.Height();
    }
    {
      // Turning only exchanges the axes or keeps them.
      const cv::Bitmap32 stored = cv::DecodePicture(bytes, cv::Orientation::AsStored);
      if (int64_t{stored.Width()} * stored.Height() != int64_t{width} * height) std::abort();
    }
    const cv::Bitmap32 thumb = cv::DecodePictureAtLeast(bytes, 16, 12);
    if (thumb.Width() > width || thumb.Height() > height) std::abort();
  } catch (const cv::Error&) {
    return 0;
  }
  if (!format) std::abort();  // decoded without a signature
  return 0;
}
