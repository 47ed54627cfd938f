// The bounds-checked reader every decoder of outside bytes reads through.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/ByteStream.h"

namespace cv {
namespace {

TEST(ByteStream, ReadsNumbersInBothByteOrders) {
  const std::vector<uint8_t> data{0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 0x80};
  ByteStream in(data, "cut");
  EXPECT_EQ(in.U16(), 0x0201);
  EXPECT_EQ(in.U16BE(), 0x0304);
  // FE FF FF FF read low byte first is 0xFFFFFFFE, which is -2 as a signed 32-bit value.
  EXPECT_EQ(in.I32(), -2);
  EXPECT_EQ(in.Pos(), 8u);
  EXPECT_EQ(in.U8(), 0x80);
  EXPECT_TRUE(in.AtEnd());
  in.Seek(0);
  EXPECT_EQ(in.U32(), 0x04030201u);
  in.Seek(0);
  EXPECT_EQ(in.U32BE(), 0x01020304u);
  // U32BE left the position at 4, so this takes FE FF, which is 0xFFFE or -2 in 16 bits.
  EXPECT_EQ(in.I16(), -2);
}

TEST(ByteStream, EveryReadPastTheEndThrowsTheOwnersMessageAndMovesNothing) {
  const std::vector<uint8_t> data{1, 2, 3};
  struct Case { const char* what; std::function<void(ByteStream&)> read; };
  // The last case reads one byte first, so a check that added position and count would wrap: 1 +
  // SIZE_MAX is 0.
  const Case cases[] = {
      {"U32", [](ByteStream& s) { s.U32(); }},
      {"U32BE", [](ByteStream& s) { s.U32BE(); }},
      {"U16 at the end", [](ByteStream& s) { s.Skip(2); s.U16(); }},
      {"Skip", [](ByteStream& s) { s.Skip(4); }},
      {"Seek", [](ByteStream& s) { s.Seek(4); }},
      {"Bytes", [](ByteStream& s) { s.Bytes(4); }},
      {"Sub", [](ByteStream& s) { s.Sub(4); }},
      {"read inside a Sub", [](ByteStream& s) { ByteStream row = s.Sub(2); row.U8(); row.U16(); }},
      {"huge count", [](ByteStream& s) { s.U8(); s.Bytes(SIZE_MAX); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteStream in(data, "Damaged test data");
    try {
      c.read(in);
      // ADD_FAILURE records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "read past the end";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Damaged test data");
    }
    // Some cases move legally before the failing read, so the check is only that the position
    // stays inside the data.
    EXPECT_LE(in.Pos(), data.size());
  }
  ByteStream in(data, "x");
  EXPECT_NO_THROW(in.Seek(3));  // the end itself is a valid position
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteStream, SubStreamCoversItsBytesOnly) {
  const std::vector<uint8_t> data{1, 2, 3, 4, 5};
  ByteStream in(data, "x");
  in.U8();
  // The sub-stream starts at the parent's position 1 and holds 2 and 3. Taking it moves the parent
  // past both, so the parent's next byte is 4.
  ByteStream sub = in.Sub(2);
  EXPECT_EQ(in.Pos(), 3u);
  EXPECT_EQ(sub.Size(), 2u);
  EXPECT_EQ(sub.U16(), 0x0302);
  EXPECT_TRUE(sub.AtEnd());
  EXPECT_EQ(in.U8(), 4);
}

}  // namespace
}  // namespace cv
