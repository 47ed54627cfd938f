// The power watcher against a real message bus of its own: a private dbus-daemon started from a
// system-bus configuration, its address in $DBUS_SYSTEM_BUS_ADDRESS, and stand-ins for UPower
// and power-profiles-daemon (both its names) exported on it, whose properties the test flips.
#include <gtest/gtest.h>

#include <QTest>
#include <QVariantMap>

#include <memory>
#include <string>

#include "common/ScopedEnv.h"
#include "common/SystemBusStandIn.h"
#include "common/TestUtil.h"
#include "saver/PowerWatcher.h"

namespace {

using cvtest::StandIn;
using cvtest::SystemBus;

std::unique_ptr<StandIn> UPower(const SystemBus& bus, bool onBattery) { return cvtest::UPowerStandIn(bus, onBattery); }
std::unique_ptr<StandIn> Profiles(const SystemBus& bus, const char* p) { return cvtest::ProfilesStandIn(bus, p); }
std::unique_ptr<StandIn> OldProfiles(const SystemBus& bus, const char* p) { return cvtest::OldProfilesStandIn(bus, p); }

// Waits for the watcher to say what is expected.
bool Becomes(const cv::PowerWatcher& watcher, bool saving) {
  return QTest::qWaitFor([&] { return watcher.SavingPower() == saving; }, 5000);
}

TEST(PowerWatcher, FollowsBatteryAndProfileOnTheSystemBus) {
  SystemBus bus;
  if (!bus.Running()) GTEST_SKIP() << "dbus-daemon cannot be started here";
  auto upower = UPower(bus, false);
  auto profiles = Profiles(bus, "balanced");
  ASSERT_TRUE(upower->Ok() && profiles->Ok());

  cv::PowerWatcher watcher;
  ASSERT_TRUE(watcher.Connected());
  ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Profile() == QLatin1String("balanced"); }, 5000))
      << "read at the start";
  EXPECT_FALSE(watcher.OnBattery());
  EXPECT_FALSE(watcher.SavingPower());
  int changes = 0;
  QObject::connect(&watcher, &cv::PowerWatcher::Changed, [&] { ++changes; });

  upower->Set(true);
  ASSERT_TRUE(Becomes(watcher, true)) << "on battery";
  EXPECT_TRUE(watcher.OnBattery());
  upower->Set(false);
  ASSERT_TRUE(Becomes(watcher, false)) << "back on mains";
  profiles->Set(QStringLiteral("power-saver"));
  ASSERT_TRUE(Becomes(watcher, true)) << "power-saver profile";
  profiles->Set(QStringLiteral("performance"));
  ASSERT_TRUE(Becomes(watcher, false));
  EXPECT_EQ(changes, 4);

  // The service's older name, and a service that ends (its state goes with it).
  profiles.reset();
  auto old = OldProfiles(bus, "power-saver");
  ASSERT_TRUE(old->Ok());
  ASSERT_TRUE(Becomes(watcher, true)) << "the older name, read when it appears";
  EXPECT_EQ(watcher.Profile(), QStringLiteral("power-saver"));
  old.reset();
  ASSERT_TRUE(Becomes(watcher, false)) << "the profile service ended";
  EXPECT_TRUE(watcher.Profile().isEmpty());
}

TEST(PowerWatcher, StartsFromWhatTheServicesSayAndAnimatesWithoutABus) {
  {
    SystemBus bus;
    if (!bus.Running()) GTEST_SKIP() << "dbus-daemon cannot be started here";
    auto upower = UPower(bus, true);
    ASSERT_TRUE(upower->Ok());
    cv::PowerWatcher watcher;
    EXPECT_TRUE(watcher.Connected());
    EXPECT_TRUE(Becomes(watcher, true)) << "on battery from the start";
    EXPECT_GE(upower->Gets(), 1);
  }
  cvtest::TempDir dir;
  cvtest::ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.file("no-bus-here"));
  cv::PowerWatcher watcher;
  EXPECT_FALSE(watcher.Connected());
  EXPECT_FALSE(watcher.SavingPower()) << "no bus: the water moves";
}

}  // namespace
