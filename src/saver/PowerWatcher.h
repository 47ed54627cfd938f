// Whether the machine saves power: on battery (UPower's OnBattery) or in the power-saver profile
// (power-profiles-daemon's ActiveProfile), read from the system message bus and followed through
// the services' PropertiesChanged signals. The wallpaper holds its water still while it does.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;

namespace cv {

class PowerWatcher : public QObject {
  Q_OBJECT

 public:
  // Connects to the system bus when one runs ($DBUS_SYSTEM_BUS_ADDRESS, else the system's
  // socket); none is started, and no service is started for a question: a service that does
  // not run counts as mains power and the balanced profile until it appears.
  explicit PowerWatcher(QObject* parent = nullptr);
  ~PowerWatcher() override;

  // A system bus was reached.
  bool Connected() const { return connected_; }
  bool OnBattery() const { return onBattery_; }
  // The active power profile ("power-saver", "balanced", "performance"); empty when no
  // profile service runs.
  QString Profile() const { return !profile_.isEmpty() ? profile_ : oldProfile_; }
  // On battery or in the power-saver profile.
  bool SavingPower() const { return onBattery_ || Profile() == QLatin1String("power-saver"); }

 signals:
  // SavingPower may have changed.
  void Changed();

 private slots:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
  void ServiceAppeared(const QString& service);
  void ServiceGone(const QString& service);

 private:
  void Read(const QString& service);
  void Update(bool onBattery, const QString& profile, const QString& oldProfile);

  QString connection_;
  bool connected_ = false;
  bool onBattery_ = false;
  QString profile_;     // org.freedesktop.UPower.PowerProfiles
  QString oldProfile_;  // net.hadess.PowerProfiles, the service's older name
  QDBusServiceWatcher* services_ = nullptr;
};

}  // namespace cv
