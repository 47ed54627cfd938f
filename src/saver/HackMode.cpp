#include "saver/HackMode.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Error.h"
#include "saver/SaverWindow.h"
#include "saver/X11HostWindow.h"
#include "shell/ScreensaverProject.h"
#include "shell/CommandLineSettings.h"
#include "shell/HackOptions.h"
#include "shell/UserSettings.h"

namespace cv {
namespace {

// Ends the loop once the window is hidden (closed).
class HideWatcher : public QObject {
 public:
  explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

// q and Escape end a show in a window of its own.
class QuitKeys : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Q && key != Qt::Key_Escape) return false;
    static_cast<QWidget*>(watched)->close();
    return true;
  }
};

}  // namespace

int RunHackMode(ScreensaverProject& project, const HackOptions& options, const SaverOptions& saverOptions) {
  if (project.FileList.Count() == 0) {
    std::fprintf(stderr, "cvsaver: error: %s\n", kNoImageMessage);
    return 1;
  }
  for (int i = 0; i < project.FileList.Count(); ++i) project.FileList.SetEnabled(i, true);
  const std::string userSettings = UserSettingsLocationOf(saverOptions.ProgramPath).ReadPath();
  ApplyUserSettings(project, userSettings);
  ApplyRunOverrides(project, saverOptions.Settings, saverOptions.Silenced, userSettings);
  SaverOptions windowOptions = saverOptions;
  if (options.showFps) windowOptions.FpsOverlay = true;

  SaverWindow window(project, windowOptions);
  window.SetHosted(true);
  QuitKeys quitKeys;
  // A connection of our own watches the host window: its size and its end.
  std::unique_ptr<X11HostWindow> host;
  std::unique_ptr<QSocketNotifier> notifier;

  if (options.target == HackOptions::Target::Window) {
    window.setWindowFlags(Qt::Window);
    window.setWindowTitle(QString::fromUtf8(project.Setting.ProductName.empty()
                                                ? "cvsaver"
                                                : project.Setting.ProductName.c_str()));
    window.resize(1280, 720);
    window.installEventFilter(&quitKeys);
  } else {
    try {
      host = std::make_unique<X11HostWindow>(options.target == HackOptions::Target::Root, options.windowId);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cvsaver: error: %s\n", e.what());
      return 1;
    }
    window.setAttribute(Qt::WA_NativeWindow);
    window.winId();
    window.windowHandle()->setParent(QWindow::fromWinId(static_cast<WId>(host->Id())));
    window.setGeometry(0, 0, host->Width(), host->Height());
    notifier = std::make_unique<QSocketNotifier>(host->Fd(), QSocketNotifier::Read);
    X11HostWindow* h = host.get();
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [&window, h] {
      // The destruction of the host window ends the show; its size changes are followed.
      if (!h->ProcessEvents()) {
        window.close();
      } else if (window.width() != h->Width() || window.height() != h->Height()) {
        window.resize(h->Width(), h->Height());
      }
    });
  }

  QEventLoop loop;
  HideWatcher watcher(loop);
  window.installEventFilter(&watcher);
  window.show();
  if (window.isVisible()) loop.exec();
  return 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A black window over one screen that passes its input to the show's exit rules.
class BlackScreen : public QWidget {
 public:
  BlackScreen(SaverWindow& saver, QScreen* screen)
      // A window of its own, but the show's child: while the show is modal over a
      // configuration window, input here still reaches it.
      : QWidget(&saver, Qt::Window | Qt::FramelessWindowHint), saver_(saver) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    setGeometry(screen->geometry());
  }

 protected:
  // Positions in the show window's own coordinates, so a pointer crossing from one screen to
  // the other is one continuous movement.
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = saver_.mapFromGlobal(e->globalPosition().toPoint());
    saver_.PointerMoved(p.x(), p.y());
  }
  void mousePressEvent(QMouseEvent*) override { saver_.ButtonPressed(); }
  void keyPressEvent(QKeyEvent* e) override {
    if (!e->text().isEmpty()) saver_.CharacterTyped();
  }

 private:
  SaverWindow& saver_;
};

}  // namespace

OtherScreens::OtherScreens(SaverWindow& saver) {
  QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* screen : QGuiApplication::screens()) {
    // A screen that overlaps the primary one (a mirror, or a monitor spanning both) shows
    // the show already; a black window there would cover it.
    if (screen == primary || (primary && screen->geometry().intersects(primary->geometry()))) continue;
    auto w = std::make_unique<BlackScreen>(saver, screen);
    w->show();
    windows_.push_back(std::move(w));
  }
}

OtherScreens::~OtherScreens() = default;

}  // namespace cv
