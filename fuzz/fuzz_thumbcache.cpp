// Thumbnail cache entries: whatever lies in the user's cache folder is read back only when it
// is a whole entry of the expected key and size; anything else is a cv::Error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/ByteStream.h"
#include "image/ThumbnailCache.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::span<const uint8_t> bytes(data, size);
  // The key and size are taken from where an entry keeps them, so the fuzzer gets past the
  // header checks; the other calls try the same bytes under a foreign key.
  cv::ThumbnailKey key;
  int width = 4, height = 3;
  if (size >= 36) {
    cv::ByteStream in(bytes, "short");
    in.Skip(8);
    key.high = in.U32() | (uint64_t{in.U32()} << 32);
    key.low = in.U32() | (uint64_t{in.U32()} << 32);
    key.size = in.U32() | (uint64_t{in.U32()} << 32);
    width = in.U16();
    height = in.U16();
  }
  for (const cv::ThumbnailKey& k : {key, cv::ThumbnailKey{}}) {
    try {
      const cv::Bitmap32 bmp = cv::DecodeThumbnailEntry(bytes, k, width, height);
      if (bmp.Width() != width || bmp.Height() != height) __builtin_trap();
      // A decoded entry encodes back to the same bytes.
      const std::vector<uint8_t> again = cv::EncodeThumbnailEntry(k, bmp);
      if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
    } catch (const cv::Error&) {
    }
  }
  return 0;
}
