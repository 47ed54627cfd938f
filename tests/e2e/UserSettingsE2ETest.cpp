// Where the configuration windows keep the user's choices, on a real X server (Xvfb) with
// real clicks: two windows of one screensaver open at once both keep their changes, and an
// installed screensaver (in a folder its user cannot write) keeps them in the user's
// configuration folder, taking over the file an earlier version left beside the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <optional>
#include <string>
#include <thread>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

// In the demo's designed form (560 x 400) the grid's cells start at (16, 102), 100 x 110
// each; a cell's check box is 13..24, 66..77 into it; the close button is at (508, 8).
struct DemoWindow {
  Rect area;
  void UntickCell(const Xvfb& x, int cell) const {
    EXPECT_TRUE(Click(x, area.x + 16 + 100 * cell + 18, area.y + 102 + 71));
  }
  void Close(const Xvfb& x) const { EXPECT_TRUE(Click(x, area.x + 508 + 22, area.y + 8 + 12)); }
};

class UserSettingsE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    if (!fs::exists(DemoScr())) GTEST_SKIP() << "demo not built";
    x_ = std::make_unique<Xvfb>(1280, 800);
    ASSERT_TRUE(x_->Ok()) << x_->Error();
  }

  // The ids of the visible windows whose name matches, once there are `count` of them.
  std::vector<std::string> WindowsNamed(const std::string& name, size_t count) {
    std::vector<std::string> ids;
    Eventually([&] {
      ids.clear();
      const cvtest::RunResult r = XdoTool(*x_, {"search", "--onlyvisible", "--name", name});
      std::istringstream lines(r.out);
      for (std::string id; std::getline(lines, id);)
        if (!id.empty()) ids.push_back(id);
      return ids.size() >= count;
    });
    return ids;
  }

  // Moves the window to (px, py) (there is no window manager to stop it) and returns where
  // it is then.
  DemoWindow Place(const std::string& id, int px, int py) {
    EXPECT_EQ(XdoTool(*x_, {"windowmove", "--sync", id, std::to_string(px), std::to_string(py)}).exitCode, 0);
    std::optional<Rect> area;
    Eventually([&] {
      area = WindowArea(*x_, id);
      return area && area->x == px && area->y == py;
    }, 5s);
    EXPECT_TRUE(area.has_value());
    return DemoWindow{area.value_or(Rect{})};
  }

  std::unique_ptr<Xvfb> x_;
};

// Each window writes at its close only the ticks it changed: the window closed last does not
// bring back the picture the first one unticked.
TEST_F(UserSettingsE2E, TwoWindowsClosedOneAfterTheOtherBothKeepTheirChanges) {
  const Xvfb& x = *x_;
  DemoCopy demo;
  const std::vector<std::string> env = demo.Env(x, {"ASAN_OPTIONS=detect_leaks=0"});
  Process first({demo.scr, "/C"}, env, demo.dir.file("first.log"));
  ASSERT_EQ(WindowsNamed("^Demo Waters", 1).size(), 1u) << first.Log();
  Process second({demo.scr, "/C"}, env, demo.dir.file("second.log"));
  std::vector<std::string> ids = WindowsNamed("^Demo Waters", 2);
  ASSERT_EQ(ids.size(), 2u) << second.Log();
  const DemoWindow a = Place(ids[0], 0, 0), b = Place(ids[1], 640, 0);
  std::this_thread::sleep_for(800ms);  // both painted after the move

  a.UntickCell(x, 1);
  b.UntickCell(x, 2);
  b.Close(x);
  ASSERT_TRUE(Eventually([&] { return WindowsNamed("^Demo Waters", 1).size() == 1; }, 10s));
  a.Close(x);
  EXPECT_EQ(first.WaitExit(20s), 0) << first.Log();
  EXPECT_EQ(second.WaitExit(20s), 0) << second.Log();
  const std::string ini = cvtest::ReadFile(demo.UserSettingsFile());
  EXPECT_NE(ini.find("[Files]\r\n1=\r\n2=\r\n"), std::string::npos) << ini;
}

// An installed screensaver: root's folder, run as another user. Close writes to that user's
// configuration folder without an error box, starting from the file beside the program that
// an earlier version wrote; from then on that old file is not read.
TEST_F(UserSettingsE2E, InstalledScreensaverKeepsItsSettingsInTheConfigurationFolder) {
  if (geteuid() != 0 || !OnPath("setpriv")) GTEST_SKIP() << "needs root and setpriv to run as another user";
  const Xvfb& x = *x_;
  cvtest::TempDir root;
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  // The program's folder: root's, 0755.
  const fs::path installed = root.path() / "libexec";
  fs::create_directory(installed);
  fs::permissions(installed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  const fs::path scr = installed / "Demo.scr";
  fs::copy_file(DemoScr(), scr);
  fs::permissions(scr, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const fs::path old = installed / "Demo.ini";
  cvtest::WriteFile(old, std::string("[Setting]\r\nDuration=12\r\nIndex=3\r\n[Files]\r\n4=\r\n"));
  fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // The user's own folders.
  const fs::path home = root.path() / "home", tmp = root.path() / "tmp";
  fs::create_directories(home);
  fs::create_directories(tmp);
  ASSERT_EQ(cvtest::Run({"chown", "-R", "65534:65534", home.string(), tmp.string()}).exitCode, 0);
  fs::permissions(tmp, fs::perms::owner_all);
  const std::vector<std::string> env = {x.DisplayEnv(), "HOME=" + home.string(), "XDG_CONFIG_HOME=",
                                        "TMPDIR=" + tmp.string(), "XDG_RUNTIME_DIR=" + tmp.string(),
                                        "SDL_AUDIODRIVER=dummy", "QT_QPA_PLATFORM=xcb",
                                        "ASAN_OPTIONS=detect_leaks=0"};
  ProcessOptions options{env, root.file("saver.log"), {}, 65534, 65534};
  Process saver({scr.string(), "/C"}, options);
  const std::optional<WindowInfo> window = WaitForWindow(x, "^Demo Waters");
  ASSERT_TRUE(window) << saver.Log();
  std::this_thread::sleep_for(800ms);
  const DemoWindow w{window->area};
  w.UntickCell(x, 1);
  w.Close(x);
  // An error box would hold the program open.
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
  EXPECT_EQ(saver.Log().find("Unable to write"), std::string::npos) << saver.Log();

  const fs::path written = home / ".config" / "cvsaver" / "Demo.ini";
  ASSERT_TRUE(fs::exists(written)) << saver.Log();
  struct stat st {};
  ASSERT_EQ(stat(written.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  // The old file's values came along; this window's untick joined its [Files].
  const std::string text = cvtest::ReadFile(written);
  EXPECT_EQ(text.rfind("[Setting]\r\nDuration=12\r\nIndex=", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n[Files]\r\n1=\r\n4=\r\n"), std::string::npos) << text;
  EXPECT_EQ(cvtest::ReadFile(old), "[Setting]\r\nDuration=12\r\nIndex=3\r\n[Files]\r\n4=\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(installed)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Demo.ini", "Demo.scr"}));

  // Read once: a later change of the old file is not seen.
  cvtest::WriteFile(old, std::string("[Setting]\r\nDuration=99\r\n"));
  const fs::path tool = cvtest::BinaryDir() / "src/app/cvtool";
  const cvtest::RunResult settings = cvtest::Run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                          tool.string(), "settings", scr.string(), "--apply-user"},
                                         env);
  EXPECT_EQ(settings.exitCode, 0) << settings.err;
  EXPECT_NE(settings.out.find("\nDuration=12\n"), std::string::npos) << settings.out;
}

}  // namespace
