// The demo screensaver end to end on a real X server (Xvfb): the show animates the water and
// nothing else, creeping mouse movement does not end it, a letter key does (exit code 0, the
// extracted files gone), and the preview mode draws into a window made here.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "image/Bitmap32.h"
#include "image/PictureFormats.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

// A child process started in the background and killed when still running at the end.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& log = "/dev/null") {
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Exit code once the process has ended within the time limit, else nullopt-like -1000.
  int WaitExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1000;
  }
  bool Running() { return WaitExit(0ms) == -1000; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

// An Xvfb server whose screen is mirrored into a file (-fbdir), read as XWD.
class Xvfb {
 public:
  Xvfb() {
    std::mt19937 rng(static_cast<uint32_t>(getpid()) ^ static_cast<uint32_t>(time(nullptr)));
    for (int attempt = 0; attempt < 20 && !display_; ++attempt) {
      const int n = 50 + static_cast<int>(rng() % 900);
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      name_ = ":" + std::to_string(n);
      server_ = std::make_unique<Child>(
          std::vector<std::string>{"Xvfb", name_, "-screen", "0",
                                   std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24",
                                   "-nolisten", "tcp", "-noreset", "-fbdir", fb_.path().string()},
          std::vector<std::string>{});
      for (int i = 0; i < 100 && !display_; ++i) {
        std::this_thread::sleep_for(50ms);
        display_ = XOpenDisplay(name_.c_str());
      }
      if (!display_) server_.reset();
    }
  }
  ~Xvfb() {
    if (display_) XCloseDisplay(display_);
  }
  bool Ok() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

  // The screen as 0x00RRGGBB pixels.
  cv::Bitmap32 Screenshot() const {
    const std::string bytes = cvtest::ReadFile(fb_.path() / "Xvfb_screen0");
    auto be32 = [&](size_t at) {
      return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
             (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    const uint32_t headerSize = be32(0), width = be32(16), height = be32(20),
                   bpp = be32(44), stride = be32(48), ncolors = be32(76);
    cv::Bitmap32 out(static_cast<int>(width), static_cast<int>(height));
    const size_t base = headerSize + size_t{ncolors} * 12;
    if (bpp != 32 || bytes.size() < base + size_t{stride} * height) return cv::Bitmap32();
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const size_t at = base + size_t{y} * stride + size_t{x} * 4;
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        out.SetPixel(static_cast<int>(x), static_cast<int>(y), v & 0xFFFFFF);
      }
    return out;
  }

 private:
  cvtest::TempDir fb_;
  std::string name_;
  std::unique_ptr<Child> server_;
  Display* display_ = nullptr;
};

// Pixels that differ between two shots inside a rectangle.
int Differences(const cv::Bitmap32& a, const cv::Bitmap32& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

int NonBlack(const cv::Bitmap32& a) {
  int n = 0;
  for (size_t i = 0; i < a.PixelCount(); ++i) n += (a.Data()[i] & 0xFFFFFF) != 0;
  return n;
}

fs::path DemoScr() { return cvtest::BinaryDir() / "demo" / "Demo.scr"; }

// A copy of the demo in its own folder, with its own temporary folder, so parallel tests do
// not share a work folder.
struct DemoCopy {
  cvtest::TempDir dir;
  std::string scr;
  std::string tmp;
  explicit DemoCopy(const std::string& userSettings = "") {
    scr = dir.file("e2edemo.scr");
    fs::copy_file(DemoScr(), scr);
    fs::permissions(scr, fs::perms::owner_all);
    tmp = dir.file("tmp");
    fs::create_directory(tmp);
    fs::permissions(tmp, fs::perms::owner_all);
    if (!userSettings.empty()) cvtest::WriteFile(dir.file("e2edemo.ini"), userSettings);
  }
  std::vector<std::string> Env(const Xvfb& x) const {
    return {"DISPLAY=" + x.name(), "TMPDIR=" + tmp, "SDL_AUDIODRIVER=dummy",
            "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + tmp};
  }
  fs::path WorkFolder() const { return fs::path(tmp) / ("cvsaver-" + std::to_string(getuid())) / "e2edemo"; }
};

void XdoTool(const Xvfb& x, std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  cvtest::Run(args, {"DISPLAY=" + x.name()});
}

TEST(SaverE2E, AnimatesTheWaterAndEndsOnALetterKey) {
  ASSERT_TRUE(fs::exists(DemoScr())) << "build the demo target first";
  Xvfb x;
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  // Only the waterfall (no weather, so only the water moves), stretched to the screen.
  DemoCopy demo("[Setting]\r\nImageMode=3\r\nIndex=4\r\nImageSize=1\r\nTransition=0\r\n");
  XdoTool(x, {"mousemove", "400", "300"});
  Child saver({demo.scr, "/S"}, demo.Env(x), demo.dir.file("log"));

  // Wait for the picture.
  cv::Bitmap32 a;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(50ms);
    a = x.Screenshot();
    if (!a.Empty() && NonBlack(a) > kScreenW * kScreenH / 2) break;
  }
  ASSERT_GT(NonBlack(a), kScreenW * kScreenH / 2) << cvtest::ReadFile(demo.dir.file("log"));
  std::this_thread::sleep_for(500ms);
  a = x.Screenshot();
  std::this_thread::sleep_for(300ms);
  const cv::Bitmap32 b = x.Screenshot();
  // The 1280 x 720 picture fills 800 x 600: the pool starts near row 452, the fall spans
  // columns 350..450 from row 50 down. Sky and rocks on the left stay still; the pool moves.
  EXPECT_EQ(Differences(a, b, 0, 0, 330, 440), 0);
  EXPECT_GT(Differences(a, b, 0, 470, kScreenW, kScreenH), 500);

  // Creeping one pixel per event never ends the show.
  for (int i = 0; i < 12; ++i) XdoTool(x, {"mousemove_relative", "--", "1", "1"});
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(saver.Running()) << cvtest::ReadFile(demo.dir.file("log"));

  XdoTool(x, {"key", "q"});
  EXPECT_EQ(saver.WaitExit(15s), 0) << cvtest::ReadFile(demo.dir.file("log"));
  EXPECT_FALSE(fs::exists(demo.WorkFolder())) << "extracted files left in " << demo.WorkFolder();
}

TEST(SaverE2E, PreviewDrawsIntoTheParentWindowOnceItIsMapped) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x;
  ASSERT_TRUE(x.Ok());
  Display* d = x.display();
  const int w = 160, h = 120;
  const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, w, h, 0, 0, 0);
  XSync(d, False);
  DemoCopy demo;
  Child preview({demo.scr, "/P", std::to_string(win)}, demo.Env(x), demo.dir.file("log"));
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(preview.Running()) << "the preview must wait until its window is viewable";
  XMapWindow(d, win);
  XSync(d, False);
  ASSERT_EQ(preview.WaitExit(15s), 0) << cvtest::ReadFile(demo.dir.file("log"));

  // The window holds the preview picture stretched to its size.
  const cv::Bitmap32 expected = cv::Bitmap32::StretchNearest(
      cv::DecodePictureFile((cvtest::BinaryDir() / "demo" / "content" / "sunset.jpg").string()), w, h);
  XImage* image = XGetImage(d, win, 0, 0, w, h, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int same = 0;
  for (int y = 0; y < h; ++y)
    for (int xx = 0; xx < w; ++xx) same += (XGetPixel(image, xx, y) & 0xFFFFFF) == expected.Pixel(xx, y);
  XDestroyImage(image);
  EXPECT_EQ(same, w * h);
  // The preview leaves the extracted files for the next run.
  EXPECT_TRUE(fs::exists(demo.WorkFolder() / "sunset.jpg"));
}

TEST(SaverE2E, PreviewWithABadWindowIdFails) {
  ASSERT_TRUE(fs::exists(DemoScr()));
  Xvfb x;
  ASSERT_TRUE(x.Ok());
  DemoCopy demo;
  struct Case {
    std::string id, message;
  };
  for (const Case& c : {Case{"12345", "No window with id 12345."}, Case{"abc", "Invalid window id ABC."},
                        Case{"", "Invalid window id ."}}) {
    const cvtest::RunResult r = cvtest::Run({demo.scr, "/P", c.id}, demo.Env(x));
    EXPECT_EQ(r.exitCode, 1) << c.id;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
