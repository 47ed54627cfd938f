// What end-to-end tests need to drive the real programs on a real Wayland compositor: a private
// sway on its headless back end, screenshots with grim, keys with wtype, and the compositor's
// own view of windows and outputs through swaymsg.
//
// A test typically reads:
//
//   Sway sway(800, 600);
//   if (!sway.Ok()) GTEST_SKIP() << sway.Error();
//   DemoCopy demo;
//   Process saver({demo.scr, "/S"}, WaylandEnv(demo, sway), demo.dir.file("log"));
//   std::optional<SwayWindow> show = sway.WaitForWindow("Demo Waters");
//   ASSERT_TRUE(show);
//   cv::Bitmap32 shot = sway.Screenshot();
//   sway.Type("q");
//
// How sway runs here (found by trying; sway 1.7, wlroots 0.15):
//
//   - WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1: no GPU, no DRM
//     device, no input devices and no seat (logind) are needed; the errors sway logs about DRM
//     are harmless. With no input device there is no pointer, so no stray motion reaches a
//     show; wtype's virtual keyboard is the only input.
//   - sway refuses to run as root ("Unable to drop root ..., refusing to start": it checks that
//     it cannot get root back). As root the compositor runs as nobody (uid 65534), with a home
//     and an XDG_RUNTIME_DIR of mode 0700 that nobody owns. The clients (the program under
//     test, grim, wtype, swaymsg, swayidle) may stay root: root connects to nobody's sockets.
//   - sway chooses its socket's name itself (wayland-1 in a fresh runtime folder); the IPC
//     socket is the SWAYSOCK given to sway when no file is there yet (an empty SWAYSOCK leaves
//     sway without IPC). Each compositor has a runtime folder of its own,
//     so parallel tests never meet, and clients get the socket's absolute path in
//     WAYLAND_DISPLAY (libwayland takes a path that begins with "/" as it is). Each client
//     keeps an XDG_RUNTIME_DIR of its own.
//   - `xwayland disable`: a client can only be a Wayland one (a stray DISPLAY is not used).
//   - `output HEADLESS-1 resolution WxH bg #404040 solid_color`: the empty desktop is grey, so
//     a black or transparent pixel of a client shows. Outputs added later (`swaymsg
//     create_output`) are named HEADLESS-2, HEADLESS-3, ... and are 1920 x 1080 unless told.
//   - grim takes the whole layout (or one output with -o) at the output's scale; wtype's first
//     keys are lost until its virtual keyboard exists, so it waits 1.5 s before typing.
//   - Sway sends no frame callbacks to a surface that is fully covered or not on any output.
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
#include "e2e/E2ESupport.h"
#include "image/Bitmap32.h"

namespace cvtest::e2e {

// A window (a "con" or floating container with a surface) as sway's tree shows it.
struct SwayWindow {
  std::string name;   // the title
  std::string appId;  // the Wayland app id ("Demo" for Demo.scr)
  pid_t pid = 0;
  Rect area;          // in the layout's coordinates
  bool fullscreen = false;
  bool visible = false;
  bool focused = false;
  std::string output;  // the output it is on
};

// An output of sway's layout.
struct SwayOutput {
  std::string name;  // HEADLESS-1, ...
  Rect area;
  double scale = 1;
  bool active = false;
};

// A private sway on its headless back end (pixman renderer, no input devices), ended with the
// object. When sway cannot run here, Ok() is false and Error() says why (with sway's log).
class Sway {
 public:
  // The first output is width x height; `configLines` are added to the configuration.
  explicit Sway(int width = 1024, int height = 768, std::vector<std::string> configLines = {});
  ~Sway();
  Sway(const Sway&) = delete;
  Sway& operator=(const Sway&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  // The absolute path of the compositor's Wayland socket, for WAYLAND_DISPLAY.
  const std::string& Socket() const { return socket_; }
  std::string WaylandDisplayEnv() const { return "WAYLAND_DISPLAY=" + socket_; }
  // The sway IPC socket, for SWAYSOCK (swaymsg, a program that detects sway).
  const std::string& IpcSocket() const { return ipcSocket_; }
  // What a tool run here needs: WAYLAND_DISPLAY, a private XDG_RUNTIME_DIR, SWAYSOCK, and an
  // empty DISPLAY so that no X server of the test's environment is used.
  std::vector<std::string> ClientEnv() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  pid_t Pid() const;
  // The compositor's log so far.
  std::string Log() const;

  // swaymsg with the given arguments against this compositor.
  RunResult Msg(const std::vector<std::string>& args) const;
  std::vector<SwayWindow> Windows() const;
  std::vector<SwayOutput> Outputs() const;
  // The first visible window whose title matches the regular expression `name`, waiting up
  // to `limit`; nullopt when none came.
  std::optional<SwayWindow> WaitForWindow(const std::string& name, std::chrono::milliseconds limit = 60s) const;
  // Adds a headless output (`swaymsg create_output`) of width x height; its name, or nullopt.
  std::optional<std::string> CreateOutput(int width, int height);

  // The screen now (one output, or the whole layout), as 0x00RRGGBB pixels; empty when grim
  // fails.
  cv::Bitmap32 Screenshot(const std::string& output = "") const;
  // Saves a PNG of the screen, to look at after a run.
  bool SaveScreenshot(const std::filesystem::path& path, const std::string& output = "") const;
  // Types text (wtype, after its keyboard exists); Key presses one named key ("Escape").
  bool Type(const std::string& text) const;
  bool Key(const std::string& keyName) const;

 private:
  int width_, height_;
  TempDir dir_;
  std::filesystem::path home_, runtime_, clientRuntime_;
  std::string socket_, ipcSocket_, error_;
  std::unique_ptr<Process> server_;
  bool ok_ = false;
};

// Decodes a binary PPM (P6, maxval 255), as grim writes it, into 0x00RRGGBB pixels; an empty
// bitmap for anything else or a cut file.
cv::Bitmap32 DecodePpm(const std::string& bytes);

// The demo copy's environment on the compositor: its own TMPDIR, XDG_RUNTIME_DIR and
// XDG_CONFIG_HOME, SDL_AUDIODRIVER=dummy, QT_QPA_PLATFORM=wayland, LANG=C, the compositor's
// socket, an empty DISPLAY and the leak checker's options; then `extra` ("NAME=value", overriding those).
std::vector<std::string> WaylandEnv(const DemoCopy& demo, const Sway& sway, const std::vector<std::string>& extra = {});

}  // namespace cvtest::e2e
