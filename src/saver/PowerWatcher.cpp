#include "saver/PowerWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace cv {
namespace {


struct Service {
  const char* name;
  const char* path;
  const char* interface;
  const char* property;
};
constexpr Service kUPower = {"org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower",
                             "OnBattery"};
constexpr Service kProfiles = {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
                               "org.freedesktop.UPower.PowerProfiles", "ActiveProfile"};
constexpr Service kOldProfiles = {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                  "net.hadess.PowerProfiles", "ActiveProfile"};
constexpr const Service* kServices[] = {&kUPower, &kProfiles, &kOldProfiles};

const Service* ServiceNamed(const QString& name) {
  for (const Service* s : kServices)
    if (name == QLatin1String(s->name)) return s;
  return nullptr;
}

const Service* ServiceOfInterface(const QString& interface) {
  for (const Service* s : kServices)
    if (interface == QLatin1String(s->interface)) return s;
  return nullptr;
}


}  // namespace

PowerWatcher::PowerWatcher(QObject* parent) : QObject(parent) {
  // A system bus is never started by the library (only a session bus is launched on demand):
  // without one the connection fails at once. The address is read here, each time: the
  // library reads $DBUS_SYSTEM_BUS_ADDRESS only once a process.
  const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // A connection of its own, apart from the toolkit's shared system-bus connection; one name
  // per watcher, as a closed connection lingers while anything still refers to it.
  static int watchers = 0;
  connection_ = QStringLiteral("cvsaver-power-%1").arg(++watchers);
  const QString& name = connection_;
  QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                          : QDBusConnection::connectToBus(QString::fromUtf8(address), name);
  connected_ = bus.isConnected();
  if (!connected_) return;
  QStringList names;
  for (const Service* s : kServices) names << QString::fromLatin1(s->name);
  services_ = new QDBusServiceWatcher(this);
  services_->setConnection(bus);
  services_->setWatchedServices(names);
  services_->setWatchMode(QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
  connect(services_, &QDBusServiceWatcher::serviceRegistered, this, &PowerWatcher::ServiceAppeared);
  connect(services_, &QDBusServiceWatcher::serviceUnregistered, this, &PowerWatcher::ServiceGone);
  for (const Service* s : kServices) {
    // Matched by path and interface, whichever connection of the service sends it.
    bus.connect(QString(), QString::fromLatin1(s->path), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    Read(QString::fromLatin1(s->name));
  }
}

PowerWatcher::~PowerWatcher() {
  delete services_;
  services_ = nullptr;
  QDBusConnection::disconnectFromBus(connection_);
}

// Asks a service for its property, without starting it and without waiting for the answer.
void PowerWatcher::Read(const QString& name) {
  const Service* s = ServiceNamed(name);
  if (!s) return;
  QDBusMessage get = QDBusMessage::createMethodCall(name, QString::fromLatin1(s->path),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QString::fromLatin1(s->interface) << QString::fromLatin1(s->property);
  get.setAutoStartService(false);
  auto* answer = new QDBusPendingCallWatcher(QDBusConnection(connection_).asyncCall(get, 5000), this);
  connect(answer, &QDBusPendingCallWatcher::finished, this, [this, s](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    QVariantMap changed;
    changed.insert(QString::fromLatin1(s->property), reply.arguments().first().value<QDBusVariant>().variant());
    PropertiesChanged(QString::fromLatin1(s->interface), changed, {});
  });
}

void PowerWatcher::PropertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList& invalidated) {
  const Service* s = ServiceOfInterface(interface);
  if (!s) return;
  const QString property = QString::fromLatin1(s->property);
  if (invalidated.contains(property)) {
    Read(QString::fromLatin1(s->name));
    return;
  }
  const auto it = changed.find(property);
  if (it == changed.end()) return;
  // A value that arrives as a variant of a variant is unwrapped once.
  QVariant value = it.value();
  if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  if (s == &kUPower) Update(value.toBool(), profile_, oldProfile_);
  else if (s == &kProfiles) Update(onBattery_, value.toString(), oldProfile_);
  else Update(onBattery_, profile_, value.toString());
}

void PowerWatcher::ServiceAppeared(const QString& service) { Read(service); }

// A service that ends takes its state with it: mains power, no profile.
void PowerWatcher::ServiceGone(const QString& service) {
  const Service* s = ServiceNamed(service);
  if (s == &kUPower) Update(false, profile_, oldProfile_);
  else if (s == &kProfiles) Update(onBattery_, QString(), oldProfile_);
  else if (s == &kOldProfiles) Update(onBattery_, profile_, QString());
}

void PowerWatcher::Update(bool onBattery, const QString& profile, const QString& oldProfile) {
  const bool before = SavingPower();
  onBattery_ = onBattery;
  profile_ = profile;
  oldProfile_ = oldProfile;
  if (SavingPower() != before) emit Changed();
}

}  // namespace cv
