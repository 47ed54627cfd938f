// Row-by-row JPEG decoding against the whole-picture decoder: the same pixels, damage and
// errors treated alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/JpegCodec.h"
#include "image/JpegRows.h"

namespace cv {
namespace {

// Turns the outcome of a call into text, so that two decoders can be compared by one string
// comparison whether they succeed or throw.
std::string ErrorOf(auto&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

Bitmap32 ByRows(const std::vector<uint8_t>& jpeg) {
  Bitmap32 out;
  int y = 0;
  // The size callback has to come before the first row, because Row(y++) writes into storage that
  // SetSize makes.
  DecodeJpegRows(
      jpeg, [&](int w, int h) { out.SetSize(w, h); },
      [&](const uint32_t* row) { std::copy_n(row, out.Width(), out.Row(y++)); });
  // Counts the rows handed over, so a decode that ends early without an error is noticed.
  EXPECT_EQ(y, out.Height());
  return out;
}

TEST(JpegRows, SamePixelsAndErrorsAsTheWholeDecode) {
  std::mt19937 rng(3);
  Bitmap32 noisy(203, 117);
  // Noise makes a misplaced row or column show up. Neither 203 nor 117 is a multiple of 8, so
  // blocks at the right and bottom edges are partial.
  for (size_t i = 0; i < noisy.PixelCount(); ++i) noisy.Data()[i] = rng() & 0xFFFFFF;
  const std::vector<uint8_t> good = EncodeJpeg(noisy, 85);
  std::vector<uint8_t> stray = good;
  stray.insert(stray.begin() + 2, {0x12, 0x34, 0x56});
  struct Case { const char* name; std::vector<uint8_t> bytes; };
  const std::vector<Case> cases = {
      {"whole", good},
      {"1 x 1", EncodeJpeg(Bitmap32(1, 1, 0x336699), 90)},
      {"scan cut short", std::vector<uint8_t>(good.begin(), good.end() - static_cast<long>(good.size() / 3))},
      {"stray bytes between markers", stray},
      {"ends in the header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap32 whole;
    const std::string wholeError = ErrorOf([&] { whole = DecodeJpeg(c.bytes); });
    Bitmap32 rows;
    const std::string rowsError = ErrorOf([&] { rows = ByRows(c.bytes); });
    EXPECT_EQ(rowsError, wholeError);
    // After an error there is no picture to compare; the matching messages were the whole check.
    if (wholeError != "(no error)") continue;
    // The sizes must agree first, since std::equal reads as many pixels from whole as rows holds.
    ASSERT_EQ(rows.Width(), whole.Width());
    ASSERT_EQ(rows.Height(), whole.Height());
    EXPECT_TRUE(std::equal(rows.Data(), rows.Data() + rows.PixelCount(), whole.Data()));
  }
  // 203 x 117 is 23751 pixels, over the cap of 1000 passed here.
  EXPECT_EQ(ErrorOf([&] { DecodeJpegRows(good, [](int, int) {}, [](const uint32_t*) {}, 1000); }),
            "JPEG error: picture size 203x117 is too large");
}

}  // namespace
}  // namespace cv
