#include "saver/SaverWindow.h"
#include "saver/HackMode.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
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
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <thread>

#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "platform/Platform.h"
#include "shell/ScreensaverProject.h"
#include "shell/CommandLineSettings.h"
#include "shell/UserSettings.h"
#include "shell/WorkFolder.h"
#include "shell/InstallConfig.h"
#include "image/Resample.h"
#include "water/FadeBlend.h"
#include "water/PictureFitting.h"
#include "water/WorkerPool.h"
#include "water/WaterRenderer.h"

namespace cv {

namespace {

// A read-only view of a bitmap as a QImage; no pixels are copied (same layout as RGB32).
QImage View(const Bitmap32& bmp) {
  if (bmp.Empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(bmp.Data()), bmp.Width(), bmp.Height(),
                static_cast<qsizetype>(bmp.Stride()), QImage::Format_RGB32);
}

std::string FolderOf(const std::string& path) {
  const auto pos = path.find_last_of('/');
  return pos == std::string::npos ? std::string("./") : path.substr(0, pos + 1);
}

void ShowError(QWidget* parent, const std::string& text) {
  QMessageBox::critical(parent, QString::fromUtf8(" "), QString::fromUtf8(text.c_str()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and set-up

SaverWindow::SaverWindow(ScreensaverProject& project, SaverOptions options, TickSource tick)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      project_(project),
      options_(std::move(options)),
      tick_(tick ? std::move(tick) : TickSource(&GetTickCount)) {
  // The title the desktop shows for the show is the screensaver's name.
  setWindowTitle(QString::fromStdString(project.Setting.ProductName.empty() ? std::string("cvsaver")
                                                                             : project.Setting.ProductName));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(screen->geometry());
    screenWidth_ = screen->geometry().width();
    screenHeight_ = screen->geometry().height();
  }
  idleTimer_ = new QTimer(this);
  idleTimer_->setSingleShot(true);
  idleTimer_->setTimerType(Qt::PreciseTimer);
  connect(idleTimer_, &QTimer::timeout, this, [this] { OnIdleTimer(); });
  FormCreate();
}

SaverWindow::~SaverWindow() {
  if (!closed_) FormClose();
}

void SaverWindow::FormCreate() {
  settings_.Speed = 100;
  settings_.Proportional = true;
}

void SaverWindow::FormActivate() {
  if (hosted_) return;
  // Stay over the whole screen each time the window becomes active again.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
}

void SaverWindow::FormShow() {
  oldFrame_.SetSize(800, 600);
  newFrame_.SetSize(800, 600);
  fittedPicture_.Clear();
  config_ = std::make_unique<InstallConfig>();
  helpToggle_ = false;
  rng_.seed(static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(tick_()));
  lastMouseX_ = -1;
  lastMouseY_ = -1;
  water_ = std::make_unique<WaterSound>(audio_);

  std::vector<std::string> showList;
  for (int i = 0; i < project_.FileList.Count(); ++i) {
    if (project_.FileList.IsEnabled(i)) showList.push_back(project_.FileList.Names[static_cast<size_t>(i)]);
  }
  const ProductSettings& s = project_.Setting;
  if (showList.empty()) {
    QMessageBox::critical(this, QString::fromUtf8(" "), QString::fromUtf8(kUnableToRunMessage));
  } else {
    settings_.Stretch = s.Stretch;
    settings_.Random = s.Random;
    settings_.Duration = s.Duration;
    settings_.Speed = s.Speed;
    settings_.ShowImageMode = s.ShowImageMode;
    settings_.Transition = s.Transition;
    settings_.Sound = s.Sound;
    settings_.Proportional = s.Proportional;
    slideshow_ = std::make_unique<Slideshow>(showList, settings_, tick_, rng_());
    slideshow_->ChooseFirst();
  }

  StartMusic();

  if (!slideshow_) return;
  picture_ = std::make_unique<PictureProject>();
  renderer_ = std::make_unique<WaterRenderer>();
  try {
    slideshow_->LoadFirst(*this);
  } catch (const std::exception& e) {
    // The first picture's error is shown; the window stays black without passes.
    ShowError(this, e.what());
    return;
  }
  if (options_.ShowFps) fps_ = std::make_unique<FpsMeter>();
  double screenHz = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) screenHz = screen->refreshRate();
  pacer_.SetRate(ChooseFrameRate(options_.MaxFps, screenHz));
  idleInstalled_ = true;
  ScheduleIdle();
  setCursor(Qt::BlankCursor);
}

// ---------------------------------------------------------------------------------------------
// Idle pass

void SaverWindow::ScheduleIdle() {
  if (!idleInstalled_) return;
  const auto wait = pacer_.NextWait(FramePacer::Clock::now());
  // Whole milliseconds on a precise timer; the pacer's deadlines keep the average rate exact.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  idleTimer_->start(static_cast<int>(ms));
}

void SaverWindow::OnIdleTimer() {
  bool done = true;
  AppIdle(done);
  if (!done) ScheduleIdle();
}

void SaverWindow::AppIdle(bool& done) {
  try {
    if (slideshow_ && slideshow_->PictureChangeStep(*this)) pacer_.Restart();
    if (!plain_ && rendererReady_) renderer_->NextFrame();
    DrawFrame();
  } catch (...) {
    // A failing pass is dropped; the next one starts afresh.
  }
  done = false;
}

DisplayOffset SaverWindow::Offset() const {
  return DrawOffset(settings_.Stretch, settings_.Proportional, screenWidth_, screenHeight_,
                    displayWidth_, displayHeight_);
}

const Bitmap32* SaverWindow::ShownFrame() const {
  if (plain_) return &fittedPicture_;
  if (!renderer_) return nullptr;
  return &renderer_->DisplayFrame();
}

void SaverWindow::DrawFrame() {
  const Bitmap32* frame = ShownFrame();
  if (!frame || frame->Empty()) return;
  const DisplayOffset at = Offset();
  repaint(QRect(at.X, at.Y, frame->Width(), frame->Height()));
  ++framesDrawn_;
  if (fps_) fps_->Frame();
}

void SaverWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (fading_) {
    p.drawImage(0, 0, View(fadeShown_));
    return;
  }
  // Outside the picture the screen is black (the backdrop every change leaves).
  QRegion outside = e->region();
  const Bitmap32* frame = ShownFrame();
  const DisplayOffset at = Offset();
  if (frame && !frame->Empty()) {
    outside -= QRect(at.X, at.Y, frame->Width(), frame->Height());
    p.drawImage(at.X, at.Y, View(*frame));
  }
  for (const QRect& r : outside) p.fillRect(r, Qt::black);
}

// The screen as it is now, composed the way paintEvent draws it.
void SaverWindow::ComposeScreen(Bitmap32& out) const {
  out.SetSize(screenWidth_, screenHeight_);
  if (fading_) {
    out.Draw(0, 0, fadeShown_);
    return;
  }
  if (const Bitmap32* frame = ShownFrame(); frame && !frame->Empty()) {
    const DisplayOffset at = Offset();
    out.Draw(at.X, at.Y, *frame);
  }
}

// ---------------------------------------------------------------------------------------------
// Loading, fades

bool SaverWindow::LoadPicture(const std::string& file) {
  // What the screen shows now is the start of the fade that follows the load.
  if (settings_.Transition && slideshow_ && !slideshow_->LastLoaded().empty()) {
    ComposeScreen(oldFrame_);
  }
  plain_ = PictureFormatForPath(file) != nullptr;
  if (plain_) {
    Bitmap32 picture = DecodePicture(file);
    displayWidth_ = picture.Width();
    displayHeight_ = picture.Height();
    if (settings_.Stretch) {
      const DisplaySize size = PlainDisplaySize(true, settings_.Proportional, screenWidth_, screenHeight_,
                                          picture.Width(), picture.Height());
      displayWidth_ = size.Width;
      displayHeight_ = size.Height;
      fittedPicture_.SetSize(displayWidth_, displayHeight_);
      SmoothResize(picture, fittedPicture_);
    } else {
      fittedPicture_ = std::move(picture);
    }
    water_->StopWaterSound();
    water_->LastSound.clear();
    return true;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  rendererReady_ = false;
  picture_->Load(file);
  picture_->SetSpeed(settings_.Speed);
  displayWidth_ = picture_->Picture.Width();
  displayHeight_ = picture_->Picture.Height();
  if (settings_.Stretch) {
    FitProject(settings_.Proportional, *picture_, screenWidth_, screenHeight_);
    displayWidth_ = picture_->Picture.Width();
    displayHeight_ = picture_->Picture.Height();
  }
  renderer_->Start(*picture_);
  rendererReady_ = true;
  if (settings_.Sound) StartWaterSound();
  return true;
}

void SaverWindow::StartWaterSound() {
  std::string workFolder;
  try {
    workFolder = GetWorkFolder(options_.ProgramPath);
  } catch (const std::exception&) {
    // An unsafe temporary folder only means the work folder is not searched.
  }
  const std::string resolved = ResolveWaterSound(picture_->SoundFile, workFolder,
                                                 config_->ReadInstallPath(), FolderOf(options_.ProgramPath));
  picture_->SoundFile = resolved;
  water_->PlayWaterSound(resolved);
}

void SaverWindow::FillBlack() {
  fading_ = false;
  repaint();  // paintEvent paints black everywhere outside the new picture
}

void SaverWindow::ShowFadeStep() {
  fading_ = true;
  repaint();
  ++framesDrawn_;
  if (fps_) fps_->Frame();
}

void SaverWindow::WaitForNextFrame() {
  const auto wait = pacer_.NextWait(FramePacer::Clock::now());
  if (wait.count() > 0) std::this_thread::sleep_for(wait);
}

void SaverWindow::FadeTransition(uint32_t fadeMs) {
  const int w = screenWidth_;
  const int h = screenHeight_;
  oldFrame_.Resize(w, h);  // holds the screen as it was before the load
  newFrame_.SetSize(w, h);
  const DisplayOffset at = Offset();
  if (plain_) {
    newFrame_.Draw(at.X, at.Y, fittedPicture_);
  } else if (rendererReady_) {
    newFrame_.Draw(at.X, at.Y, picture_->Picture);
  }
  // Every step blends the two frames straight into the bitmap the screen shows.
  fadeShown_.SetSize(w, h);

  // The step count follows from the time of the first step, so the fade lasts about fadeMs
  // whatever the machine; paced, every step is one display frame.
  pacer_.Restart();
  if (!fadePool_)
    fadePool_ = std::make_unique<WorkerPool>(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  WorkerPool* pool = fadePool_.get();
  const uint32_t t0 = tick_();
  AlphaBlend(fadeShown_, newFrame_, oldFrame_, kFirstFadeAlpha, pool);
  ShowFadeStep();
  WaitForNextFrame();
  const int steps = FadeStepCount(fadeMs, tick_() - t0);
  for (int i = 1; i <= steps; ++i) {
    AlphaBlend(fadeShown_, newFrame_, oldFrame_, FadeAlpha(i, steps), pool);
    ShowFadeStep();
    if (i < steps) WaitForNextFrame();
  }
  fading_ = false;
}

// ---------------------------------------------------------------------------------------------
// Input and closing

void SaverWindow::FormMouseMove(int x, int y) {
  if (moveSkip_ > 0) {
    --moveSkip_;
    return;
  }
  if (lastMouseX_ == -1) lastMouseX_ = x;
  if (lastMouseY_ == -1) lastMouseY_ = y;
  if (std::abs(x - lastMouseX_) > 2 || std::abs(y - lastMouseY_) > 2) RequestClose();
  lastMouseX_ = x;
  lastMouseY_ = y;
}

void SaverWindow::FormMouseDown() { RequestClose(); }

void SaverWindow::FormKeyDown(int key) {
  if (key != Qt::Key_F1) return;
  helpToggle_ = !helpToggle_;
  if (!helpToggle_ && renderer_ && rendererReady_) renderer_->RestoreStill();
}

void SaverWindow::FormKeyPress() { RequestClose(); }

bool SaverWindow::FormCloseQuery() {
  moveSkip_ = 5;
  // No program-side password check on this platform: closing is always allowed.
  return true;
}

void SaverWindow::RequestClose() {
  ++closeRequests_;
  close();
}

void SaverWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  picture_.reset();
  rendererReady_ = false;
  unsetCursor();
  if (water_) {
    water_->StopWaterSound();
    water_->LastSound.clear();
  }
  idleInstalled_ = false;
  idleTimer_->stop();
  renderer_.reset();
  slideshow_.reset();
  config_.reset();
  fittedPicture_.Clear();
  music_.reset();
  water_.reset();
  oldFrame_.Clear();
  newFrame_.Clear();
  fadeShown_.Clear();
}

void SaverWindow::StartMusic() {
  const ProductSettings& s = project_.Setting;
  if (!s.Music || s.MusicFile.empty()) return;
  std::string workFolder;
  try {
    workFolder = GetWorkFolder(options_.ProgramPath);
  } catch (const std::exception&) {
  }
  music_ = std::make_unique<MusicPlayer>(audio_, BuildMusicList(s.MusicFile, workFolder),
                                          s.MusicMode, rng_);
  QPointer<SaverWindow> self(this);
  music_->OnNotified = [self](const std::string& error) {
    if (self && !error.empty()) ShowError(self, error);
  };
  music_->Start();
}

void SaverWindow::MediaPlayerNotify() {
  if (music_) music_->MediaPlayerNotify();
}

// ---------------------------------------------------------------------------------------------
// Qt events

void SaverWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous() && !slideshow_ && !config_) FormShow();
}

void SaverWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
  QWidget::changeEvent(e);
}

void SaverWindow::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
}

void SaverWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!hosted_ || (width() == screenWidth_ && height() == screenHeight_)) return;
  screenWidth_ = width();
  screenHeight_ = height();
  // A burst of size changes refits once, from the event loop.
  if (refitPending_) return;
  refitPending_ = true;
  QTimer::singleShot(0, this, [this] { Refit(); });
}

// The current picture again, fitted to the new size.
void SaverWindow::Refit() {
  refitPending_ = false;
  if (closed_ || !slideshow_ || slideshow_->LastLoaded().empty()) return;
  try {
    LoadPicture(slideshow_->LastLoaded());
  } catch (const std::exception&) {
    // The next picture change tries again.
  }
  repaint();
}

void SaverWindow::mouseMoveEvent(QMouseEvent* e) {
  if (hosted_) return;
  const QPoint p = e->position().toPoint();
  FormMouseMove(p.x(), p.y());
}

void SaverWindow::mousePressEvent(QMouseEvent*) {
  if (!hosted_) FormMouseDown();
}

void SaverWindow::keyPressEvent(QKeyEvent* e) {
  if (hosted_) return;
  FormKeyDown(e->key());
  // A key that produces a character (Escape, Enter, Space and Backspace included) ends the show.
  if (!e->text().isEmpty()) FormKeyPress();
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
  // The other monitors go black; input there ends the show as on the primary screen.
  OtherScreens others(window);
  window.raise();
  window.activateWindow();
  if (window.isVisible()) loop.exec();
}

}  // namespace

void RunScreenSaver(ScreensaverProject& project, const SaverOptions& options) {
  if (project.FileList.Count() == 0) {
    QMessageBox::information(nullptr, QString::fromUtf8(" "), QString::fromUtf8(kNoImageMessage));
    return;
  }
  for (int i = 0; i < project.FileList.Count(); ++i) project.FileList.SetEnabled(i, true);
  const std::string userSettings = UserSettingsPath(options.ProgramPath);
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
  ApplyUserSettings(single, UserSettingsPath(options.ProgramPath));
  // The user's picture selection numbers pictures of the full list, which this one-picture
  // list does not have: the picture asked for is always shown.
  single.FileList.SetEnabled(0, true);
  ShowModally(single, options);
}

}  // namespace cv
