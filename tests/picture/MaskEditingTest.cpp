// Region mask editing on small masks whose expected pixels are worked out by hand, drawn as
// text: '.' is layer code 0, '1'..'4' the wave layers.
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "picture/MaskEditing.h"
#include "picture/PictureProject.h"
#include "platform/Error.h"

namespace cv {
namespace {

using Art = std::vector<std::string>;

// The first row sets the width, so art needs at least one row and no row may be shorter than the
// first. A digit becomes its layer code, '3' giving 3, and is stored as that code's canonical
// pixel value.
Bitmap32 MaskFromArt(const Art& art) {
  Bitmap32 mask(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
  for (int y = 0; y < mask.Height(); ++y) {
    for (int x = 0; x < mask.Width(); ++x) {
      const char c = art[static_cast<size_t>(y)][static_cast<size_t>(x)];
      mask.SetPixel(x, y, RegionPixelOf(c == '.' ? 0 : c - '0'));
    }
  }
  return mask;
}

// The mask as text; a pixel that is not a canonical layer value shows as '?'.
Art ArtOf(const Bitmap32& mask) {
  Art art;
  for (int y = 0; y < mask.Height(); ++y) {
    std::string row;
    for (int x = 0; x < mask.Width(); ++x) {
      const uint32_t p = mask.Pixel(x, y);
      const int code = RegionCodeOf(p);
      // The code is turned back into a pixel and compared, because RegionCodeOf gives a code for
      // stray values as well. Without the round trip, a tool writing a wrong pixel value could
      // pass as a proper layer.
      row += p != RegionPixelOf(code) ? '?' : code == 0 ? '.' : static_cast<char>('0' + code);
    }
    art.push_back(row);
  }
  return art;
}

// A fresh 8 x 8 mask with no layer set, the starting point and the reference for most tests below.
Bitmap32 Empty8() { return Bitmap32(8, 8, RegionPixelOf(0)); }

// The bounding box of the pixels where two masks differ.
MaskRect DiffBox(const Bitmap32& a, const Bitmap32& b) {
  // The starting values are reversed so that the first differing pixel sets all four limits; x1
  // stays -1 if there is none. Both masks must have the same size, since a's size drives the
  // loops.
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) return {};
  // x1 and y1 are the last differing column and row, hence the + 1: columns 2 to 4 give a width of
  // 3.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// ---------------------------------------------------------------------------------------------
// Brush

struct DabCase {
  const char* name;
  int x, y, radius;
  // The whole mask afterwards, so paint landing outside the dab is caught too.
  Art want;
  // The rectangle PaintDab must return: the changed pixels clipped to the mask, or an empty one if
  // nothing changed.
  MaskRect rect;
};

TEST(MaskBrush, DabsAtEdgesAndCorners) {
  // A pixel belongs to the dab if dx^2 + dy^2 <= r^2, also when the centre is off the mask. For
  // centre (8, -1) and radius 2, pixel (7, 0) has 1 + 1 = 2 and is painted, while (6, 0) has 4 + 1
  // = 5 and is not.
  const DabCase cases[] = {
      {"r0 corner", 0, 0, 0,
       {"1.......", "........", "........", "........", "........", "........", "........",
        "........"},
       {0, 0, 1, 1}},
      {"r1 corner", 0, 0, 1,
       {"11......", "1.......", "........", "........", "........", "........", "........",
        "........"},
       {0, 0, 2, 2}},
      {"r1 inside", 3, 3, 1,
       {"........", "........", "...1....", "..111...", "...1....", "........", "........",
        "........"},
       {2, 2, 3, 3}},
      // r = 2: dx^2 + dy^2 <= 4 gives widths 1, 3, 5, 3, 1 (13 pixels).
      {"r2 inside", 3, 4, 2,
       {"........", "........", "...1....", "..111...", ".11111..", "..111...", "...1....",
        "........"},
       {1, 2, 5, 5}},
      {"r2 bottom-right corner", 7, 7, 2,
       {"........", "........", "........", "........", "........", ".......1", "......11",
        ".....111"},
       {5, 5, 3, 3}},
      {"r2 left edge", 0, 4, 2,
       {"........", "........", "1.......", "11......", "111.....", "11......", "1.......",
        "........"},
       {0, 2, 3, 5}},
      {"r2 top edge", 4, 0, 2,
       {"..11111.", "...111..", "....1...", "........", "........", "........", "........",
        "........"},
       {2, 0, 5, 3}},
      {"r1 centre just outside", -1, 3, 1,
       {"........", "........", "........", "1.......", "........", "........", "........",
        "........"},
       {0, 3, 1, 1}},
      {"r2 centre outside corner", 8, -1, 2,
       {".......1", "........", "........", "........", "........", "........", "........",
        "........"},
       {7, 0, 1, 1}},
      {"r1 centre too far", -2, 3, 1, Art(8, "........"), {}},
      {"negative radius", 3, 3, -1, Art(8, "........"), {}},
  };
  for (const DabCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap32 mask = Empty8();
    EXPECT_EQ(PaintDab(mask, c.x, c.y, c.radius, 1), c.rect);
    EXPECT_EQ(ArtOf(mask), c.want);
  }
}

TEST(MaskBrush, ReturnsOnlyWhatChanged) {
  // The dab at (3, 3) with radius 1 covers (3, 2), (2..4, 3) and (3, 4); all but the last hold
  // layer 2 here.
  Bitmap32 mask = MaskFromArt({"........", "........", "..22....", "..222...", "........",
                               "........", "........", "........"});
  // The dab's top half is layer 2 already: only its lower rows change.
  EXPECT_EQ(PaintDab(mask, 3, 3, 1, 2), (MaskRect{3, 4, 1, 1}));
  EXPECT_EQ(ArtOf(mask), (Art{"........", "........", "..22....", "..222...", "...2....",
                              "........", "........", "........"}));
  // Repeating the same dab changes nothing, so the returned rectangle is empty even though pixels
  // were covered.
  EXPECT_TRUE(PaintDab(mask, 3, 3, 1, 2).Empty());
  // The eraser is the brush with code 0.
  EXPECT_EQ(EraseDab(mask, 2, 2, 0), (MaskRect{2, 2, 1, 1}));
  EXPECT_EQ(mask.Pixel(2, 2), RegionPixelOf(0));
  // The stroke crosses all eight columns of row 3, but only columns 2 to 4 held a layer, and the
  // rectangle reports just those.
  EXPECT_EQ(EraseStroke(mask, 0, 3, 7, 3, 0), (MaskRect{2, 3, 3, 1}));
  EXPECT_EQ(ArtOf(mask), (Art{"........", "........", "...2....", "........", "...2....",
                              "........", "........", "........"}));
}

TEST(MaskBrush, StrokeAtRadiusZeroIsTheLine) {
  Bitmap32 mask = Empty8();
  // dx 7, dy 3: the row offset of step i is round(3i / 7): 0 0 1 1 2 2 3 3.
  EXPECT_EQ(PaintStroke(mask, 0, 0, 7, 3, 0, 3), (MaskRect{0, 0, 8, 4}));
  EXPECT_EQ(ArtOf(mask), (Art{"33......", "..33....", "....33..", "......33", "........",
                              "........", "........", "........"}));
  // Here y is the longer axis, so the line takes one pixel per row and the column moves. The
  // offset is round(i / 7): 0 for the first four rows from the bottom, then 1, which takes x from
  // 6 to 5.
  Bitmap32 steep = Empty8();
  PaintStroke(steep, 6, 7, 5, 0, 0, 4);
  EXPECT_EQ(ArtOf(steep), (Art{".....4..", ".....4..", ".....4..", ".....4..", "......4.",
                               "......4.", "......4.", "......4."}));
}

// Floods from one pixel through its neighbours and checks that the whole set was reached. eightWay
// lets diagonal steps count. The empty set counts as connected, and returning early for it keeps
// begin() from being dereferenced.
bool Connected(const std::set<std::pair<int, int>>& pixels, bool eightWay) {
  if (pixels.empty()) return true;
  std::set<std::pair<int, int>> seen{*pixels.begin()};
  std::vector<std::pair<int, int>> todo{*pixels.begin()};
  while (!todo.empty()) {
    // The pair is copied, not referenced, because pop_back destroys the element on the next line.
    auto [x, y] = todo.back();
    todo.pop_back();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        // Skips the pixel itself and, for 4-connection, the neighbours where both offsets are
        // non-zero.
        if ((dx == 0 && dy == 0) || (!eightWay && dx != 0 && dy != 0)) continue;
        std::pair<int, int> n{x + dx, y + dy};
        // insert reports true only the first time a pixel is seen, so no pixel is queued twice and
        // the loop ends.
        if (pixels.count(n) && seen.insert(n).second) todo.push_back(n);
      }
    }
  }
  return seen.size() == pixels.size();
}

// The painted pixels of a mask, whatever their layer, as a set that Connected and the step count
// can work on.
std::set<std::pair<int, int>> PixelsOf(const Bitmap32& mask) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x)
      if (RegionCodeOf(mask.Pixel(x, y)) != 0) s.insert({x, y});
  return s;
}

// A stroke is exactly the union of the dabs on its one-pixel line (also where the line leaves
// the mask), and has no gaps.
TEST(MaskBrush, StrokeIsTheUnionOfDabsAlongItsLine) {
  // The mask below is 18 pixels wide, so coordinates from -12 to 30 give strokes that start, end
  // or pass outside on either side. The seed is fixed, and the trace prints the stroke because the
  // distributions may differ between standard libraries.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-12, 30), radius(0, 5);
  constexpr int kPad = 20;  // the line is traced on a larger mask so off-mask centres count
  for (int round = 0; round < 300; ++round) {
    const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng), r = radius(rng);
    SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1
                                    << ") r" << r);
    // 78 x 78 pixels. The shifted coordinates run from 8 to 50, so the radius-0 line is never
    // clipped and its pixels are the complete list of dab centres.
    Bitmap32 line(18 + 2 * kPad + 20, 18 + 2 * kPad + 20);
    PaintStroke(line, x0 + kPad, y0 + kPad, x1 + kPad, y1 + kPad, 0, 1);
    const auto centres = PixelsOf(line);
    ASSERT_TRUE(centres.count({x0 + kPad, y0 + kPad}) && centres.count({x1 + kPad, y1 + kPad}));
    ASSERT_TRUE(Connected(centres, true));
    // The line takes one pixel per step along its longer axis, both ends included: dx 7 and dy 3
    // give 8. Together with the 8-connection check this rules out gaps, doubled corners and stray
    // pixels.
    const size_t steps = static_cast<size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    ASSERT_EQ(centres.size(), steps);

    Bitmap32 stroke(18, 18), dabs(18, 18);
    const MaskRect rect = PaintStroke(stroke, x0, y0, x1, y1, r, 2);
    // Each centre is shifted back to the small mask's coordinates. Centres off the mask are kept,
    // because their dabs can still reach into it.
    for (auto [cx, cy] : centres) PaintDab(dabs, cx - kPad, cy - kPad, r, 2);
    ASSERT_EQ(ArtOf(stroke), ArtOf(dabs));
    // The returned rectangle has to fit the changed pixels exactly, not merely contain them.
    EXPECT_EQ(rect, DiffBox(stroke, Bitmap32(18, 18)));
    if (r >= 1) {
      // Fully inside strokes of radius >= 1 are 4-connected.
      Bitmap32 inside(64, 64);
      PaintStroke(inside, x0 + kPad, y0 + kPad, x1 + kPad, y1 + kPad, r, 1);
      EXPECT_TRUE(Connected(PixelsOf(inside), false));
    }
  }
}

TEST(MaskBrush, HugeCoordinatesAndRadiiStayInside) {
  Bitmap32 mask = Empty8();
  // Two million columns of line, of which the mask sees eight. Radius 1 around row 4 gives rows 3
  // to 5, with no rounded ends because both ends lie far outside.
  EXPECT_EQ(PaintStroke(mask, -1'000'000, 4, 1'000'000, 4, 1, 1), (MaskRect{0, 3, 8, 3}));
  EXPECT_EQ(ArtOf(mask), (Art{"........", "........", "........", "11111111", "11111111",
                              "11111111", "........", "........"}));
  Bitmap32 all = Empty8();
  // The coordinate differences and the squared radius do not fit in 32 bits here. The right answer
  // is still simple: the disc covers the whole mask.
  EXPECT_EQ(PaintStroke(all, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 2), BoundsOf(all));
  EXPECT_EQ(CountLayerPixels(all)[2], 64);
  Bitmap32 none = Empty8();
  // The short line lies at the far corner of the int range, and radius 3 comes nowhere near the
  // mask. Wrapped arithmetic could bring it back in.
  EXPECT_TRUE(PaintStroke(none, INT_MIN, INT_MAX, INT_MIN + 5, INT_MAX, 3, 2).Empty());
  Bitmap32 empty;
  // A default-made bitmap has no pixels; a dab on it must return the empty rectangle.
  EXPECT_TRUE(PaintDab(empty, 0, 0, 3, 1).Empty());
}

// ---------------------------------------------------------------------------------------------
// Filled shapes

TEST(MaskShapes, FilledRectangleClips) {
  // rect is what the caller asks for, changed the part of it that lies on the mask, and count the
  // number of pixels painted.
  struct Case {
    MaskRect rect;
    MaskRect changed;
    int count;
  };
  // The second case covers columns -2 to 1 and rows -2 to 0, which leaves {0, 0, 2, 1}. In the
  // last one the right edge is INT_MIN + INT_MAX = -1, so the rectangle ends before the mask
  // begins. A negative width paints nothing.
  for (const Case& c : {Case{{2, 3, 3, 2}, {2, 3, 3, 2}, 6}, Case{{-2, -2, 4, 3}, {0, 0, 2, 1}, 2},
                        Case{{6, 6, 100, 100}, {6, 6, 2, 2}, 4}, Case{{3, 3, -2, 4}, {}, 0},
                        Case{{8, 0, 4, 4}, {}, 0},
                        Case{{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {}, 0}}) {
    SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x"
                                    << c.rect.height);
    Bitmap32 mask = Empty8();
    EXPECT_EQ(FillMaskRect(mask, c.rect, 4), c.changed);
    EXPECT_EQ(CountLayerPixels(mask)[4], c.count);
    // DiffBox finds the changed area from the pixels alone, so a correct return value with paint
    // in the wrong place still fails.
    EXPECT_EQ(DiffBox(mask, Empty8()), c.changed);
  }
}

struct PolygonCase {
  const char* name;
  // Corner points in units of pixels, where pixel (x, y) covers x to x + 1 and has its centre at x
  // + 0.5, y + 0.5. The last vertex joins the first without being repeated.
  std::vector<MaskPoint> vertices;
  Art want;
};

TEST(MaskShapes, PolygonsFillPixelCentresInside) {
  // A pixel is filled if its centre is inside: x from 1 to 5 takes in the centres 1.5 to 4.5,
  // which are columns 1 to 4. The sliver from y = 0.6 to 1.4 lies between the centres 0.5 and 1.5
  // and paints nothing. Fewer than three vertices or a coordinate that is not finite leave the
  // mask untouched.
  const PolygonCase cases[] = {
      {"rectangle on pixel corners", {{1, 1}, {5, 1}, {5, 4}, {1, 4}},
       {"........", ".1111...", ".1111...", ".1111...", "........", "........", "........",
        "........"}},
      // Centres on the left and top edges count, on the right and bottom edges not.
      {"rectangle through centres", {{0.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {0.5, 2.5}},
       {"111.....", "111.....", "........", "........", "........", "........", "........",
        "........"}},
      // Hypotenuse x + y = 8 is a right edge: centres on it (i + j = 7) stay out.
      {"triangle", {{0, 0}, {8, 0}, {0, 8}},
       {"1111111.", "111111..", "11111...", "1111....", "111.....", "11......", "1.......",
        "........"}},
      {"concave L", {{0, 0}, {2, 0}, {2, 4}, {6, 4}, {6, 6}, {0, 6}},
       {"11......", "11......", "11......", "11......", "111111..", "111111..", "........",
        "........"}},
      {"concave U, counter-clockwise", {{1, 7}, {7, 7}, {7, 1}, {5, 1}, {5, 5}, {3, 5}, {3, 1}, {1, 1}},
       {"........", ".11..11.", ".11..11.", ".11..11.", ".11..11.", ".111111.", ".111111.",
        "........"}},
      // The inner square runs the same way round as the outer one: covered twice, so even-odd
      // leaves it empty (non-zero winding would fill it).
      {"even-odd hole", {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}, {2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}},
       {"11111111", "11111111", "11....11", "11....11", "11....11", "11....11", "11111111",
        "11111111"}},
      {"partly outside", {{-4, -4}, {3, -4}, {3, 2}, {-4, 2}},
       {"111.....", "111.....", "........", "........", "........", "........", "........",
        "........"}},
      {"thin sliver between centres", {{0, 0.6}, {8, 0.6}, {8, 1.4}, {0, 1.4}}, Art(8, "........")},
      {"two vertices", {{0, 0}, {8, 8}}, Art(8, "........")},
      {"not finite", {{0, 0}, {8, 0}, {NAN, 8}}, Art(8, "........")},
  };
  for (const PolygonCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap32 mask = Empty8();
    const MaskRect rect = FillPolygon(mask, c.vertices, 1);
    EXPECT_EQ(ArtOf(mask), c.want);
    EXPECT_EQ(rect, DiffBox(mask, Empty8()));
  }
}

TEST(MaskShapes, PolygonsSharingAnEdgeTileWithoutOverlap) {
  // A square cut along arbitrary inner lines into triangles: every pixel is painted by
  // exactly one of them.
  const std::vector<std::vector<MaskPoint>> pieces = {
      {{0, 0}, {8, 0}, {3.25, 4.75}},
      {{8, 0}, {8, 8}, {3.25, 4.75}},
      {{8, 8}, {0, 8}, {3.25, 4.75}},
      {{0, 8}, {0, 0}, {3.25, 4.75}},
  };
  // Counts how many pieces paint each pixel, as each piece adds its code 1. The edge from (0, 8)
  // to (3.25, 4.75) runs exactly through the centres (0.5, 7.5), (1.5, 6.5) and (2.5, 5.5), so the
  // rule for centres on an edge is really used.
  Bitmap32 sum(8, 8, 0);
  for (const auto& piece : pieces) {
    Bitmap32 mask = Empty8();
    FillPolygon(mask, piece, 1);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) sum.Row(y)[x] += RegionCodeOf(mask.Pixel(x, y));
  }
  // A 0 would be a gap between two pieces, a 2 an overlap.
  EXPECT_EQ(sum, Bitmap32(8, 8, 1));
}

// ---------------------------------------------------------------------------------------------
// Fill by colour similarity

TEST(MaskFill, ToleranceLimitIsInclusive) {
  // delta is the difference in the leading channel. The table also goes outside 0 to 100: -5
  // refuses a difference of 1, as 0 does, and 150 accepts 255, as 100 does.
  struct Case {
    int tolerance, delta;
    bool similar;
  };
  // The limit is tolerance * 255 / 100: 25.5 at 10 %, 48.45 at 19 %, 51 at 20 %, 252.45 at 99 %.
  for (const Case& c : {Case{0, 0, true}, Case{0, 1, false}, Case{10, 25, true},
                        Case{10, 26, false}, Case{19, 48, true}, Case{19, 49, false},
                        Case{20, 51, true}, Case{20, 52, false}, Case{100, 255, true},
                        Case{99, 252, true}, Case{99, 253, false}, Case{-5, 1, false},
                        Case{150, 255, true}}) {
    // Puts the leading difference in red, green and blue in turn, so a channel left out of the
    // comparison is noticed.
    for (int shift : {16, 8, 0}) {
      SCOPED_TRACE(testing::Message() << c.tolerance << "% delta " << c.delta << " shift "
                                      << shift);
      // The other channels differ too, by less, so only the largest difference decides.
      const uint32_t half = static_cast<uint32_t>(c.delta / 2) * 0x010101u;
      // Replaces one channel of half with the full delta: 25 at shift 8 gives 0x0C190C, that is
      // 12, 25, 12.
      const uint32_t b = (half & ~(0xFFu << shift)) | (static_cast<uint32_t>(c.delta) << shift);
      EXPECT_EQ(ColoursSimilar(Rgb(0, 0, 0), b, c.tolerance), c.similar);
      // The same pair the other way round: the result must not depend on which colour is the seed,
      // and an unsigned subtraction would go wrong in one direction.
      EXPECT_EQ(ColoursSimilar(b, Rgb(0, 0, 0), c.tolerance), c.similar);
    }
  }
}

// A picture one pixel high, so a test can list its colours from left to right.
Bitmap32 PictureOfRow(const std::vector<uint32_t>& colours) {
  Bitmap32 pic(static_cast<int>(colours.size()), 1);
  for (size_t i = 0; i < colours.size(); ++i) pic.SetPixel(static_cast<int>(i), 0, colours[i]);
  return pic;
}

TEST(MaskFill, ContiguousStopsAtTheFirstDissimilarPixel) {
  const uint32_t base = Rgb(100, 100, 100);
  // Differences from base: 0, +25 R, -25 G, +25 B, +26 R, 0, -26 B, +25 R.
  const Bitmap32 pic = PictureOfRow({base, Rgb(125, 100, 100), Rgb(100, 75, 100),
                                     Rgb(100, 100, 125), Rgb(126, 100, 100), base,
                                     Rgb(100, 100, 74), Rgb(125, 100, 100)});
  // x is the seed's column in row 0. The tolerance is 10 % throughout, which allows a difference
  // of 25.
  struct Case {
    int x;
    FillScope scope;
    std::string want;
    MaskRect rect;
  };
  // Pixels are compared with the seed's colour, not with their neighbours. From x = 7 the seed has
  // red 125, so the pixel with red 126 is now similar, while the one with blue 74 still differs by
  // 26. From x = 0 the contiguous fill stops at x = 4 and never reaches the similar pixels behind
  // it. A seed outside the picture fills nothing.
  for (const Case& c : {Case{0, FillScope::Contiguous, "2222....", {0, 0, 4, 1}},
                        Case{0, FillScope::Global, "2222.2.2", {0, 0, 8, 1}},
                        Case{5, FillScope::Contiguous, ".....2..", {5, 0, 1, 1}},
                        Case{7, FillScope::Global, "222222.2", {0, 0, 8, 1}},
                        Case{8, FillScope::Global, "........", {}},
                        Case{-1, FillScope::Contiguous, "........", {}}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << (c.scope == FillScope::Global ? " global" : ""));
    Bitmap32 mask(8, 1);
    EXPECT_EQ(FillSimilar(mask, pic, c.x, 0, 10, c.scope, 2), c.rect);
    EXPECT_EQ(ArtOf(mask)[0], c.want);
  }
}

// 'A' pixels share one colour, '.' pixels are 30 levels away (outside 10 %).
Bitmap32 PictureFromArt(const Art& art) {
  // The two colours differ in blue alone, 190 - 160 = 30, which lies above the 25.5 allowed at 10
  // %.
  Bitmap32 pic(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x)
      pic.SetPixel(x, y, art[static_cast<size_t>(y)][static_cast<size_t>(x)] == 'A'
                             ? Rgb(40, 90, 160) : Rgb(40, 90, 190));
  return pic;
}

TEST(MaskFill, ContiguousFollowsTurnsAndIgnoresDiagonals) {
  // From (0, 0) the area runs right, down the last column, back left along row 6 and up
  // into a dead end: every turn needs seeds from the rows above and below. The block at the
  // left touches it only where nothing is 4-connected.
  const Bitmap32 pic = PictureFromArt({"AAAAAAAA",
                                       ".......A",
                                       "AAAAAA.A",
                                       "A....A.A",
                                       "A.AA.A.A",
                                       "A..A...A",
                                       "AA.AAAAA",
                                       "A......."});
  // The mask already holds layer 3 at three places the fill must leave alone: (4, 4) is a '.'
  // pixel of the picture, and (0, 7) and (1, 7) lie outside the connected area. The fill goes by
  // the picture's colours, not by what the mask holds.
  Bitmap32 mask = MaskFromArt({"........", "........", "........", "........", "....3...",
                               "........", "........", "33......"});
  EXPECT_EQ(FillSimilar(mask, pic, 0, 0, 10, FillScope::Contiguous, 1), (MaskRect{0, 0, 8, 7}));
  EXPECT_EQ(ArtOf(mask), (Art{"11111111", ".......1", ".......1", ".......1", "..113..1",
                              "...1...1", "...11111", "33......"}));

  Bitmap32 global = Empty8();
  // The global fill ignores connection, so the separate block at the left is painted as well and
  // the rectangle grows to the whole mask.
  EXPECT_EQ(FillSimilar(global, pic, 3, 4, 10, FillScope::Global, 4), BoundsOf(global));
  EXPECT_EQ(ArtOf(global), (Art{"44444444", ".......4", "444444.4", "4....4.4", "4.44.4.4",
                                "4..4...4", "44.44444", "4......."}));
  // The '.' pixels are similar to each other at 10 % and to 'A' at 12 % (30 <= 30.6).
  Bitmap32 wide = Empty8();
  // 12 % joins both colours, so even a contiguous fill started on a '.' pixel reaches all 64
  // pixels.
  FillSimilar(wide, pic, 1, 1, 12, FillScope::Contiguous, 1);
  EXPECT_EQ(CountLayerPixels(wide)[1], 64);
}

TEST(MaskFill, LongWindingAreaNeedsNoRecursion) {
  // A one-pixel serpentine through a 512 x 512 picture: even columns are path, odd columns
  // wall with one opening, alternately at the top and the bottom.
  const int n = 512;
  Bitmap32 pic(n, n, Rgb(0, 0, 0));
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      // Odd columns open at the top when x % 4 is 1 and at the bottom when it is 3, so the path
      // runs the full height of each even column before it can turn.
      const bool open = x % 2 == 0 || (x % 4 == 1 ? y == 0 : y == n - 1);
      if (open) pic.SetPixel(x, y, Rgb(200, 200, 200));
    }
  }
  Bitmap32 mask(n, n);
  // Starts halfway down column 510, the last full path column, so the fill must go both up and
  // down. Column 511 adds its single open pixel at the bottom, which is why the rectangle spans
  // the full width.
  EXPECT_EQ(FillSimilar(mask, pic, n - 2, n / 2, 5, FillScope::Contiguous, 3), BoundsOf(mask));
  // 256 path columns of 512 pixels plus one opening in each of the 256 wall columns: 131072 + 256
  // = 131328. One nested call per pixel would be that deep.
  EXPECT_EQ(CountLayerPixels(mask)[3], int64_t{n / 2} * n + n / 2);
}

TEST(MaskFill, UsesTheAreaPictureAndMaskShare) {
  const Bitmap32 pic(6, 3, Rgb(9, 9, 9));
  // Narrower but taller than the 6 x 3 picture, so each side limits one direction and the common
  // area is 4 x 3.
  Bitmap32 mask(4, 5);
  EXPECT_EQ(FillSimilar(mask, pic, 0, 0, 0, FillScope::Contiguous, 1), (MaskRect{0, 0, 4, 3}));
  EXPECT_EQ(ArtOf(mask), (Art{"1111", "1111", "1111", "....", "...."}));
  // Column 5 exists in the picture but not in the mask. Such a seed fills nothing, even in global
  // scope where similar pixels exist in the common area.
  EXPECT_TRUE(FillSimilar(mask, pic, 5, 0, 0, FillScope::Global, 2).Empty());
}

// ---------------------------------------------------------------------------------------------
// Overlay and counts

TEST(MaskOverlay, LayerPixelsTakeTheirColourAtTheOpacity) {
  const Bitmap32 mask = MaskFromArt({".123", "4..."});
  LayerOverlayStyle style;
  // The table is indexed by layer code. Entry 0 gets a visible colour on purpose: pixels without a
  // layer must stay fully transparent and never show it.
  style.colours = {0x123456, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
  struct Case {
    int opacity;
    uint32_t alpha;
  };
  // The alpha byte is opacity * 255 / 100, rounded: 50 gives 127.5 and so 0x80, 10 gives 25.5 and
  // so 0x1A. 130 is held at 0xFF.
  for (const Case& c : {Case{50, 0x80}, Case{100, 0xFF}, Case{0, 0}, Case{10, 0x1A}, Case{130, 0xFF}}) {
    SCOPED_TRACE(c.opacity);
    style.opacityPercent = c.opacity;
    const Bitmap32 overlay = LayerOverlay(mask, style);
    const uint32_t a = c.alpha << 24;
    EXPECT_EQ(overlay.Pixel(0, 0), 0u);
    // The colour is stored as it is, not multiplied by alpha. At opacity 0 the whole pixel must be
    // 0, not the colour with a zero alpha byte.
    EXPECT_EQ(overlay.Pixel(1, 0), a ? a | 0x0000FF : 0);
    EXPECT_EQ(overlay.Pixel(2, 0), a ? a | 0x00FF00 : 0);
    EXPECT_EQ(overlay.Pixel(3, 0), a ? a | 0xFF0000 : 0);
    EXPECT_EQ(overlay.Pixel(0, 1), a ? a | 0x808080 : 0);
    EXPECT_EQ(overlay.Pixel(1, 1), 0u);
  }
}

TEST(MaskOverlay, BlendRoundsEachChannel) {
  const Bitmap32 mask = MaskFromArt({".1"});
  const Bitmap32 pic = PictureOfRow({Rgb(200, 100, 0), Rgb(200, 100, 0)});
  LayerOverlayStyle style;
  style.colours[1] = Rgb(0, 0, 255);
  // At 20 % a = 51, which divides evenly: 200 * 204 / 255 = 160, 100 * 204 / 255 = 80 and 255 * 51
  // / 255 = 51.
  struct Case {
    int opacity;
    uint32_t want;
  };
  // At 50 % a = 128: 200 * 127 / 255 = 99.6, 100 * 127 / 255 = 49.8, 255 * 128 / 255 = 128.
  for (const Case& c : {Case{50, Rgb(100, 50, 128)}, Case{100, Rgb(0, 0, 255)},
                        Case{0, Rgb(200, 100, 0)}, Case{20, Rgb(160, 80, 51)}}) {
    SCOPED_TRACE(c.opacity);
    style.opacityPercent = c.opacity;
    const Bitmap32 out = BlendLayerOverlay(pic, mask, style);
    // The pixel without a layer keeps the picture's colour at every opacity.
    EXPECT_EQ(out.Pixel(0, 0), Rgb(200, 100, 0));
    EXPECT_EQ(out.Pixel(1, 0), c.want);
  }
}

TEST(MaskOverlay, UpdatesRedrawOnlyTheirArea) {
  Bitmap32 mask = Empty8();
  Bitmap32 pic(8, 8, Rgb(10, 20, 30));
  const LayerOverlayStyle style;
  // Both results are made before the stroke, so whatever the updates fail to redraw still shows
  // the empty mask.
  Bitmap32 overlay = LayerOverlay(mask, style);
  Bitmap32 blended = BlendLayerOverlay(pic, mask, style);
  const MaskRect changed = PaintStroke(mask, 2, 2, 5, 5, 1, 2);
  ASSERT_EQ(changed, (MaskRect{1, 1, 6, 6}));
  mask.SetPixel(0, 7, RegionPixelOf(1));  // changed outside the rectangle: must stay unseen
  UpdateLayerOverlay(overlay, mask, style, changed);
  UpdateBlendedOverlay(blended, pic, mask, style, changed);
  // A full redraw of the final mask is the reference: inside the rectangle the updates must match
  // it exactly.
  const Bitmap32 fullOverlay = LayerOverlay(mask, style);
  const Bitmap32 fullBlend = BlendLayerOverlay(pic, mask, style);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Right and bottom are exclusive: {1, 1, 6, 6} covers columns and rows 1 to 6.
      const bool inside = x >= changed.x && x < changed.x + changed.width && y >= changed.y &&
                          y < changed.y + changed.height;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      if (inside) {
        EXPECT_EQ(overlay.Pixel(x, y), fullOverlay.Pixel(x, y));
        EXPECT_EQ(blended.Pixel(x, y), fullBlend.Pixel(x, y));
      }
    }
  }
  EXPECT_EQ(overlay.Pixel(0, 7), 0u);
  EXPECT_EQ(blended.Pixel(0, 7), Rgb(10, 20, 30));
  // Shows that layer 1 is visible with the default style. Without this, the check above would pass
  // even if the update had redrawn the whole mask.
  EXPECT_NE(fullBlend.Pixel(0, 7), Rgb(10, 20, 30));
}

TEST(MaskCounts, CountsEachCodeAndTreatsStrayValuesAsNone) {
  Bitmap32 mask = MaskFromArt({"1122", "3344", "4...", "...."});
  // Not the pixel value of any layer. It has to land in the count for code 0, so the five counts
  // still add up to all 16 pixels: 7 + 2 + 2 + 2 + 3.
  mask.SetPixel(3, 3, 0x00123456);
  const std::array<int64_t, 5> want = {7, 2, 2, 2, 3};
  EXPECT_EQ(CountLayerPixels(mask), want);
  EXPECT_EQ(CountLayerPixels(Bitmap32()), (std::array<int64_t, 5>{}));
}

TEST(MaskLayers, CodesOutsideZeroToFourAreRefused) {
  Bitmap32 mask = Empty8();
  const Bitmap32 pic(8, 8);
  const std::vector<MaskPoint> tri = {{0, 0}, {4, 0}, {0, 4}};
  // The nearest codes on either side of the valid range 0 to 4.
  for (int layer : {-1, 5}) {
    SCOPED_TRACE(layer);
    EXPECT_THROW(PaintDab(mask, 1, 1, 1, layer), Error);
    EXPECT_THROW(PaintStroke(mask, 1, 1, 4, 4, 1, layer), Error);
    EXPECT_THROW(FillMaskRect(mask, {0, 0, 2, 2}, layer), Error);
    EXPECT_THROW(FillPolygon(mask, tri, layer), Error);
    EXPECT_THROW(FillSimilar(mask, pic, 0, 0, 10, FillScope::Global, layer), Error);
  }
  // A refused call must not have painted anything first, so the layer has to be checked before the
  // first write.
  EXPECT_EQ(mask, Empty8());
}

// ---------------------------------------------------------------------------------------------
// Undo

TEST(MaskUndo, PatchRevertRestoresTheBytes) {
  const Bitmap32 before = MaskFromArt({"..11..22", "..11..22", "33......", "33..4444",
                                       "........", "....1...", "........", "2......."});
  Bitmap32 after = before;
  MaskRect changed = PaintStroke(after, 0, 0, 7, 6, 1, 3);
  // One patch can cover several edits as long as its rectangle contains them all, hence the union
  // of what the two calls returned.
  changed = changed.United(FillMaskRect(after, {5, 5, 3, 3}, 0));
  ASSERT_FALSE(changed.Empty());
  const MaskPatch patch = MaskPatch::Between(before, after, changed);
  EXPECT_EQ(patch.Rect(), changed);
  // Memory goes by the rectangle's area, not by the number of changed pixels: two bytes for each
  // pixel, so 128 bytes for 8 x 8. This is why tight rectangles matter.
  EXPECT_EQ(patch.MemoryBytes(), 2u * static_cast<size_t>(changed.width * changed.height));

  // Starts from the edited mask, goes back and then forward again. Whole pixels are compared, so
  // both directions must restore exact values and not just equivalent codes.
  Bitmap32 m = after;
  patch.Revert(m);
  EXPECT_EQ(m, before);
  patch.Apply(m);
  EXPECT_EQ(m, after);

  // A rectangle reaching outside the mask is clipped to it.
  const MaskPatch wide = MaskPatch::Between(before, after, {-5, -5, 100, 100});
  EXPECT_EQ(wide.Rect(), BoundsOf(before));
  // m equals after at this point because of the Apply above, which is the state Revert expects.
  wide.Revert(m);
  EXPECT_EQ(m, before);
  // A rectangle that lies wholly outside the mask clips to nothing and gives an empty patch.
  EXPECT_TRUE(MaskPatch::Between(before, after, {9, 9, 2, 2}).Empty());
}

TEST(MaskUndo, RecorderTurnsGesturesIntoTightPatches) {
  Bitmap32 mask = MaskFromArt({"........", "..44....", "..44....", "........", "........",
                               "........", "........", "........"});
  // The recorder starts from the mask as it is now, so it has to be made before the first edit.
  // From then on each edit's rectangle goes to Touch, and TakePatch closes the gesture by
  // comparing the mask with the recorder's own copy.
  MaskUndoRecorder rec(mask);
  // states[i] is the mask before step i and states[i + 1] the mask after it; the undo and redo
  // loops rely on this numbering.
  std::vector<Bitmap32> states{mask};
  std::vector<MaskPatch> steps;

  rec.Touch(PaintStroke(mask, 0, 0, 7, 0, 0, 1));
  rec.Touch(PaintStroke(mask, 7, 0, 7, 3, 0, 1));
  // Two strokes but one gesture, so one patch: row 0 and column 7 down to row 3 together span {0,
  // 0, 8, 4}.
  steps.push_back(rec.TakePatch(mask));
  states.push_back(mask);
  EXPECT_EQ(steps.back().Rect(), (MaskRect{0, 0, 8, 4}));

  // A gesture that paints and then erases the same pixels records nothing.
  rec.Touch(PaintDab(mask, 5, 5, 1, 2));
  rec.Touch(EraseDab(mask, 5, 5, 1));
  EXPECT_TRUE(rec.TakePatch(mask).Empty());

  // Repainting pixels with the layer they have is no change either; the patch shrinks to
  // the pixels that differ.
  rec.Touch(FillMaskRect(mask, {2, 1, 3, 2}, 4));
  steps.push_back(rec.TakePatch(mask));
  states.push_back(mask);
  // The filled rectangle covers columns 2 to 4, but columns 2 and 3 already held layer 4 in both
  // rows. Only column 4 differs.
  EXPECT_EQ(steps.back().Rect(), (MaskRect{4, 1, 1, 2}));

  const Art picture = {"........", "........", "........", "...A....", "...A....", "........",
                       "........", "........"};
  // Tolerance 0 takes just the two 'A' pixels at (3, 3) and (3, 4).
  rec.Touch(FillSimilar(mask, PictureFromArt(picture), 3, 3, 0, FillScope::Contiguous, 3));
  steps.push_back(rec.TakePatch(mask));
  states.push_back(mask);

  // Counts down from the last step to 0; the test before the decrement keeps the unsigned index
  // from wrapping. Patches must be undone newest first, since each one restores the state its own
  // gesture started from.
  for (size_t i = steps.size(); i-- > 0;) {
    rec.Undo(mask, steps[i]);
    EXPECT_EQ(mask, states[i]) << "undo " << i;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    // Redo goes through the same patches oldest first. Undo and Redo are called on the recorder,
    // not on the patch, so that its copy moves along with the mask.
    rec.Redo(mask, steps[i]);
    EXPECT_EQ(mask, states[i + 1]) << "redo " << i;
  }
  // After undoing, the recorder's copy follows: a new gesture's patch holds only its own change.
  rec.Undo(mask, steps.back());
  rec.Touch(PaintDab(mask, 0, 7, 0, 2));
  const MaskPatch next = rec.TakePatch(mask);
  // Had the recorder still held the state before the undo, (3, 3) and (3, 4) would also differ and
  // the rectangle would be larger than this one pixel.
  EXPECT_EQ(next.Rect(), (MaskRect{0, 7, 1, 1}));
  Bitmap32 check = mask;
  next.Revert(check);
  // states[2] is the mask after the second step, which is where undoing the last of the three
  // steps left it.
  EXPECT_EQ(check, states[2]);
}

}  // namespace
}  // namespace cv
