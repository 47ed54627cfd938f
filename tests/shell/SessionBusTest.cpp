/*
 * Checks how the program decides whether a D-Bus session bus can be reached, and what it leaves in
 * the environment when none can. The first test passes the address, runtime folder, search path
 * and fallback folder as arguments, so its table doesn't depend on the machine's own variables.
 * The second goes through the real environment variables, with ScopedEnv holding the changes, and
 * runs in stages that build on each other: an empty folder, then a launcher in it, then a bus
 * socket beside that.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "platform/SessionBus.h"

namespace {

// A listening Unix socket at path, as a session bus leaves in its runtime folder.
class SocketFile {
 public:
  // bind() is what creates the socket file at path. The address starts zeroed and the copy stops
  // one byte short of sun_path, so the name is NUL-terminated even when it is cut.
  explicit SocketFile(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // Closing the descriptor does not unlink the socket file, which stays in its folder.
  ~SocketFile() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(SessionBusTest, ReachableOnlyThroughAnAddressTheRuntimeSocketOrALauncher) {
  cvtest::TempDir dir;
  const std::string runtime = dir.file("runtime"), plainRuntime = dir.file("plain");
  const std::string withLauncher = dir.file("bin"), withoutLauncher = dir.file("empty");
  const std::string notRunnable = dir.file("noexec"), fallback = dir.file("fallback");
  for (const auto& d : {runtime, plainRuntime, withLauncher, withoutLauncher, notRunnable, fallback})
    mkdir(d.c_str(), 0700);
  SocketFile bus(runtime + "/bus");
  ASSERT_TRUE(bus.bound());
  // A regular file with the right name: finding that "bus" exists is not enough, its type has to
  // count.
  cvtest::WriteFile(plainRuntime + "/bus", std::string("not a socket"));
  for (const auto& d : {withLauncher, notRunnable, fallback}) cvtest::WriteFile(d + "/dbus-launch", std::string("#!/bin/sh\n"));
  chmod((withLauncher + "/dbus-launch").c_str(), 0755);
  chmod((fallback + "/dbus-launch").c_str(), 0755);
  chmod((notRunnable + "/dbus-launch").c_str(), 0644);

  // A search path without a usable launcher: one folder is empty, the other's dbus-launch has mode
  // 0644. Rows using it can be reachable only through another route.
  const std::string none = withoutLauncher + ":" + notRunnable;
  const struct {
    const char* what;
    const char* address;
    const char* runtime;
    std::string path;
    std::string fallback;
    bool reachable;
  } cases[] = {
      {"an address, even one that fails", "unix:path=/nonexistent", nullptr, none, "", true},
      {"the runtime folder's bus socket", nullptr, runtime.c_str(), none, "", true},
      {"a runtime folder whose bus is no socket", nullptr, plainRuntime.c_str(), none, "", false},
      {"an empty runtime folder name", nullptr, "", none, "", false},
      {"a launcher on PATH", nullptr, nullptr, withoutLauncher + ":" + withLauncher, "", true},
      {"a launcher that is not executable", nullptr, nullptr, notRunnable, "", false},
      {"a launcher in the library's own folder", nullptr, nullptr, none, fallback, true},
      {"nothing at all", nullptr, plainRuntime.c_str(), none, withoutLauncher, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cv::SessionBusReachable(c.address, c.runtime, c.path.c_str(), c.fallback), c.reachable) << c.what;
  }
}

TEST(SessionBusTest, MarksOnlyAnUnreachableBusAndKeepsAGivenAddress) {
  cvtest::TempDir dir;
  cvtest::ScopedEnv env;
  env.Unset("DBUS_SESSION_BUS_ADDRESS");
  env.Set("XDG_RUNTIME_DIR", dir.path().string());
  env.Set("PATH", dir.path().string());
  // PATH holds just the still empty folder, so true here means a launcher was found in the default
  // fallback folder. The "disabled:" expectations can't hold on such a machine and are skipped.
  const bool launcherInstalled = cv::SessionBusReachable(nullptr, nullptr, dir.path().c_str());
  if (!launcherInstalled) {
    EXPECT_TRUE(cv::MarkSessionBusUnreachable());
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
  }
  // A launcher that could start a bus: the configuration may have one started, a show may not.
  cvtest::WriteFile(dir.file("dbus-launch"), std::string("#!/bin/sh\n"));
  chmod(dir.file("dbus-launch").c_str(), 0755);
  // The mark is itself an address, and a set address counts as given, so it has to go before the
  // next call.
  env.Unset("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(cv::MarkSessionBusUnreachable(true));
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  EXPECT_TRUE(cv::MarkSessionBusUnreachable(false));
  EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
  // A bus in the runtime folder, or an address the user gave, is left to the library, for
  // the show too.
  env.Unset("DBUS_SESSION_BUS_ADDRESS");
  SocketFile bus(dir.file("bus"));
  ASSERT_TRUE(bus.bound());
  // The launcher is still on PATH, but with false it did not prevent the mark above. Now the
  // socket alone accounts for the unchanged variable.
  for (const bool startOne : {true, false}) {
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(cv::MarkSessionBusUnreachable(startOne));
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/elsewhere");
    EXPECT_FALSE(cv::MarkSessionBusUnreachable(startOne));
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/elsewhere");
  }
}

}  // namespace
