#include "saver/HackMode.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "saver/SaverWindow.h"
#include "saver/ScreenShowWindow.h"
#include "saver/X11Desktop.h"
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

namespace {

int RunHosted(ScreensaverProject& project, const HackOptions& options, const SaverOptions& windowOptions,
              const HostedWallpaper* wallpaper);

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
  return RunHosted(project, options, windowOptions, nullptr);
}

int RunHostedWallpaper(ScreensaverProject& project, const SaverOptions& saverOptions, const HostedWallpaper& wallpaper) {
  HackOptions options;
  options.target = HackOptions::Target::WindowId;
  try {
    options.windowId = X11HostWindow::RootWindowId();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cvsaver: error: %s\n", e.what());
    return 1;
  }
  return RunHosted(project, options, saverOptions, &wallpaper);
}

namespace {

int RunHosted(ScreensaverProject& project, const HackOptions& options, const SaverOptions& windowOptions,
              const HostedWallpaper* wallpaper) {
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
    {
      const X11HostWindow::HostedWindowCreation noWindowStates(*host);
      window.winId();
    }
    // On the root window a window manager would frame the window and raise it over the others.
    if (wallpaper) KeepOutOfWindowManager(window);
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

  if (wallpaper && wallpaper->made) wallpaper->made(window);

  QEventLoop loop;
  HideWatcher watcher(loop);
  window.installEventFilter(&watcher);
  window.show();
  if (wallpaper) LowerWindow(window);
  if (window.isVisible()) loop.exec();
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// The show on one more screen: a controller of its own, fitted to the screen, made from the
// saver window's setup (so the pictures, their order and the moments of change are the same)
// and stepped by a frame clock of its own. Its input goes to the saver window's exit rules;
// the help key pressed there and the end of the show reach it through an event filter. Sound
// and music stay with the saver window. Black when the saver window shows nothing.
class ScreenShow : public ScreenShowWindow {
 public:
  ScreenShow(SaverWindow& saver, QScreen* screen)
      // A window of its own, but the show's child: while the show is modal over a
      // configuration window, input here still reaches it.
      : ScreenShowWindow(&saver, Qt::Window | Qt::FramelessWindowHint, screen), saver_(saver) {
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    setWindowTitle(saver.windowTitle());
    saver_.installEventFilter(this);
  }
  ~ScreenShow() override { EndShow(); }

  // Starts the show here, once the window is up.
  void Start() {
    int screen = -1;
    std::optional<ShowSetup> setup = saver_.SetupFor(width(), height(), screen);
    if (!setup) return;
    StartShow(std::move(*setup), saver_.Tick(), saver_.DirectFrames(), false, screen,
              [this](int i) { saver_.Barrier().Leave(i); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == &saver_) {
      if (e->type() == QEvent::Hide || e->type() == QEvent::Close) EndShow();
      else if (e->type() == QEvent::KeyPress && controller_ && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1)
        controller_->KeyPressed(true, false);
    }
    return false;
  }
  // Positions in the show window's own coordinates, so a pointer crossing from one screen to
  // the other is one continuous movement.
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = saver_.mapFromGlobal(e->globalPosition().toPoint());
    saver_.PointerMoved(p.x(), p.y());
  }
  void mousePressEvent(QMouseEvent*) override { saver_.ButtonPressed(); }
  void keyPressEvent(QKeyEvent* e) override {
    // The saver window's rules (the help key reaches this screen back through the filter).
    QCoreApplication::sendEvent(&saver_, e);
  }

 private:
  // ShowListener: the first picture's error is the saver window's to show; this screen stays
  // black (the controller, which is calling, has ended and is not stepped again).
  void FirstPictureFailed(const std::string&) override { LeaveBarrier(); }

  SaverWindow& saver_;
};

}  // namespace

OtherScreens::OtherScreens(SaverWindow& saver) {
  QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* screen : QGuiApplication::screens()) {
    // A screen that overlaps the primary one (a mirror, or a monitor spanning both) shows
    // the show already; a window there would cover it. A screen of another X screen is a
    // desktop of its own, whose place says nothing of that.
    const bool sameDesktop = primary && primary->virtualSiblings().contains(screen);
    if (screen == primary || (sameDesktop && screen->geometry().intersects(primary->geometry()))) continue;
    auto w = std::make_unique<ScreenShow>(saver, screen);
    w->show();
    w->Start();
    windows_.push_back(std::move(w));
  }
}

OtherScreens::~OtherScreens() = default;

}  // namespace cv
