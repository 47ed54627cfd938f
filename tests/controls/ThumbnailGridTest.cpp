/*
 * Drives a ThumbnailGrid through its setters and through synthetic mouse and key events, then
 * checks the cell layout, the items reported to OnSelectItem, the check marks, the painted pixels
 * and the built thumbnails. The layout and input tests mostly use the Grid fixture, whose picture
 * paths do not exist, so only cell arithmetic is at work there. The pixel and thumbnail tests
 * write real pictures into a temporary folder. Building runs beside the test and normally starts
 * at the first paint, so these tests call WaitForThumbnails, or run the event loop, before they
 * look at a result.
 */
#include <string>
#include <vector>

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/ControlSupport.h"
#include "common/ControlsTestUtil.h"
#include "controls/ThumbnailBuilder.h"
#include "controls/ThumbnailGrid.h"
#include "platform/Error.h"

using namespace browsetest;
using cv::ThumbnailGrid;

namespace {

// The three channels differ in both colours, so a red and blue swap shows up in the pixel probes.
constexpr uint32_t kCellColour = 0xC8D2DC;
constexpr uint32_t kHighlight = 0x2050A0;

// The same n gives the same paths each time, which the check mark test relies on when it sets an
// equal list again.
std::vector<std::string> Names(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("/nonexistent/p" + std::to_string(i) + ".jpg");
  return v;
}

// A shown grid of the given width with n pictures that do not exist (layout only).
struct Grid {
  ThumbnailGrid g;
  // Items in the order they were reported; tests clear it between steps to look at one step alone.
  std::vector<int> events;
  // The handler captures this, so a Grid has to stay where it was constructed. It is installed
  // before SetPictures, so a selection reported while the list is being set would land in events
  // too; SelectItemMovesRowThenColumn expects none.
  Grid(int width, int height, int n, bool multiRows = true) {
    g.resize(width, height);
    g.SetMultiRows(multiRows);
    g.OnSelectItem = [this](QObject* sender, int i) {
      EXPECT_EQ(sender, &g);
      events.push_back(i);
    };
    g.show();
    g.SetPictures(Names(n));
  }
};

}  // namespace

// Columns are the width divided by the 100 pixel cell, at least one; rows are the count divided by
// the columns, rounded up. So 9 pictures in 4 columns leave a remainder of 1 and take a third row.
// A row is the picture height plus 20, or plus 50 with titles: 40 + 50 = 90.
TEST(ThumbnailGrid, Layout) {
  struct Case {
    int width, count;
    bool multiRows, title;
    int pictureHeight, cols, rows, rowHeight;
  } cases[] = {
      {419, 9, true, false, 60, 4, 3, 80},    // 419 div 100 = 4 columns; 3 rows, the last with one picture
      {419, 8, true, false, 60, 4, 2, 80},    // no remainder, no extra row
      {419, 9, false, false, 60, 9, 1, 80},   // one row, one column per picture
      {419, 9, true, true, 60, 4, 3, 110},    // titles: PictureHeight + 50
      {419, 9, true, true, 40, 4, 3, 90},
      {90, 3, true, false, 60, 1, 3, 80},     // narrower than a cell: still one column
      {419, 0, true, false, 60, 4, 1, 80},    // empty list keeps one (empty) cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " count " << c.count << " multi " << c.multiRows
                                    << " title " << c.title);
    // Never shown: the layout has to be complete after SetPictures, without a paint.
    ThumbnailGrid g;
    g.resize(c.width, 300);
    g.SetMultiRows(c.multiRows);
    g.SetShowTitle(c.title);
    g.SetPictureHeight(c.pictureHeight);
    g.SetPictures(Names(c.count));
    EXPECT_EQ(g.ColCount(), c.cols);
    EXPECT_EQ(g.RowCount(), c.rows);
    EXPECT_EQ(g.DefaultColWidth(), 100);
    EXPECT_EQ(g.DefaultRowHeight(), c.rowHeight);
  }
}

TEST(ThumbnailGrid, NoLayoutBeforePicturesAndScrollBarsFollowMultiRows) {
  ThumbnailGrid g;
  EXPECT_EQ(g.width(), 350);
  EXPECT_EQ(g.height(), 250);
  // Zero columns means no list was ever set; an empty list that was set still has its columns and
  // one row, as the last case of Layout shows.
  EXPECT_EQ(g.ColCount(), 0);
  EXPECT_FALSE(g.HasPictures());

  // Nine columns of 100 pixels need 900 in a grid 350 wide, so there must be something to scroll
  // sideways.
  Grid one(350, 150, 9, false);
  EXPECT_EQ(one.g.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(one.g.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_GT(one.g.horizontalScrollBar()->maximum(), 0);

  // Three columns fit in 350, so 30 pictures make 10 rows of 80 pixels, far more than the height
  // of 150.
  Grid multi(350, 150, 30, true);
  EXPECT_EQ(multi.g.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_GT(multi.g.verticalScrollBar()->maximum(), 0);
}

// The current item is kept, not the current cell. Item 5 is row 1, column 1 with 4 columns; with 2
// columns it must move to row 2, column 1, since 2 * 2 + 1 = 5.
TEST(ThumbnailGrid, ResizeRecomputesColumnsAndKeepsCurrentPicture) {
  Grid t(419, 300, 9);
  t.g.SelectItem(5);
  t.g.resize(219, 300);
  EXPECT_EQ(t.g.ColCount(), 2);
  EXPECT_EQ(t.g.RowCount(), 5);
  EXPECT_EQ(t.g.Row() * t.g.ColCount() + t.g.Col(), 5);
}

TEST(ThumbnailGrid, ItemOfCellAndEmptyCellsReportTheLastPicture) {
  Grid t(419, 300, 9);
  // An item is row * 4 + column, held at the last index: (2, 1) gives 6, while (1, 2) gives 9 and
  // (3, 2) gives 11, which both become 8.
  struct { int col, row, item; } cases[] = {{0, 0, 0}, {3, 0, 3}, {2, 1, 6}, {0, 2, 8}, {1, 2, 8}, {3, 2, 8}};
  for (auto c : cases) EXPECT_EQ(t.g.ItemOfCell(c.col, c.row), c.item) << c.col << "," << c.row;

  // A click on an empty cell after the last picture selects that cell and reports picture 8.
  QRect empty = t.g.CellRect(2, 2);
  // Cell rectangles are in viewport coordinates, so the click goes to the viewport and not to the
  // grid itself.
  QTest::mouseClick(t.g.viewport(), Qt::LeftButton, {}, empty.center());
  // The current cell stays where the click was, although picture 8 lies in column 0. The reported
  // item therefore can't be used to work out the current cell.
  EXPECT_EQ(t.g.Col(), 2);
  EXPECT_EQ(t.g.Row(), 2);
  EXPECT_EQ(t.events, std::vector<int>{8});
}

// A selection that changes both row and column is reported twice, the first time with the item at
// the new row and the old column. Handlers have to cope with that passing item.
TEST(ThumbnailGrid, SelectItemMovesRowThenColumn) {
  Grid t(419, 300, 9);
  t.g.SelectItem(0);  // already the current cell: nothing changes, nothing is reported
  EXPECT_TRUE(t.events.empty());
  t.g.SelectItem(6);  // row 1 (with column 0: item 4), then column 2
  EXPECT_EQ(t.events, (std::vector<int>{4, 6}));
  t.events.clear();
  t.g.SelectItem(7);  // same row: only the column changes
  EXPECT_EQ(t.events, std::vector<int>{7});
  t.events.clear();
  t.g.SelectItem(1000);  // past the end: the last picture
  // Item 8 is row 2, column 0 of the 4 columns, so 2 * 4 + 0; the start of the row, not an empty
  // cell behind it.
  EXPECT_EQ(t.g.Row() * 4 + t.g.Col(), 8);
  t.g.SelectItem(-3);  // below 0: the first
  EXPECT_EQ(t.g.Row(), 0);
  EXPECT_EQ(t.g.Col(), 0);
}

TEST(ThumbnailGrid, KeyboardMovesTheCurrentCellAndScrolls) {
  Grid t(419, 170, 30);  // 4 columns, 8 rows, 2 rows visible
  // Each step starts from the cell the one before it left. End goes to the last column of the row,
  // Control with End or Home to the last or first cell of the grid, and Up in row 0 stays put.
  struct { Qt::Key key; Qt::KeyboardModifiers mods; int col, row; } steps[] = {
      {Qt::Key_Right, {}, 1, 0}, {Qt::Key_Down, {}, 1, 1}, {Qt::Key_Down, {}, 1, 2},
      {Qt::Key_End, {}, 3, 2},   {Qt::Key_Left, {}, 2, 2}, {Qt::Key_End, Qt::ControlModifier, 3, 7},
      {Qt::Key_Home, Qt::ControlModifier, 0, 0}, {Qt::Key_Up, {}, 0, 0},
  };
  for (auto s : steps) {
    QTest::keyClick(&t.g, s.key, s.mods);
    EXPECT_EQ(t.g.Col(), s.col);
    EXPECT_EQ(t.g.Row(), s.row);
    // The current row must lie within the two visible ones after each key, so the view has to
    // follow jumps such as the one to row 7.
    EXPECT_GE(t.g.Row(), t.g.TopRow());
    EXPECT_LT(t.g.Row(), t.g.TopRow() + 2);
    EXPECT_EQ(t.g.LeftCol(), 0);
  }
  // (3, 7) is an empty cell of 30 pictures: it reports picture 29.
  EXPECT_EQ(t.events, (std::vector<int>{1, 5, 9, 11, 10, 29, 0}));
}

// The box covers 12 x 12 pixels, from 13 to 24 across and from PH + 6 to PH + 17 down, measured
// from the cell's corner. The table takes both inclusive corners and the pixels just outside the
// edges.
TEST(ThumbnailGrid, CheckBoxHitBoxAndToggle) {
  Grid t(419, 300, 9);
  t.g.SetShowCheckBox(true);
  const int PH = t.g.PictureHeight();
  QRect cell = t.g.CellRect(1, 1);  // item 5, not current
  const int L = cell.left(), T = cell.top();
  struct { int dx, dy; bool hit; } box[] = {
      {13, PH + 6, true},  {24, PH + 17, true}, {18, PH + 11, true}, {12, PH + 6, false},
      {25, PH + 6, false}, {13, PH + 5, false}, {13, PH + 18, false},
  };
  for (auto b : box) EXPECT_EQ(t.g.OverCheckBox(QPoint(L + b.dx, T + b.dy)), b.hit) << b.dx << "," << b.dy;
  // Column 1 of row 2 would be item 9 of 9 pictures. The point would be inside a box, but a cell
  // without a picture has none to hit.
  QRect emptyCell = t.g.CellRect(1, 2);
  EXPECT_FALSE(t.g.OverCheckBox(emptyCell.topLeft() + QPoint(15, PH + 10)));

  // The hand pointer over the box, the arrow elsewhere.
  QTest::mouseMove(t.g.viewport(), QPoint(L + 15, T + PH + 10));
  EXPECT_EQ(t.g.viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(t.g.viewport(), QPoint(L + 50, T + 30));
  EXPECT_EQ(t.g.viewport()->cursor().shape(), Qt::ArrowCursor);

  // A click on the box of an unselected cell toggles its mark and selects the cell.
  QTest::mouseClick(t.g.viewport(), Qt::LeftButton, {}, QPoint(L + 15, T + PH + 10));
  EXPECT_TRUE(t.g.GetCheckMark(5));
  EXPECT_EQ(t.events, std::vector<int>{5});
  // The cell is current by now, so this click must both toggle the mark back and report item 5
  // once more.
  QTest::mouseClick(t.g.viewport(), Qt::LeftButton, {}, QPoint(L + 15, T + PH + 10));
  EXPECT_FALSE(t.g.GetCheckMark(5));
  // A click elsewhere in a cell only selects. A click on the current cell selects its picture
  // again.
  QTest::mouseClick(t.g.viewport(), Qt::LeftButton, {}, t.g.CellRect(2, 0).center());
  EXPECT_FALSE(t.g.GetCheckMark(2));
  EXPECT_EQ(t.events, (std::vector<int>{5, 5, 2}));

  // Without check boxes nothing toggles.
  t.g.SetShowCheckBox(false);
  // Mark 5 was off before this click, so a toggle would turn it on and be noticed.
  QTest::mouseClick(t.g.viewport(), Qt::LeftButton, {}, QPoint(L + 15, T + PH + 10));
  EXPECT_FALSE(t.g.GetCheckMark(5));
}

// Marks are kept by index and only for indexes in the list: -1 and 10 are the first ones outside a
// list of 10. A write out of range is ignored and reads back as false.
TEST(ThumbnailGrid, CheckMarksAreSizedToTheListAndSurviveNewPictures) {
  ThumbnailGrid g;
  g.SetCheckMark(0, true);  // no pictures yet: not stored
  EXPECT_FALSE(g.GetCheckMark(0));
  g.SetPictures(Names(10));
  for (int i : {-1, 10, 1000, 5000}) {
    g.SetCheckMark(i, true);
    EXPECT_FALSE(g.GetCheckMark(i)) << i;
  }
  g.SetCheckMark(9, true);
  g.SetCheckMark(2, true);
  g.SetPictures(Names(10));
  EXPECT_TRUE(g.GetCheckMark(9));
  EXPECT_TRUE(g.GetCheckMark(2));
  EXPECT_FALSE(g.GetCheckMark(3));
  g.SetPictures(Names(1200));  // more pictures than the old fixed limit
  g.SetCheckMark(1100, true);
  EXPECT_TRUE(g.GetCheckMark(1100));
}

// This is no plain mix of two colours. The expected values fit c2 less p percent of what c1 lacks
// to 255, channel by channel, and not below 0. White as c1 therefore changes nothing. For 0x80
// over 0xFF at 20 percent, 127 * 0.2 is about 25, and 255 - 25 = 230 = 0xE6. A negative p
// lightens: 127 + 64 = 191 = 0xBF.
TEST(ThumbnailGrid, BlendColorsExamples) {
  struct Case { uint32_t c1, c2; int p; uint32_t want; };
  const Case cases[] = {
      {0xFFFFFF, 0xCC6633, 70, 0xCC6633}, {0x000000, 0xFFFFFF, 100, 0x000000}, {0x000000, 0xFFFFFF, 50, 0x808080},
      {0x302010, 0x605040, 0, 0x605040}, {0xC0C0C0, 0xFFFFFF, 100, 0xC0C0C0}, {0x302010, 0x605040, 100, 0x000000},
      {0x000080, 0xFFFFFF, 20, 0xCCCCE6}, {0x7F7F7F, 0x7F7F7F, -50, 0xBFBFBF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cv::controls::BlendColors(c.c1, c.c2, c.p), c.want) << std::hex << c.c1 << " " << c.c2 << " " << std::dec << c.p;
}

TEST(ThumbnailGrid, CellPixelsFollowBlendColors) {
  cvtest::TempDir dir;
  std::vector<std::string> pics = {SolidPicture(dir, "a.bmp", 40, 30, 0xFF0000),
                                   SolidPicture(dir, "b.bmp", 40, 30, 0x00FF00)};
  ThumbnailGrid g;
  QPalette pal = g.palette();
  pal.setColor(QPalette::Highlight, cv::controls::ToQColor(kHighlight));
  g.setPalette(pal);
  g.SetColor(cv::controls::ToQColor(kCellColour));
  g.SetShowCheckBox(true);
  g.resize(419, 300);
  g.show();
  g.SetPictures(pics);
  // Only the second picture is ticked. The first is the current cell from the start, so the two
  // cells cover selected with an empty box and unselected with a tick.
  g.SetCheckMark(1, true);
  // The thumbnails must be in before the grab, or the thumbnail probes would look at cells without
  // pictures.
  g.WaitForThumbnails();
  const QImage img = g.viewport()->grab().toImage();
  using cv::controls::BlendColors;
  const uint32_t c = kCellColour, PW = 80, PH = 60;
  const uint32_t selPen = BlendColors(kHighlight, c, 100);
  // One pixel to check: dx and dy count from the top left corner of the cell in column col. The
  // thumbnail starts at (15, 15), and the frame runs from 10 to PW + 19 = 99, the last pixel of a
  // 100 pixel column. The selected frame is two pixels thick, so its fill starts at 12 instead of
  // 11.
  struct Probe {
    const char* what;
    int col, dx, dy;
    uint32_t expected;
  } probes[] = {
      {"background", 0, 2, 2, c},
      {"selected frame, outer ring", 0, 10, 40, selPen},
      {"selected frame, inner ring", 0, 11, 40, selPen},
      {"selected frame, right edge", 0, PW + 19, 40, selPen},
      {"selected fill", 0, 12, 12, BlendColors(0, c, 10)},
      {"thumbnail", 0, 15 + PW / 2, 15 + PH / 2, 0xFF0000},
      {"thumbnail corner", 0, 15 + PW - 1, 15, 0xFF0000},
      {"selected check box", 0, 13, PH + 6, selPen},
      {"empty check box inside", 0, 17, PH + 13, c},
      {"frame", 1, 10, 40, BlendColors(0, c, 20)},
      {"frame right edge", 1, PW + 19, 40, BlendColors(0, c, 20)},
      {"outside frame", 1, 9, 40, c},
      {"fill", 1, 11, 11, BlendColors(0, c, 5)},
      {"thumbnail 2", 1, 15 + PW / 2, 15 + PH / 2, 0x00FF00},
      {"check box", 1, 13, PH + 6, BlendColors(0, c, 30)},
      {"check box inner ring", 1, 14, PH + 7, c},
      {"tick", 1, 13 + 4, PH + 6 + 7, BlendColors(0, c, 30)},
      {"tick trimmed corner", 1, 13 + 3, PH + 6 + 8, c},
      {"empty cell", 2, 12, 12, c},
  };
  for (const Probe& p : probes) {
    QRect cell = g.CellRect(p.col, 0);
    // Opaque, frames and ticks included: a compositor shows the alpha byte.
    EXPECT_EQ(img.pixel(cell.left() + p.dx, cell.top() + p.dy), cv::Opaque(p.expected)) << p.what;
  }
}

TEST(ThumbnailGrid, ThumbnailsAndTitlesFromHeadersAndPlainPictures) {
  cvtest::TempDir dir;
  std::vector<std::string> pics = {
      HeaderProject(dir, "lagoon.cvp", "Blue Lagoon", 0x0000FF, 0xFF0000, true),  // header only
      SolidPicture(dir, "sunset.jpg", 320, 240, 0xFF8000),
      dir.file("missing.jpg"),
      dir.file("notes.txt"),
      SolidPicture(dir, "c.bmp", 8, 6, 0x00FF00),
      SolidPicture(dir, "lake.png", 200, 150, 0x2060A0),
      SolidPicture(dir, "dune.webp", 160, 120, 0xC08040),
  };
  cvtest::WriteFile(dir.file("notes.txt"), std::string("text"));
  ThumbnailGrid g;
  g.SetShowTitle(true);
  g.SetPictures(pics);
  // The grid is never shown, so this call has to get the building done without a first paint. It
  // must not throw either: a missing file and a text file leave a cell without thumbnail and
  // title, but do not count as errors.
  g.WaitForThumbnails();
  ASSERT_TRUE(g.ThumbnailsReady());
  struct { int i; bool thumb; const char* title; uint32_t centre; } cases[] = {
      {0, true, "Blue Lagoon", 0x0000FF}, {1, true, "sunset.jpg", 0xFF8000}, {2, false, "", 0},
      {3, false, "", 0},                  {4, true, "c.bmp", 0x00FF00},
      {5, true, "lake.png", 0x2060A0},    {6, true, "dune.webp", 0xC08040},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.i);
    const cv::Bitmap32* t = g.Thumbnail(c.i);
    ASSERT_EQ(t != nullptr, c.thumb);
    EXPECT_EQ(g.Title(c.i).toStdString(), c.title);
    if (!t) continue;
    EXPECT_EQ(t->Width(), 80);
    EXPECT_EQ(t->Height(), 60);
    uint32_t px = t->Pixel(40, 30);
    // Compares red, green and blue one by one and leaves the alpha byte out. The tolerance of 6
    // allows for lossy formats and scaling.
    for (int s : {0, 8, 16}) EXPECT_NEAR(int((px >> s) & 0xFF), int((c.centre >> s) & 0xFF), 6);
  }

  // A new picture size rebuilds the thumbnails at that size.
  g.SetPictureWidth(32);
  g.SetPictureHeight(24);
  g.WaitForThumbnails();
  // Item 4 is the 8 x 6 bitmap, so the new size is reached by enlarging it.
  ASSERT_NE(g.Thumbnail(4), nullptr);
  EXPECT_EQ(g.Thumbnail(4)->Width(), 32);
  EXPECT_EQ(g.Thumbnail(4)->Height(), 24);
}

// Unlike a missing file, a file with a broken start is an error: the JPEG has its opening marker
// but no picture, and the project ends after four bytes.
TEST(ThumbnailGrid, BrokenPictureFailsAloneAndIsReported) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("bad.jpg"), std::string("\xFF\xD8\xFF\xE0 not a jpeg", 15));
  cvtest::WriteFile(dir.file("bad.cvp"), std::string("CV06"));
  std::vector<std::string> pics = {dir.file("bad.jpg"), dir.file("bad.cvp"),
                                   SolidPicture(dir, "ok.bmp", 8, 6, 0x123456)};
  ThumbnailGrid g;
  g.SetPictures(pics);
  // The exception comes only after the other pictures are done, so the grid can still be read
  // below, including the good picture after the two broken ones.
  EXPECT_THROW(g.WaitForThumbnails(), cv::Error);
  EXPECT_EQ(g.Thumbnail(0), nullptr);
  EXPECT_FALSE(g.ThumbnailError(0).empty());
  EXPECT_EQ(g.Thumbnail(1), nullptr);
  EXPECT_FALSE(g.ThumbnailError(1).empty());
  // The pictures after a broken one keep their own cells.
  ASSERT_NE(g.Thumbnail(2), nullptr);
  EXPECT_EQ(g.Thumbnail(2)->Pixel(0, 0), cv::Opaque(0x123456u));
  EXPECT_EQ(g.Title(2), "ok.bmp");
}

TEST(ThumbnailGrid, ReplacingPicturesWhileBuildingStartsOver) {
  cvtest::TempDir dir;
  // One file listed 200 times gives enough decoding work for the replacement to come while it is
  // still going on.
  std::vector<std::string> many(200, SolidPicture(dir, "big.jpg", 640, 480, 0x336699));
  ThumbnailGrid g;
  // Painted once, so that the building starts at once and is under way when replaced.
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  g.repaint();
  g.SetPictures(many);
  ASSERT_FALSE(g.ThumbnailsWaitForPaint());
  std::vector<std::string> two = {SolidPicture(dir, "x.bmp", 4, 4, 0xABCDEF), dir.file("big.jpg")};
  g.SetPictures(two);
  g.WaitForThumbnails();
  EXPECT_EQ(g.ItemCount(), 2);
  // Both lists have an item 0, so a late result of the first list would show here as 0x336699
  // instead of 0xABCDEF.
  ASSERT_NE(g.Thumbnail(0), nullptr);
  EXPECT_EQ(g.Thumbnail(0)->Pixel(0, 0), cv::Opaque(0xABCDEFu));
}

TEST(ThumbnailGrid, BuildingWaitsForTheFirstPaint) {
  cvtest::TempDir dir;
  std::vector<std::string> pics = {SolidPicture(dir, "a.bmp", 8, 6, 0x102030),
                                    SolidPicture(dir, "b.bmp", 8, 6, 0x405060)};
  ThumbnailGrid g;
  g.resize(300, 200);
  g.SetPictures(pics);
  // Not shown: events run, but nothing is built (these tiny pictures take well under a
  // millisecond once a worker has them).
  EXPECT_TRUE(g.ThumbnailsWaitForPaint());
  // Runs the event loop, so a build started by a timer or a queued call would have its chance.
  QTest::qWait(100);
  EXPECT_FALSE(g.ThumbnailsReady());
  EXPECT_EQ(g.Thumbnail(0), nullptr);

  // The first paint starts the building; the grid shows the thumbnails when they are in.
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  // Waits through the event loop and not with WaitForThumbnails, which would start or finish the
  // building by itself and hide a paint that failed to do so.
  ASSERT_TRUE(QTest::qWaitFor([&] { return g.ThumbnailsReady(); }, 10000));
  EXPECT_FALSE(g.ThumbnailsWaitForPaint());
  ASSERT_NE(g.Thumbnail(1), nullptr);
  EXPECT_EQ(g.Thumbnail(1)->Pixel(0, 0), cv::Opaque(0x405060u));
  // The thumbnail lies 15 pixels inside the cell and measures 80 x 60, so this is its centre.
  const QPoint inThumbnail = g.CellRect(1, 0).topLeft() + QPoint(15 + 40, 15 + 30);
  EXPECT_EQ(g.viewport()->grab().toImage().pixel(inThumbnail), cv::Opaque(0x405060u));

  // Once painted, new pictures are built at once.
  g.SetPictures(std::vector<std::string>{SolidPicture(dir, "c.bmp", 8, 6, 0x708090)});
  // Waiting for a paint applies only until the first one; a later list must not depend on another
  // paint to start.
  EXPECT_FALSE(g.ThumbnailsWaitForPaint());
  g.WaitForThumbnails();
  ASSERT_NE(g.Thumbnail(0), nullptr);
  EXPECT_EQ(g.Thumbnail(0)->Pixel(0, 0), cv::Opaque(0x708090u));
}
