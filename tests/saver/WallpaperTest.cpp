// The live wallpaper's desktop windows on the offscreen platform: one per screen that no input
// ends, the frame cap, still water on and off while it runs, and the end once its windows close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "saver/WallpaperMode.h"
#include "shell/ScreensaverProject.h"

namespace {

// A 64 x 48 project whose lower half is one wave layer over vertical stripes.
std::string WaterProject(const cvtest::TempDir& dir) {
  cv::Bitmap32 picture(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, (x / 2) % 2 ? 0x00FFFFFF : 0x00000080);
  cv::Bitmap32 mask(64, 48, cv::RegionPixelOf(0));
  for (int y = 24; y < 48; ++y)
    for (int x = 0; x < 64; ++x) mask.SetPixel(x, y, cv::RegionPixelOf(1));
  std::array<cv::WaveParams, 4> waves{};
  for (auto& w : waves) w.CycleDegrees = 360;
  waves[0] = {3, 5, 30, 1, 1, 1, 0, 0, 360, 0, 0};
  cv::WriteCvpFile(dir.file("lake.cvp"), cv::MakeCvpContent(picture, mask, waves, {0, 20, 10, 90, 10, 0}));
  return dir.file("lake.cvp");
}

cv::ScreensaverProject OneProject(const std::string& file) {
  cv::ScreensaverProject p;
  p.FileList.Add(file, true);
  p.Setting.Stretch = false;
  p.Setting.Duration = 60;
  p.Setting.ShowImageMode = 1;
  return p;
}

// Frames shown so far on the first screen, after the event loop has run for a while.
int FramesAfter(cv::Wallpaper& w, int ms) {
  QTest::qWait(ms);
  return w.Controller(0)->FramesShown();
}

TEST(Wallpaper, ADesktopWindowOnEveryScreenThatInputDoesNotEnd) {
  cvtest::TempDir dir;
  const cv::ScreensaverProject project = OneProject(WaterProject(dir));
  cv::Wallpaper wallpaper(project, cv::WallpaperOptions{});
  wallpaper.Start();
  ASSERT_EQ(wallpaper.Screens(), QGuiApplication::screens().size());
  for (int i = 0; i < wallpaper.Screens(); ++i) {
    QWidget* w = wallpaper.Window(i);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), QGuiApplication::screens()[i]->geometry());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnBottomHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_NEAR(wallpaper.Controller(i)->FrameRate(), 30.0, 0.01) << "the default cap";
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return wallpaper.Controller(0)->FramesShown() > 3; }, 10000)) << "the water runs";

  QWidget* w = wallpaper.Window(0);
  QTest::mouseMove(w, QPoint(10, 10));
  QTest::mouseMove(w, QPoint(300, 200));
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(300, 200));
  QTest::keyClick(w, Qt::Key_A);
  QTest::keyClick(w, Qt::Key_Escape);
  const int before = wallpaper.Controller(0)->FramesShown();
  EXPECT_GT(FramesAfter(wallpaper, 300), before) << "input did not end or stop it";
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(wallpaper.Closed());

  // A termination signal closes every window; the run ends once all are closed.
  bool ended = false;
  wallpaper.OnClosed([&] { ended = true; });
  for (int i = 0; i < wallpaper.Screens(); ++i) wallpaper.Window(i)->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
  EXPECT_TRUE(wallpaper.Closed());
}

// The wallpaper's show is the project's, as the full-screen show's: its pictures and their
// water's quality, without sound.
TEST(Wallpaper, ShowsTheProjectsPicturesInItsWaterQualityWithoutSound) {
  cvtest::TempDir dir;
  cv::ScreensaverProject project = OneProject(WaterProject(dir));
  project.FileList.Add(dir.file("off.cvp"), false);
  project.Setting.Sound = true;
  for (const int quality : {0, 1}) {
    project.Setting.WaterQuality = quality;
    const cv::ShowSetup setup = cv::WallpaperSetup(project, cv::WallpaperOptions{}, 7, 640, 480, 60.0, false);
    EXPECT_EQ(setup.ShowList, std::vector<std::string>{dir.file("lake.cvp")});
    EXPECT_EQ(setup.Water, quality == 1 ? cv::WaterQuality::Smooth : cv::WaterQuality::Classic) << quality;
    EXPECT_FALSE(setup.Settings.Sound);
    EXPECT_EQ(setup.Seed, 7u);
  }
}

TEST(Wallpaper, TheFrameCapNeverPassesTheRefreshRate) {
  cvtest::TempDir dir;
  const cv::ScreensaverProject project = OneProject(WaterProject(dir));
  const double refresh = QGuiApplication::primaryScreen()->refreshRate();
  const struct {
    int maxFps;
    double rate;
  } cases[] = {{12, 12.0}, {0, 0.0}, {10000, refresh >= 20 && refresh <= 500 ? refresh : 60.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxFps);
    cv::WallpaperOptions options;
    options.MaxFps = c.maxFps;
    cv::Wallpaper wallpaper(project, options);
    wallpaper.Start();
    EXPECT_NEAR(wallpaper.Controller(0)->FrameRate(), c.rate, 0.01);
  }
}

// Still water while it runs: the still picture stays on screen and no frame is drawn until it
// is turned off again; a screen started while it is on starts still.
TEST(Wallpaper, StillWaterStopsTheFramesUntilTurnedOff) {
  cvtest::TempDir dir;
  const cv::ScreensaverProject project = OneProject(WaterProject(dir));
  cv::Wallpaper wallpaper(project, cv::WallpaperOptions{});
  wallpaper.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return wallpaper.Controller(0)->FramesShown() > 3; }, 10000));

  wallpaper.SetStill(true);
  QTest::qWait(100);
  EXPECT_TRUE(wallpaper.Controller(0)->Still());
  const int frames = wallpaper.Controller(0)->FramesShown();
  EXPECT_EQ(FramesAfter(wallpaper, 400), frames) << "no frames while still";
  cv::PictureProject reference;
  reference.Load(project.FileList.Names[0]);
  const QImage shot = wallpaper.Window(0)->grab().toImage();
  const int x0 = (shot.width() - 64) / 2, y0 = (shot.height() - 48) / 2;
  int differ = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) differ += (shot.pixel(x0 + x, y0 + y) & 0xFFFFFF) != (reference.Picture.Pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(differ, 0) << "the still picture on screen";

  wallpaper.SetStill(false);
  EXPECT_GT(FramesAfter(wallpaper, 400), frames + 3) << "the water moves again";
  EXPECT_FALSE(wallpaper.Controller(0)->Still());

  cv::Wallpaper still(project, cv::WallpaperOptions{});
  still.SetStill(true);
  still.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return still.Controller(0)->Still(); }, 10000));
  const int first = still.Controller(0)->FramesShown();
  EXPECT_LE(first, 2) << "the still picture, not water frames";
  EXPECT_EQ(FramesAfter(still, 300), first);
}

}  // namespace
