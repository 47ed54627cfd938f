// The end-to-end support itself: child processes, the private X server and its screen file,
// region counts and xdotool input, each checked against what the system reports.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

// Checks the helpers that end-to-end tests rest on against independent evidence: exit codes and
// logs of small shell commands, /proc, a hand-built image, and Xlib's own view of the screen. The
// process and decoder tests need no display. The rest share a fixture that starts a 320 x 240
// server for each test; windows are made and events read over its Xlib connection, while
// screenshots and xdotool input come in by separate routes. As those routes run at their own pace,
// results are polled with a time limit.
TEST(E2EProcess, ExitStatusEnvironmentLogAndFolder) {
  cvtest::TempDir dir;
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    int status;
    std::string log;
  };
  // A normal exit gives its code, death by a signal the negated signal number, and a program that
  // can't be found 127. An empty log text means the log is not compared.
  const Case cases[] = {
      {{"sh", "-c", "exit 3"}, {}, 3, ""},
      {{"sh", "-c", "kill -TERM $$"}, {}, -SIGTERM, ""},
      {{"no-such-program-cv-e2e"}, {}, 127, ""},
      {{"sh", "-c", "echo out; echo err >&2"}, {}, 0, "out\nerr\n"},
      // Later entries win over earlier ones and over the test's own environment.
      {{"sh", "-c", "echo $CV_E2E_PROBE $HOME"}, {"CV_E2E_PROBE=one", "HOME=/h", "CV_E2E_PROBE=two"}, 0, "two /h\n"},
      {{"sh", "-c", "read line; echo \"[$line]\""}, {}, 0, "[]\n"},  // stdin is empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    // The cases share one log path and each log is compared whole, so a new process must start
    // with an empty log: "two /h" may not follow "out" and "err".
    Process p(c.argv, c.env, dir.file("log"));
    EXPECT_EQ(p.WaitExit(10s), c.status);
    EXPECT_EQ(p.WaitExit(0ms), c.status) << "the status is kept";
    if (!c.log.empty()) EXPECT_EQ(p.Log(), c.log);
  }
  Process pwd({"pwd"}, ProcessOptions{.log = dir.file("pwd.log"), .workdir = dir.path()});
  ASSERT_EQ(pwd.WaitExit(10s), 0);
  // The program prints its folder with symbolic links resolved, so the expected path is resolved
  // too.
  EXPECT_EQ(pwd.Log(), fs::canonical(dir.path()).string() + "\n");
}

TEST(E2EProcess, WaitsWithALimitAndTakesSignals) {
  // The empty vector is spelled out because a bare {} could also stand for empty ProcessOptions.
  Process p({"sleep", "30"}, std::vector<std::string>{});
  EXPECT_EQ(p.WaitExit(100ms), kStillRunning);
  EXPECT_TRUE(p.Running());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(10s), -SIGTERM);
  EXPECT_FALSE(p.Running());
}

// The end of the object ends the program and what it started.
TEST(E2EProcess, EndingKillsTheWholeProcessGroup) {
  cvtest::TempDir dir;
  const std::string pidFile = dir.file("pid");
  pid_t grandchild = 0;
  {
    // The shell stays in "wait", so both it and the background sleep are alive when the scope ends
    // and the destructor runs.
    Process p({"sh", "-c", "sleep 60 & echo $! > " + pidFile + "; wait"}, std::vector<std::string>{});
    // The redirection creates the file before echo fills it; without the size check std::stoi
    // could get empty text and throw.
    ASSERT_TRUE(Eventually([&] { return fs::exists(pidFile) && fs::file_size(pidFile) > 0; }, 10s));
    grandchild = std::stoi(cvtest::ReadFile(pidFile));
    // Signal 0 delivers nothing and only asks whether the process exists, which proves the sleep
    // ran before the object ended.
    ASSERT_EQ(kill(grandchild, 0), 0);
  }
  // Gone, or a zombie waiting for a parent that reaps it.
  EXPECT_TRUE(Eventually([&] {
    // A process that is gone has no stat file, so the reads fail and count as success; otherwise
    // the third field is the state.
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  }, 10s));
}

TEST(E2EProcess, RunsAsAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root";
  cvtest::TempDir dir;
  Process nobody({"sh", "-c", "id -u; id -g; id -G"},
                 ProcessOptions{.log = dir.file("nobody.log"), .uid = 65534, .gid = 65534});
  ASSERT_EQ(nobody.WaitExit(10s), 0) << nobody.Log();
  // The third line lists all groups, so the supplementary groups of root must be dropped as well.
  EXPECT_EQ(nobody.Log(), "65534\n65534\n65534\n");
}

TEST(E2EXwd, MalformedImagesGiveAnEmptyBitmap) {
  // A 2 x 1 image, most significant byte first: header of 25 big-endian fields, then pixels.
  const auto image = [](uint32_t bitsPerPixel, uint32_t stride, size_t cut) {
    std::string bytes;
    const auto put = [&](uint32_t v) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(v >> shift);
    };
    // The header size of 100 is 25 fields of 4 bytes; with no colour entries the pixels follow at
    // once, 2 x 4 = 8 bytes for the row.
    const uint32_t fields[25] = {100, 7, 2, 24, 2, 1, 0, /*byte order*/ 1, 32, 1, 32, bitsPerPixel, stride, 4,
                                 0xFF0000, 0x00FF00, 0x0000FF, 8, 256, /*ncolors*/ 0, 2, 1, 0, 0, 0};
    for (uint32_t f : fields) put(f);
    put(0x00102030);
    put(0x00A0B0C0);
    return bytes.substr(0, bytes.size() - cut);
  };
  const cv::Bitmap32 ok = DecodeXwd(image(32, 8, 0));
  ASSERT_EQ(ok.Width(), 2);
  ASSERT_EQ(ok.Height(), 1);
  EXPECT_EQ(ok.Pixel(0, 0), 0x102030u);
  EXPECT_EQ(ok.Pixel(1, 0), 0xA0B0C0u);
  EXPECT_TRUE(DecodeXwd(image(32, 8, 1)).Empty()) << "cut pixels";
  EXPECT_TRUE(DecodeXwd(image(16, 8, 0)).Empty()) << "16 bits per pixel";
  EXPECT_TRUE(DecodeXwd(image(32, 4, 0)).Empty()) << "rows shorter than the width";
  EXPECT_TRUE(DecodeXwd(image(32, 8, 0).substr(0, 60)).Empty()) << "cut header";
  EXPECT_TRUE(DecodeXwd("").Empty());
}

class E2EXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    // "-br" makes the root window black, so non-black pixels come from the test's windows alone.
    x_ = std::make_unique<Xvfb>(320, 240, std::vector<std::string>{"-br"});
    ASSERT_TRUE(x_->Ok()) << x_->Error();
  }
  // A mapped window of one colour, named `name`, reporting the events of `mask`.
  Window MakeWindow(int x, int y, int w, int h, unsigned long rgb, const char* name, long mask) {
    Display* d = x_->XDisplay();
    // The border width is 0, so the window covers exactly w x h pixels, which the pixel counts
    // rely on.
    const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, w, h, 0, 0, rgb);
    XStoreName(d, win, name);
    XSelectInput(d, win, mask | ExposureMask);
    XMapWindow(d, win);
    // Waits until the server has handled the requests, since xdotool uses another connection and
    // could otherwise miss the window.
    XSync(d, False);
    return win;
  }
  // The next event of `type` within a few seconds.
  std::optional<XEvent> NextEvent(int type) {
    Display* d = x_->XDisplay();
    XEvent event;
    // The check doesn't block; it removes the event it finds and leaves other types queued, so a
    // later call returns the next click, not the same one.
    if (Eventually([&] { return XCheckTypedEvent(d, type, &event); }, 5s)) return event;
    return std::nullopt;
  }
  std::unique_ptr<Xvfb> x_;
};

TEST_F(E2EXvfb, ScreenshotIsWhatTheServerShows) {
  const Xvfb& x = *x_;
  MakeWindow(10, 20, 50, 40, 0xFF0000, "red", 0);
  MakeWindow(100, 30, 30, 30, 0x3366CC, "blue", 0);
  ASSERT_TRUE(Eventually([&] {
    const cv::Bitmap32 now = x.Screenshot();
    // 50 x 40 and 30 x 30 pixels; the windows don't overlap, so the sum is reached only when both
    // are fully drawn.
    return CountNonBlack(now, Whole(now)) == 2000 + 900;
  }, 10s));
  const cv::Bitmap32 shot = x.Screenshot();
  ASSERT_EQ(shot.Width(), 320);
  ASSERT_EQ(shot.Height(), 240);
  EXPECT_EQ(shot.Pixel(10, 20), 0xFF0000u);
  // The last pixel of the blue window: 100 + 30 - 1 and 30 + 30 - 1.
  EXPECT_EQ(shot.Pixel(129, 59), 0x3366CCu);
  EXPECT_EQ(shot.Pixel(9, 20), 0u);

  // The same pixels as the server gives through Xlib.
  Display* d = x.XDisplay();
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, 320, 240, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int same = 0;
  for (int y = 0; y < 240; ++y)
    for (int px = 0; px < 320; ++px) same += (XGetPixel(image, px, y) & 0xFFFFFF) == shot.Pixel(px, y);
  XDestroyImage(image);
  EXPECT_EQ(same, 320 * 240);

  // Region counts on the grid of the screen; inside and outside add up to the whole.
  const Rect red{10, 20, 50, 40};
  EXPECT_EQ(CountNonBlack(shot, red), 2000);
  EXPECT_EQ(CountNonBlackOutside(shot, red), 900);
  EXPECT_EQ(CountColours(shot, red), 1);
  // The area reaches over both windows: red, blue and the black between them.
  EXPECT_EQ(CountColours(shot, {0, 0, 140, 70}), 3);
  // Samples lie on multiples of 4 of the screen, not of the area: counted from its corner, x
  // 10..58 would give 13 columns instead of 12.
  EXPECT_EQ(CountSampled(shot, red, 4), 12 * 10);  // x 12..56, y 20..56
  EXPECT_EQ(CountNonBlack(shot, red, 4) + CountNonBlackOutside(shot, red, 4),
            CountNonBlack(shot, Whole(shot), 4));
  EXPECT_EQ(CountSampled(shot, {300, 200, 100, 100}), 20 * 40) << "clipped to the screen";
  EXPECT_EQ(CountSampled(shot, {-10, -10, 20, 20}), 10 * 10) << "clipped to the screen";
  cv::Bitmap32 changed = shot;
  changed.SetPixel(11, 21, 0);
  EXPECT_EQ(CountDifferent(shot, changed, red), 1);
  // Columns 0..10 stop just short of the changed pixel at x 11.
  EXPECT_EQ(CountDifferent(shot, changed, {0, 0, 11, 240}), 0);

  const fs::path copy = fs::temp_directory_path() / ("cv-e2e-shot-" + std::to_string(getpid()) + ".xwd");
  x.SaveScreenshot(copy);
  EXPECT_EQ(DecodeXwd(cvtest::ReadFile(copy)), shot);
  fs::remove(copy);
}

TEST_F(E2EXvfb, TwoServersGetTwoDisplays) {
  Xvfb second(64, 48);
  ASSERT_TRUE(second.Ok()) << second.Error();
  EXPECT_NE(second.Name(), x_->Name());
  EXPECT_EQ(second.Screenshot().Width(), 64);
}

TEST_F(E2EXvfb, XdotoolFindsWindowsAndSendsInputWhereItSays) {
  const Xvfb& x = *x_;
  const Window win = MakeWindow(40, 50, 120, 80, 0x00FF00, "Probe Window 1", ButtonPressMask | KeyPressMask);
  const std::optional<WindowInfo> found = WaitForWindow(x, "^Probe Window [0-9]$");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, std::to_string(win));
  EXPECT_EQ(found->area.x, 40);
  EXPECT_EQ(found->area.y, 50);
  EXPECT_EQ(found->area.width, 120);
  EXPECT_EQ(found->area.height, 80);
  EXPECT_EQ(WindowArea(x, found->id)->width, 120);
  EXPECT_FALSE(WindowArea(x, "12345"));

  // The click is 7, 9 from the window's corner, and the event reports it relative to the window;
  // x_root and y_root below are screen positions.
  ASSERT_TRUE(Click(x, 40 + 7, 50 + 9, 3));
  const std::optional<XEvent> press = NextEvent(ButtonPress);
  ASSERT_TRUE(press);
  EXPECT_EQ(press->xbutton.x, 7);
  EXPECT_EQ(press->xbutton.y, 9);
  EXPECT_EQ(press->xbutton.button, 3u);

  ASSERT_TRUE(MouseMove(x, 100, 100));
  ASSERT_TRUE(MouseMoveRelative(x, 5, -3));
  ASSERT_TRUE(Click(x, 105, 97));
  const std::optional<XEvent> second = NextEvent(ButtonPress);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->xbutton.x_root, 105);
  EXPECT_EQ(second->xbutton.y_root, 97);

  // Without a window manager the focus follows the pointer, which is in the window.
  ASSERT_TRUE(Key(x, "q"));
  const std::optional<XEvent> key = NextEvent(KeyPress);
  ASSERT_TRUE(key);
  // XLookupKeysym takes a non-const pointer, hence the copy; index 0 asks for the key without
  // Shift.
  XKeyEvent k = key->xkey;
  EXPECT_EQ(XLookupKeysym(&k, 0), static_cast<KeySym>(XK_q));
}

}  // namespace
