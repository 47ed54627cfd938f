// The demo's configuration window as a screen reader sees it, through the desktop's
// accessibility bus (AT-SPI) on a private session bus: the thumbnail grid is a list of items
// named by the pictures' titles or file names, with their ticks; the item's toggle action
// unticks a picture, and closing the window stores it as excluded.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "e2e/E2ESupport.h"
#include "shell/UserSettings.h"

namespace fs = std::filesystem;
using namespace cvtest::e2e;

namespace {

constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr uint32_t kStateChecked = 1u << 4;  // AT-SPI's CHECKED state, in the first word

// One object on the accessibility bus: the program's bus name and the object's path.
struct Node {
  std::string bus, path;
};

// gdbus against the accessibility bus.
class AtSpi {
 public:
  explicit AtSpi(std::string address) : address_(std::move(address)) {}

  std::string Call(const Node& n, const std::string& method, const std::vector<std::string>& args = {}) const {
    std::vector<std::string> argv = {"timeout", "10", "gdbus", "call", "--address", address_, "--dest", n.bus,
                                     "--object-path", n.path, "--method", method};
    argv.insert(argv.end(), args.begin(), args.end());
    const cvtest::RunResult r = cvtest::Run(argv);
    return r.exitCode == 0 ? r.out : "";
  }
  // The first quoted text of an answer: ('list item',) or (<'Harbour'>,).
  static std::string Text(const std::string& answer) {
    std::smatch m;
    return std::regex_search(answer, m, std::regex("'((?:[^'\\\\]|\\\\.)*)'")) ? m[1].str() : "";
  }
  std::string Role(const Node& n) const { return Text(Call(n, "org.a11y.atspi.Accessible.GetRoleName")); }
  std::string Name(const Node& n) const {
    return Text(Call(n, "org.freedesktop.DBus.Properties.Get", {"org.a11y.atspi.Accessible", "Name"}));
  }
  uint32_t States(const Node& n) const {
    std::smatch m;
    const std::string answer = Call(n, "org.a11y.atspi.Accessible.GetState");
    return std::regex_search(answer, m, std::regex("uint32 (\\d+)")) ? uint32_t(std::stoul(m[1].str())) : 0;
  }
  std::vector<Node> Children(const Node& n) const {
    std::vector<Node> kids;
    const std::string answer = Call(n, "org.a11y.atspi.Accessible.GetChildren");
    const std::regex child("'(/org/a11y/atspi/accessible/[^']+)'");
    for (std::sregex_iterator i(answer.begin(), answer.end(), child), end; i != end; ++i) {
      kids.push_back({n.bus, (*i)[1].str()});
    }
    return kids;
  }
  std::vector<std::string> Actions(const Node& n) const {
    std::vector<std::string> names;
    const std::string answer = Call(n, "org.a11y.atspi.Action.GetActions");
    const std::regex action("\\('([^']*)', '[^']*', '[^']*'\\)");
    for (std::sregex_iterator i(answer.begin(), answer.end(), action), end; i != end; ++i) names.push_back((*i)[1].str());
    return names;
  }
  // The bus names that answer as an application named `name`.
  std::optional<Node> Application(const std::string& name) const {
    const std::string names = Call({"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus.ListNames");
    const std::regex unique("'(:[0-9.]+)'");
    for (std::sregex_iterator i(names.begin(), names.end(), unique), end; i != end; ++i) {
      const Node root{(*i)[1].str(), "/org/a11y/atspi/accessible/root"};
      if (Name(root) == name) return root;
    }
    return std::nullopt;
  }
  // The first object of `role` below n, breadth first.
  std::optional<Node> Find(const Node& n, const std::string& role) const {
    std::vector<Node> level = {n};
    for (int depth = 0; depth < 12 && !level.empty(); ++depth) {
      std::vector<Node> next;
      for (const Node& node : level) {
        if (Role(node) == role) return node;
        for (Node& kid : Children(node)) next.push_back(std::move(kid));
      }
      level = std::move(next);
    }
    return std::nullopt;
  }

 private:
  std::string address_;
};

TEST(AccessibilityE2E, GridCellsThroughTheAccessibilityBus) {
  for (const char* tool : {"Xvfb", "xdotool", "dbus-daemon", "gdbus"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " missing";
  }
  if (!fs::exists(kBusLauncher)) GTEST_SKIP() << kBusLauncher << " missing";
  if (!fs::exists(DemoScr())) GTEST_SKIP() << "demo not built";
  Xvfb x(1024, 768);
  ASSERT_TRUE(x.Ok()) << x.Error();
  DemoCopy demo;

  // A session bus and an accessibility bus of the test's own.
  cvtest::TempDir buses;
  const std::string runtime = buses.file("runtime");
  fs::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  const std::string session = "unix:path=" + buses.file("session");
  Process daemon({"dbus-daemon", "--session", "--nofork", "--address=" + session}, {}, buses.file("daemon.log"));
  ASSERT_TRUE(Eventually([&] { return fs::exists(buses.file("session")); }, 10s)) << daemon.Log();
  const std::vector<std::string> busEnv = {"DBUS_SESSION_BUS_ADDRESS=" + session, "XDG_RUNTIME_DIR=" + runtime,
                                           x.DisplayEnv()};
  Process launcher({kBusLauncher, "--launch-immediately"}, busEnv, buses.file("launcher.log"));
  // Asked to end, the launcher ends the accessibility bus it started; killed, it would not.
  struct EndLauncher {
    Process& p;
    ~EndLauncher() {
      p.Signal(SIGTERM);
      p.WaitExit(5s);
    }
  } endLauncher{launcher};
  std::string address;
  ASSERT_TRUE(Eventually([&] {
    address = AtSpi::Text(cvtest::Run({"timeout", "10", "gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                                       "--object-path", "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"},
                                      busEnv)
                              .out);
    return !address.empty();
  }, 10s)) << launcher.Log();

  Process saver({demo.scr, "/C"},
                demo.Env(x, {"ASAN_OPTIONS=detect_leaks=0", "DBUS_SESSION_BUS_ADDRESS=" + session,
                             "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}),
                demo.dir.file("saver.log"));
  const std::optional<WindowInfo> main = WaitForWindow(x, "^Demo Waters - Settings$");
  ASSERT_TRUE(main) << saver.Log();

  const AtSpi atspi(address);
  std::optional<Node> app;
  ASSERT_TRUE(Eventually([&] { return (app = atspi.Application("Demo Waters")).has_value(); }, 20s))
      << "the program is not on the accessibility bus: " << saver.Log();
  const std::optional<Node> list = atspi.Find(*app, "list");
  ASSERT_TRUE(list) << "no list in the window";

  // The demo's pictures: projects by their titles, plain pictures by their file names; with
  // no stored choice every picture is ticked.
  const std::vector<Node> cells = atspi.Children(*list);
  std::vector<std::string> names;
  for (const Node& cell : cells) {
    EXPECT_EQ(atspi.Role(cell), "list item");
    EXPECT_TRUE(atspi.States(cell) & kStateChecked) << atspi.Name(cell);
    names.push_back(atspi.Name(cell));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Mountain Lake", "sunset.jpg", "Harbour", "night.gif", "Waterfall Pool"}));
  ASSERT_GE(cells.size(), 2u);

  // The second item's toggle action unticks it, as Space or a click on its box would.
  const std::vector<std::string> actions = atspi.Actions(cells[1]);
  const auto toggle = std::find(actions.begin(), actions.end(), "Toggle");
  ASSERT_NE(toggle, actions.end()) << "actions: " << ::testing::PrintToString(actions);
  EXPECT_NE(atspi.Call(cells[1], "org.a11y.atspi.Action.DoAction", {std::to_string(toggle - actions.begin())}), "");
  EXPECT_TRUE(Eventually([&] { return !(atspi.States(cells[1]) & kStateChecked); }, 5s));
  EXPECT_TRUE(atspi.States(cells[0]) & kStateChecked);

  // The close button at (508, 8), 44 x 24: the untick is stored with the selection.
  EXPECT_TRUE(Click(x, main->area.x + 508 + 22, main->area.y + 8 + 12));
  EXPECT_EQ(saver.WaitExit(20s), 0) << saver.Log();
  EXPECT_EQ(cv::ReadUserSelection(demo.UserSettingsFile().string()).Excluded, std::vector<int32_t>{1});
}

}  // namespace
