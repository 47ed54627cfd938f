#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/Canvas.h"

namespace cv {
namespace {

// The bitmap as rows of characters: '.' for 0, 'o' for the pen colour 1, '#' for the brush 2.
std::string Picture(const Bitmap32& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) s += ".o#?"[std::min<uint32_t>(b.Pixel(x, y), 3)];
    s += '/';
  }
  return s;
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
  struct Case { int x0, y0, x1, y1; const char* want; };
  const Case cases[] = {
      {0, 0, 3, 0, "ooo./..../..../..../"},
      {3, 3, 3, 0, "..../...o/...o/...o/"},
      {0, 0, 3, 3, "o.../.o../..o./..../"},
      {0, 0, 4, 2, "oo../..oo/..../..../"},
      {2, 2, 2, 2, "..../..../..../..../"},
      {-2, 1, 6, 1, "..../oooo/..../..../"},
  };
  for (const Case& c : cases) {
    Bitmap32 b(4, 4, 0);
    Canvas canvas(b);
    canvas.PenColor = 1;
    canvas.MoveTo(c.x0, c.y0);
    canvas.LineTo(c.x1, c.y1);
    EXPECT_EQ(Picture(b), c.want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(canvas.PenX(), c.x1);
    EXPECT_EQ(canvas.PenY(), c.y1);
  }
}

TEST(Canvas, JointTakesTheColourOfTheNextSegment) {
  Bitmap32 b(6, 1, 0);
  Canvas canvas(b);
  canvas.MoveTo(0, 0);
  canvas.PenColor = 1;
  canvas.LineTo(2, 0);
  canvas.PenColor = 2;
  canvas.LineTo(4, 0);
  EXPECT_EQ(Picture(b), "oo##../");
}

// Lines reaching far outside start at their first visible step; the pixels must be those of
// walking the whole line.
TEST(Canvas, ClippedLinesMatchTheFullWalk) {
  struct Line { int x0, y0, x1, y1; };
  const Line lines[] = {{-1000, -300, 900, 400}, {900, 400, -1000, -300}, {25, -5000, 30, 5000},
                        {-70, 39, 200, -3}, {49, 0, -49, 39}, {10, 10, 10000, 11}, {-3, -3, -300, -1}};
  for (const Line& l : lines) {
    Bitmap32 got(50, 40, 0), want(50, 40, 0);
    Canvas canvas(got);
    canvas.PenColor = 1;
    canvas.MoveTo(l.x0, l.y0);
    canvas.LineTo(l.x1, l.y1);
    // Plain Bresenham over every step.
    const int64_t dx = std::llabs(int64_t{l.x1} - l.x0), dy = std::llabs(int64_t{l.y1} - l.y0);
    const int sx = l.x0 < l.x1 ? 1 : -1, sy = l.y0 < l.y1 ? 1 : -1;
    int64_t x = l.x0, y = l.y0;
    const int64_t major = std::max(dx, dy), minor = std::min(dx, dy);
    int64_t err = major / 2;
    for (int64_t i = 0; i < major; ++i) {
      if (x >= 0 && y >= 0 && x < 50 && y < 40) want.SetPixel(static_cast<int>(x), static_cast<int>(y), 1);
      if (dx >= dy) x += sx; else y += sy;
      err -= minor;
      if (err < 0) {
        if (dx >= dy) y += sy; else x += sx;
        err += major;
      }
    }
    EXPECT_EQ(Picture(got), Picture(want)) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
  }
}

TEST(Canvas, EllipsesFillTheirBoxWithoutRightAndBottomEdge) {
  struct Case { int size; const char* want; };
  const Case cases[] = {
      {2, "oo.../oo.../...../...../...../"},
      {3, "ooo../o#o../ooo../...../...../"},
      {4, ".oo../o##o./o##o./.oo../...../"},
  };
  for (const Case& c : cases) {
    Bitmap32 b(5, 5, 0);
    Canvas canvas(b);
    canvas.PenColor = 1;
    canvas.BrushColor = 2;
    canvas.Ellipse(0, 0, c.size, c.size);
    EXPECT_EQ(Picture(b), c.want) << "size " << c.size;
  }
  Bitmap32 b(3, 3, 0);
  Canvas canvas(b);
  canvas.PenColor = 1;
  canvas.BrushColor = 2;
  canvas.Ellipse(-2, -2, 2, 2);  // the lower right quarter of a size-4 ellipse
  EXPECT_EQ(Picture(b), "#o./o../.../");
  canvas.Ellipse(1, 1, 1, 5);  // empty box
  EXPECT_EQ(Picture(b), "#o./o../.../");
}

TEST(Canvas, RectangleOutlineAndFill) {
  Bitmap32 b(5, 4, 0);
  Canvas canvas(b);
  canvas.PenColor = 1;
  canvas.BrushColor = 2;
  canvas.Rectangle(0, 0, 4, 4);
  EXPECT_EQ(Picture(b), "oooo./o##o./o##o./oooo./");
}

// Shapes drawn with Saved set, overlapping each other and the borders: the drawing is the same
// as without it, every pixel that changed is in the list, and RestorePixels gives back the
// picture as it was (a pixel drawn twice gets its first value, not the one in between).
TEST(Canvas, SavedPixelsTakeTheDrawingOffAgain) {
  Bitmap32 original(13, 11);
  for (int y = 0; y < original.Height(); ++y)
    for (int x = 0; x < original.Width(); ++x) original.SetPixel(x, y, static_cast<uint32_t>(100 + y * 13 + x));
  auto draw = [](Canvas& c) {
    c.PenColor = 1;
    c.BrushColor = 2;
    c.Ellipse(2, 2, 9, 8);
    c.Ellipse(-2, 7, 3, 13);
    c.PenColor = 3;
    c.MoveTo(-3, 0);
    c.LineTo(14, 9);  // crosses the first ellipse
    c.LineTo(6, -4);
    c.Rectangle(8, 5, 15, 12);
    c.FillRect(4, 4, 6, 6);
    c.SetPixel(0, 0, 4);
    c.SetPixel(0, 0, 5);
  };
  Bitmap32 plain = original;
  Canvas p(plain);
  draw(p);
  Bitmap32 saved = original;
  std::vector<SavedPixel> list;
  Canvas c(saved);
  c.Saved = &list;
  draw(c);
  EXPECT_TRUE(saved == plain);
  for (int y = 0; y < original.Height(); ++y)
    for (int x = 0; x < original.Width(); ++x)
      if (plain.Pixel(x, y) != original.Pixel(x, y))
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const SavedPixel& s) { return s.X == x && s.Y == y; }))
            << x << "," << y;
  RestorePixels(saved.View(), list);
  EXPECT_TRUE(saved == original);
}

}  // namespace
}  // namespace cv
