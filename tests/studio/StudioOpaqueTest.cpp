// The studio's views give the window system opaque pixels only (alpha 0xFF), as a Wayland
// compositor's buffer receives them: the mask canvas at several zooms with its overlay, its
// selection and the live water over it, and the water preview with its black bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "StudioTestUtil.h"
#include "picture/MaskEditing.h"
#include "picture/MaskSelection.h"
#include "studio/MaskCanvas.h"
#include "studio/StudioDocument.h"
#include "studio/WaterAnimation.h"
#include "studio/WaterPreview.h"

namespace {

using cv::studio::MaskCanvas;
using cv::studio::StudioDocument;

// Premultiplied ARGB that starts transparent, the format of a Wayland window's backing store.
QImage AsStore(QWidget& w) {
  QImage store(w.size(), QImage::Format_ARGB32_Premultiplied);
  store.fill(Qt::transparent);
  w.render(&store);
  return store;
}

// The pixels whose alpha is not 0xFF, read as the words lie in memory.
int64_t Transparent(const QImage& image, std::string& first) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (row[x] >> 24 != 0xFF && n++ == 0) first = std::to_string(x) + "," + std::to_string(y);
  }
  return n;
}

// A picture with a wave layer over its lower half and snow, so the live water moves.
std::string WaterProject(const cvtest::TempDir& dir) {
  const cv::Bitmap32 picture = studiotest::PatternPicture(160, 100);
  cv::Bitmap32 mask(160, 100, cv::RegionPixelOf(0));
  for (int y = 50; y < 100; ++y)
    for (int x = 0; x < 160; ++x) mask.SetPixel(x, y, cv::RegionPixelOf(1));
  std::array<cv::WaveParams, 4> waves{};
  for (auto& w : waves) w.CycleDegrees = 360;
  waves[0] = {3, 5, 30, 1, 1, 1, 0, 0, 360, 0, 0};
  return studiotest::WriteProject(dir, "w.cvp", picture, mask, waves, {cv::kWeatherSnow, 40, 10, 90, 10, 0});
}

TEST(StudioOpaque, CanvasAndPreviewShowOpaquePixelsOnly) {
  cvtest::TempDir dir;
  StudioDocument doc;
  doc.Open(WaterProject(dir));
  cv::studio::WaterAnimation animation(doc);
  animation.SetPlaying(false);
  animation.SetSeed(3);
  for (int i = 0; i < 4; ++i) animation.Step();

  MaskCanvas canvas(doc);
  canvas.resize(420, 300);
  canvas.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  canvas.SetOverlayOpacity(50);
  canvas.SetSelection(cv::SelectRect(doc.Picture().Width(), doc.Picture().Height(), {10, 10, 60, 40}));

  cv::studio::WaterPreview preview(animation);
  preview.resize(400, 120);  // wider than the frame: black bars beside it
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));

  struct View {
    const char* what;
    std::function<void()> set;
    QWidget* widget;
  };
  const View views[] = {
      {"canvas fitted, overlay and selection", [&] { canvas.ZoomToFit(); }, canvas.viewport()},
      {"canvas below 100 % (the smoothly shrunk picture)", [&] { canvas.SetZoom(0.37, {0, 0}); }, canvas.viewport()},
      {"canvas at 100 %", [&] { canvas.ZoomActualSize(); }, canvas.viewport()},
      {"canvas with the live water", [&] { canvas.ZoomToFit(); canvas.SetLiveFrame(&animation.Frame()); },
       canvas.viewport()},
      {"water preview", [] {}, &preview},
  };
  for (const View& v : views) {
    v.set();
    QApplication::processEvents();
    std::string first;
    const QImage store = AsStore(*v.widget);
    EXPECT_EQ(Transparent(store, first), 0) << v.what << ": first at " << first;
  }
  canvas.SetLiveFrame(nullptr);
}

}  // namespace
