// The same windows on Wayland as on X11: a show in a window of its own and the configuration
// window (thumbnails with their frames and ticks, the preview, the designed pictures) are
// put on a headless sway and on Xvfb, and the two screenshots agree within 2 levels per
// colour. A pixel whose alpha byte is not 0xFF shows the same under X11 (the server ignores
// the byte) but is blended with the desktop by the compositor, so that is what would differ.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "image/BmpCodec.h"
#include "image/PngCodec.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace cvtest::e2e;

constexpr int kW = 1280, kH = 720;
// The desktop behind the windows on sway: a picture area that lets it through shows it.
constexpr uint32_t kDesktop = 0x404040;
// sway refuses to run as root; a root test runs it as this user, in a runtime folder it owns.
constexpr uid_t kSwayUser = 65534;

// A headless sway with one output of kW x kH and a grey desktop, in a runtime folder of its
// own; clients reach it through a socket named wl-opaque-<pid> there.
class Sway {
 public:
  Sway() {
    const bool root = getuid() == 0;
    if (root && chown(dir_.path().c_str(), kSwayUser, kSwayUser) != 0) {
      error_ = "cannot hand the runtime folder to sway's user";
      return;
    }
    chmod(dir_.path().c_str(), 0700);
    cvtest::WriteFile(dir_.file("sway.config"),
                      "output HEADLESS-1 resolution " + std::to_string(kW) + "x" + std::to_string(kH) +
                          " bg #404040 solid_color\n"
                          "xwayland disable\ndefault_border none\ndefault_floating_border none\n"
                          "seat * hide_cursor 1\n");
    ProcessOptions o;
    o.env = {"HOME=" + dir_.path().string(), "XDG_RUNTIME_DIR=" + dir_.path().string(), "WLR_BACKENDS=headless",
             "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "DISPLAY=", "WAYLAND_DISPLAY="};
    o.log = log_.file("sway.log");
    if (root) {
      o.uid = kSwayUser;
      o.gid = kSwayUser;
    }
    server_ = std::make_unique<Process>(std::vector<std::string>{"sway", "-c", dir_.file("sway.config")}, o);
    if (!Eventually([&] { return fs::exists(dir_.path() / "wayland-1") || !server_->Running(); }, 20s) ||
        !server_->Running()) {
      error_ = "sway did not start: " + server_->Log();
      return;
    }
    socket_ = dir_.file("wl-opaque-" + std::to_string(getpid()));
    fs::create_symlink("wayland-1", socket_);
  }
  ~Sway() {
    if (server_ && server_->Running()) {
      server_->Signal(SIGTERM);
      server_->WaitExit(5s);
    }
  }

  bool Ok() const { return !socket_.empty(); }
  const std::string& Error() const { return error_; }
  // The environment of a client: the Wayland platform of the toolkit on this sway.
  std::vector<std::string> ClientEnv() const {
    return {"WAYLAND_DISPLAY=" + socket_, "QT_QPA_PLATFORM=wayland", "DISPLAY="};
  }
  // The output now (grim); empty when grim fails.
  cv::Bitmap32 Screenshot() const {
    const std::string file = log_.file("shot.png");
    const cvtest::RunResult r = cvtest::Run({"grim", "-t", "png", file}, {"WAYLAND_DISPLAY=" + socket_});
    if (r.exitCode != 0) return {};
    const std::string bytes = cvtest::ReadFile(file);
    return cv::DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  }

 private:
  cvtest::TempDir dir_;  // sway's runtime folder, owned by its user
  cvtest::TempDir log_;  // the test's files
  std::unique_ptr<Process> server_;
  std::string socket_, error_;
};

uint32_t Rgb(uint32_t p) { return p & 0xFFFFFFu; }

cv::Bitmap32 Crop(const cv::Bitmap32& shot, Rect a) {
  cv::Bitmap32 out(a.width, a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.SetPixel(x, y, shot.Pixel(a.x + x, a.y + y));
  return out;
}

// The bounding box of the pixels that are not the desktop's: the one window on sway.
Rect NotDesktop(const cv::Bitmap32& shot) {
  int x0 = shot.Width(), y0 = shot.Height(), x1 = -1, y1 = -1;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x)
      if (Rgb(shot.Pixel(x, y)) != kDesktop) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? Rect{} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// How two screenshots of one window differ: the pixels off by more than 2 levels in a colour
// (outside the rows `skipFrom` .. `skipTo`), and the largest difference.
struct Difference {
  int64_t compared = 0, off = 0;
  int worst = 0;
  std::string first;
};

Difference Compare(const cv::Bitmap32& x11, const cv::Bitmap32& wayland, int skipFrom = -1, int skipTo = -1) {
  Difference d;
  for (int y = 0; y < x11.Height(); ++y) {
    if (y >= skipFrom && y < skipTo) continue;
    for (int x = 0; x < x11.Width(); ++x) {
      const uint32_t a = x11.Pixel(x, y), b = wayland.Pixel(x, y);
      int most = 0;
      for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      ++d.compared;
      d.worst = std::max(d.worst, most);
      if (most > 2 && d.off++ == 0)
        d.first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(Rgb(a)) + " on X11, " +
                  std::to_string(Rgb(b)) + " on Wayland";
    }
  }
  return d;
}

class OpaqueE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    if (!OnPath("sway") || !OnPath("grim")) GTEST_SKIP() << "sway or grim missing (scripts/deps installs them)";
    x_ = std::make_unique<Xvfb>(kW, kH);
    ASSERT_TRUE(x_->Ok()) << x_->Error();
    sway_ = std::make_unique<Sway>();
    ASSERT_TRUE(sway_->Ok()) << sway_->Error();
    output_ = cvtest::BinaryDir() / "tests" / "e2e" / "output";
    fs::create_directories(output_);
  }
  // The environment of the screensaver on sway: the demo copy's own folders.
  std::vector<std::string> WaylandEnv(const DemoCopy& demo) const {
    std::vector<std::string> env = demo.Env(*x_, sway_->ClientEnv());
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
  }
  // Waits until two screenshots a second apart agree, and returns the last.
  template <typename Shot>
  cv::Bitmap32 Settled(Shot shot, Rect area) {
    cv::Bitmap32 last;
    Eventually(
        [&] {
          usleep(500000);
          cv::Bitmap32 now = shot();
          const bool same = !now.Empty() && !last.Empty() && CountDifferent(now, last, area, 2) == 0;
          last = std::move(now);
          return same;
        },
        30s);
    return last;
  }
  void Save(const cv::Bitmap32& b, const std::string& name) { cv::SavePngFile((output_ / name).string(), b); }

  std::unique_ptr<Xvfb> x_;
  std::unique_ptr<Sway> sway_;
  fs::path output_;
};

// A picture project: colour patches above (the colour of the report first), one
// colour below, under a wave layer: the water moves, but a moved uniform colour stays itself.
std::string PatchesProject(const cvtest::TempDir& dir) {
  const uint32_t patches[4] = {cv::Rgb(87, 101, 136), cv::Rgb(200, 40, 90), cv::Rgb(30, 160, 60),
                               cv::Rgb(240, 230, 200)};
  cv::Bitmap32 picture(320, 240), mask(320, 240, cv::RegionPixelOf(0));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      picture.SetPixel(x, y, y < 120 ? patches[x / 80] : cv::Rgb(87, 101, 136));
      if (y >= 120) mask.SetPixel(x, y, cv::RegionPixelOf(1));
    }
  std::array<cv::WaveParams, 4> waves{};
  for (auto& w : waves) w.CycleDegrees = 360;
  waves[0] = {3, 5, 30, 1, 1, 1, 0, 0, 360, 0, 0};
  fs::create_directories(dir.path() / "Patches");
  const std::string file = (dir.path() / "Patches" / "patches.cvp").string();
  cv::WriteCvpFile(file, cv::MakeCvpContent(picture, mask, waves, {}));
  return file;
}

// The rows above the water's edge, which the waves leave alone once the picture is drawn.
constexpr Rect kAboveTheWater{0, 0, kW, kH / 2 - 40};

TEST_F(OpaqueE2E, ShowInAWindowHasTheSameColoursOnWaylandAsOnX11) {
  cvtest::TempDir dir;
  PatchesProject(dir);
  DemoCopy demo;  // its folders; the screensaver is one of our own
  const std::string scr = dir.file("Patches.scr");
  const cvtest::RunResult packed =
      cvtest::Run({(cvtest::BinaryDir() / "src/app/cvtool").string(), "pack", "--from-folder",
                   (dir.path() / "Patches").string(), "--duration", "600", "-o", scr, "--engine",
                   (cvtest::BinaryDir() / "src/app/cvsaver").string()});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  cv::Bitmap32 onX11;
  {
    Process saver({scr, "--window"}, demo.Env(*x_, {"ASAN_OPTIONS=detect_leaks=0"}), dir.file("x11.log"));
    const std::optional<WindowInfo> w = WaitForWindow(*x_, "Patches");
    ASSERT_TRUE(w) << saver.Log();
    ASSERT_EQ(w->area.width, kW);
    ASSERT_EQ(w->area.height, kH);
    ASSERT_TRUE(Eventually([&] { return CountColours(x_->Screenshot(), w->area, 8) >= 5; })) << "never drawn";
    onX11 = Crop(Settled([&] { return x_->Screenshot(); }, kAboveTheWater), w->area);
    EXPECT_TRUE(saver.Running()) << saver.Log();
  }
  cv::Bitmap32 onWayland;
  {
    Process saver({scr, "--window"}, WaylandEnv(demo), dir.file("wayland.log"));
    ASSERT_TRUE(Eventually([&] {
      const cv::Bitmap32 shot = sway_->Screenshot();
      return !shot.Empty() && CountColours(shot, Whole(shot), 8) >= 5;
    })) << "never drawn: " << saver.Log();
    onWayland = Settled([&] { return sway_->Screenshot(); }, kAboveTheWater);
    EXPECT_TRUE(saver.Running()) << saver.Log();
  }
  Save(onX11, "opaque-window-x11.png");
  Save(onWayland, "opaque-window-wayland.png");
  ASSERT_EQ(onWayland.Width(), kW);
  ASSERT_EQ(onWayland.Height(), kH);
  // The patch colour is on screen as it is in the picture, on both (above the water's edge,
  // whose rows the waves pull up and down).
  EXPECT_EQ(Rgb(onX11.Pixel(kW / 2 - 300, kH / 4)), Rgb(onWayland.Pixel(kW / 2 - 300, kH / 4)));
  const Difference d = Compare(onX11, onWayland, kH / 2 - 40, kH / 2 + 40);
  EXPECT_EQ(d.off, 0) << "of " << d.compared << " pixels, worst " << d.worst << "; first at " << d.first;
}

TEST_F(OpaqueE2E, ConfigurationWindowHasTheSameColoursOnWaylandAsOnX11) {
  DemoCopy demo;
  cv::Bitmap32 onX11;
  {
    Process saver({demo.scr, "/C"}, demo.Env(*x_, {"ASAN_OPTIONS=detect_leaks=0"}), demo.dir.file("x11.log"));
    const std::optional<WindowInfo> w = WaitForWindow(*x_, "^Demo Waters - Settings$");
    ASSERT_TRUE(w) << saver.Log();
    MouseMove(*x_, kW - 1, kH - 1);  // the pointer out of the window
    onX11 = Crop(Settled([&] { return x_->Screenshot(); }, w->area), w->area);
  }
  cv::Bitmap32 onWayland;
  {
    Process saver({demo.scr, "/C"}, WaylandEnv(demo), demo.dir.file("wayland.log"));
    ASSERT_TRUE(Eventually([&] {
      const cv::Bitmap32 shot = sway_->Screenshot();
      const Rect r = shot.Empty() ? Rect{} : NotDesktop(shot);
      return r.width == onX11.Width() && r.height == onX11.Height() && CountColours(shot, r, 4) > 200;
    })) << "no window of " << onX11.Width() << " x " << onX11.Height() << ": " << saver.Log();
    const cv::Bitmap32 shot = Settled([&] { return sway_->Screenshot(); }, Rect{0, 0, kW, kH});
    Save(shot, "opaque-config-wayland-screen.png");
    onWayland = Crop(shot, NotDesktop(shot));
  }
  Save(onX11, "opaque-config-x11.png");
  Save(onWayland, "opaque-config-wayland.png");
  ASSERT_EQ(onWayland.Width(), onX11.Width());
  ASSERT_EQ(onWayland.Height(), onX11.Height());
  const Difference d = Compare(onX11, onWayland);
  EXPECT_EQ(d.off, 0) << "of " << d.compared << " pixels, worst " << d.worst << "; first at " << d.first;
}

}  // namespace
