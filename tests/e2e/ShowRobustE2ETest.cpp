// Pictures that fail, on a real X server (Xvfb): in the show a broken first picture gives way
// to the next one without a box, and a show none of whose pictures loads shows its error and
// still ends on the first SIGTERM; in the configuration window, selecting a broken picture
// shows its error and the window goes on.
#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "image/Bitmap32.h"
#include "image/BmpCodec.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

// A picture with many colours and no black.
cv::Bitmap32 Colourful(int w, int h) {
  cv::Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, (static_cast<uint32_t>(64 + x * 191 / w) << 16) |
                           (static_cast<uint32_t>(64 + y * 191 / h) << 8) | 0x80u);
  return b;
}

class ShowRobustE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    x_ = std::make_unique<Xvfb>(kScreenW, kScreenH);
    ASSERT_TRUE(x_->Ok()) << x_->Error();
    photos_ = dir_.path() / "Harbour";
    fs::create_directories(photos_);
    tmp_ = dir_.file("tmp");
    fs::create_directories(tmp_);
    fs::permissions(tmp_, fs::perms::owner_all, fs::perm_options::replace);
  }
  // Packs the folder of pictures (shown in name order) into a screensaver, broken ones let
  // through.
  std::string Pack() {
    const std::string scr = dir_.file("Harbour.scr");
    const cvtest::RunResult packed =
        cvtest::Run({(cvtest::BinaryDir() / "src/app/cvtool").string(), "pack", "--from-folder", photos_.string(),
                     "--allow-broken", "-o", scr, "--engine", (cvtest::BinaryDir() / "src/app/cvsaver").string()});
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    return scr;
  }
  std::vector<std::string> Env() const {
    return {x_->DisplayEnv(), "TMPDIR=" + tmp_, "XDG_RUNTIME_DIR=" + tmp_, "SDL_AUDIODRIVER=dummy",
            "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"};
  }
  // The visible windows whose title is not empty.
  int VisibleWindows() const {
    const cvtest::RunResult r = XdoTool(*x_, {"search", "--onlyvisible", "--name", "."});
    int n = 0;
    for (char c : r.out) n += c == '\n';
    return n;
  }
  bool PictureOnScreen() const {
    const cv::Bitmap32 shot = x_->Screenshot();
    return !shot.Empty() && CountNonBlack(shot, Whole(shot), 4) > CountSampled(shot, Whole(shot), 4) / 2;
  }

  cvtest::TempDir dir_;
  std::unique_ptr<Xvfb> x_;
  fs::path photos_;
  std::string tmp_;
};

// The first picture does not decode: it is named once on stderr and the next picture is on
// screen within 3 s of the show's window, with no box over it.
TEST_F(ShowRobustE2E, ABrokenFirstPictureGivesWayToTheNext) {
  cvtest::WriteFile(photos_ / "1 harbour.jpg", std::string("ga ga, not a picture"));
  cv::SaveBmpFile((photos_ / "2 lake.bmp").string(), Colourful(400, 300));
  const std::string scr = Pack();
  MouseMove(*x_, 400, 300);
  Process saver({scr, "/S"}, Env(), dir_.file("log"));
  const std::optional<WindowInfo> show = WaitForWindow(*x_, "^Harbour$");
  ASSERT_TRUE(show) << saver.Log();
  const auto mapped = std::chrono::steady_clock::now();
  ASSERT_TRUE(Eventually([&] { return PictureOnScreen(); }, 10s)) << saver.Log();
  const auto took = std::chrono::steady_clock::now() - mapped;
  EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(VisibleWindows(), 1) << "a box over the show";
  ASSERT_TRUE(saver.Running()) << saver.Log();
  Key(*x_, "q");
  EXPECT_EQ(saver.WaitExit(15s), 0) << saver.Log();
  const std::string log = saver.Log();
  const std::string line = "cvsaver: skipping 1 harbour.jpg: ";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "named more than once: " << log;
}

// An error box is open, over the black show none of whose pictures loads or as the start-up
// error of an engine without a package: the first SIGTERM ends the program all the same (the
// show by that signal, a start-up error with its exit status).
TEST_F(ShowRobustE2E, TheFirstSigtermEndsTheProgramUnderAnErrorBox) {
  cvtest::WriteFile(photos_ / "1 harbour.jpg", std::string("ga ga, not a picture"));
  cvtest::WriteFile(photos_ / "2 pier.bmp", std::string("not a bitmap either"));
  struct Case {
    const char* what;
    std::string program;
    std::string window;  // the window under the box ("" none)
    int end;
  };
  const Case cases[] = {
      {"no picture loads", Pack(), "^Harbour$", -SIGTERM},
      {"start-up error", (cvtest::BinaryDir() / "src/app/cvsaver").string(), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Process saver({c.program, "/S"}, Env(), dir_.file("log"));
    if (!c.window.empty()) ASSERT_TRUE(WaitForWindow(*x_, c.window)) << saver.Log();
    const int windows = c.window.empty() ? 1 : 2;
    ASSERT_TRUE(Eventually([&] { return VisibleWindows() >= windows; }, 10s)) << "no error box: " << saver.Log();
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitExit(5s), c.end) << saver.Log();
    ASSERT_TRUE(Eventually([&] { return VisibleWindows() == 0; }, 5s));
  }
}

// The standard configuration window with a broken second picture: selecting it in the grid
// (the arrow key from the first cell) shows its error in a box, the process lives on, and
// after the box the window still closes normally.
TEST_F(ShowRobustE2E, SelectingABrokenPictureInTheGridShowsItsError) {
  cv::SaveBmpFile((photos_ / "1 lake.bmp").string(), Colourful(320, 240));
  cvtest::WriteFile(photos_ / "2 harbour.jpg", std::string("ga ga, not a picture"));
  cv::SaveBmpFile((photos_ / "3 pier.bmp").string(), Colourful(240, 320));
  const std::string scr = Pack();
  Process saver({scr, "/C"}, Env(), dir_.file("log"));
  const std::optional<WindowInfo> main = WaitForWindow(*x_, "^Harbour$");
  ASSERT_TRUE(main) << saver.Log();
  const Rect m = main->area;
  // The box that names the picture whose thumbnail could not be made comes first.
  auto closeBox = [&] {
    ASSERT_TRUE(Eventually([&] { return VisibleWindows() >= 2; }, 10s)) << "no box: " << saver.Log();
    const cvtest::RunResult found = XdoTool(*x_, {"search", "--onlyvisible", "--name", "."});
    for (std::istringstream ids(found.out); ;) {
      std::string id;
      if (!std::getline(ids, id)) break;
      if (id == main->id) continue;
      const std::optional<Rect> box = WindowArea(*x_, id);
      ASSERT_TRUE(box);
      // Without a window manager a window gets the keys once it is clicked.
      ASSERT_TRUE(Click(*x_, box->x + box->width / 2, box->y + 4));
      ASSERT_TRUE(Key(*x_, "Return"));
    }
    ASSERT_TRUE(Eventually([&] { return VisibleWindows() == 1; }, 10s)) << "the box stayed: " << saver.Log();
  };
  closeBox();
  // The form is designed at 720 x 480 with the grid at (8, 58); its first cell is selected.
  const double scale = m.width / 720.0;
  ASSERT_TRUE(Click(*x_, m.x + int(30 * scale), m.y + int(80 * scale)));
  ASSERT_TRUE(Key(*x_, "Right"));
  closeBox();
  ASSERT_TRUE(saver.Running()) << saver.Log();
  // The window goes on: its Close ends the program normally.
  ASSERT_TRUE(Click(*x_, m.x + int((532 + 96 + 42) * scale), m.y + int((436 + 8 + 14) * scale)));
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
}

}  // namespace
