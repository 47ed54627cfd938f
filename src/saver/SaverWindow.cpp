#include "saver/SaverWindow.h"
#include "saver/HackMode.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <utility>

#include "i18n/Translations.h"
#include "picture/PictureProject.h"
#include "platform/Platform.h"
#include "saver/ScreenShowWindow.h"
#include "saver/WaylandPresenter.h"
#include "saver/WindowPresenters.h"
#include "shell/InstallConfig.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"
#include "shell/WorkFolder.h"

namespace cv {

namespace {

std::string FolderOf(const std::string& path) {
  const auto pos = path.find_last_of('/');
  return pos == std::string::npos ? std::string("./") : path.substr(0, pos + 1);
}

void ShowError(QWidget* parent, const std::string& text) {
  QMessageBox::critical(parent, QString::fromUtf8(" "), TranslatedMessage(text));
}

std::string WorkFolderOf(const std::string& programPath) {
  try {
    return GetWorkFolder(programPath);
  } catch (const std::exception&) {
    return {};  // an unsafe temporary folder only means the work folder is not searched
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the show's start

SaverWindow::SaverWindow(ScreensaverProject& project, SaverOptions options, TickSource tick)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      project_(project),
      options_(std::move(options)),
      tick_(tick ? std::move(tick) : TickSource(&GetTickCount)) {
  // The title the desktop shows for the show is the screensaver's name.
  setWindowTitle(QString::fromStdString(project.Setting.ProductName.empty() ? std::string("cvsaver")
                                                                             : project.Setting.ProductName));
  PrepareShowWindow(*this);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
  directFrames_ = QGuiApplication::platformName() == QLatin1String("xcb") ||
                  QGuiApplication::platformName() == QLatin1String("wayland");
  backgroundLoads_ = directFrames_;
  stepTimer_ = MakeStepTimer(*this, [this] { StepNow(); });
}

SaverWindow::~SaverWindow() { EndShow(); }

void SaverWindow::StartShow() {
  shown_ = true;
  config_ = std::make_unique<InstallConfig>();
  rng_.seed(static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(tick_()));
  water_ = std::make_unique<WaterSound>(audio_);
  const ProductSettings& s = project_.Setting;
  // The sound device opens while the first picture loads; the first sound waits for it.
  if (s.Sound || (s.Music && !s.MusicFile.empty())) audio_.OpenInBackground();

  ShowSetup setup = ProjectShowSetup(project_);
  if (setup.ShowList.empty()) {
    QMessageBox::critical(this, QString::fromUtf8(" "), QCoreApplication::translate("SaverWindow", kUnableToRunMessage));
    StartMusic();
    return;
  }
  setup.Seed = rng_();
  setup.ScreenWidth = width();
  setup.ScreenHeight = height();
  // With several screens, whose changes wait for each other's next pictures, those are made
  // on the loading thread everywhere.
  setup.BackgroundLoads = backgroundLoads_ || (!hosted_ && QGuiApplication::screens().size() > 1);
  double screenHz = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) screenHz = screen->refreshRate();
  setup.FrameRate = ChooseFrameRate(options_.MaxFps, screenHz);
  setup_ = setup;
  setup.ChangeTogether = barrier_.Join();

  // Not under the frame-rate overlay, which would stay in the window's image where the water
  // does not move.
  // On Wayland its frame callbacks come in the toolkit's dispatch of Wayland events: the step is
  // taken from the event loop.
  WindowPresenter made = MakeWindowPresenter(*this, directFrames_ && !options_.FpsOverlay, [this] {
    QMetaObject::invokeMethod(this, [this] { FrameWanted(); }, Qt::QueuedConnection);
  });
  presenter_ = std::move(made.presenter);
  wayland_ = made.wayland;
  store_ = made.store;
  if (options_.FpsOverlay)
    presenter_->SetOverlay([this](QPainter& p) { DrawFpsOverlay(p); }, [this] { return FpsOverlayRect(); });
  if (options_.ShowFps || options_.FpsOverlay)
    fps_ = std::make_unique<FpsMeter>(options_.ShowFps ? stderr : nullptr);

  controller_ = std::make_unique<ShowController>(std::move(setup), tick_, *presenter_, *this);
  if (loadGate_) controller_->SetLoadGate(loadGate_);
  if (rendererGate_) controller_->SetRendererGate(rendererGate_);
  controller_->SetStill(stillWater_);
  stepping_ = true;
  controller_->Start();
  if (!stepping_) return;  // the first picture failed
  setCursor(Qt::BlankCursor);
  stepTimer_->start(0);
}

std::optional<ShowSetup> SaverWindow::SetupFor(int width, int height, int& screen) {
  if (!setup_ || !controller_ || !stepping_) return std::nullopt;
  ShowSetup setup = *setup_;
  setup.ScreenWidth = width;
  setup.ScreenHeight = height;
  screen = barrier_.Screens();
  setup.ChangeTogether = barrier_.Join();
  return setup;
}

void SaverWindow::FirstPictureShown() {
  // After the first picture, whose loading the device's opening overlaps.
  StartMusic();
}

// No picture could be shown: the error is shown; the window stays black without steps.
void SaverWindow::FirstPictureFailed(const std::string& message) {
  stepping_ = false;
  stepTimer_->stop();
  unsetCursor();
  StartMusic();
  // From the event loop, not inside the controller's step: the box runs events, and a close
  // meanwhile (input, a termination signal) ends the controller.
  QTimer::singleShot(0, this, [this, message] { ShowError(this, message); });
}

void SaverWindow::PictureSkipped(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "cvsaver: skipping %s: %s\n", FileNamePart(file).c_str(), reason.c_str());
}

void SaverWindow::SceneShown(Scene& scene) {
  if (scene.Plain()) {
    water_->StopWaterSound();
    water_->LastSound.clear();
    return;
  }
  if (!project_.Setting.Sound || !scene.Project()) return;
  PictureProject& picture = *scene.Project();
  picture.SoundFile = ResolveWaterSound(picture.SoundFile, WorkFolderOf(options_.ProgramPath),
                                        config_->ReadInstallPath(), FolderOf(options_.ProgramPath));
  water_->PlayWaterSound(picture.SoundFile);
}

void SaverWindow::StartMusic() {
  const ProductSettings& s = project_.Setting;
  if (!s.Music || s.MusicFile.empty()) return;
  music_ = std::make_unique<MusicPlayer>(audio_, BuildMusicList(s.MusicFile, WorkFolderOf(options_.ProgramPath)),
                                          s.MusicMode, rng_);
  QPointer<SaverWindow> self(this);
  music_->OnNotified = [self](const std::string& error) {
    if (self && !error.empty()) ShowError(self, error);
  };
  music_->Start();
}

// ---------------------------------------------------------------------------------------------
// Steps

void SaverWindow::StepNow() {
  if (!controller_ || !stepping_) return;
  if (wayland_ && !wayland_->ReadyForFrame()) {
    // The compositor has not shown the last frame yet (or the surface is hidden): the step
    // waits for its frame callback.
    stepHeld_ = true;
    return;
  }
  stepHeld_ = false;
  const ShowController::StepResult result = controller_->Step(ShowController::Clock::now());
  if (result.Frame) {
    presenter_->Present(*result.Frame);
    controller_->Presented();
    if (fps_) fps_->Frame();
  } else if (options_.FpsOverlay && controller_->Still()) {
    presenter_->PaintOverlay();
  }
  if (controller_->Ended()) stepping_ = false;
  Schedule(result);
}

void SaverWindow::FrameWanted() {
  if (stepHeld_) StepNow();
}

void SaverWindow::Schedule(const ShowController::StepResult& result) {
  if (!stepping_ || !controller_) return;
  if (controller_->Still() && fps_) fps_->Pause();
  if (!result.Next) {
    stepTimer_->stop();
    return;
  }
  const auto wait = std::max(*result.Next - ShowController::Clock::now(), ShowController::Clock::duration{});
  if (wayland_ && result.Frame && !wayland_->ReadyForFrame() && options_.MaxFps < 0 && setup_ &&
      wait <= std::chrono::duration<double>(2.0 / std::max(setup_->FrameRate, 1.0))) {
    // Paced to the display: the compositor's frame callback for this frame takes the next
    // step, at the compositor's own rate (two clocks of the same rate would drop a frame
    // whenever their phases cross), and none while the surface is hidden.
    stepTimer_->stop();
    stepHeld_ = true;
    return;
  }
  StartStepTimer(*stepTimer_, *result.Next);
}

void SaverWindow::SetStillWater(bool still) {
  stillWater_ = still;
  if (!controller_) return;
  controller_->SetStill(still);
  // The steps may sleep until the next change: the new state shows now.
  if (stepping_) stepTimer_->start(0);
}

int SaverWindow::DirectFramesDrawn() const {
  if (wayland_) return wayland_->DirectFrames();
  return store_ ? store_->DirectFrames() : 0;
}

Bitmap32 SaverWindow::ShownPicture() {
  Scene* scene = controller_ ? controller_->CurrentScene() : nullptr;
  if (!scene) return Bitmap32();
  const PixelView shown = presenter_->ShownPicture(*scene);
  if (!shown.Data) return scene->Still();
  Bitmap32 copy(shown.Width, shown.Height);
  for (int y = 0; y < shown.Height; ++y) std::copy_n(shown.Row(y), shown.Width, copy.Row(y));
  return copy;
}

// Bottom left, as the framework's own programs draw their frame rate.
QRect SaverWindow::FpsOverlayRect() const {
  const int lineHeight = fontMetrics().height();
  const int h = 2 * lineHeight + 8, w = fontMetrics().horizontalAdvance(QStringLiteral("Load: 100.0%")) + 16;
  return QRect(0, height() - h, w, h);
}

void SaverWindow::DrawFpsOverlay(QPainter& p) const {
  if (!fps_) return;
  const QRect r = FpsOverlayRect();
  p.fillRect(r, Qt::black);
  p.setPen(Qt::white);
  const int line = fontMetrics().height();
  p.drawText(r.x() + 8, r.y() + 4 + fontMetrics().ascent(), QStringLiteral("FPS: %1").arg(fps_->LastFps()));
  p.drawText(r.x() + 8, r.y() + 4 + line + fontMetrics().ascent(),
             QStringLiteral("Load: %1%").arg(fps_->LastCpuPercent()));
}

void SaverWindow::paintEvent(QPaintEvent* e) { PaintShow(*this, e, presenter_.get(), controller_.get()); }

// ---------------------------------------------------------------------------------------------
// Input and closing

void SaverWindow::PointerMoved(int x, int y) {
  // Without a show (nothing to show) a button or a key ends the window.
  if (controller_ && controller_->PointerMoved(x, y)) RequestClose();
}

void SaverWindow::ButtonPressed() { RequestClose(); }

void SaverWindow::CharacterTyped() { RequestClose(); }

void SaverWindow::RequestClose() {
  ++closeRequests_;
  close();
}

void SaverWindow::EndShow() {
  if (closed_) return;
  closed_ = true;
  if (controller_) {
    framesBeforeClose_ = controller_->FramesShown();
    controller_->Close();
  }
  unsetCursor();
  if (water_) {
    water_->StopWaterSound();
    water_->LastSound.clear();
  }
  stepping_ = false;
  stepTimer_->stop();
  controller_.reset();
  presenter_.reset();
  store_ = nullptr;
  wayland_ = nullptr;
  config_.reset();
  music_.reset();
  water_.reset();
}

// ---------------------------------------------------------------------------------------------
// Qt events

void SaverWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous() && !shown_) StartShow();
}

void SaverWindow::changeEvent(QEvent* e) {
  // Stay over the whole screen each time the window becomes active again.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !hosted_)
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
  QWidget::changeEvent(e);
}

void SaverWindow::closeEvent(QCloseEvent* e) {
  // No program-side password check on this platform: closing is always allowed.
  if (controller_) controller_->CloseAsked();
  EndShow();
  e->accept();
}

void SaverWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // On Wayland the compositor chooses the size of the full-screen window (that of the output
  // it puts it on), which need not be the primary screen's: the show follows it there too.
  const bool follows = hosted_ || QGuiApplication::platformName() == QLatin1String("wayland");
  if (!follows || !controller_) return;
  controller_->Resize(width(), height());
  // A burst of size changes refits once, from the event loop.
  if (refitPosted_ || !controller_->RefitQueued()) return;
  refitPosted_ = true;
  QTimer::singleShot(0, this, [this] {
    refitPosted_ = false;
    if (!controller_) return;
    controller_->Refit();
    StepNow();
  });
}

void SaverWindow::mouseMoveEvent(QMouseEvent* e) {
  if (hosted_) return;
  const QPoint p = e->position().toPoint();
  PointerMoved(p.x(), p.y());
}

void SaverWindow::mousePressEvent(QMouseEvent*) {
  if (!hosted_) ButtonPressed();
}

void SaverWindow::keyPressEvent(QKeyEvent* e) {
  if (hosted_) return;
  // A key that produces a character (Escape, Enter, Space and Backspace included) ends the show.
  const bool character = !e->text().isEmpty();
  const bool ends = controller_ ? controller_->KeyPressed(e->key() == Qt::Key_F1, character) : character;
  if (ends) CharacterTyped();
}

// ---------------------------------------------------------------------------------------------
// Runs

namespace {

void ShowModally(ScreensaverProject& project, const SaverOptions& options) {
  SaverWindow window(project, options);
  QEventLoop loop;
  QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  // The loop ends when the window has closed (hidden by an accepted close).
  struct CloseWatcher : QObject {
    QEventLoop& loop;
    explicit CloseWatcher(QEventLoop& l) : loop(l) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide) loop.quit();
      return false;
    }
  } watcher(loop);
  window.installEventFilter(&watcher);
  // Modal over the whole application: a show started from a configuration window (itself
  // modal) must take the input, or nothing the user does could end it.
  window.setWindowModality(Qt::ApplicationModal);
  window.showFullScreen();
  window.raise();
  window.activateWindow();
  // The show on each other monitor too; input there ends it as on the primary screen.
  OtherScreens others(window);
  window.raise();
  window.activateWindow();
  if (window.isVisible()) loop.exec();
}

}  // namespace

void RunScreenSaver(ScreensaverProject& project, const SaverOptions& options) {
  if (project.FileList.Count() == 0) {
    QMessageBox::information(nullptr, QString::fromUtf8(" "), QCoreApplication::translate("SaverWindow", kNoImageMessage));
    return;
  }
  for (int i = 0; i < project.FileList.Count(); ++i) project.FileList.SetEnabled(i, true);
  const std::string userSettings = UserSettingsLocationOf(options.ProgramPath).ReadPath();
  ApplyUserSettings(project, userSettings);
  // The command line's settings and the sound lock come after the user settings file.
  ApplyRunOverrides(project, options.Settings, options.Silenced, userSettings);
  ShowModally(project, options);
}

void RunSinglePicture(const ScreensaverProject& project, const std::string& fileName,
                      const SaverOptions& options) {
  ScreensaverProject single;
  single.FileList.Add(fileName, true);
  single.Setting.Stretch = project.Setting.Stretch;
  single.Setting.Proportional = project.Setting.Proportional;
  single.Setting.Speed = project.Setting.Speed;
  single.Setting.Sound = true;
  single.Setting.Music = false;
  single.Setting.ProductName = project.Setting.ProductName;
  ApplyUserSettings(single, UserSettingsLocationOf(options.ProgramPath).ReadPath());
  // The user's picture selection numbers pictures of the full list, which this one-picture
  // list does not have: the picture asked for is always shown.
  single.FileList.SetEnabled(0, true);
  ShowModally(single, options);
}

}  // namespace cv
