// The demo screensaver's configuration end to end on a real X server (Xvfb): "/C" shows
// "MainWindow", a click on its settings button opens "Settings", OK writes the user settings
// file beside the executable, and the close button ends the program normally.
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

class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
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
  ~Process() {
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

bool OnPath(const std::string& program) {
  return cvtest::Run({"sh", "-c", "command -v " + program}).exitCode == 0;
}

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

class ConfigE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    demo_ = cvtest::BinaryDir() / "demo" / "Demo.scr";
    if (!fs::exists(demo_)) GTEST_SKIP() << "demo not built";
    std::mt19937 rng(static_cast<uint32_t>(getpid()) ^ static_cast<uint32_t>(time(nullptr)));
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
      int n = 50 + int(rng() % 900);
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      std::string name = ":" + std::to_string(n);
      server_ = std::make_unique<Process>(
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

  // The first window whose name matches, waiting for it to be mapped.
  Geometry WaitWindow(const std::string& name) {
    cvtest::RunResult r = Xdo({"search", "--sync", "--onlyvisible", "--name", name});
    EXPECT_EQ(r.exitCode, 0) << "no window " << name;
    std::string id = r.out.substr(0, r.out.find('\n'));
    std::map<std::string, int> v;
    std::istringstream lines(Xdo({"getwindowgeometry", "--shell", id}).out);
    for (std::string line; std::getline(lines, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return {v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]};
  }

  void Click(int x, int y) {
    EXPECT_EQ(Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}).exitCode, 0);
  }

  // Distinct colours in the window's part of the screen file.
  int ColoursIn(const Geometry& g) {
    const std::string bytes = cvtest::ReadFile(dir_.path() / "Xvfb_screen0");
    auto be32 = [&](size_t at) {
      return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
             (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    const size_t base = be32(0) + size_t{be32(76)} * 12, stride = be32(48);
    std::map<uint32_t, int> colours;
    for (int y = g.y; y < g.y + g.h; y += 2) {
      for (int x = g.x; x < g.x + g.w; x += 2) {
        size_t at = base + size_t(y) * stride + size_t(x) * 4;
        if (at + 4 <= bytes.size()) ++colours[be32(at) & 0xFFFFFF00];
      }
    }
    return int(colours.size());
  }

  cvtest::TempDir dir_;
  fs::path demo_;
  std::string display_;
  std::unique_ptr<Process> server_;
};

TEST_F(ConfigE2E, MainWindowSettingsDialogAndClose) {
  cvtest::TempDir install;
  const fs::path exe = install.path() / "Demo.scr";
  fs::copy_file(demo_, exe);
  fs::permissions(exe, fs::perms::owner_all);
  Process saver({exe.string(), "/C"},
                {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "TMPDIR=" + install.path().string(),
                 "ASAN_OPTIONS=detect_leaks=0"},
                install.file("saver.log"));

  Geometry main = WaitWindow("Demo Waters");
  EXPECT_EQ(main.w, 560);
  EXPECT_EQ(main.h, 400);
  std::this_thread::sleep_for(1s);  // let the first paint reach the screen file
  fs::copy_file(dir_.path() / "Xvfb_screen0", cvtest::BinaryDir() / "config-main-window.xwd",
                fs::copy_options::overwrite_existing);
  EXPECT_GT(ColoursIn(main), 50) << "the window does not look drawn";

  // The settings button sits at (308, 352) in the designed form, 96 x 28.
  Click(main.x + 308 + 48, main.y + 352 + 14);
  Geometry settings = WaitWindow("^Settings");
  EXPECT_EQ(settings.w, 375);
  EXPECT_EQ(settings.h, 188);
  Click(settings.x + 216 + 37, settings.y + 156 + 12);  // OK
  const fs::path ini = install.path() / "Demo.ini";
  for (int i = 0; i < 100 && !fs::exists(ini); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(ini)) << cvtest::ReadFile(install.file("saver.log"));
  const std::string settingsText = cvtest::ReadFile(ini);
  for (const char* key : {"ImageSize=", "ImageMode=", "Speed=", "Sound=", "Music=", "Transition=", "Duration="}) {
    EXPECT_NE(settingsText.find(key), std::string::npos) << key << " in " << settingsText;
  }

  // The close button at (508, 8), 44 x 24, ends the program; closing stored the selection.
  Click(main.x + 508 + 22, main.y + 8 + 12);
  EXPECT_EQ(saver.WaitExit(20s), 0) << cvtest::ReadFile(install.file("saver.log"));
  EXPECT_NE(cvtest::ReadFile(ini).find("Index=0"), std::string::npos);
}

}  // namespace
