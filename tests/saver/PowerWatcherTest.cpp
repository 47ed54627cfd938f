// The power watcher against a real message bus of its own: a private dbus-daemon started from a
// system-bus configuration, its address in $DBUS_SYSTEM_BUS_ADDRESS, and stand-ins for UPower
// and power-profiles-daemon (both its names) exported on it, whose properties the test flips.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QVariantMap>

#include <memory>
#include <string>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "saver/PowerWatcher.h"

namespace {

// A bus as the system's is configured: its own socket, anyone may own a name and send.
class SystemBus {
 public:
  SystemBus() {
    const std::string config = dir_.file("system.conf");
    cvtest::WriteFile(config,
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig>\n"
                      "  <type>system</type>\n"
                      "  <listen>unix:path=" + dir_.file("system_bus_socket") + "</listen>\n"
                      "  <auth>EXTERNAL</auth>\n"
                      "  <policy context=\"default\">\n"
                      "    <allow user=\"*\"/>\n"
                      "    <allow own=\"*\"/>\n"
                      "    <allow send_destination=\"*\"/>\n"
                      "    <allow receive_sender=\"*\"/>\n"
                      "  </policy>\n"
                      "</busconfig>\n");
    daemon_.start("dbus-daemon", {"--config-file=" + QString::fromStdString(config), "--nofork", "--print-address"});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    env_.Set("DBUS_SYSTEM_BUS_ADDRESS", address_.toStdString());
  }
  ~SystemBus() {
    daemon_.kill();
    daemon_.waitForFinished();
  }
  bool Running() const { return !address_.isEmpty(); }
  const QString& Address() const { return address_; }

 private:
  cvtest::TempDir dir_;
  cvtest::ScopedEnv env_;
  QProcess daemon_;
  QString address_;
};

// One service with one property on a connection of its own, answering Get and GetAll and
// sending PropertiesChanged when the property is set. Ending it releases its name.
class StandIn : public QDBusVirtualObject {
 public:
  StandIn(const SystemBus& bus, QString name, QString path, QString interface, QString property, QVariant value)
      : connection_(QStringLiteral("stand-in %1 %2").arg(name).arg(++made_)),
        name_(std::move(name)),
        path_(std::move(path)),
        interface_(std::move(interface)),
        property_(std::move(property)),
        value_(std::move(value)) {
    QDBusConnection c = QDBusConnection::connectToBus(bus.Address(), connection_);
    ok_ = c.isConnected() && c.registerVirtualObject(path_, this) && c.registerService(name_);
  }
  ~StandIn() override {
    QDBusConnection(connection_).unregisterObject(path_);
    QDBusConnection::disconnectFromBus(connection_);
  }
  bool Ok() const { return ok_; }

  void Set(const QVariant& value) {
    value_ = value;
    QDBusMessage signal =
        QDBusMessage::createSignal(path_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << interface_ << QVariantMap{{property_, value_}} << QStringList();
    QDBusConnection(connection_).send(signal);
  }
  int Gets() const { return gets_; }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")) return false;
    const QList<QVariant> args = message.arguments();
    if (message.member() == QLatin1String("Get") && args.size() == 2 && args[0] == interface_ && args[1] == property_) {
      ++gets_;
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value_))));
      return true;
    }
    if (message.member() == QLatin1String("GetAll")) {
      connection.send(message.createReply(QVariantMap{{property_, value_}}));
      return true;
    }
    connection.send(message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no such property")));
    return true;
  }

 private:
  static inline int made_ = 0;
  QString connection_, name_, path_, interface_, property_;
  QVariant value_;
  bool ok_ = false;
  int gets_ = 0;
};

std::unique_ptr<StandIn> UPower(const SystemBus& bus, bool onBattery) {
  return std::make_unique<StandIn>(bus, "org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower",
                                   "OnBattery", onBattery);
}
std::unique_ptr<StandIn> Profiles(const SystemBus& bus, const char* profile) {
  return std::make_unique<StandIn>(bus, "org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
                                   "org.freedesktop.UPower.PowerProfiles", "ActiveProfile", QString(profile));
}
std::unique_ptr<StandIn> OldProfiles(const SystemBus& bus, const char* profile) {
  return std::make_unique<StandIn>(bus, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                   "net.hadess.PowerProfiles", "ActiveProfile", QString(profile));
}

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
