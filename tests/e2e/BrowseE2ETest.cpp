// The demo's thumbnail grid on a real X server (Xvfb): a click on a thumbnail changes the
// preview on screen, and a ticked picture unticked before closing is written to [Files].
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int WaitExit(std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1000;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

bool Have(const std::string& program) {
  return cvtest::Run({"sh", "-c", "command -v " + program}).exitCode == 0;
}

// The screen as Xvfb keeps it in its frame buffer file (an XWD image).
struct Screen {
  std::string bytes;
  size_t base = 0, stride = 0;
  explicit Screen(const fs::path& file) : bytes(cvtest::ReadFile(file)) {
    base = Be32(0) + size_t{Be32(76)} * 12;
    stride = Be32(48);
  }
  uint32_t Be32(size_t at) const {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  }
  uint32_t Pixel(int x, int y) const {
    size_t at = base + size_t(y) * stride + size_t(x) * 4;
    return at + 4 <= bytes.size() ? Be32(at) & 0xFFFFFF00 : 0;
  }
};

class BrowseE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    demo_ = cvtest::BinaryDir() / "demo" / "Demo.scr";
    if (!fs::exists(demo_)) GTEST_SKIP() << "demo not built";
    std::mt19937 rng(static_cast<uint32_t>(getpid()) * 7919u ^ static_cast<uint32_t>(time(nullptr)));
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
      int n = 50 + int(rng() % 900);
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      std::string name = ":" + std::to_string(n);
      server_ = std::make_unique<Child>(
          std::vector<std::string>{"Xvfb", name, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                                   "-fbdir", dir_.path().string()},
          std::vector<std::string>{}, dir_.file("xvfb.log"));
      for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(50ms);
        if (Xdo({"getdisplaygeometry"}, name).exitCode == 0) {
          display_ = name;
          break;
        }
      }
      if (display_.empty()) server_.reset();
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  cvtest::RunResult Xdo(std::vector<std::string> args, const std::string& display = "") {
    args.insert(args.begin(), "xdotool");
    args.insert(args.begin(), {"timeout", "20"});
    return cvtest::Run(args, {"DISPLAY=" + (display.empty() ? display_ : display)});
  }
  // Top-left corner of the first visible window whose name matches.
  std::pair<int, int> WaitWindow(const std::string& name) {
    cvtest::RunResult r = Xdo({"search", "--sync", "--onlyvisible", "--name", name});
    EXPECT_EQ(r.exitCode, 0) << "no window " << name;
    std::string id = r.out.substr(0, r.out.find('\n'));
    std::map<std::string, int> v;
    std::istringstream lines(Xdo({"getwindowgeometry", "--shell", id}).out);
    for (std::string line; std::getline(lines, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return {v["X"], v["Y"]};
  }
  void Click(int x, int y) {
    EXPECT_EQ(Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}).exitCode, 0);
  }
  Screen Shot(const std::string& keepAs) {
    std::this_thread::sleep_for(800ms);  // let the paint reach the frame buffer file
    fs::copy_file(dir_.path() / "Xvfb_screen0", cvtest::BinaryDir() / keepAs, fs::copy_options::overwrite_existing);
    return Screen(dir_.path() / "Xvfb_screen0");
  }

  cvtest::TempDir dir_;
  fs::path demo_;
  std::string display_;
  std::unique_ptr<Child> server_;
};

TEST_F(BrowseE2E, ThumbnailClickMovesThePreviewAndUntickedPicturesAreStored) {
  cvtest::TempDir install;
  const fs::path exe = install.path() / "Demo.scr";
  fs::copy_file(demo_, exe);
  fs::permissions(exe, fs::perms::owner_all);
  Child saver({exe.string(), "/C"},
              {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "TMPDIR=" + install.path().string(),
               "ASAN_OPTIONS=detect_leaks=0"},
              install.file("saver.log"));
  auto [wx, wy] = WaitWindow("Demo Waters");
  // In the designed form the grid's cells start about (16, 102) into the window, 100 x 110
  // each (80 x 60 pictures with titles); the preview is at (370, 100), 172 x 129.
  const int gx = wx + 16, gy = wy + 102, px = wx + 370, py = wy + 100;
  const Screen before = Shot("browse-before-click.xwd");
  Click(gx + 150, gy + 40);  // the thumbnail of the second picture
  const Screen after = Shot("browse-after-click.xwd");
  int changed = 0, total = 0;
  for (int y = py + 5; y < py + 124; y += 3) {
    for (int x = px + 5; x < px + 167; x += 3) {
      ++total;
      changed += before.Pixel(x, y) != after.Pixel(x, y);
    }
  }
  EXPECT_GT(changed, total / 4) << "the preview did not change: " << changed << " of " << total;

  // Untick the second picture (its check box is 13..24, 66..77 into its cell), then close.
  Click(gx + 100 + 18, gy + 71);
  Click(wx + 508 + 22, wy + 8 + 12);
  EXPECT_EQ(saver.WaitExit(20s), 0) << cvtest::ReadFile(install.file("saver.log"));
  const std::string ini = cvtest::ReadFile(install.path() / "Demo.ini");
  EXPECT_NE(ini.find("[Files]\r\n1=\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Index=1"), std::string::npos) << ini;
}

}  // namespace
