// The grid and the preview on a 2x screen (QT_SCALE_FACTOR=2, which this suite's tests are
// run with): they paint at the screen's pixels, so thumbnails, pictures and titles keep the
// detail a 1x image stretched to the screen would lose, and the grid's frames stay sharp.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include "common/ControlsTestUtil.h"
#include "controls/ControlSupport.h"
#include "controls/PicturePreview.h"
#include "controls/ThumbnailGrid.h"
#include "image/BmpCodec.h"

using namespace browsetest;

namespace {

constexpr uint32_t kCellColour = 0xC8D2DC;

// Black and white stripes one pixel wide: detail that a picture of half the size cannot hold.
std::string Stripes(const cvtest::TempDir& dir, const std::string& name, int w, int h) {
  cv::Bitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, x % 2 ? 0xFFFFFF : 0x000000);
  }
  const std::string path = dir.file(name);
  cv::SaveBmpFile(path, bmp);
  return path;
}

// Mean difference of the green channel between horizontal neighbours in r: 255 for the
// stripes shown pixel for pixel, near 0 where they were averaged away.
double Detail(const QImage& img, const QRect& r) {
  double sum = 0;
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x < r.right(); ++x) {
      sum += std::abs(qGreen(img.pixel(x, y)) - qGreen(img.pixel(x + 1, y)));
      ++n;
    }
  }
  return n ? sum / n : 0;
}

QRect Twice(const QRect& r) { return QRect(r.topLeft() * 2, r.size() * 2); }

// The widget painted into a picture of device pixel ratio 1, as on a 1x screen.
QImage RenderAt1x(QWidget* w) {
  QPixmap pixmap(w->size());
  pixmap.setDevicePixelRatio(1);
  pixmap.fill(Qt::magenta);
  w->render(&pixmap);
  return pixmap.toImage();
}

bool OnA2xScreen() { return qApp->devicePixelRatio() == 2.0; }

// Before main makes the application: its screens take the factor when they are made.
const bool kScaledScreens = setenv("QT_SCALE_FACTOR", "2", 1) == 0;

}  // namespace

TEST(HiDpi, GridPaintsAtTheScreensPixels) {
  ASSERT_TRUE(OnA2xScreen()) << kScaledScreens;
  cvtest::TempDir dir;
  cv::ThumbnailGrid g;
  g.SetShowTitle(true);
  g.SetShowCheckBox(true);
  g.SetColor(cv::controls::ToQColor(kCellColour));
  g.resize(419, 300);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  g.SetPictures(std::vector<std::string>{Stripes(dir, "stripes.bmp", 160, 120),
                                         SolidPicture(dir, "harbour at dusk.bmp", 8, 6, 0x204060)});
  g.SetCheckMark(1, true);
  g.WaitForThumbnails();
  // Thumbnails have the screen's pixels.
  ASSERT_NE(g.Thumbnail(0), nullptr);
  EXPECT_EQ(g.Thumbnail(0)->Width(), 160);
  EXPECT_EQ(g.Thumbnail(0)->Height(), 120);

  const QImage two = g.viewport()->grab().toImage();
  ASSERT_EQ(two.size(), g.viewport()->size() * 2);
  const QImage one = RenderAt1x(g.viewport());
  ASSERT_EQ(one.size(), g.viewport()->size());

  // The stripes survive at 2x; at 1x they are grey.
  const QRect thumbnail = QRect(g.CellRect(0, 0).topLeft() + QPoint(15, 15), QSize(80, 60)).adjusted(2, 2, -2, -2);
  EXPECT_GT(Detail(two, Twice(thumbnail)), 200);
  EXPECT_LT(Detail(one, thumbnail), 10);

  // The title is drawn at 2x: finer than the 1x pixels, which would cover 2 x 2 device
  // pixels of one colour each.
  const QRect cell = g.CellRect(1, 0);
  const QRect title(cell.left() + 10, cell.top() + g.PictureHeight() + 24, cell.width() - 10, 20);
  int finer = 0;
  for (int y = title.top(); y <= title.bottom(); ++y) {
    for (int x = title.left(); x <= title.right(); ++x) {
      const QRgb a = two.pixel(2 * x, 2 * y);
      finer += a != two.pixel(2 * x + 1, 2 * y) || a != two.pixel(2 * x, 2 * y + 1) ||
               a != two.pixel(2 * x + 1, 2 * y + 1);
    }
  }
  EXPECT_GT(finer, 20);

  // Frames, fills and check boxes are the 1x design with every pixel a sharp 2 x 2 block:
  // no colour between two neighbours, no edge moved.
  const int PH = g.PictureHeight();
  struct Area {
    const char* what;
    QRect r;  // in the cell
  } areas[] = {
      {"left of the frame, across its edge", QRect(0, 30, 15, 2)},
      {"top of the frame", QRect(20, 5, 60, 10)},
      {"below the frame", QRect(5, PH + 17, 90, 4)},
      {"check box with its tick", QRect(13, PH + 6, 11, 11)},
  };
  for (int col : {0, 1}) {
    for (const Area& a : areas) {
      SCOPED_TRACE(std::string(a.what) + (col ? ", unselected cell" : ", selected cell"));
      const QRect r = a.r.translated(g.CellRect(col, 0).topLeft());
      int differ = 0;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
          const QRgb want = one.pixel(x, y);
          for (int d = 0; d < 4; ++d) differ += two.pixel(2 * x + d % 2, 2 * y + d / 2) != want;
        }
      }
      EXPECT_EQ(differ, 0);
    }
  }
  // Across the unselected frame's left edge: the cell, the frame and the fill, nothing between.
  std::set<QRgb> levels;
  for (int x = 2 * (cell.left() + 5); x < 2 * (cell.left() + 14); ++x) {
    levels.insert(two.pixel(x, 2 * (cell.top() + 30)));
  }
  EXPECT_EQ(levels.size(), 3u);
}

TEST(HiDpi, PreviewShowsThePictureAtTheScreensPixels) {
  ASSERT_TRUE(OnA2xScreen()) << kScaledScreens;
  cvtest::TempDir dir;
  cv::PicturePreview p;
  p.resize(80, 60);
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  p.SetPicture(Stripes(dir, "stripes.bmp", 160, 120));
  EXPECT_EQ(p.Bitmap().Width(), 160);
  EXPECT_EQ(p.Bitmap().Height(), 120);
  const QImage two = p.grab().toImage();
  ASSERT_EQ(two.size(), QSize(160, 120));
  EXPECT_GT(Detail(two, QRect(2, 2, 156, 116)), 200);
  EXPECT_LT(Detail(RenderAt1x(&p), QRect(1, 1, 78, 58)), 10);
}
