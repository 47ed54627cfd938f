#include <QTest>

#include <gtest/gtest.h>

#include "controls/ControlSupport.h"
#include "common/ControlsTestUtil.h"
#include "controls/PicturePreview.h"
#include "image/BmpCodec.h"
#include "image/Resample.h"

using namespace browsetest;
using cv::PicturePreview;

TEST(Preview, ShowsPicturesSqueezedToTheControl) {
  cvtest::TempDir dir;
  // Left half red, right half blue, so the squeeze is visible at both ends.
  cv::Bitmap32 src(800, 600, 0xFF0000);
  for (int y = 0; y < 600; ++y)
    for (int x = 400; x < 800; ++x) src.SetPixel(x, y, 0x0000FF);
  cv::SaveBmpFile(dir.file("wide.bmp"), src);
  struct Case {
    std::string path;
    uint32_t left, right;
  } cases[] = {
      {dir.file("wide.bmp"), 0xFF0000, 0x0000FF},
      {HeaderProject(dir, "p.cvp", "P", 0x00FF00, 0x808000, false), 0x808000, 0x808000},
      {SolidPicture(dir, "j.jpg", 100, 50, 0x00FFFF), 0x00FFFF, 0x00FFFF},
      {SolidPicture(dir, "n.png", 100, 50, 0x8040C0), 0x8040C0, 0x8040C0},
      {SolidPicture(dir, "w.webp", 100, 50, 0x40C080), 0x40C080, 0x40C080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PicturePreview p;
    p.resize(298, 217);
    p.SetPicture(c.path);
    EXPECT_EQ(p.FileName(), c.path);
    ASSERT_EQ(p.Bitmap().Width(), 298);
    ASSERT_EQ(p.Bitmap().Height(), 217);
    auto near = [](uint32_t a, uint32_t b) {
      for (int s : {0, 8, 16})
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 8) return false;
      return true;
    };
    EXPECT_TRUE(near(p.Bitmap().Pixel(2, 108), c.left));
    EXPECT_TRUE(near(p.Bitmap().Pixel(295, 108), c.right));
    if (c.path.ends_with(".bmp")) {
      cv::Bitmap32 expected(298, 217, cv::kOpaqueWhite);
      cv::SmoothResize(src, expected);
      EXPECT_EQ(p.Bitmap(), expected);
    }
  }
}

TEST(Preview, ResizeScalesTheShownPicture) {
  cvtest::TempDir dir;
  PicturePreview p;
  p.resize(40, 30);
  p.SetPicture(SolidPicture(dir, "s.bmp", 10, 10, 0x204060));
  EXPECT_TRUE(p.Stretch);
  p.resize(120, 90);
  QImage shot = p.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(120, 90));
  // The bitmap made at load time (40 x 30), scaled up: its colours, not white or black.
  // Opaque pixels, shown as they are.
  EXPECT_EQ(shot.pixel(119, 89), p.Bitmap().Pixel(39, 29));
  EXPECT_EQ(shot.pixel(0, 0), p.Bitmap().Pixel(0, 0));
}

TEST(Preview, OtherExtensionsGiveWhiteAndReloadNeedsAPath) {
  cvtest::TempDir dir;
  PicturePreview p;
  p.resize(50, 40);
  p.Reload();  // nothing remembered: nothing happens
  EXPECT_TRUE(p.Bitmap().Empty());
  EXPECT_TRUE(p.FileName().empty());

  cvtest::WriteFile(dir.file("song.mp3"), std::string("ID3"));
  p.SetPicture(dir.file("song.mp3"));
  EXPECT_EQ(p.Bitmap(), cv::Bitmap32(50, 40, cv::kOpaqueWhite));
}

TEST(Preview, FailedLoadKeepsThePictureAndRemembersThePath) {
  cvtest::TempDir dir;
  PicturePreview p;
  p.resize(30, 20);
  const std::string good = SolidPicture(dir, "g.bmp", 5, 5, 0x112233);
  p.SetPicture(good);
  const cv::Bitmap32 shown = p.Bitmap();
  cvtest::WriteFile(dir.file("broken.cvp"), std::string("CV060697\x05\x00"));
  cvtest::WriteFile(dir.file("broken.gif"), std::string("GIF89a"));
  for (std::string bad : {dir.file("missing.jpg"), dir.file("broken.cvp"), dir.file("broken.gif")}) {
    SCOPED_TRACE(bad);
    EXPECT_ANY_THROW(p.SetPicture(bad));
    EXPECT_EQ(p.Bitmap(), shown);
    EXPECT_EQ(p.FileName(), bad);
    EXPECT_ANY_THROW(p.Reload());
  }
  // Reload loads the remembered path again at the control's current size.
  p.SetPicture(good);
  p.resize(60, 10);
  p.Reload();
  cv::Bitmap32 expected(60, 10, 0xFFFFFF);
  cv::SmoothResize(cv::Bitmap32(5, 5, 0x112233), expected);
  EXPECT_EQ(p.Bitmap(), expected);
}

namespace {

// Lets the GUI thread run until the preview's background load has arrived.
bool WaitForLoad(const PicturePreview& p) {
  for (int i = 0; i < 1000 && p.LoadPending(); ++i) QTest::qWait(5);
  return !p.LoadPending();
}

}  // namespace

// A load for a window about to appear: the path is remembered at once, nothing is decoded until
// the control is painted, and the picture, decoded on another thread, ends up exactly as a
// direct load shows it, at the size the control has when it arrives.
TEST(Preview, LoadSoonShowsWhatADirectLoadShows) {
  cvtest::TempDir dir;
  for (const std::string& path : {SolidPicture(dir, "s.bmp", 30, 20, 0x336699),
                                  HeaderProject(dir, "p.cvp", "P", 0x00FF00, 0x808000, false)}) {
    SCOPED_TRACE(path);
    PicturePreview direct;
    direct.resize(64, 48);
    direct.SetPicture(path);
    PicturePreview soon;
    soon.resize(20, 10);
    soon.LoadPictureSoon(path);
    EXPECT_EQ(soon.FileName(), path);
    QTest::qWait(20);
    EXPECT_TRUE(soon.LoadPending());  // not on screen: nothing decodes yet
    EXPECT_TRUE(soon.Bitmap().Empty());
    soon.resize(64, 48);  // the window's layout settles before the picture arrives
    soon.show();
    ASSERT_TRUE(WaitForLoad(soon));
    EXPECT_EQ(soon.Bitmap(), direct.Bitmap());
    EXPECT_EQ(soon.grab().toImage(), direct.grab().toImage());
  }
}

// A picture chosen while the first one still decodes wins, and a failure of a background load
// is reported through OnLoadError with the message a direct load throws, the shown picture
// staying.
TEST(Preview, LoadSoonGivesWayToLaterLoadsAndReportsFailures) {
  cvtest::TempDir dir;
  const std::string first = SolidPicture(dir, "first.bmp", 8, 8, 0xFF0000);
  const std::string second = SolidPicture(dir, "second.bmp", 8, 8, 0x0000FF);
  std::vector<std::string> errors;
  PicturePreview p;
  p.resize(16, 16);
  p.show();
  p.OnLoadError = [&](const std::string& m) { errors.push_back(m); };
  p.LoadPictureSoon(first);
  QCoreApplication::processEvents();  // painted: the first picture starts decoding
  p.LoadPicture(second);
  EXPECT_FALSE(p.LoadPending());
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(p.FileName(), second);
  EXPECT_EQ(p.Bitmap().Pixel(8, 8), cv::Rgb(0, 0, 255));

  cvtest::WriteFile(dir.file("broken.gif"), std::string("GIF89a"));
  p.LoadPictureSoon(dir.file("broken.gif"));
  ASSERT_TRUE(WaitForLoad(p));
  ASSERT_EQ(errors.size(), 1u);
  std::string thrown;
  try {
    PicturePreview().SetPicture(dir.file("broken.gif"));
  } catch (const std::exception& e) {
    thrown = e.what();
  }
  EXPECT_FALSE(thrown.empty());
  EXPECT_EQ(errors[0], thrown);
  EXPECT_EQ(p.Bitmap().Pixel(8, 8), cv::Rgb(0, 0, 255));
  EXPECT_EQ(p.FileName(), dir.file("broken.gif"));

  // A control closed while its picture decodes waits for the thread; nothing arrives later.
  auto gone = std::make_unique<PicturePreview>();
  gone->OnLoadError = [&](const std::string& m) { errors.push_back(m); };
  gone->show();
  gone->LoadPictureSoon(dir.file("broken.gif"));
  gone->repaint();
  gone.reset();
  QTest::qWait(20);
  QCoreApplication::processEvents();
  EXPECT_EQ(errors.size(), 1u);
}
