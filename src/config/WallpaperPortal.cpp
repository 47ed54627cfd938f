#include "config/WallpaperPortal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

namespace cv {
namespace {

const char kService[] = "org.freedesktop.portal.Desktop";

// Receives the Response signal of the portal's request object.
class PortalResponse : public QObject {
  Q_OBJECT

 public:
  bool answered = false;
  uint response = 2;

 signals:
  void Arrived();

 public slots:
  void Response(uint code, const QVariantMap&) {
    answered = true;
    response = code;
    emit Arrived();
  }
};

bool PortalPresent(QDBusConnection& bus) {
  QDBusConnectionInterface* names = bus.interface();
  if (!names) return false;
  if (names->isServiceRegistered(kService)) return true;
  const QDBusReply<QStringList> activatable = names->call("ListActivatableNames");
  return activatable.isValid() && activatable.value().contains(kService);
}

}  // namespace

bool SetWallpaperThroughPortal(QDBusConnection bus, const std::string& fileUri, int timeoutMs) {
  if (!bus.isConnected() || !PortalPresent(bus)) return false;
  // The answer is a signal of a request object whose path follows from this connection's name
  // and a token of the caller's choice: listening before asking means it cannot be missed.
  const QString token = QStringLiteral("cvsaver%1").arg(QRandomGenerator::global()->generate());
  const QString sender = bus.baseService().mid(1).replace('.', '_');
  const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  PortalResponse response;
  const auto listen = [&](const QString& path) {
    bus.connect(kService, path, "org.freedesktop.portal.Request", "Response", &response,
                SLOT(Response(uint, QVariantMap)));
  };
  listen(requestPath);

  QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.portal.Wallpaper", "SetWallpaperURI");
  const QVariantMap options{{"handle_token", token}, {"show-preview", false}, {"set-on", QStringLiteral("background")}};
  call << QString() << QString::fromStdString(fileUri) << options;

  QEventLoop loop;
  bool refused = false;
  QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
    const QDBusPendingReply<QDBusObjectPath> reply = watcher;
    if (reply.isError()) {
      refused = true;  // no wallpaper service in this portal, or it turned the call down
      loop.quit();
    } else if (reply.value().path() != requestPath) {
      listen(reply.value().path());  // a portal older than request tokens chose the path
    }
  });
  QObject::connect(&response, &PortalResponse::Arrived, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!response.answered) loop.exec();
  // Response 0: set; 1: the user declined in the portal's own dialog; 2: it failed.
  return !refused && response.answered && response.response != 2;
}

bool SetWallpaperThroughSessionPortal(const std::string& fileUri) {
  return SetWallpaperThroughPortal(QDBusConnection::sessionBus(), fileUri);
}

}  // namespace cv

#include "WallpaperPortal.moc"
