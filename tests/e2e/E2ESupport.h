// What end-to-end tests need to drive the real programs on a real X server:
//
//   Process     a program started in the background (argv, added environment, a log file,
//               optionally another user), waited for with a time limit, signalled, and killed
//               when the test ends while it still runs;
//   Xvfb        a private virtual X server on a free display number whose screen is mirrored
//               into a file (-fbdir), so Screenshot() sees exactly what is on the screen;
//   Rect, Count*  comparisons of screen regions, sampled on a grid;
//   xdotool     real pointer and key input, and finding windows by name;
//   DemoCopy    a copy of the generated demo screensaver with private folders.
//
// A test typically reads:
//
//   Xvfb x;
//   ASSERT_TRUE(x.Ok()) << x.Error();
//   DemoCopy demo;
//   Process saver({demo.scr, "/C"}, demo.Env(x), demo.dir.file("log"));
//   std::optional<WindowInfo> main = WaitForWindow(x, "Demo Waters");
//   ASSERT_TRUE(main);
//   Click(x, main->area.x + 10, main->area.y + 10);
//   EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
//
// There is no window manager under Xvfb: windows have no decoration, top-level windows are
// placed where their program asks, and a click lands exactly where the pointer is put.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "image/Bitmap32.h"

using Display = struct _XDisplay;  // Xlib's connection, without pulling Xlib's macros in

namespace cvtest::e2e {

using namespace std::chrono_literals;

// ---- child processes -------------------------------------------------------------------------

// What WaitExit returns for a process that is still running when the limit has passed.
inline constexpr int kStillRunning = -1000;

struct ProcessOptions {
  // "NAME=value" entries laid over the test's own environment; a later entry wins. The
  // language variables of the test's environment are not passed on: LANG is C unless set here.
  std::vector<std::string> env;
  // Receives stdout and stderr (created or truncated); empty: /dev/null. Stdin is /dev/null.
  std::string log;
  // Working folder of the program; empty: the test's.
  std::filesystem::path workdir;
  // Run as this user and group (needs root; the supplementary groups are dropped). The log
  // file is opened before, so it may belong to root.
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
};

// A program started in the background. The destructor kills it (SIGKILL) and reaps it when it
// still runs, so a failed assertion never leaves it behind.
class Process {
 public:
  // Starts argv[0], looked up on PATH. When it cannot be started the child ends with 127.
  Process(const std::vector<std::string>& argv, ProcessOptions options);
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& log = "");
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits up to `limit` for the end. Returns the exit code, minus the signal number when a
  // signal ended it, or kStillRunning. Once ended, every later call returns the same value.
  int WaitExit(std::chrono::milliseconds limit);
  bool Running() { return WaitExit(0ms) == kStillRunning; }
  // Sends `sig` (nothing once the process has been reaped).
  void Signal(int sig);
  // The log file's text ("" without a log file or when it cannot be read).
  std::string Log() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;  // the WaitExit value once ended
  std::string log_;
};

// True when `program` is found on PATH.
bool OnPath(const std::string& program);

// Polls `condition` every 50 ms until it holds or `limit` has passed; the last answer.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s);

// ---- the X server ------------------------------------------------------------------------------

// A rectangle of the screen, in pixels.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A private Xvfb: "Xvfb -screen 0 WxHx24 -nolisten tcp -noreset -fbdir DIR", which chooses a
// free display number itself (-displayfd), so parallel tests never meet. Without -noreset the
// server would reset when its last client leaves and put the pointer back in the middle.
// The server ends with the object.
class Xvfb {
 public:
  // `extraArguments` go to Xvfb as they are (for example "-br" for a black root window).
  explicit Xvfb(int width = 1024, int height = 768, std::vector<std::string> extraArguments = {});
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // True once the server accepts connections; else Error() says why.
  bool Ok() const { return display_ != nullptr; }
  const std::string& Error() const { return error_; }
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }
  // "DISPLAY=:N", to add to a program's environment.
  std::string DisplayEnv() const { return "DISPLAY=" + name_; }
  // An Xlib connection of the test's own, open while the server runs.
  Display* XDisplay() const { return display_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The framebuffer file: an XWD image that always holds what is on the screen. (`xwd -root`
  // can show a Qt program's later top-level windows as black; this file cannot.)
  std::filesystem::path FramebufferFile() const { return fbdir_.path() / "Xvfb_screen0"; }
  // The screen now, as 0x00RRGGBB pixels; an empty bitmap when the file cannot be read.
  cv::Bitmap32 Screenshot() const;
  // Copies the framebuffer file (XWD) to `path`, to look at after a run.
  void SaveScreenshot(const std::filesystem::path& path) const;

 private:
  int width_, height_;
  TempDir fbdir_;
  std::string name_, error_;
  std::unique_ptr<Process> server_;
  Display* display_ = nullptr;
};

// Decodes an XWD image of 32 bits per pixel (the ZPixmap Xvfb writes, in either byte order)
// into 0x00RRGGBB pixels. Returns an empty bitmap for anything else or a cut file.
cv::Bitmap32 DecodeXwd(const std::string& bytes);

// ---- comparing regions -------------------------------------------------------------------------
//
// Every count looks at the pixels of the screen grid whose x and y are multiples of `step`
// (step 1: every pixel), inside the part of `area` that is on the bitmap; so counts of the
// same step inside and outside an area add up to the whole screen's.

// The whole of a bitmap as a Rect.
Rect Whole(const cv::Bitmap32& shot);
// How many grid pixels `area` holds.
int CountSampled(const cv::Bitmap32& shot, Rect area, int step = 1);
// Grid pixels that differ between two screenshots of the same size.
int CountDifferent(const cv::Bitmap32& a, const cv::Bitmap32& b, Rect area, int step = 1);
// Grid pixels that are not black, inside `area` or, with CountNonBlackOutside, in the rest of
// the screen.
int CountNonBlack(const cv::Bitmap32& shot, Rect area, int step = 1);
int CountNonBlackOutside(const cv::Bitmap32& shot, Rect area, int step = 1);
// Distinct colours among the grid pixels (a drawn window has many, an empty one few).
int CountColours(const cv::Bitmap32& shot, Rect area, int step = 1);

// ---- input and windows through xdotool ---------------------------------------------------------
//
// Each call runs `timeout 20 xdotool ...` against the server and waits for it; the bool
// results say whether xdotool succeeded.

RunResult XdoTool(const Xvfb& x, std::vector<std::string> args);
bool MouseMove(const Xvfb& x, int px, int py);
bool MouseMoveRelative(const Xvfb& x, int dx, int dy);
// Moves the pointer to (px, py) and clicks `button` (1 left, 2 middle, 3 right) there.
bool Click(const Xvfb& x, int px, int py, int button = 1);
// Types key names as xdotool knows them: "q", "Escape", "Return", "ctrl+a".
bool Key(const Xvfb& x, const std::string& keys);

struct WindowInfo {
  std::string id;  // decimal X11 window id
  Rect area;       // position on the screen and size
};
// The first visible window whose name (title) matches the regular expression `name`, waiting
// until one is mapped (up to xdotool's 20 s); nullopt when none came.
std::optional<WindowInfo> WaitForWindow(const Xvfb& x, const std::string& name);
// The position and size of a window, from its id; nullopt when it is gone.
std::optional<Rect> WindowArea(const Xvfb& x, const std::string& id);
// The title a window gives the window system, as its properties hold it: _NET_WM_NAME (UTF-8,
// what window managers show) and WM_NAME. Empty when the window or the property is missing.
struct WindowTitles {
  std::string netWmName;
  std::string wmName;
};
WindowTitles TitlesOf(const Xvfb& x, const std::string& id);

// ---- the demo screensaver ----------------------------------------------------------------------

// The demo screensaver the build generates.
std::filesystem::path DemoScr();

// A copy of the demo under `fileName` in a folder of its own, with its own temporary and
// runtime folder and configuration folder, so parallel tests share no work folder, user
// settings or sound lock. The user settings file is written when `userSettings` is given.
struct DemoCopy {
  explicit DemoCopy(const std::string& fileName = "Demo.scr", const std::string& userSettings = "");

  TempDir dir;
  std::string scr;  // the copy, executable
  std::string tmp;  // its TMPDIR and XDG_RUNTIME_DIR, private
  std::string config;  // its XDG_CONFIG_HOME

  // DISPLAY, TMPDIR, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, SDL_AUDIODRIVER=dummy,
  // QT_QPA_PLATFORM=xcb and LANG=C (the English texts the tests compare), then `extra`
  // ("NAME=value", overriding those).
  std::vector<std::string> Env(const Xvfb& x, const std::vector<std::string>& extra = {}) const;
  // The folder the screensaver's process `pid` extracts its package into
  // (<tmp>/cvsaver-<uid>/<name>-<pid>), and every such folder there is now, of any process.
  std::filesystem::path WorkFolder(pid_t pid) const;
  std::vector<std::filesystem::path> WorkFolders() const;
  // The user settings file: <config>/cvsaver/<name up to its first ".">.ini.
  std::filesystem::path UserSettingsFile() const;
  // Where earlier versions kept it: beside the copy, named like it with ".ini".
  std::filesystem::path BesideSettingsFile() const;
};

}  // namespace cvtest::e2e
