// The saver window on the offscreen platform: exit rules, the show set-up paths, picture
// changes on a controlled tick counter, fades, load failures, the help key and the water
// sound across picture changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>

#include <webp/encode.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "image/GifCodec.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "platform/Platform.h"
#include "show/PictureLoader.h"
#include "saver/SaverWindow.h"
#include "saver/TerminationWatcher.h"
#include "shell/IniFile.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"
#include "water/WaterRenderer.h"
#include "water/WaterSurface.h"

namespace {

using cv::Bitmap32;
using cv::SaverWindow;

cv::Scene& SceneOf(SaverWindow& w) { return *w.Controller()->CurrentScene(); }

// A mono 16-bit WAV of silence-free noise, long enough to loop audibly.
std::vector<uint8_t> ShortWav() {
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { out.push_back(static_cast<uint8_t>(v)); out.push_back(static_cast<uint8_t>(v >> 8)); };
  const uint32_t n = 4410;
  out.insert(out.end(), {'R', 'I', 'F', 'F'}); put32(36 + 2 * n);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}); put32(16); put16(1); put16(1);
  put32(22050); put32(44100); put16(2); put16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'}); put32(2 * n);
  for (uint32_t i = 0; i < n; ++i) put16(static_cast<uint16_t>((i * 2654435761u) >> 20));
  return out;
}

// Picture files made for one test.
struct Fixture {
  cvtest::TempDir dir;

  std::string Plain(const std::string& name, uint32_t colour, int w = 40, int h = 30) {
    cv::SaveBmpFile(dir.file(name), Bitmap32(w, h, colour));
    return dir.file(name);
  }
  // A 64 x 48 project whose lower half is one wave layer; the picture has vertical stripes so
  // a sideways wave changes it.
  std::string Project(const std::string& name, const std::string& sound, int weather = 0) {
    Bitmap32 picture(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, (x / 2) % 2 ? 0x00FFFFFF : 0x00000080);
    Bitmap32 mask(64, 48, cv::RegionPixelOf(0));
    for (int y = 24; y < 48; ++y)
      for (int x = 0; x < 64; ++x) mask.SetPixel(x, y, cv::RegionPixelOf(1));
    std::array<cv::WaveParams, 4> waves{};
    for (auto& w : waves) w.CycleDegrees = 360;
    waves[0] = {3, 5, 30, 1, 1, 1, 0, 0, 360, 0, 0};
    cv::CvpContent c = cv::MakeCvpContent(picture, mask, waves, {weather, 20, 10, 90, 10, 0});
    c.SoundFile = sound;
    cv::WriteCvpFile(dir.file(name), c);
    return dir.file(name);
  }
  std::string Sound(const std::string& name) {
    cvtest::WriteFile(dir.file(name), ShortWav());
    return dir.file(name);
  }
};

// The run of a show started from the test program itself, with the display's frame rate.
cv::SaverOptions RunOptions() {
  cv::SaverOptions options;
  options.ProgramPath = cv::ExecutablePath();
  return options;
}

cv::ScreensaverProject MakeProject(const std::vector<std::string>& files, bool transition = false) {
  cv::ScreensaverProject p;
  for (const auto& f : files) p.FileList.Add(f, true);
  p.Setting.Stretch = false;
  p.Setting.Duration = 1;
  p.Setting.ShowImageMode = 1;
  p.Setting.Transition = transition;
  p.Setting.Music = false;
  return p;
}

// Accepts the next message box that opens and records its text.
void AnswerNextMessageBox(std::string& text) {
  QTimer::singleShot(0, [&text] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text().toStdString();
      box->accept();
    } else {
      AnswerNextMessageBox(text);
    }
  });
}

void Move(QWidget& w, int x, int y) {
  QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}
void Press(QWidget& w, Qt::MouseButton b) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), b, b,
                Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}
void Key(QWidget& w, int key, const QString& text) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&w, &e);
}

TEST(SaverWindow, ExitRules) {
  struct Case {
    const char* what;
    std::function<void(QWidget&)> input;
    bool closes;
  };
  auto moves = [](std::vector<std::pair<int, int>> points) {
    return [points](QWidget& w) { for (auto [x, y] : points) Move(w, x, y); };
  };
  const std::vector<Case> cases = {
      {"first five moves ignored", moves({{0, 0}, {500, 500}, {0, 0}, {300, 10}, {10, 300}}), false},
      {"creeping 2 px per event", moves({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {102, 102},
                                         {104, 100}, {106, 98}, {108, 96}, {110, 94}}), false},
      {"3 px after the skipped moves", moves({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {103, 100}}), true},
      {"3 px vertically", moves({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 50}, {50, 47}}), true},
      {"left button", [](QWidget& w) { Press(w, Qt::LeftButton); }, true},
      {"right button", [](QWidget& w) { Press(w, Qt::RightButton); }, true},
      {"letter", [](QWidget& w) { Key(w, Qt::Key_Q, "q"); }, true},
      {"escape", [](QWidget& w) { Key(w, Qt::Key_Escape, "\x1b"); }, true},
      {"space", [](QWidget& w) { Key(w, Qt::Key_Space, " "); }, true},
      {"arrow", [](QWidget& w) { Key(w, Qt::Key_Left, ""); }, false},
      {"shift", [](QWidget& w) { Key(w, Qt::Key_Shift, ""); }, false},
      {"F1", [](QWidget& w) { Key(w, Qt::Key_F1, ""); }, false},
  };
  Fixture fx;
  const std::string pic = fx.Plain("a.bmp", 0x00336699);
  for (const Case& c : cases) {
    cv::ScreensaverProject project = MakeProject({pic});
    SaverWindow w(project, RunOptions());
    w.show();
    ASSERT_TRUE(w.IdleInstalled()) << c.what;
    c.input(w);
    EXPECT_EQ(w.CloseRequests() > 0, c.closes) << c.what;
    EXPECT_EQ(w.isVisible(), !c.closes) << c.what;
  }
}

// F1 toggles the help flag and does not end the show; toggled off, the water starts again from
// the still picture: the next frame is the one a renderer draws over the still picture.
TEST(SaverWindow, HelpKeyRestartsTheWaterFromTheStillPictureWhenToggledOff) {
  Fixture fx;
  const std::string file = fx.Project("p.cvp", "");
  cv::ScreensaverProject project = MakeProject({file});
  SaverWindow w(project, RunOptions());
  w.show();
  ASSERT_FALSE(SceneOf(w).Plain());
  cv::PictureProject refProject;
  refProject.Load(file);
  refProject.SetSpeed(project.Setting.Speed);
  cv::WaterRenderer ref;
  ref.Start(refProject);
  for (int i = 0; i < 3; ++i) w.StepNow();
  EXPECT_TRUE(w.IdleInstalled());
  const Bitmap32 still = refProject.Picture;
  ASSERT_NE(w.ShownPicture(), still) << "the waves should have moved the water";
  Key(w, Qt::Key_F1, "");
  EXPECT_TRUE(w.Controller()->HelpToggle());
  Key(w, Qt::Key_F1, "");
  EXPECT_FALSE(w.Controller()->HelpToggle());
  EXPECT_TRUE(w.isVisible());
  w.StepNow();
  for (int i = 0; i < w.FramesDrawn() - 1; ++i) ref.NextFrame();
  ref.RestoreStill();
  ref.NextFrame();
  EXPECT_EQ(w.ShownPicture(), ref.DisplayFrame());
}

// The water's quality: the user's choice, else the screensaver's, else (a package made before
// the choice, without the key) classic, frame for frame as a classic renderer draws it.
TEST(SaverWindow, WaterQualityIsTheUsersElseTheScreensaversElseClassic) {
  using cv::WaterQuality;
  const struct {
    const char* package;  // the [Default] line of the package's settings, or none
    const char* user;     // the [Setting] line of the user settings, or none
    WaterQuality shown;
  } cases[] = {
      {nullptr, nullptr, WaterQuality::Classic},
      {"WaterQuality=1", nullptr, WaterQuality::Smooth},
      {"WaterQuality=0", nullptr, WaterQuality::Classic},
      {nullptr, "WaterQuality=1", WaterQuality::Smooth},
      {"WaterQuality=1", "WaterQuality=0", WaterQuality::Classic},
      {"WaterQuality=1", "WaterQuality=-1", WaterQuality::Smooth},  // as made
      {"WaterQuality=0", "WaterQuality=7", WaterQuality::Classic},  // not a choice: as made
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.package ? c.package : "no key") + ", user " + (c.user ? c.user : "none"));
    Fixture fx;
    const std::string file = fx.Project("p.cvp", "");
    cv::ScreensaverProject project = MakeProject({file});
    project.Setting.Load(cv::IniDocument(std::string("[Default]\r\n") + (c.package ? c.package : "") + "\r\n"));
    cvtest::WriteFile(fx.dir.file("user.ini"), std::string("[Setting]\r\n") + (c.user ? c.user : "") + "\r\n");
    cv::ApplyUserSettings(project, cv::UserSettingsLocation(fx.dir.file("user.ini")));
    SaverWindow w(project, RunOptions());
    w.show();
    ASSERT_FALSE(SceneOf(w).Plain());
    for (int i = 0; i < 4; ++i) w.StepNow();
    ASSERT_TRUE(SceneOf(w).Renderer());
    EXPECT_EQ(SceneOf(w).Renderer()->Quality(), c.shown);
    cv::PictureProject refProject;
    refProject.Load(file);
    refProject.SetSpeed(project.Setting.Speed);
    const std::unique_ptr<cv::WaterSurface> ref = cv::MakeWater(c.shown);
    ref->Start(refProject);
    for (int i = 0; i < w.FramesDrawn(); ++i) ref->NextFrame();
    ASSERT_NE(ref->DisplayFrame(), refProject.Picture) << "the water has not moved: the check shows nothing";
    EXPECT_EQ(w.ShownPicture(), ref->DisplayFrame());
  }
}

// Water frames drawn straight into the window's image, or into an image of the presenter's own
// that the toolkit draws, with and without weather: the water on screen is, frame for frame,
// what a renderer of the same project draws on its own (apart from weather particles).
TEST(SaverWindow, FramesOnScreenAreTheFramesTheRendererDraws) {
  struct Case {
    const char* what;
    int weather;
  };
  for (const bool direct : {true, false}) {
    for (const Case& c : {Case{"no weather", 0}, Case{"snow", 1}, Case{"rain", 2}}) {
      SCOPED_TRACE(direct ? "straight into the window's image" : "an image of its own");
      Fixture fx;
      const std::string file = fx.Project("p.cvp", "", c.weather);
      cv::ScreensaverProject project = MakeProject({file});
      SaverWindow w(project, RunOptions());
      w.SetDirectFrames(direct);
      w.show();
      ASSERT_FALSE(SceneOf(w).Plain()) << c.what;
      // Paints reach the window's image once the window is exposed.
      for (int i = 0; i < 200 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
      ASSERT_TRUE(w.windowHandle()->isExposed()) << c.what;
      // The water alone, drawn by a renderer of its own.
      cv::PictureProject refProject;
      refProject.Load(file);
      refProject.SetSpeed(project.Setting.Speed);
      refProject.Weather.Kind = 0;
      cv::WaterRenderer ref;
      ref.Start(refProject);
      const int pw = ref.DisplayFrame().Width(), ph = ref.DisplayFrame().Height();
      const cv::DisplayOffset at = cv::DrawOffset(false, project.Setting.Proportional, w.width(), w.height(), pw, ph);
      ASSERT_GT(at.X, 0) << "the picture should sit inside the window, off its corner";

      // Steps of the window (some may also come from its timer while events are processed:
      // every step draws one frame), then the reference brought to the same frame.
      int refFrames = 0;
      auto step = [&](int steps) {
        for (int i = 0; i < steps; ++i) w.StepNow();
        for (; refFrames < w.FramesDrawn(); ++refFrames) ref.NextFrame();
      };
      auto check = [&](const char* stage) {
        const QImage grabbed = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto* store = static_cast<const QImage*>(w.backingStore()->paintDevice());
        const Bitmap32 picture = w.ShownPicture();
        int particles = 0;
        for (int y = 0; y < ph; ++y) {
          for (int x = 0; x < pw; ++x) {
            // The window's own image, alpha byte included: a compositor reads it.
            const uint32_t shown = store->pixel(at.X + x, at.Y + y);
            ASSERT_EQ(shown >> 24, 0xFFu) << c.what << ", " << stage << ": not opaque at " << x << "," << y;
            ASSERT_EQ(grabbed.pixel(at.X + x, at.Y + y), shown) << c.what << ", " << stage << " at " << x << "," << y;
            ASSERT_EQ(picture.Pixel(x, y), shown) << c.what << ", " << stage << ": the picture kept for a fade at " << x << "," << y;
            const uint32_t water = ref.DisplayFrame().Pixel(x, y);
            if (shown == water) continue;
            const int r = cv::RedOf(shown), g = cv::GreenOf(shown), b = static_cast<int>(shown & 0xFF);
            ASSERT_TRUE(c.weather != 0 && r == g && g == b && g >= 150)
                << c.what << ", " << stage << ": pixel " << x << "," << y << " is " << std::hex << shown
                << ", the water there " << water;
            ++particles;
          }
        }
        if (c.weather != 0) EXPECT_GT(particles, 0) << c.what << ", " << stage << ": no weather drawn";
      };

      step(4);
      ASSERT_NE(ref.DisplayFrame(), refProject.Picture) << "the water has not moved: the check shows nothing";
      EXPECT_EQ(w.DirectFramesDrawn() >= 3, direct) << c.what;
      check("first frames");
      step(5);
      check("later frames");
      // The renderer draws into the presenter's images only: no frame of its own is kept.
      EXPECT_EQ(&SceneOf(w).Renderer()->DisplayFrame(), &SceneOf(w).Project()->Picture) << c.what;
    }
  }
}

TEST(SaverWindow, NothingSelectedShowsTheErrorAndStaysBlack) {
  Fixture fx;
  cv::ScreensaverProject project = MakeProject({fx.Plain("a.bmp", 0x00FF0000)});
  project.FileList.SetEnabled(0, false);
  std::string text;
  AnswerNextMessageBox(text);
  SaverWindow w(project, RunOptions());
  w.show();
  EXPECT_EQ(text, "Unable to run screensaver.\r\nPlease configure!");
  EXPECT_FALSE(w.IdleInstalled());
  EXPECT_NE(w.cursor().shape(), Qt::BlankCursor);
  EXPECT_EQ(w.grab().toImage().pixel(400, 300) & 0xFFFFFF, 0u);
  Key(w, Qt::Key_A, "a");
  EXPECT_FALSE(w.isVisible());
}

TEST(SaverWindow, EmptyListShowsNoWindow) {
  cv::ScreensaverProject project;
  std::string text;
  AnswerNextMessageBox(text);
  cv::RunScreenSaver(project, RunOptions());
  EXPECT_EQ(text, "No image found in Images List.");
}

TEST(SaverWindow, RunSinglePictureShowsThatPictureOnly) {
  // The user settings file beside the program decides the size: fitted to the screen with
  // "ImageSize=1", its own 100 x 80 (black around it) without the file.
  for (const bool fitted : {false, true}) {
    SCOPED_TRACE(fitted ? "fitted" : "own size");
    Fixture fx;
    cv::ScreensaverProject project = MakeProject({fx.Plain("a.bmp", 0x00FF0000), fx.Plain("b.bmp", 0x0000FF00)});
    project.Setting.Music = true;
    project.Setting.MusicFile = fx.Sound("m.wav");
    const std::string wanted = fx.Plain("c.bmp", 0x000000FF, 100, 80);
    cv::SaverOptions options;
    options.ProgramPath = fx.dir.file("Ocean.scr");
    cvtest::WriteFile(options.ProgramPath, std::string("engine"));
    if (fitted) cvtest::WriteFile(fx.dir.file("Ocean.ini"), std::string("[Setting]\r\nImageSize=1\r\n"));
    std::vector<std::string> shown;
    uint32_t centre = 0, corner = 0x123456;  // corner: an eighth in from the top left
    bool music = true;
    QTimer::singleShot(100, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* w = dynamic_cast<SaverWindow*>(top); w && w->isVisible()) {
          shown = w->Show()->ShowList();
          const QImage screen = w->grab().toImage();
          centre = screen.pixel(w->width() / 2, w->height() / 2) & 0xFFFFFF;
          corner = screen.pixel(w->width() / 8, w->height() / 8) & 0xFFFFFF;
          music = w->Music() != nullptr;
          Key(*w, Qt::Key_X, "x");
        }
      }
    });
    cv::RunSinglePicture(project, wanted, options);
    EXPECT_EQ(shown, std::vector<std::string>{wanted});
    EXPECT_EQ(centre, 0x0000FFu);
    EXPECT_EQ(corner, fitted ? 0x0000FFu : 0u);
    EXPECT_FALSE(music);
  }
}

// A window whose tick counter the test moves; each read of the counter can also advance it,
// which makes every fade step take that long.
struct TickedWindow {
  uint32_t now = 5000;
  uint32_t stepPerRead = 0;
  cv::ScreensaverProject project;
  std::unique_ptr<SaverWindow> w;
  // background: pictures are made on the loading thread, whose loads pass through gate.
  // hosted: the show takes the window's size and follows its changes. direct: frames and fades
  // go straight into the window's image.
  explicit TickedWindow(cv::ScreensaverProject p, bool background = false, cv::PictureLoader::Gate gate = {},
                        bool hosted = false, bool direct = false)
      : project(std::move(p)) {
    w = std::make_unique<SaverWindow>(project, RunOptions(), [this] { return now += stepPerRead; });
    w->SetBackgroundLoads(background);
    w->SetDirectFrames(direct);
    w->SetHosted(hosted);
    if (gate) w->SetLoadGate(std::move(gate));
    w->show();
  }
  void Pass() {
    w->StepNow();
  }
  uint32_t Centre() { return w->grab().toImage().pixel(w->width() / 2, w->height() / 2) & 0xFFFFFF; }
};

TEST(SaverWindow, PictureChangesWithCutAndFailures) {
  Fixture fx;
  TickedWindow t(MakeProject({fx.Plain("a.bmp", 0x00FF0000), fx.dir.file("gone.cvp"),
                              fx.Plain("bad.jpg", 0), fx.Plain("d.bmp", 0x0000FF00)}));
  cvtest::WriteFile(fx.dir.file("bad.jpg"), std::string("not a jpeg"));
  t.Pass();
  EXPECT_EQ(t.Centre(), 0xFF0000u);
  t.now += 999;
  t.Pass();
  EXPECT_EQ(t.w->Show()->CurrentFile(), fx.dir.file("a.bmp"));
  // A missing project: the change happens (new start tick) but nothing is loaded.
  t.now += 1;
  t.Pass();
  EXPECT_EQ(t.w->Show()->CurrentFile(), fx.dir.file("gone.cvp"));
  EXPECT_EQ(t.w->Show()->LastLoaded(), fx.dir.file("a.bmp"));
  EXPECT_EQ(t.w->Show()->LastChangeTick(), t.now);
  // An undecodable picture: the pass is dropped and the very next pass moves on.
  t.now += 1000;
  t.Pass();
  EXPECT_EQ(t.w->Show()->CurrentFile(), fx.dir.file("bad.jpg"));
  EXPECT_NE(t.w->Show()->LastChangeTick(), t.now);
  t.Pass();
  EXPECT_EQ(t.w->Show()->CurrentFile(), fx.dir.file("d.bmp"));
  EXPECT_EQ(t.Centre(), 0x00FF00u);
  // Outside the 40 x 30 picture the screen is black.
  EXPECT_EQ(t.w->grab().toImage().pixel(10, 10) & 0xFFFFFF, 0u);
}

// Every format of the picture table reaches the screen the same way: a picture whose left half
// and right half differ, shown at its own size in the middle of the screen.
TEST(SaverWindow, PlainPicturesOfEveryFormatAreShown) {
  Fixture fx;
  Bitmap32 halves(40, 30, 0x00D02010);
  for (int y = 0; y < 30; ++y)
    for (int x = 20; x < 40; ++x) halves.SetPixel(x, y, 0x001040E0);
  std::vector<uint8_t> webp;
  {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(halves.Pixel(x, y) >> shift));
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGB(rgb.data(), 40, 30, 40 * 3, &out);
    webp.assign(out, out + size);
    WebPFree(out);
  }
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {{"a.png", cv::EncodePng(halves)}, {"b.webp", webp}, {"c.jpg", cv::EncodeJpeg(halves, 95)},
               {"d.bmp", cv::EncodeBmp(halves)}, {"e.gif", cv::EncodeGif(halves)}};
  std::vector<std::string> paths;
  for (const auto& f : files) {
    cvtest::WriteFile(fx.dir.file(f.name), f.bytes);
    paths.push_back(fx.dir.file(f.name));
  }
  TickedWindow t(MakeProject(paths));
  auto near = [](uint32_t got, uint32_t want) {
    for (int s : {0, 8, 16})
      if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 8) return false;
    return true;
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    if (i > 0) t.now += 1000;
    t.Pass();
    ASSERT_EQ(t.w->Show()->CurrentFile(), paths[i]);
    EXPECT_EQ(t.w->Show()->LastLoaded(), paths[i]);
    const QImage screen = t.w->grab().toImage();
    const int cx = t.w->width() / 2, cy = t.w->height() / 2;
    EXPECT_TRUE(near(screen.pixel(cx - 10, cy) & 0xFFFFFF, 0xD02010)) << std::hex << screen.pixel(cx - 10, cy);
    EXPECT_TRUE(near(screen.pixel(cx + 10, cy) & 0xFFFFFF, 0x1040E0)) << std::hex << screen.pixel(cx + 10, cy);
    EXPECT_EQ(screen.pixel(cx, cy - 20) & 0xFFFFFF, 0u);  // above the picture: black
  }
}

// The fade runs one step per pass; the first step's time decides how many follow (a first
// step quicker than a display frame counts as one frame).
TEST(SaverWindow, FadeStepsFollowTheFirstStepTime) {
  struct Case {
    uint32_t stepMs;
    int frames;  // frames the fade draws: the first step plus 2000 / stepMs
  };
  for (const Case c : {Case{1000, 3}, Case{400, 6}, Case{2500, 1}}) {
    Fixture fx;
    TickedWindow t(MakeProject({fx.Plain("a.bmp", 0x00FF0000), fx.Plain("b.bmp", 0x000000FF)}, true));
    t.Pass();
    const int before = t.w->FramesDrawn();
    t.now += 1000;
    t.stepPerRead = c.stepMs;
    t.Pass();  // the change and the fade's first step
    t.stepPerRead = 0;
    ASSERT_TRUE(t.w->Controller()->Fading()) << c.stepMs;
    EXPECT_EQ(t.w->FramesDrawn() - before, 1) << c.stepMs;
    int passes = 0;
    while (t.w->Controller()->Fading() && passes < 100) {
      t.Pass();
      ++passes;
    }
    EXPECT_FALSE(t.w->Controller()->Fading());
    // The picture's display time starts when the fade has ended.
    EXPECT_EQ(t.w->Show()->LastChangeTick(), t.now) << c.stepMs;
    t.Pass();
    // The fade's frames and the picture once after it.
    EXPECT_EQ(t.w->FramesDrawn() - before, c.frames + 1) << c.stepMs;
    EXPECT_EQ(t.Centre(), 0x0000FFu) << c.stepMs;
  }
}

// A plain picture is drawn once and then the passes draw nothing until it changes; a water
// project draws every pass.
TEST(SaverWindow, StillPictureIsDrawnOnceUntilItChanges) {
  Fixture fx;
  TickedWindow t(MakeProject({fx.Plain("a.bmp", 0x00FF0000), fx.Project("p.cvp", ""), fx.Plain("b.bmp", 0x0000FF00)}));
  t.Pass();
  const int first = t.w->FramesDrawn();
  EXPECT_TRUE(t.w->Controller()->Still());
  for (int i = 0; i < 5; ++i) t.Pass();
  EXPECT_EQ(t.w->FramesDrawn(), first);
  EXPECT_EQ(t.Centre(), 0xFF0000u);  // an expose still paints it
  t.now += 1000;
  t.Pass();
  EXPECT_FALSE(t.w->Controller()->Still());
  for (int i = 0; i < 3; ++i) t.Pass();
  EXPECT_EQ(t.w->FramesDrawn(), first + 4);
  t.now += 1000;
  t.Pass();
  EXPECT_EQ(t.w->FramesDrawn(), first + 5);
  EXPECT_TRUE(t.w->Controller()->Still());
  t.Pass();
  EXPECT_EQ(t.w->FramesDrawn(), first + 5);
  EXPECT_EQ(t.Centre(), 0x00FF00u);
}

TEST(SaverWindow, WaterSoundAcrossPictureChanges) {
  Fixture fx;
  const std::string sound = fx.Sound("s.wav");
  TickedWindow t(MakeProject({fx.Project("p1.cvp", sound), fx.Project("p2.cvp", sound, 2),
                              fx.Plain("x.bmp", 0x00808080), fx.Project("p3.cvp", sound)}));
  const cv::WaterSound* water = t.w->WaterSoundPlayer();
  ASSERT_TRUE(water->Playing()) << "dummy audio driver did not open";
  EXPECT_EQ(water->StartCount(), 1);
  struct Step {
    bool playing;
    int starts;
  };
  // p2 has the same sound (and rain): the loop goes on; the plain picture stops it; p3 starts
  // it anew.
  for (const Step s : {Step{true, 1}, Step{false, 1}, Step{true, 2}}) {
    t.now += 1000;
    t.Pass();
    EXPECT_EQ(water->Playing(), s.playing) << t.w->Show()->CurrentFile();
    EXPECT_EQ(water->StartCount(), s.starts) << t.w->Show()->CurrentFile();
  }
}

// The window as a screen sees it: every paint sends only its region (what Qt flushes to the
// window system), so screen_ keeps the store's pixels of the painted regions alone.
class WatchedWindow : public SaverWindow {
 public:
  using SaverWindow::SaverWindow;
  QImage screen;
  int64_t pictureArea = 0;  // pixels of the picture the last paint sent
  QRect picture;

 protected:
  void paintEvent(QPaintEvent* e) override {
    SaverWindow::paintEvent(e);
    const auto* store = static_cast<const QImage*>(backingStore()->paintDevice());
    if (screen.size() != store->size()) {
      screen = QImage(store->size(), QImage::Format_RGB32);
      screen.fill(0x00ABCDEFu);  // never a pixel the window draws (those are opaque)
    }
    pictureArea = 0;
    for (const QRect& r : e->region()) {
      for (int y = r.top(); y <= r.bottom(); ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(store->constScanLine(y)) + r.left(), r.width(),
                    reinterpret_cast<uint32_t*>(screen.scanLine(y)) + r.left());
      const QRect in = r & picture;
      pictureArea += int64_t{in.width()} * in.height();
    }
  }
};

// Water with rain or snow sends the water's rows and the tiles around the particles, not the
// whole picture, and the screen still shows every frame: each pixel of the window's image a
// frame changed was in the region sent (the frames drawn straight into the image, the copied
// ones with the frame-rate overlay drawn over the screen, and a picture smaller than the
// window with particles leaving and re-entering at its edges).
TEST(SaverWindow, FramesSendOnlyTheirRegionAndTheScreenKeepsUp) {
  struct Case {
    const char* what;
    int weather;
    bool direct, overlay;
  };
  for (const Case& c : {Case{"snow, straight", 1, true, false}, Case{"rain, straight", 2, true, false},
                        Case{"snow, copied", 1, false, false}, Case{"rain, copied, overlay", 2, false, true},
                        Case{"snow, overlay", 1, true, true}}) {
    Fixture fx;
    const std::string file = fx.Project("p.cvp", "", c.weather);
    cv::ScreensaverProject project = MakeProject({file});
    cv::SaverOptions options = RunOptions();
    options.FpsOverlay = c.overlay;
    WatchedWindow w(project, options);
    w.SetDirectFrames(c.direct);
    w.show();
    for (int i = 0; i < 200 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(w.windowHandle()->isExposed()) << c.what;
    ASSERT_FALSE(SceneOf(w).Plain()) << c.what;
    cv::WaterSurface* renderer = SceneOf(w).Renderer();
    // Small tiles that cost nothing, so the particles' tiles leave most of the sky out.
    renderer->Region().TileWidth = renderer->Region().TileHeight = 4;
    renderer->Region().RectCost = 0;
    renderer->Region().MaxPercent = 100;
    const int pw = SceneOf(w).Width(), ph = SceneOf(w).Height();
    const cv::DisplayOffset at = cv::DrawOffset(false, project.Setting.Proportional, w.width(), w.height(), pw, ph);
    ASSERT_GT(at.X, 0) << "the picture should sit inside the window";
    w.picture = QRect(at.X, at.Y, pw, ph);
    int64_t leastSent = int64_t{pw} * ph;
    for (int pass = 0; pass < 40; ++pass) {
      const int directBefore = w.DirectFramesDrawn();
      w.StepNow();
      const bool direct = w.DirectFramesDrawn() > directBefore;
      ASSERT_EQ(direct, c.direct && !c.overlay) << c.what << ", pass " << pass;
      if (pass > 0) leastSent = std::min(leastSent, w.pictureArea);
      const auto* store = static_cast<const QImage*>(w.backingStore()->paintDevice());
      ASSERT_EQ(w.screen.size(), store->size());
      for (int y = 0; y < store->height(); ++y)
        for (int x = 0; x < store->width(); ++x)
          ASSERT_EQ(w.screen.pixel(x, y), store->pixel(x, y))
              << c.what << ", pass " << pass << ": changed at " << x << "," << y << " but not sent";
      if (!direct) {
        const Bitmap32 frame = w.ShownPicture();
        for (int y = 0; y < ph; ++y)
          for (int x = 0; x < pw; ++x)
            ASSERT_EQ(w.screen.pixel(at.X + x, at.Y + y), frame.Pixel(x, y))
                << c.what << ", pass " << pass << ": the frame at " << x << "," << y << " not on screen";
      }
    }
    EXPECT_LT(leastSent, int64_t{pw} * ph) << c.what << ": every frame sent the whole picture";
  }
}

// Holds the loads of chosen files on the loading thread until the test lets them go, and
// records which loads reached it. A load given up is not waited for by the window, so its
// thread may still be in the gate when the test has moved on: the gate's state is shared with
// the threads, and the gate lets every load go when it ends.
struct LoadGate {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> held;
    std::vector<std::string> reached;
    std::vector<std::string> passed;  // loads let through (or held past the limit)
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  ~LoadGate() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->held.clear();
    state->changed.notify_all();
  }
  void Hold(const std::string& file) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->held.insert(file);
  }
  void Release(const std::string& file) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->held.erase(file);
    state->changed.notify_all();
  }
  bool Reached(const std::string& file) { return Reaches(file) > 0; }
  int Reaches(const std::string& file) {
    std::lock_guard<std::mutex> lock(state->mutex);
    return static_cast<int>(std::count(state->reached.begin(), state->reached.end(), file));
  }
  int Passes(const std::string& file) {
    std::lock_guard<std::mutex> lock(state->mutex);
    return static_cast<int>(std::count(state->passed.begin(), state->passed.end(), file));
  }
  // The gate function for SaverWindow::SetLoadGate.
  cv::PictureLoader::Gate Function() {
    return [s = state](const std::string& file) {
      std::unique_lock<std::mutex> lock(s->mutex);
      s->reached.push_back(file);
      s->changed.notify_all();
      // Held at most for seconds, so a window that waits for a held load fails the test
      // instead of hanging it.
      s->changed.wait_for(lock, std::chrono::seconds(20), [&] { return s->held.count(file) == 0; });
      s->passed.push_back(file);
    };
  }
};

// Runs step until it returns true, letting the loading thread work in between; false when it
// never did (the loading thread is given seconds, far beyond any load of these small files).
bool Eventually(const std::function<bool()>& step) {
  for (int i = 0; i < 2000; ++i) {
    if (step()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A picture change whose picture is made on the loading thread: while it is held there the
// current picture goes on (the water draws a new frame every pass) and nothing of the show
// changes; once it is ready the next pass swaps it in and starts the fade (or, for a missing
// project, changes nothing but the display time; for a failing load, drops the pass and moves
// on to the following picture, again made on the loading thread).
TEST(SaverWindow, BackgroundLoadHandsThePictureOverWhenReady) {
  struct Case {
    const char* what;
    std::string held;  // the file of the second picture
    bool fades;
    std::string shownAfter;  // LastLoaded once the change has settled
    uint32_t centreAfter;
  };
  Fixture fx;
  const std::string water = fx.Project("p.cvp", "");
  const std::string red = fx.Plain("red.bmp", 0x00FF0000, 60, 40), green = fx.Plain("green.bmp", 0x0000FF00, 60, 40);
  cvtest::WriteFile(fx.dir.file("bad.jpg"), std::string("not a jpeg"));
  const Case cases[] = {
      {"slow load", red, true, red, 0xFF0000u},
      {"missing project", fx.dir.file("gone.cvp"), false, water, 0},
      {"failing load", fx.dir.file("bad.jpg"), true, green, 0x00FF00u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadGate gate;
    gate.Hold(c.held);
    cv::ScreensaverProject project = MakeProject({water, c.held, green}, true);
    project.Setting.Duration = 2;
    TickedWindow t(std::move(project), true, gate.Function());
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return t.w->Show()->LastLoaded() == water;
    }));
    ASSERT_FALSE(SceneOf(*t.w).Plain());
    const uint32_t shownSince = t.w->Show()->LastChangeTick();

    t.now += 2000;
    t.Pass();
    ASSERT_TRUE(Eventually([&] { return gate.Reached(c.held); }));
    for (int i = 0; i < 3; ++i) {
      const Bitmap32 before = t.w->ShownPicture();
      const int frames = t.w->FramesDrawn();
      t.Pass();
      EXPECT_TRUE(t.w->Loading());
      EXPECT_EQ(t.w->FramesDrawn(), frames + 1);
      EXPECT_NE(t.w->ShownPicture(), before) << "the water stopped while the next picture loads";
      EXPECT_FALSE(t.w->Controller()->Fading());
      EXPECT_FALSE(SceneOf(*t.w).Plain());
      EXPECT_EQ(t.w->Show()->LastLoaded(), water);
      EXPECT_EQ(t.w->Show()->CurrentFile(), c.held);
      EXPECT_EQ(t.w->Show()->LastChangeTick(), shownSince);
    }

    gate.Release(c.held);
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return t.w->Show()->LastChangeTick() != shownSince;
    }));
    EXPECT_FALSE(t.w->Loading());
    EXPECT_EQ(t.w->Controller()->Fading(), c.fades);
    EXPECT_EQ(t.w->Show()->LastLoaded(), c.shownAfter);
    for (int i = 0; i < 500 && t.w->Controller()->Fading(); ++i) t.Pass();
    ASSERT_FALSE(t.w->Controller()->Fading());
    if (c.centreAfter != 0) EXPECT_EQ(t.Centre(), c.centreAfter);
    // The display time of the picture shown starts once its change is done.
    EXPECT_EQ(t.w->Show()->LastChangeTick(), t.now);
  }
}

// Closing or destroying the window while a picture is being made neither crashes nor waits
// for ever: the load is told to stop, its thread ends and what it made is dropped (the
// sanitizers see any leak or use after free).
TEST(SaverWindow, ClosingDuringABackgroundLoad) {
  enum class End { Close, Destroy };
  struct Case {
    const char* what;
    bool firstPicture;  // the load held is the first picture's, else a change's
    End end;
  };
  const Case cases[] = {
      {"close during the first picture", true, End::Close},
      {"close during a change", false, End::Close},
      {"destroy during a change", false, End::Destroy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    const std::string first = fx.Project("p.cvp", ""), second = fx.Plain("b.bmp", 0x000000FF);
    LoadGate gate;
    gate.Hold(c.firstPicture ? first : second);
    TickedWindow t(MakeProject({first, second}, true), true, gate.Function());
    if (!c.firstPicture) {
      ASSERT_TRUE(Eventually([&] {
        t.Pass();
        return t.w->Show()->LastLoaded() == first;
      }));
      t.now += 1000;
      t.Pass();
    }
    const std::string& held = c.firstPicture ? first : second;
    ASSERT_TRUE(Eventually([&] { return gate.Reached(held); }));
    ASSERT_TRUE(t.w->Loading());
    // The load goes on once the window has begun to close (or before: either way it is dropped).
    std::thread release([&] { gate.Release(held); });
    if (c.end == End::Close) {
      t.w->close();
      EXPECT_FALSE(t.w->isVisible());
      EXPECT_FALSE(t.w->Loading());
      EXPECT_EQ(t.w->Show(), nullptr);
    } else {
      t.w.reset();
    }
    release.join();
  }
}

// Input ends the show while a picture is being made, without waiting for it: the load is held
// on the loading thread (as a slow decode holds it) for the whole input, and the window has
// closed when the input's event returns. (Measured here: 60 to 230 us from the event to the
// close, with the sanitizers; the bound below only catches a wait for the load.)
TEST(SaverWindow, InputEndsTheShowWhileAPictureIsBeingMade) {
  struct Case {
    const char* what;
    std::function<void(QWidget&)> input;
    bool firstPicture;  // the load held is the first picture's, else a change's
  };
  const std::vector<Case> cases = {
      {"key during the first picture", [](QWidget& w) { Key(w, Qt::Key_Q, "q"); }, true},
      {"button during the first picture", [](QWidget& w) { Press(w, Qt::LeftButton); }, true},
      {"movement during the first picture",
       [](QWidget& w) {
         for (int i = 0; i < 7; ++i) Move(w, 10 + 10 * i, 10);
       },
       true},
      {"key during a change", [](QWidget& w) { Key(w, Qt::Key_Escape, "\x1b"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    const std::string first = fx.Plain("a.bmp", 0x00FF0000), second = fx.Plain("b.bmp", 0x000000FF);
    const std::string held = c.firstPicture ? first : second;
    LoadGate gate;
    gate.Hold(held);
    TickedWindow t(MakeProject({first, second}), true, gate.Function());
    if (!c.firstPicture) {
      ASSERT_TRUE(Eventually([&] {
        t.Pass();
        return t.w->Show()->LastLoaded() == first;
      }));
      t.now += 1000;
      t.Pass();
    }
    ASSERT_TRUE(Eventually([&] { return gate.Reached(held); }));
    ASSERT_TRUE(t.w->Loading());
    const auto start = std::chrono::steady_clock::now();
    c.input(*t.w);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(t.w->isVisible());
    EXPECT_EQ(gate.Passes(held), 0) << "the close waited for the load";
    EXPECT_LT(took, std::chrono::seconds(2));
    // The window goes too while the load is still held; the load ends on its own later.
    t.w.reset();
    EXPECT_EQ(gate.Passes(held), 0);
  }
}

// SIGTERM ends the show while its first picture is held on the loading thread: the window
// closes from the signal's pipe without waiting for the load, which is left running (the
// program then ends without waiting for it either). Measured here: 0.3 to 1 ms from the signal
// to the close, with the sanitizers.
TEST(SaverWindow, SigtermEndsTheShowWhileAPictureIsBeingMade) {
  Fixture fx;
  const std::string first = fx.Plain("a.bmp", 0x00FF0000);
  LoadGate gate;
  gate.Hold(first);
  cv::TerminationWatcher watcher;
  TickedWindow t(MakeProject({first}), true, gate.Function());
  ASSERT_TRUE(Eventually([&] { return gate.Reached(first); }));
  QEventLoop loop;
  struct HideWatcher : QObject {
    QEventLoop& loop;
    explicit HideWatcher(QEventLoop& l) : loop(l) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide) loop.quit();
      return false;
    }
  } hidden(loop);
  t.w->installEventFilter(&hidden);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  const auto start = std::chrono::steady_clock::now();
  raise(SIGTERM);
  loop.exec();
  const auto took = std::chrono::steady_clock::now() - start;
  t.w->removeEventFilter(&hidden);
  EXPECT_FALSE(t.w->isVisible());
  EXPECT_TRUE(watcher.Terminating());
  EXPECT_EQ(gate.Passes(first), 0) << "the close waited for the load";
  EXPECT_GT(cv::LoadsLeftRunning(), 0);
  EXPECT_LT(took, std::chrono::seconds(2));
}

// The first picture, made while the window appears: the screen stays black and no frame is
// drawn until it is ready; then it is shown (and the music starts). An error of the first
// picture is shown as before and the window stays black without passes.
TEST(SaverWindow, FirstPictureMadeInTheBackground) {
  Fixture fx;
  const std::string blue = fx.Plain("blue.bmp", 0x000000FF, 100, 80);
  {
    LoadGate gate;
    gate.Hold(blue);
    cv::ScreensaverProject project = MakeProject({blue});
    project.Setting.Music = true;
    project.Setting.MusicFile = fx.Sound("m.wav");
    TickedWindow t(std::move(project), true, gate.Function());
    ASSERT_TRUE(Eventually([&] { return gate.Reached(blue); }));
    for (int i = 0; i < 3; ++i) t.Pass();
    EXPECT_TRUE(t.w->Loading());
    EXPECT_EQ(t.w->FramesDrawn(), 0);
    EXPECT_EQ(t.Centre(), 0u);
    EXPECT_EQ(t.w->Music(), nullptr);
    EXPECT_TRUE(t.w->Show()->LastLoaded().empty());
    gate.Release(blue);
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return t.w->FramesDrawn() > 0;
    }));
    EXPECT_EQ(t.w->Show()->LastLoaded(), blue);
    EXPECT_EQ(t.Centre(), 0x0000FFu);
    EXPECT_NE(t.w->Music(), nullptr);
    EXPECT_TRUE(t.w->IdleInstalled());
  }
  {
    cvtest::WriteFile(fx.dir.file("bad.jpg"), std::string("not a jpeg"));
    TickedWindow t(MakeProject({fx.dir.file("bad.jpg")}), true);
    std::string text;
    AnswerNextMessageBox(text);
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return !text.empty();
    }));
    EXPECT_FALSE(t.w->IdleInstalled());
    EXPECT_EQ(t.w->FramesDrawn(), 0);
    EXPECT_EQ(t.Centre(), 0u);
    EXPECT_NE(t.w->cursor().shape(), Qt::BlankCursor);
  }
}

// A hosted window whose size changes refits its picture on the loading thread: while the new
// fit is being made the current picture goes on at its old size (the water draws a new frame
// every pass), then a pass shows the new fit. A further size change during that load, or
// closing or destroying the window, neither crashes nor waits for ever.
TEST(SaverWindow, ResizeRefitsOnTheLoadingThread) {
  enum class Then { Release, ResizeAgain, Close, Destroy };
  struct Case {
    const char* what;
    Then then;
  };
  const Case cases[] = {{"the refit is shown when ready", Then::Release},
                        {"a further size change during the refit", Then::ResizeAgain},
                        {"close during the refit", Then::Close},
                        {"destroy during the refit", Then::Destroy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    const std::string water = fx.Project("p.cvp", "");
    cv::ScreensaverProject project = MakeProject({water});
    project.Setting.Stretch = true;
    project.Setting.Proportional = false;
    LoadGate gate;
    TickedWindow t(std::move(project), true, gate.Function(), true);
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return t.w->Show()->LastLoaded() == water && !t.w->StartingWater() && t.w->FramesDrawn() > 0;
    }));
    const int oldWidth = SceneOf(*t.w).Width(), oldHeight = SceneOf(*t.w).Height();
    ASSERT_EQ(oldWidth, t.w->width());
    ASSERT_NE(oldWidth, 320);

    gate.Hold(water);
    t.w->resize(320, 240);
    ASSERT_TRUE(Eventually([&] { return gate.Reaches(water) == 2; })) << "no refit was started";
    for (int i = 0; i < 3; ++i) {
      const Bitmap32 before = t.w->ShownPicture();
      const int frames = t.w->FramesDrawn();
      t.Pass();
      EXPECT_TRUE(t.w->Loading());
      EXPECT_EQ(t.w->FramesDrawn(), frames + 1) << "the show stopped while the refit is made";
      EXPECT_NE(t.w->ShownPicture(), before) << "the water stopped while the refit is made";
      EXPECT_EQ(SceneOf(*t.w).Width(), oldWidth);
      EXPECT_EQ(SceneOf(*t.w).Height(), oldHeight);
    }

    int wantWidth = 320, wantHeight = 240;
    std::thread release([&] { gate.Release(water); });
    switch (c.then) {
      case Then::Release:
        break;
      case Then::ResizeAgain:
        t.w->resize(160, 120);
        wantWidth = 160;
        wantHeight = 120;
        break;
      case Then::Close:
        t.w->close();
        EXPECT_FALSE(t.w->isVisible());
        EXPECT_FALSE(t.w->Loading());
        break;
      case Then::Destroy:
        t.w.reset();
        break;
    }
    release.join();
    if (c.then == Then::Close || c.then == Then::Destroy) continue;
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return SceneOf(*t.w).Width() == wantWidth && !t.w->Loading();
    })) << "shown at " << SceneOf(*t.w).Width() << "x" << SceneOf(*t.w).Height();
    EXPECT_EQ(SceneOf(*t.w).Height(), wantHeight);
    const Bitmap32 before = t.w->ShownPicture();
    t.Pass();
    EXPECT_EQ(t.w->ShownPicture().Width(), wantWidth);
    EXPECT_NE(t.w->ShownPicture(), before) << "the water of the refitted picture does not run";
    EXPECT_EQ(t.w->Show()->LastLoaded(), water);
  }
}

// A size change while the next picture is being made for the old size: the load is made again
// for the new size without the window waiting for the old one (which is still held on its
// thread while the frames go on), and the change then shows the picture at the new size.
TEST(SaverWindow, ResizeDuringAPictureChangeLoad) {
  Fixture fx;
  const std::string water = fx.Project("p.cvp", ""), red = fx.Plain("red.bmp", 0x00FF0000, 60, 40);
  cv::ScreensaverProject project = MakeProject({water, red});
  project.Setting.Stretch = true;
  project.Setting.Proportional = false;
  LoadGate gate;
  gate.Hold(red);
  TickedWindow t(std::move(project), true, gate.Function(), true);
  ASSERT_TRUE(Eventually([&] {
    t.Pass();
    return t.w->Show()->LastLoaded() == water && !t.w->StartingWater() && t.w->FramesDrawn() > 0;
  }));
  t.now += 1000;
  ASSERT_TRUE(Eventually([&] {
    t.Pass();
    return gate.Reaches(red) == 1;
  }));
  t.w->resize(320, 240);
  ASSERT_TRUE(Eventually([&] {
    t.Pass();
    return gate.Reaches(red) == 2;
  })) << "the picture was not made again for the new size";
  for (int i = 0; i < 3; ++i) {
    const int frames = t.w->FramesDrawn();
    t.Pass();
    EXPECT_EQ(t.w->FramesDrawn(), frames + 1);
  }
  EXPECT_EQ(gate.Passes(red), 0) << "the window waited for the load made for the old size";
  EXPECT_EQ(t.w->Show()->LastLoaded(), water);
  gate.Release(red);
  ASSERT_TRUE(Eventually([&] {
    t.Pass();
    return t.w->Show()->LastLoaded() == red && !t.w->Loading();
  }));
  EXPECT_EQ(SceneOf(*t.w).Width(), 320);
  EXPECT_EQ(SceneOf(*t.w).Height(), 240);
  EXPECT_EQ(t.Centre(), 0xFF0000u);
}

// The first picture project is on screen before its renderer has started: the window shows the
// still picture (and draws it once) while the start is held; once the renderer is there the
// water runs from it, every frame the one a renderer made with the picture draws, straight
// into the window's image. The snow's flakes fall where the renderer's own random numbers put
// them, so pixels that differ there must be flakes.
TEST(SaverWindow, FirstPictureStillUntilItsWaterRuns) {
  for (int weather : {0, 1}) {
    SCOPED_TRACE(weather ? "snow" : "no weather");
    Fixture fx;
    const std::string file = fx.Project("p.cvp", "", weather);
    cv::ScreensaverProject project = MakeProject({file});
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = true, reached = false;
    SaverWindow w(project, RunOptions());
    w.SetDirectFrames(true);
    w.SetBackgroundLoads(true);
    w.SetRendererGate([&] {
      std::unique_lock<std::mutex> lock(mutex);
      reached = true;
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return !hold; });
    });
    w.show();
    for (int i = 0; i < 200 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(w.windowHandle()->isExposed());
    ASSERT_TRUE(Eventually([&] {
      w.StepNow();
      std::lock_guard<std::mutex> lock(mutex);
      return reached && w.FramesDrawn() > 0;
    }));
    cv::PictureProject refProject;
    refProject.Load(file);
    refProject.SetSpeed(project.Setting.Speed);
    refProject.Weather.Kind = 0;  // the water alone
    const int pw = refProject.Picture.Width(), ph = refProject.Picture.Height();
    const cv::DisplayOffset at = cv::DrawOffset(false, project.Setting.Proportional, w.width(), w.height(), pw, ph);
    auto shown = [&](int x, int y) {
      const auto* store = static_cast<QImage*>(w.backingStore()->paintDevice());
      return store->pixel(at.X + x, at.Y + y);  // alpha byte included
    };
    for (int i = 0; i < 3; ++i) w.StepNow();
    EXPECT_TRUE(w.StartingWater());
    EXPECT_EQ(w.FramesDrawn(), 1) << "the still picture is drawn once";
    EXPECT_EQ(w.DirectFramesDrawn(), 0);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) ASSERT_EQ(shown(x, y), refProject.Picture.Pixel(x, y)) << "still at " << x << "," << y;

    {
      std::lock_guard<std::mutex> lock(mutex);
      hold = false;
      changed.notify_all();
    }
    cv::WaterRenderer ref;
    ref.Start(refProject);
    int refFrames = 0;
    ASSERT_TRUE(Eventually([&] {
      w.StepNow();
      return w.DirectFramesDrawn() >= 3;
    }));
    EXPECT_FALSE(w.StartingWater());
    for (; refFrames < w.FramesDrawn() - 1; ++refFrames) ref.NextFrame();
    int flakes = 0;
    for (int y = 0; y < ph; ++y) {
      for (int x = 0; x < pw; ++x) {
        const uint32_t got = shown(x, y), water = ref.DisplayFrame().Pixel(x, y);
        if (got == water) continue;
        const int r = cv::RedOf(got), g = cv::GreenOf(got), b = static_cast<int>(got & 0xFF);
        ASSERT_TRUE(weather != 0 && r == g && g == b && g >= 150)
            << "pixel " << x << "," << y << " is " << std::hex << got << ", the water there " << water;
        ++flakes;
      }
    }
    EXPECT_NE(ref.DisplayFrame(), refProject.Picture) << "the water has not moved: the check shows nothing";
    if (weather != 0) EXPECT_GT(flakes, 0);
  }
}

// Closing the window while the first project's renderer is still starting waits for the start,
// which reads the project, before the project goes; the start is let go only after close() was
// called, so under the address sanitizer a project freed first is a use after free.
TEST(SaverWindow, CloseDuringTheRendererStartWaitsForIt) {
  Fixture fx;
  cv::ScreensaverProject project = MakeProject({fx.Project("p.cvp", "", 1)});
  std::mutex mutex;
  std::condition_variable changed;
  bool hold = true, reached = false;
  SaverWindow w(project, RunOptions());
  w.SetBackgroundLoads(true);
  w.SetRendererGate([&] {
    std::unique_lock<std::mutex> lock(mutex);
    reached = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return !hold; });
  });
  w.show();
  ASSERT_TRUE(Eventually([&] {
    w.StepNow();
    std::lock_guard<std::mutex> lock(mutex);
    return reached;
  }));
  ASSERT_TRUE(w.StartingWater());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> lock(mutex);
    hold = false;
    changed.notify_all();
  });
  w.close();
  release.join();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.StartingWater());
}

// The fade starts from the old picture kept with its place, not from a copy of the whole
// screen: its first step over the screen is the step of the composed old screen, inside both
// pictures, inside only the old or only the new one, and outside both.
TEST(SaverWindow, FadeStartsFromTheOldPictureInItsPlace) {
  for (const bool background : {false, true}) {
    // Made on the loading thread as under xcb, and then blended straight into the window's
    // image (the grab below reads it from there).
    SCOPED_TRACE(background ? "made on the loading thread, blended into the window's image" : "made in the pass");
    Fixture fx;
    // Old: 80 x 20 red, wide; new: 20 x 60 blue, tall; both centred.
    TickedWindow t(MakeProject({fx.Plain("a.bmp", 0x00C03010, 80, 20), fx.Plain("b.bmp", 0x002050E0, 20, 60)}, true),
                   background, {}, false, background);
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return t.w->FramesDrawn() > 0;
    }));
    t.now += 1000;
    ASSERT_TRUE(Eventually([&] {
      t.Pass();
      return t.w->Controller()->Fading();
    }));
    auto step = [](uint32_t in, uint32_t out) {  // the fade's first step, per colour byte
      uint32_t v = 0;
      for (int s : {0, 8, 16}) {
        const int f = static_cast<int>((in >> s) & 255), o = static_cast<int>((out >> s) & 255);
        v |= static_cast<uint32_t>(o + (((f - o) * cv::kFirstFadeAlpha) >> 8)) << s;
      }
      return v;
    };
    const QImage screen = t.w->grab().toImage();
    const int cx = t.w->width() / 2, cy = t.w->height() / 2;
    const struct {
      const char* where;
      int x, y;
      uint32_t in, out;
    } points[] = {{"both", cx, cy, 0x2050E0, 0xC03010},
                  {"old only", cx - 30, cy, 0, 0xC03010},
                  {"new only", cx, cy - 25, 0x2050E0, 0},
                  {"neither", cx - 30, cy - 25, 0, 0}};
    for (const auto& pt : points)
      EXPECT_EQ(screen.pixel(pt.x, pt.y) & 0xFFFFFF, step(pt.in, pt.out)) << pt.where;
  }
}

}  // namespace
