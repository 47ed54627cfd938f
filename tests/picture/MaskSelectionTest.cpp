// Selections on small pictures whose expected pixels are drawn as text: '#' selected, '.' not;
// for masks '.' is layer code 0 and '1'..'4' the wave layers.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/PngCodec.h"
#include "picture/MaskEditing.h"
#include "picture/MaskSelection.h"
#include "picture/PictureProject.h"
#include "platform/Error.h"

namespace cv {
namespace {

using Art = std::vector<std::string>;

// The first row sets the width, so the art needs at least one row and no row may be shorter than
// the first. Characters other than '#' count as not selected.
Selection SelFromArt(const Art& art) {
  Selection sel(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
  for (int y = 0; y < sel.Height(); ++y)
    for (int x = 0; x < sel.Width(); ++x) sel.Set(x, y, art[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#');
  return sel;
}

// Turns a selection back into the text SelFromArt reads, so a failed comparison prints both
// pictures row by row instead of two opaque objects.
Art ArtOf(const Selection& sel) {
  Art art;
  for (int y = 0; y < sel.Height(); ++y) {
    std::string row;
    for (int x = 0; x < sel.Width(); ++x) row += sel.At(x, y) ? '#' : '.';
    art.push_back(row);
  }
  return art;
}

// A digit becomes its layer code by subtracting '0', so '3' gives code 3. The art must hold '.' or
// digits, since nothing here checks the character.
Bitmap32 MaskFromArt(const Art& art) {
  Bitmap32 mask(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x) {
      const char c = art[static_cast<size_t>(y)][static_cast<size_t>(x)];
      mask.SetPixel(x, y, RegionPixelOf(c == '.' ? 0 : c - '0'));
    }
  return mask;
}

// Reads codes through RegionCodeOf, so a pixel whose colour belongs to no layer prints as '.',
// just like an empty one. Comparisons of this text cannot tell the two apart.
Art MaskArt(const Bitmap32& mask) {
  Art art;
  for (int y = 0; y < mask.Height(); ++y) {
    std::string row;
    for (int x = 0; x < mask.Width(); ++x) {
      const int code = RegionCodeOf(mask.Pixel(x, y));
      row += code == 0 ? '.' : static_cast<char>('0' + code);
    }
    art.push_back(row);
  }
  return art;
}

// The two shapes share just column 1: the old selection holds columns 0 and 1, the new one columns
// 1 and 2. That makes the four results differ from one another, so two modes taken for each other
// would fail.
TEST(Selection, SetOperationsCombineAsTheirModesSay) {
  const Art have = {"##..", "##.."};
  const Art shape = {".##.", ".##."};
  struct Case {
    SelectMode mode;
    Art want;
  } cases[] = {
      {SelectMode::Replace, {".##.", ".##."}},
      {SelectMode::Add, {"###.", "###."}},
      {SelectMode::Subtract, {"#...", "#..."}},
      {SelectMode::Intersect, {".#..", ".#.."}},
  };
  for (const Case& c : cases) {
    Selection sel = SelFromArt(have);
    CombineSelection(sel, SelFromArt(shape), c.mode);
    EXPECT_EQ(ArtOf(sel), c.want) << static_cast<int>(c.mode);
  }
  // Both selections must have the same size. Combining 4 x 2 with 3 x 2 has to throw, not clip or
  // stretch.
  Selection sel = SelFromArt(have);
  EXPECT_THROW(CombineSelection(sel, Selection(3, 2), SelectMode::Add), Error);
}

// A rectangle is given as x, y, width, height. The one from -10 with width 12 ends before column 2
// and row 2, so clipping leaves columns 0 and 1 of rows 0 and 1. Clipping the start without
// shortening the width would select far too much.
TEST(Selection, ShapesStartedOutsideThePictureAreClipped) {
  struct Case {
    const char* name;
    Selection sel;
    Art want;
  } cases[] = {
      {"rect from above left", SelectRect(5, 3, {-10, -10, 12, 12}), {"##...", "##...", "....."}},
      {"rect over everything", SelectRect(5, 3, {-100, -100, 1000, 1000}), {"#####", "#####", "#####"}},
      {"rect wholly outside", SelectRect(5, 3, {6, 0, 3, 3}), {".....", ".....", "....."}},
      // A lasso whose points run left of the picture still takes the left column.
      {"lasso off the left edge",
       [] {
         const MaskPoint pts[] = {{-7, 0}, {2, 0}, {2, 3}, {-7, 3}};
         return SelectPolygon(5, 3, pts);
       }(),
       {"##...", "##...", "##..."}},
      {"triangle", [] {
         // The rows fit a test at pixel centres. The slanted edge lies at x = 4.17 for y = 0.5,
         // which takes four centres, at 2.5 for y = 1.5 and at 0.83 for y = 2.5. In the middle row
         // the centre at 2.5 falls exactly on the edge and stays out.
         const MaskPoint pts[] = {{0, 0}, {5, 0}, {0, 3}};
         return SelectPolygon(5, 3, pts);
       }(),
       {"####.", "##...", "#...."}},
  };
  for (const Case& c : cases) EXPECT_EQ(ArtOf(c.sel), c.want) << c.name;
}

// A picture drawn with letters, one colour each.
Bitmap32 PictureFromArt(const Art& art) {
  Bitmap32 pic(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) {
      // Letters without a case of their own become sky, so a mistyped letter gives a wrong picture
      // and no error.
      switch (art[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
        case 'w': pic.SetPixel(x, y, Rgb(40, 80, 160)); break;   // water
        case 'v': pic.SetPixel(x, y, Rgb(50, 90, 170)); break;   // water a shade lighter
        case 'b': pic.SetPixel(x, y, Rgb(120, 90, 40)); break;   // boat
        default: pic.SetPixel(x, y, Rgb(250, 250, 250)); break;  // sky
      }
    }
  return pic;
}

// Tolerance is a percentage of the largest distance, sqrt(3 * 255 * 255) = 441.7. Hence 3 % allows
// 13.3 and leaves out v at 17.3, 4 % allows 17.7 and takes it, and 33 % allows 145.8, just enough
// for the boat at 144.6.
TEST(Selection, MagicWandTakesSimilarColoursByDistance) {
  const Bitmap32 pic = PictureFromArt({
      "wwwbbvv",
      "wvwbbvw",
      "wwwbbww",
  });
  // w to v is a distance of sqrt(300) = 17.3, 3.9 % of the largest; w to b 145, 33 %.
  struct Case {
    const char* name;
    int x, y, tolerance;
    FillScope scope;
    int sample;
    Art want;
  } cases[] = {
      {"exact colour, contiguous", 0, 0, 0, FillScope::Contiguous, 0,
       {"###....", "#.#....", "###...."}},
      {"4 % joins the lighter shade", 0, 0, 4, FillScope::Contiguous, 0,
       {"###....", "###....", "###...."}},
      {"3 % does not", 0, 0, 3, FillScope::Contiguous, 0,
       {"###....", "#.#....", "###...."}},
      {"global reaches across the boat", 0, 0, 0, FillScope::Global, 0,
       {"###....", "#.#...#", "###..##"}},
      {"33 % takes the boat too", 0, 0, 33, FillScope::Contiguous, 0,
       {"#######", "#######", "#######"}},
      {"outside the picture", -1, 0, 100, FillScope::Global, 0,
       {".......", ".......", "......."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ArtOf(SelectSimilarColour(pic, c.x, c.y, c.tolerance, c.scope, c.sample)), c.want) << c.name;

  // Grain: sampled over 3 x 3, the reference is a mix of w and v that matches both at 3 %,
  // although neither matches the other at that tolerance.
  const Bitmap32 grain = PictureFromArt({"wvw", "vwv", "wvw"});
  // Five w and four v average to about 4.4 levels above w in each channel. That is a distance of
  // about 7.7 from w and 9.6 from v, both under the 13.3 that 3 % allows.
  EXPECT_EQ(ArtOf(SelectSimilarColour(grain, 1, 1, 3, FillScope::Contiguous, 1)), (Art{"###", "###", "###"}));
  // With the single pixel as reference, v is too far away. The corner pixels have the same colour
  // but touch the centre only diagonally, so this also fixes that contiguous areas spread through
  // sides, not corners.
  EXPECT_EQ(ArtOf(SelectSimilarColour(grain, 1, 1, 3, FillScope::Contiguous, 0)), (Art{"...", ".#.", "..."}));
}

TEST(Selection, MagicWandOnAWindingAreaNeedsNoRecursion) {
  // A one-pixel path zig-zagging through a 301 x 301 picture: 45,000 pixels in one area.
  Bitmap32 pic(301, 301, Rgb(0, 0, 0));
  // White rows lie on the even lines. The odd lines get one white pixel each, at the right end and
  // the left end in turn, so the fill must run the whole length of a row to reach the next.
  for (int y = 0; y < 301; y += 2)
    for (int x = 0; x < 301; ++x) pic.SetPixel(x, y, Rgb(255, 255, 255));
  for (int y = 1; y < 301; y += 2) pic.SetPixel((y / 2) % 2 == 0 ? 300 : 0, y, Rgb(255, 255, 255));
  const Selection sel = SelectSimilarColour(pic, 0, 0, 0, FillScope::Contiguous, 0);
  // 151 full rows of 301 pixels and 150 joining pixels make 45,601. The last joining pixel is at
  // the left, so the pixel tested below is where the path enters the bottom row.
  EXPECT_EQ(sel.Count(), 151 * 301 + 150);
  EXPECT_TRUE(sel.At(0, 300));
}

// A pixel belongs to the disc when dx * dx + dy * dy is at most r * r. For radius 2 the offset (1,
// 1) gives 2 and is in, while (2, 1) gives 5 and is out, which makes the expected diamond.
// Shrinking a full selection changes nothing at any radius, because there is no unselected pixel
// to eat inwards from.
TEST(Selection, GrowAndShrinkByARadius) {
  const Art dot = {".......", ".......", ".......", "...#...", ".......", ".......", "......."};
  struct Case {
    const char* name;
    Art have;
    bool grow;
    int radius;
    Art want;
  } cases[] = {
      {"grow 1 is the plus", dot, true, 1,
       {".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}},
      {"grow 2 is the brush disc", dot, true, 2,
       {".......", "...#...", "..###..", ".#####.", "..###..", "...#...", "......."}},
      {"grow 0 changes nothing", dot, true, 0, dot},
      {"shrink takes the rim", {".....", ".###.", ".###.", ".###.", "....."}, false, 1,
       {".....", ".....", "..#..", ".....", "....."}},
      // The picture's edge is no rim: a selection reaching it keeps it.
      {"shrink keeps the picture edge", {"###..", "###..", "###.."}, false, 1,
       {"##...", "##...", "##..."}},
      {"shrink of everything", {"###", "###"}, false, 5, {"###", "###"}},
  };
  for (const Case& c : cases) {
    Selection sel = SelFromArt(c.have);
    if (c.grow) {
      GrowSelection(sel, c.radius);
    } else {
      ShrinkSelection(sel, c.radius);
    }
    EXPECT_EQ(ArtOf(sel), c.want) << c.name;
  }
}

TEST(Selection, GrowMatchesTheBrushDiscAtEveryRadius) {
  // Growing one pixel by r paints exactly the pixels a brush dab of radius r paints.
  // Both ways of growing: small radii by shifting rows, large ones by distances.
  for (int r : {1, 3, 7, 12, 48, 49, 70}) {
    // The centre n / 2 equals r + 2, which leaves two free pixels around the disc on each side. A
    // result one pixel too large therefore shows and is not cut off by the edge.
    const int n = 2 * r + 5;
    Selection sel(n, n);
    sel.Set(n / 2, n / 2, true);
    GrowSelection(sel, r);
    Bitmap32 mask(n, n, RegionPixelOf(0));
    PaintDab(mask, n / 2, n / 2, r, 1);
    // ASSERT stops at the first differing pixel. At radius 70 there are 145 x 145 of them, and a
    // wrong disc would otherwise flood the output.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) ASSERT_EQ(sel.At(x, y), mask.Pixel(x, y) != 0) << r << " at " << x << "," << y;
  }
}

// The bounds catch selected positions beyond the last column or row, which the drawn text could
// not show. A selection with nothing in it has the default rectangle.
TEST(Selection, InvertStaysInThePicture) {
  Selection sel = SelFromArt({"#..", "..#"});
  InvertSelection(sel);
  EXPECT_EQ(ArtOf(sel), (Art{".##", "##."}));
  EXPECT_EQ(sel.Bounds(), (MaskRect{0, 0, 3, 2}));
  EXPECT_EQ(Selection(3, 2).Bounds(), MaskRect{});
}

// The returned rectangle covers the pixels that really changed, not the selection. Erasing reports
// width 2 because column 2 was already empty, and filling with 1 starts at row 1 because row 0
// held 1 before. Entry 0 of the lock array stands for pixels without a layer, so locking it
// protects empty ones.
TEST(SelectionFill, FillsAndErasesLeavingLockedLayersAlone) {
  const Art mask = {"11..", "22..", "33.."};
  const Art sel = {"###.", "###.", "###."};
  struct Case {
    const char* name;
    int layer;
    std::array<bool, 5> locked;
    Art want;
    MaskRect changed;
  } cases[] = {
      {"fill with 4", 4, {}, {"444.", "444.", "444."}, {0, 0, 3, 3}},
      {"erase", 0, {}, {"....", "....", "...."}, {0, 0, 2, 3}},
      {"layer 2 locked", 4, {false, false, true, false, false}, {"444.", "224.", "444."}, {0, 0, 3, 3}},
      {"no layer locked keeps empty pixels", 1, {true, false, false, false, false}, {"11..", "11..", "11.."}, {0, 1, 2, 2}},
      {"the layer itself locked", 1, {false, true, false, false, false}, mask, {}},
  };
  for (const Case& c : cases) {
    Bitmap32 m = MaskFromArt(mask);
    EXPECT_EQ(FillSelection(m, SelFromArt(sel), c.layer, c.locked), c.changed) << c.name;
    EXPECT_EQ(MaskArt(m), c.want) << c.name;
  }
}

// Locking works in both directions, by comparing the mask with its state before the tool. The
// stroke of 3 covered two pixels of locked layer 1, and these come back, while unlocked layer 2
// stays painted over.
TEST(SelectionFill, LockedLayersAreRestoredAfterAnyTool) {
  const Bitmap32 before = MaskFromArt({"11..", "22..", "...."});
  Bitmap32 after = MaskFromArt({"3333", "3333", "3333"});  // a brush stroke over everything
  const std::array<bool, 5> locked = {false, true, false, false, false};
  EXPECT_EQ(RestoreLockedLayers(after, before, BoundsOf(after), locked), (MaskRect{0, 0, 2, 1}));
  EXPECT_EQ(MaskArt(after), (Art{"1133", "3333", "3333"}));
  // Nothing may join a locked layer either.
  Bitmap32 joined = MaskFromArt({"1111", "22..", "...."});
  // Here pixels 2 and 3 of row 0 were empty and have become layer 1. They turn empty again, and
  // the rectangle names those two alone.
  EXPECT_EQ(RestoreLockedLayers(joined, before, BoundsOf(joined), locked), (MaskRect{2, 0, 2, 1}));
  EXPECT_EQ(MaskArt(joined), MaskArt(before));
}

// The two pixels of layer 2 lie on a diagonal, and the result is the rectangle around both. A
// layer that is absent gives an empty rectangle without an error, but a code above 4 throws.
TEST(SelectionFill, ClearingALayer) {
  Bitmap32 m = MaskFromArt({"12.", "21."});
  EXPECT_EQ(ReplaceLayer(m, 2, 0), (MaskRect{0, 0, 2, 2}));
  EXPECT_EQ(MaskArt(m), (Art{"1..", ".1."}));
  EXPECT_EQ(ReplaceLayer(m, 3, 0), MaskRect{});
  EXPECT_THROW(ReplaceLayer(m, 5, 0), Error);
}

// The codes are stored as they are, so code 4 decodes to the nearly black grey 4. DecodeMaskPng is
// also told the picture size, which the image has to match.
TEST(MaskImage, PngOfLayerCodesRoundTrips) {
  const Bitmap32 mask = MaskFromArt({"1234.", "..43."});
  const std::vector<uint8_t> png = EncodeMaskPng(mask);
  // An ordinary decoder sees the codes as grey levels.
  const Bitmap32 grey = DecodePng(png);
  EXPECT_EQ(grey.Pixel(3, 0), Rgb(4, 4, 4));
  EXPECT_EQ(grey.Pixel(0, 1), Rgb(0, 0, 0));
  EXPECT_EQ(MaskArt(DecodeMaskPng(png, 5, 2)), MaskArt(mask));
}

// The size is compared with the picture, and each fault must name the offending value or position.
// The colour (1, 2, 1) is off grey by one level, so even a slight tint is refused and not rounded
// to a code.
TEST(MaskImage, RefusesImagesThatAreNotLayerCodes) {
  Bitmap32 bad(4, 2, Rgb(0, 0, 0));
  bad.SetPixel(2, 1, Rgb(9, 9, 9));
  Bitmap32 colour(4, 2, Rgb(0, 0, 0));
  colour.SetPixel(1, 0, Rgb(1, 2, 1));
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    const char* message;
  } cases[] = {
      {"wrong size", EncodePng(Bitmap32(3, 2, 0)), "The mask image is 3 x 2 pixels, the picture 4 x 2"},
      {"code above 4", EncodePng(bad), "The mask image has value 9 at 2, 1; layer codes are 0 to 4"},
      {"not grey", EncodePng(colour), "The mask image is not grey at 1, 0; its values are the layer codes 0 to 4"},
  };
  for (const Case& c : cases) {
    try {
      DecodeMaskPng(c.png, 4, 2);
      // Reached only when decoding did not throw. ADD_FAILURE records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace cv
