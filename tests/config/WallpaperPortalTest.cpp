// The portal's wallpaper request against a stand-in portal on a private message bus: what it
// is asked, and which of its answers count as done (the desktop's own tool is tried when not).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>
#include <string>
#include <vector>

#include "config/WallpaperPortal.h"

namespace {

const char kPath[] = "/org/freedesktop/portal/desktop";

// Answers SetWallpaperURI as the portal does: the request object's path at once, the outcome
// as that object's Response signal afterwards (when response is set).
class StandInPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")

 public:
  StandInPortal(QDBusConnection bus, int response) : bus_(bus), response_(response) {}
  std::vector<std::string> uris;
  QVariantMap options;

 public slots:
  QDBusObjectPath SetWallpaperURI(const QString&, const QString& uri, const QVariantMap& opts,
                                  const QDBusMessage& message) {
    uris.push_back(uri.toStdString());
    options = opts;
    // A unique bus name such as :1.42 becomes 1_42, so with the token abc the path ends in
    // request/1_42/abc, which the caller can work out before it has the reply.
    const QString sender = message.service().mid(1).replace('.', '_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, opts.value("handle_token").toString());
    if (response_ >= 0) {
      // The delay lets the method's reply leave before the signal, and tying the timer to this
      // object cancels it if the object is destroyed first.
      QTimer::singleShot(10, this, [this, path] {
        QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
        signal << uint(response_) << QVariantMap();
        bus_.send(signal);
      });
    }
    return QDBusObjectPath(path);
  }

 private:
  QDBusConnection bus_;
  int response_;
};

// An object at the portal's path without the wallpaper interface (a portal whose desktop has
// no wallpaper backend).
class OtherPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public slots:
  uint version() { return 1; }
};

class PrivateBus {
 public:
  PrivateBus() {
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    // If the daemon is missing or stays silent, the address remains empty; Running then reports
    // false and the test is skipped instead of failing.
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    // Qt keeps named connections for the whole process, so they are closed by name while their
    // daemon still runs.
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished();
  }
  bool Running() const { return !address_.isEmpty(); }
  QDBusConnection Connect(const QString& name) {
    names_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QProcess daemon_;
  QString address_;
  std::vector<QString> names_;
};

TEST(WallpaperPortal, DoneOnlyWhenThePortalSetItOrTheUserDeclined) {
  struct Case {
    const char* what;
    bool portal, wallpaperInterface;
    int response;  // -1: never answers
    bool done;
  };
  const Case cases[] = {
      {"set", true, true, 0, true},
      {"declined by the user", true, true, 1, true},
      {"failed", true, true, 2, false},
      {"never answers", true, true, -1, false},
      {"no wallpaper service", true, false, 0, false},
      {"no portal on the bus", false, false, 0, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateBus bus;
    if (!bus.Running()) GTEST_SKIP() << "dbus-daemon cannot be started here";
    QDBusConnection service = bus.Connect(QStringLiteral("service%1").arg(round));
    // Incrementing with the second name gives both connections of a round the same number:
    // service0 and client0, then service1 and client1.
    QDBusConnection client = bus.Connect(QStringLiteral("client%1").arg(round++));
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    StandInPortal portal(service, c.response);
    OtherPortal other;
    if (c.portal) {
      ASSERT_TRUE(service.registerObject(kPath, c.wallpaperInterface ? static_cast<QObject*>(&portal) : &other,
                                         QDBusConnection::ExportAllSlots));
      // The name is claimed once the object is in place, so a client that sees the service finds
      // the object too.
      ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));
    }
    EXPECT_EQ(cv::SetWallpaperThroughPortal(client, "file:///home/ann/.local/share/backgrounds/Ocean.png", 500),
              c.done);
    // This holds for failed and unanswered requests as well: exactly one request went out, with
    // its options.
    if (c.wallpaperInterface) {
      EXPECT_EQ(portal.uris, std::vector<std::string>{"file:///home/ann/.local/share/backgrounds/Ocean.png"});
      EXPECT_EQ(portal.options.value("show-preview"), QVariant(false));
      EXPECT_EQ(portal.options.value("set-on"), QVariant(QStringLiteral("background")));
    }
  }
}

}  // namespace

#include "WallpaperPortalTest.moc"
