// Big buffers: the one freed last is reused by the next allocation of its size, with its pages
// still backed, and let go before any other big allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/BigBuffers.h"

namespace cv {
namespace {

constexpr size_t k4K = size_t{3840} * 2160 * 4;

TEST(BigBuffers, TheNextBufferOfTheSameSizeTakesTheLastOnesPages) {
  auto* first = static_cast<uint8_t*>(AllocateBuffer(k4K));
  std::memset(first, 0x5A, k4K);
  FreeBuffer(first, k4K);
  EXPECT_EQ(KeptBufferBytes(), k4K);
  // A small allocation leaves the kept buffer alone.
  void* small = AllocateBuffer(64);
  FreeBuffer(small, 64);
  EXPECT_EQ(KeptBufferBytes(), k4K);

  auto* second = static_cast<uint8_t*>(AllocateBuffer(k4K));
  EXPECT_EQ(KeptBufferBytes(), 0u);
  // Fresh pages would read 0: these are the last buffer's, never given back.
  EXPECT_EQ(second, first);
  EXPECT_EQ(second[0], 0x5A);
  EXPECT_EQ(second[k4K / 2], 0x5A);
  EXPECT_EQ(second[k4K - 1], 0x5A);
  FreeBuffer(second, k4K);
}

TEST(BigBuffers, AnotherSizeLetsTheKeptBufferGoFirst) {
  const size_t sizes[][2] = {{k4K, k4K / 4}, {k4K / 4, k4K}, {k4K, k4K + 4}};
  for (const auto& s : sizes) {
    void* a = AllocateBuffer(s[0]);
    std::memset(a, 1, s[0]);
    FreeBuffer(a, s[0]);
    ASSERT_EQ(KeptBufferBytes(), s[0]);
    auto* b = static_cast<uint8_t*>(AllocateBuffer(s[1]));
    EXPECT_EQ(KeptBufferBytes(), 0u) << s[0] << " then " << s[1];
    std::memset(b, 2, s[1]);
    EXPECT_EQ(b[s[1] - 1], 2);
    // Freeing keeps the one freed last; the one before goes.
    void* c = AllocateBuffer(s[0]);
    FreeBuffer(b, s[1]);
    EXPECT_EQ(KeptBufferBytes(), s[1]);
    FreeBuffer(c, s[0]);
    EXPECT_EQ(KeptBufferBytes(), s[0]);
  }
  FreeBuffer(AllocateBuffer(k4K), k4K);
}

}  // namespace
}  // namespace cv
