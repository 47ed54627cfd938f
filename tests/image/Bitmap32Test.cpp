#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "image/Bitmap32.h"

namespace cv {
namespace {

TEST(Bitmap32, DrawClipsOnEverySide) {
  Bitmap32 src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1));
  struct Case { int x, y; };
  for (Case c : {Case{-1, -1}, Case{2, 2}, Case{-2, 1}, Case{1, -2}, Case{5, 5}}) {
    Bitmap32 dst(4, 4, 0xFFFFFF);
    dst.Draw(c.x, c.y, src);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        int sx = x - c.x, sy = y - c.y;
        uint32_t want = (sx >= 0 && sx < 3 && sy >= 0 && sy < 3) ? src.Pixel(sx, sy) : 0xFFFFFFu;
        ASSERT_EQ(dst.Pixel(x, y), want) << "offset " << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

TEST(Bitmap32, StretchNearestCopiesWholePixels) {
  Bitmap32 mask(2, 2, 0);
  mask.SetPixel(0, 0, 0x00000001);
  Bitmap32 big = Bitmap32::StretchNearest(mask, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.Pixel(x, y), (x < 2 && y < 2) ? 1u : 0u);
}

// The smaps record of the mapping that holds address: its "THPeligible" value, or -1.
int HugePagesEligible(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("THPeligible:", 0) == 0) {
      return std::stoi(line.substr(12));
    }
  }
  return -1;
}

bool HugePagesAvailable() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(f, modes);
  return !modes.empty() && modes.find("[never]") == std::string::npos;
}

// Frame-sized bitmaps start on a huge-page boundary, in memory the kernel may back with huge
// pages (a fresh 4K frame then costs a few page faults, not thousands); small ones come from
// the ordinary heap. Either way the pixels survive copies, moves and a new size.
TEST(Bitmap32, FrameSizedPixelsArePlacedForHugePages) {
  const struct {
    int w, h;
    bool big;
  } cases[] = {{3840, 2160, true}, {1920, 1080, true}, {1024, 1024, true}, {640, 480, false}, {3, 2, false}};
  const bool available = HugePagesAvailable();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Bitmap32 a(c.w, c.h, 0x123456);
    a.SetPixel(c.w - 1, c.h - 1, 0xABCDEF);
    const auto address = reinterpret_cast<uintptr_t>(a.Data());
    if (c.big) {
      EXPECT_EQ(address % (uintptr_t{2} << 20), 0u);
      if (available) EXPECT_EQ(HugePagesEligible(a.Data()), 1);
    }
    Bitmap32 copy = a;
    EXPECT_EQ(copy, a);
    Bitmap32 moved = std::move(copy);
    EXPECT_EQ(moved.Pixel(c.w - 1, c.h - 1), 0xABCDEFu);
    EXPECT_EQ(moved.Pixel(0, 0), 0x123456u);
    moved.SetSize(c.h, c.w, 7);  // transposed size: same count, new contents
    EXPECT_EQ(moved.Pixel(c.h - 1, c.w - 1), 7u);
  }
}

}  // namespace
}  // namespace cv
