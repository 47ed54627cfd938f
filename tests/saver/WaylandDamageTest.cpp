// The damage a Wayland commit reports: a few boxes that cover every rectangle of the frame's
// region (a pixel left out would stay stale on the compositor's screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "saver/WaylandPresenter.h"

namespace {

bool Covered(const cv::FrameRect& r, const std::vector<cv::FrameRect>& boxes) {
  // Each pixel of r in some box (the boxes may overlap; the rectangles here are small).
  for (int y = r.Y; y < r.Y + r.Height; ++y)
    for (int x = r.X; x < r.X + r.Width; ++x) {
      bool in = false;
      for (const cv::FrameRect& b : boxes) in = in || (x >= b.X && x < b.X + b.Width && y >= b.Y && y < b.Y + b.Height);
      if (!in) return false;
    }
  return true;
}

TEST(WaylandDamage, FewBoxesCoverEveryRectangleOfTheRegion) {
  // Bands of 8 rows with tiles at random columns (the particles), then rows of water.
  std::mt19937 rng(7);
  std::vector<cv::FrameRect> region;
  for (int band = 0; band < 60; ++band) {
    std::vector<int> columns;
    for (int i = 0; i < 6; ++i) columns.push_back(static_cast<int>(rng() % 200) * 8);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (int x : columns) region.push_back({x, band * 8, 8, 8});
  }
  for (int y = 600; y < 700; y += 3) region.push_back({100, y, 1500, 3});

  const std::vector<cv::FrameRect> boxes = cv::CoarseDamage(region, 16);
  EXPECT_LE(boxes.size(), 16u);
  for (const cv::FrameRect& r : region) EXPECT_TRUE(Covered(r, boxes)) << r.X << "," << r.Y;
  // The empty rows between the sky (rows 0..479) and the water (600 on) are the widest gap:
  // no box spans it.
  for (const cv::FrameRect& b : boxes) EXPECT_TRUE(b.Y + b.Height <= 480 || b.Y >= 600) << b.Y << "+" << b.Height;
}

TEST(WaylandDamage, FewRectanglesStayAsTheyAreAndEmptyOnesGo) {
  const std::vector<cv::FrameRect> region = {{0, 0, 10, 4}, {20, 0, 5, 4}, {3, 10, 7, 2}, {0, 20, 0, 5}};
  const std::vector<cv::FrameRect> boxes = cv::CoarseDamage(region, 16);
  // One box a band of rows; the empty rectangle gives none.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], (cv::FrameRect{0, 0, 25, 4}));
  EXPECT_EQ(boxes[1], (cv::FrameRect{3, 10, 7, 2}));
  EXPECT_TRUE(cv::CoarseDamage({}, 16).empty());
  const std::vector<cv::FrameRect> one = cv::CoarseDamage(region, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (cv::FrameRect{0, 0, 25, 12}));
}

}  // namespace
