#include "saver/WallpaperMode.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "platform/FpsMeter.h"
#include "platform/Platform.h"
#include "saver/HackMode.h"
#include "saver/PowerWatcher.h"
#include "saver/ScreenShowWindow.h"
#include "saver/SaverWindow.h"
#include "saver/X11Desktop.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"

namespace cv {

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

// The show on one monitor, as the desktop there: a controller of its own, fitted to the
// monitor, stepped by a frame clock of its own. It takes no input and no focus.
class Wallpaper::DesktopWindow : public ScreenShowWindow {
 public:
  DesktopWindow(QScreen* screen, const QString& title)
      : ScreenShowWindow(nullptr,
                         Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                             Qt::WindowDoesNotAcceptFocus,
                         screen),
        screen_(screen) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(title);
    connect(screen, &QScreen::geometryChanged, this, [this](const QRect& r) { setGeometry(r); });
  }
  ~DesktopWindow() override { EndShow(); }

  QScreen* Screen() const { return screen_; }
  bool Closed() const { return closed_; }

  // Starts the show here (the window shown): setup made for this monitor's size.
  void Start(ShowSetup setup, TickSource tick, int barrierScreen, bool still) {
    setup.ScreenWidth = width();
    setup.ScreenHeight = height();
    still_ = still;
    StartShow(std::move(setup), std::move(tick), OnX11(), still_ || covered_, barrierScreen, leave);
  }
  // Still water for the power's sake, or because the window is wholly covered (no frame would
  // show): either holds the water still; the pictures go on changing with the others'.
  void SetStill(bool still) {
    still_ = still;
    ApplyStill();
  }
  void SetCovered(bool covered) {
    covered_ = covered;
    ApplyStill();
  }
  bool Covered() const { return covered_; }
  std::function<void(int)> leave;  // the barrier, told this monitor's show has ended
  std::function<void()> closed;    // after the window's close

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (!controller_) return;
    controller_->Resize(width(), height());
    if (controller_->RefitQueued()) {
      controller_->Refit();
      timer_->start(0);
    }
  }
  void closeEvent(QCloseEvent* e) override {
    closed_ = true;
    EndShow();
    e->accept();
    if (closed) QTimer::singleShot(0, this, closed);
  }

 private:
  void FirstPictureFailed(const std::string& message) override {
    std::fprintf(stderr, "cvsaver: error: %s\n", message.c_str());
    LeaveBarrier();
  }
  void PictureSkipped(const std::string& file, const std::string& reason) override {
    std::fprintf(stderr, "cvsaver: skipping %s: %s\n", FileNamePart(file).c_str(), reason.c_str());
  }

  void ApplyStill() {
    if (!controller_ || controller_->Ended() || controller_->StillWater() == (still_ || covered_)) return;
    controller_->SetStill(still_ || covered_);
    timer_->start(0);  // the steps may sleep until the next change
  }

  QScreen* screen_;
  bool closed_ = false;
  bool still_ = false;
  bool covered_ = false;
};

Wallpaper::Wallpaper(const ScreensaverProject& project, const WallpaperOptions& options, TickSource tick)
    : project_(project), options_(options), tick_(tick ? std::move(tick) : TickSource(&GetTickCount)) {
  std::mt19937 rng(static_cast<uint32_t>(std::time(nullptr)) ^ tick_());
  seed_ = rng();
}


void Wallpaper::Start() {
  // The primary screen first: a screen overlapping one that has its window is left out.
  QList<QScreen*> screens = QGuiApplication::screens();
  if (QScreen* primary = QGuiApplication::primaryScreen(); primary && screens.removeOne(primary)) screens.prepend(primary);
  for (QScreen* screen : screens) AddScreen(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) { AddScreen(s); });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* s) { RemoveScreen(s); });
}

void Wallpaper::AddScreen(QScreen* screen) {
  // A mirror of a monitor, or a monitor spanning others, shows the wallpaper already; a window
  // there would cover theirs. A screen of another X screen is a desktop of its own.
  for (const auto& w : windows_)
    if (w->Screen()->virtualSiblings().contains(screen) && w->Screen()->geometry().intersects(screen->geometry()))
      return;
  // Off the GUI thread on the desktop too: a change waits for every monitor's next picture.
  const bool background = OnX11() || QGuiApplication::screens().size() > 1;
  ShowSetup setup = WallpaperSetup(project_, options_, seed_, screen->geometry().width(), screen->geometry().height(),
                                   screen->refreshRate(), background);
  if (setup.ShowList.empty()) return;
  const int index = barrier_.Screens();
  setup.ChangeTogether = barrier_.Join();

  const ProductSettings& s = project_.Setting;
  const QString title = QString::fromStdString(s.ProductName.empty() ? std::string("cvsaver") : s.ProductName);
  auto window = std::make_unique<DesktopWindow>(screen, title);
  window->leave = [this](int i) { barrier_.Leave(i); };
  window->closed = [this] {
    if (Closed() && closed_) closed_();
  };
  if (reportFps_ && windows_.empty()) window->fps = std::make_unique<FpsMeter>(stderr);
  MarkAsDesktopWindow(*window);
  if (!cover_)
    cover_ = std::make_unique<X11CoverWatch>(
        [](QWidget& w, bool covered) { static_cast<DesktopWindow&>(w).SetCovered(covered); });
  cover_->Watch(*window);
  window->show();
  window->Start(std::move(setup), tick_, index, still_);
  windows_.push_back(std::move(window));
}

void Wallpaper::RemoveScreen(QScreen* screen) {
  for (const auto& w : windows_)
    if (w->Screen() == screen && cover_) cover_->Forget(*w);
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [screen](const std::unique_ptr<DesktopWindow>& w) { return w->Screen() == screen; }),
                 windows_.end());
}

Wallpaper::~Wallpaper() {
  if (cover_)
    for (const auto& w : windows_) cover_->Forget(*w);
}

void Wallpaper::SetStill(bool still) {
  still_ = still;
  for (const auto& w : windows_) w->SetStill(still);
}

QWidget* Wallpaper::Window(int i) const { return windows_.at(static_cast<size_t>(i)).get(); }

ShowController* Wallpaper::Controller(int i) const { return windows_.at(static_cast<size_t>(i))->Controller(); }

bool Wallpaper::Closed() const {
  return std::all_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->Closed(); });
}

// ---------------------------------------------------------------------------------------------

bool PrepareWallpaperProject(ScreensaverProject& project, const SaverOptions& saverOptions) {
  if (project.FileList.Count() == 0) {
    std::fprintf(stderr, "cvsaver: error: %s\n", kNoImageMessage);
    return false;
  }
  for (int i = 0; i < project.FileList.Count(); ++i) project.FileList.SetEnabled(i, true);
  const std::string userSettings = UserSettingsLocationOf(saverOptions.ProgramPath).ReadPath();
  ApplyUserSettings(project, userSettings);
  // No sound and no music: the sound device is never opened.
  ApplyRunOverrides(project, saverOptions.Settings, true, userSettings);
  return true;
}

ShowSetup WallpaperSetup(const ScreensaverProject& project, const WallpaperOptions& options, uint32_t seed, int width,
                         int height, double refreshHz, bool backgroundLoads) {
  ShowSetup setup = ProjectShowSetup(project);
  setup.Settings.Sound = false;
  setup.Seed = seed;
  setup.ScreenWidth = width;
  setup.ScreenHeight = height;
  setup.BackgroundLoads = backgroundLoads;
  // At most the cap, and never faster than the monitor refreshes; 0: unpaced.
  setup.FrameRate = options.MaxFps == 0 ? 0.0 : std::min<double>(options.MaxFps, ChooseFrameRate(-1, refreshHz));
  return setup;
}

int RunWallpaper(ScreensaverProject& project, const WallpaperOptions& options, const SaverOptions& saverOptions) {
  if (!PrepareWallpaperProject(project, saverOptions)) return 1;

  // Watched only when it decides something.
  std::unique_ptr<PowerWatcher> power;
  if (!options.AnimateOnBattery) power = std::make_unique<PowerWatcher>();

  if (options.Root) {
    SaverOptions windowOptions = saverOptions;
    windowOptions.MaxFps = options.MaxFps;
    windowOptions.Silenced = true;
    windowOptions.FpsOverlay = false;
    HostedWallpaper hosted;
    hosted.made = [&power](SaverWindow& window) {
      if (!power) return;
      window.SetStillWater(power->SavingPower());
      QObject::connect(power.get(), &PowerWatcher::Changed, &window,
                       [&window, &power] { window.SetStillWater(power->SavingPower()); });
    };
    return RunHostedWallpaper(project, windowOptions, hosted);
  }

  Wallpaper wallpaper(project, options);
  wallpaper.ReportFps(saverOptions.ShowFps);
  if (power) {
    wallpaper.SetStill(power->SavingPower());
    QObject::connect(power.get(), &PowerWatcher::Changed, &wallpaper,
                     [&wallpaper, &power] { wallpaper.SetStill(power->SavingPower()); });
  }
  QEventLoop loop;
  wallpaper.OnClosed([&loop] { loop.quit(); });
  wallpaper.Start();
  if (wallpaper.Screens() > 0) loop.exec();
  return 0;
}

}  // namespace cv
