// A private message bus configured as the system's, and stand-in services exported on it by the
// test: what a program that asks the system bus about the machine (the wallpaper's power
// watcher) meets, without the machine's own bus. The stand-ins answer on the thread of the
// test's event loop: wait with QTest::qWait or qWaitFor while a program asks them.
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <string>
#include <utility>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"

namespace cvtest {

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

// UPower's OnBattery, and power-profiles-daemon's ActiveProfile under its name and its older one.
inline std::unique_ptr<StandIn> UPowerStandIn(const SystemBus& bus, bool onBattery) {
  return std::make_unique<StandIn>(bus, "org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower",
                                   "OnBattery", onBattery);
}
inline std::unique_ptr<StandIn> ProfilesStandIn(const SystemBus& bus, const char* profile) {
  return std::make_unique<StandIn>(bus, "org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
                                   "org.freedesktop.UPower.PowerProfiles", "ActiveProfile", QString(profile));
}
inline std::unique_ptr<StandIn> OldProfilesStandIn(const SystemBus& bus, const char* profile) {
  return std::make_unique<StandIn>(bus, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                   "net.hadess.PowerProfiles", "ActiveProfile", QString(profile));
}

}  // namespace cvtest
