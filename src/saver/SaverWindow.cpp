#include "saver/SaverWindow.h"
#include "saver/HackMode.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "platform/BigBuffers.h"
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
  directFrames_ = QGuiApplication::platformName() == QLatin1String("xcb");
  backgroundLoads_ = directFrames_;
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
  fittedPicture_.Clear();
  config_ = std::make_unique<InstallConfig>();
  helpToggle_ = false;
  rng_.seed(static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(tick_()));
  lastMouseX_ = -1;
  lastMouseY_ = -1;
  water_ = std::make_unique<WaterSound>(audio_);
  const ProductSettings& s = project_.Setting;
  // The sound device opens while the first picture loads; the first sound waits for it.
  if (s.Sound || (s.Music && !s.MusicFile.empty())) audio_.OpenInBackground();

  std::vector<std::string> showList;
  for (int i = 0; i < project_.FileList.Count(); ++i) {
    if (project_.FileList.IsEnabled(i)) showList.push_back(project_.FileList.Names[static_cast<size_t>(i)]);
  }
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

  if (!slideshow_) {
    StartMusic();
    return;
  }
  picture_ = std::make_unique<PictureProject>();
  renderer_ = std::make_unique<WaterRenderer>();
  if (backgroundLoads_) {
    // The first picture is made while the window appears; the first pass that finds it ready
    // shows it.
    firstPending_ = true;  // before the request, which asks for the still picture first then
    loader_.Start(RequestFor(slideshow_->CurrentFile()));
  } else {
    try {
      slideshow_->LoadFirst(*this);
    } catch (const std::exception& e) {
      FirstPictureFailed(e.what());
      return;
    }
    // After the first picture, whose loading the device's opening overlaps.
    StartMusic();
  }
  if (options_.ShowFps || options_.FpsOverlay)
    fps_ = std::make_unique<FpsMeter>(options_.ShowFps ? stderr : nullptr);
  double screenHz = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) screenHz = screen->refreshRate();
  pacer_.SetRate(ChooseFrameRate(options_.MaxFps, screenHz));
  idleInstalled_ = true;
  ScheduleIdle();
  setCursor(Qt::BlankCursor);
}

// The first picture's error is shown; the window stays black without passes.
void SaverWindow::FirstPictureFailed(const std::string& message) {
  idleInstalled_ = false;
  idleTimer_->stop();
  unsetCursor();
  StartMusic();
  ShowError(this, message);
}

// ---------------------------------------------------------------------------------------------
// Idle pass

void SaverWindow::ScheduleIdle() {
  if (!idleInstalled_) return;
  if (Still()) {
    // Nothing to draw until the picture changes: sleep until then (or for good).
    const std::optional<uint32_t> ms = slideshow_ ? slideshow_->TimeToNextChange() : std::nullopt;
    pacer_.Restart();
    if (fps_) fps_->Pause();
    if (loader_.Busy()) {
      // The next picture is being made: the passes look for it once a display frame.
      idleTimer_->start(static_cast<int>(pacer_.Paced() ? 1000.0 / pacer_.Rate() : 1.0));
    } else if (ms) {
      idleTimer_->start(static_cast<int>(std::min<uint32_t>(*ms, 1u << 30)));
    } else {
      idleTimer_->stop();
    }
    return;
  }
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
  done = false;
  if (firstPending_) {
    if (!loader_.Ready()) return;
    try {
      slideshow_->LoadFirst(*this);  // the request still asks for the still picture first
    } catch (const std::exception& e) {
      firstPending_ = false;
      done = true;
      FirstPictureFailed(e.what());
      return;
    }
    firstPending_ = false;
    StartMusic();
    pacer_.Restart();
  }
  try {
    if (StartingWater() && rendererStart_.Ready()) TakeRenderer();
    ShowRefit();
    if (fading_) {
      NextFadeStep();
      return;
    }
    if (slideshow_ && slideshow_->PictureChangeStep(*this)) {
      pacer_.Restart();
      if (fading_) return;  // the pass drew the fade's first step
    }
    if (!plain_ && rendererReady_) {
      // Straight into the window's image; the paint that DrawFrame asks for draws it, after
      // putting the renderer's last frame there when the image does not show it.
      // Not under the fps overlay, which would stay in the image where the water does not move.
      QImage* store = directFrames_ && !options_.FpsOverlay ? FrameStore() : nullptr;
      // Where this frame can differ from the last: fixed now, before either way draws it.
      const bool changes = !renderer_->NextFrameRegion().empty();
      regionPlanned_ = true;
      frameDue_ = store && changes && StoreView(*store).Data;
      frameDueWhole_ = !storeMatches_ || wholePicture_;
      if (!frameDue_) {
        SyncShownFrame();
        renderer_->NextFrame();
      }
    }
    DrawFrame();
  } catch (...) {
    // A failing pass is dropped; the next one starts afresh.
    if (!fading_) outgoing_ = Bitmap32();
    regionPlanned_ = false;
  }
}

DisplayOffset SaverWindow::Offset() const {
  return DrawOffset(settings_.Stretch, settings_.Proportional, screenWidth_, screenHeight_,
                    displayWidth_, displayHeight_);
}

const Bitmap32* SaverWindow::ShownFrame() const {
  if (plain_) return &fittedPicture_;
  if (StartingWater() && picture_) return &picture_->Picture;
  if (!renderer_) return nullptr;
  return &renderer_->DisplayFrame();
}

void SaverWindow::DrawFrame() {
  const Bitmap32* frame = ShownFrame();
  if (!frame || frame->Empty()) return;
  if (StillPicture() && stillShown_) {  // already on screen; exposes repaint it
    if (options_.FpsOverlay) repaint(FpsOverlayRect());
    return;
  }
  const DisplayOffset at = Offset();
  QRegion region;
  if (!plain_ && !wholePicture_ && renderer_ && regionPlanned_) {
    // Only the rows the water can have changed and the tiles under the weather's particles go
    // to the screen. The rectangles come sorted and banded, so each is appended to the region
    // as it is.
    for (const FrameRect& r : renderer_->Region().Rects()) region += QRect(at.X + r.X, at.Y + r.Y, r.Width, r.Height);
  } else {
    region = QRect(at.X, at.Y, frame->Width(), frame->Height());
  }
  regionPlanned_ = false;
  wholePicture_ = false;
  stillShown_ = StillPicture();
  if (options_.FpsOverlay) region += FpsOverlayRect();
  const int paints = storePaints_;
  if (!region.isEmpty()) repaint(region);
  // A frame that did not reach the window's image leaves it behind the renderer.
  if (storePaints_ == paints) storeMatches_ = false;
  if (frameDue_) {
    frameDue_ = false;
    SyncShownFrame();
    renderer_->NextFrame();
    storeMatches_ = false;
    wholePicture_ = true;
  }
  ++framesDrawn_;
  if (fps_) fps_->Frame();
}

// Bottom left, as the framework's own programs draw their frame rate.
QRect SaverWindow::FpsOverlayRect() const {
  const int lineHeight = fontMetrics().height();
  const int h = 2 * lineHeight + 8, w = fontMetrics().horizontalAdvance(QStringLiteral("Load: 100.0%")) + 16;
  return QRect(0, height() - h, w, h);
}

void SaverWindow::DrawFpsOverlay(QPainter& p) const {
  if (!options_.FpsOverlay || !fps_) return;
  const QRect r = FpsOverlayRect();
  p.fillRect(r, Qt::black);
  p.setPen(Qt::white);
  const int line = fontMetrics().height();
  p.drawText(r.x() + 8, r.y() + 4 + fontMetrics().ascent(), QStringLiteral("FPS: %1").arg(fps_->LastFps()));
  p.drawText(r.x() + 8, r.y() + 4 + line + fontMetrics().ascent(),
             QStringLiteral("Load: %1%").arg(fps_->LastCpuPercent()));
}

void SaverWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  QImage* store = StoreImage(&p);
  if (store) ++storePaints_;
  if (store && store->constBits() != preparedStoreBits_) {
    // A new image (the window's first paint at 4K writes 33 MB of fresh shared memory): its
    // pages are backed in one call rather than one fault per page while it is painted.
    preparedStoreBits_ = store->constBits();
    PrepareForWriting(const_cast<uchar*>(std::as_const(*store).bits()), static_cast<size_t>(store->sizeInBytes()));
  }
  if (fading_ && PaintFadeStep(p)) {
    storeMatches_ = false;
    DrawFpsOverlay(p);
    return;
  }
  // Outside the picture the screen is black (the backdrop every change leaves).
  QRegion outside = e->region();
  const Bitmap32* frame = ShownFrame();
  const DisplayOffset at = Offset();
  if (frame && !frame->Empty()) {
    const QRect picture(at.X, at.Y, frame->Width(), frame->Height());
    outside -= picture;
    const bool direct = frameDue_ && store && (!frameDueWhole_ || e->region().contains(picture));
    if (direct && frameDueWhole_ && !frameInStore_ && !renderer_->FillsTarget(StoreView(*store))) {
      // A fresh start: the image gets the renderer's last frame, to draw the next one over
      // (with the weather the renderer puts the whole water there itself).
      const PixelView view = StoreView(*store);
      for (int y = 0; y < view.Height; ++y) std::copy_n(frame->Row(y), view.Width, view.Row(y));
    }
    if (direct && renderer_->NextFrameInto(StoreView(*store))) {
      // The frame goes to the screen from where it was drawn.
      frameDue_ = false;
      storeMatches_ = true;
      frameInStore_ = true;
      frameStoreBits_ = store->constBits();
      ++directFramesDrawn_;
    } else if (frameInStore_ && store && store->constBits() == frameStoreBits_) {
      // The picture is in the image already, newer than the renderer's own frame.
    } else if (QImage* held = frameInStore_ ? FrameStore() : nullptr; held && held->constBits() == frameStoreBits_) {
      // A paint elsewhere, such as a grab: the image's words read as the frames' layout.
      const QImage words(held->constBits(), held->width(), held->height(), held->bytesPerLine(), QImage::Format_RGB32);
      p.drawImage(picture.topLeft(), words, picture);
    } else {
      if (frameInStore_) {
        // The window system replaced its image: the frames drawn into the old one are lost,
        // and the water goes on from the renderer's last own frame.
        frameInStore_ = false;
        storeMatches_ = false;
        wholePicture_ = true;
        renderer_->TargetLost();
      }
      p.drawImage(at.X, at.Y, View(*frame));
      if (store && e->region().contains(picture)) storeMatches_ = true;
    }
  }
  for (const QRect& r : outside) p.fillRect(r, Qt::black);
  DrawFpsOverlay(p);
}

// The backing store's image when this paint goes there, or with p null the image itself, when
// it has the 32-bit layout of the frames (0x00RRGGBB words), pixel ratio 1 and the window's
// size; null otherwise. Qt's xcb store of an opaque window is premultiplied ARGB (for its own
// blending) on a depth-24 window, whose server ignores the fourth byte: our words, whose
// fourth byte is 0, show as they are there.
QImage* SaverWindow::StoreImage(const QPainter* p) const {
  QBackingStore* store = backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return nullptr;
  if (p && (!p->paintEngine() || p->paintEngine()->paintDevice() != device ||
            p->deviceTransform().type() != QTransform::TxNone))
    return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QWindow* window = windowHandle();
  const bool opaque = window && !window->format().hasAlpha();
  const QImage::Format format = image->format();
  const bool layout = (format == QImage::Format_RGB32 ||
                       (opaque && (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32))) &&
                      image->depth() == 32 &&
                      image->devicePixelRatio() == 1.0 && image->width() >= screenWidth_ &&
                      image->height() >= screenHeight_;
  return layout ? image : nullptr;
}

QImage* SaverWindow::FrameStore() const { return StoreImage(nullptr); }

// The picture's place in the image, as the renderer's target; empty when the picture does not
// lie wholly inside it (a picture larger than the screen, shown unstretched).
PixelView SaverWindow::StoreView(QImage& image) const {
  const DisplayOffset at = Offset();
  if (at.X < 0 || at.Y < 0 || at.X + displayWidth_ > image.width() || at.Y + displayHeight_ > image.height())
    return PixelView{};
  // The const bits: the image wraps the window system's shared buffer, which a detach would
  // leave behind.
  auto* bits = const_cast<uchar*>(std::as_const(image).bits());
  const size_t stride = static_cast<size_t>(image.bytesPerLine()) / 4;
  return PixelView{reinterpret_cast<uint32_t*>(bits) + static_cast<size_t>(at.Y) * stride + at.X, displayWidth_,
                   displayHeight_, stride};
}

void SaverWindow::SyncShownFrame() {
  if (!frameInStore_) return;
  frameInStore_ = false;
  QImage* store = FrameStore();
  if (store && store->constBits() == frameStoreBits_ && renderer_) {
    renderer_->SetDisplayFrame(StoreView(*store));
  } else {
    storeMatches_ = false;
    wholePicture_ = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Loading, fades

LoadRequest SaverWindow::RequestFor(const std::string& file) const {
  LoadRequest r;
  r.File = file;
  r.ScreenWidth = screenWidth_;
  r.ScreenHeight = screenHeight_;
  r.Stretch = settings_.Stretch;
  r.Proportional = settings_.Proportional;
  r.Speed = settings_.Speed;
  // The first picture is on screen sooner on every core and without the renderer's tables,
  // made after it.
  r.First = firstPending_ && backgroundLoads_;
  return r;
}

bool SaverWindow::PictureReady(const std::string& file) {
  if (!backgroundLoads_) return true;
  if (StartingWater()) return false;  // the picture on screen gets its renderer first
  if (loader_.Busy() && loader_.Request() == RequestFor(file)) return loader_.Ready();
  // Nothing under way for this file and screen (a load for another screen size is dropped).
  loader_.Start(RequestFor(file));
  return false;
}

bool SaverWindow::LoadPicture(const std::string& file) {
  const LoadRequest request = RequestFor(file);
  if (loader_.Busy() && loader_.Request() == request) return ShowPrepared(loader_.Take());
  loader_.Cancel();
  return ShowPrepared(PreparePicture(request));
}

// Swaps the prepared picture in: the old one's pixels are kept for the fade that follows (as
// they are, with their place), its other buffers go, and the new objects take its place.
bool SaverWindow::ShowPrepared(PreparedPicture next) {
  // A renderer being started belongs to the picture on screen, which this one replaces: it
  // is taken first, so the old picture leaves as any other does.
  if (StartingWater()) {
    try {
      TakeRenderer();
    } catch (const std::exception&) {
      // A start that failed leaves the still picture, which goes as it is.
    }
  }
  pictureChanged_ = false;
  if (next.Error) std::rethrow_exception(next.Error);
  if (!next.Exists) return false;
  pictureChanged_ = true;
  outgoing_ = Bitmap32();
  // What the screen shows now is the start of the fade that follows.
  if (settings_.Transition && slideshow_ && !slideshow_->LastLoaded().empty() && !refitting_) KeepOutgoing();
  frameInStore_ = false;
  storeMatches_ = false;
  wholePicture_ = true;
  stillShown_ = false;
  rendererReady_ = false;
  renderer_.reset();
  picture_.reset();
  fittedPicture_ = Bitmap32();
  plain_ = next.Plain;
  displayWidth_ = next.DisplayWidth;
  displayHeight_ = next.DisplayHeight;
  if (plain_) {
    fittedPicture_ = std::move(next.Fitted);
    renderer_ = std::make_unique<WaterRenderer>();
    picture_ = std::make_unique<PictureProject>();
    water_->StopWaterSound();
    water_->LastSound.clear();
    return true;
  }
  picture_ = std::move(next.Project);
  if (next.Renderer) {
    renderer_ = std::move(next.Renderer);
    rendererReady_ = true;
  } else {
    // Shown still until its renderer, started now, is taken by a pass (TakeRenderer).
    renderer_ = std::make_unique<WaterRenderer>();
    rendererStart_.Start(*picture_);
  }
  if (settings_.Sound) StartWaterSound();
  return true;
}

// The renderer started for the picture on screen: the water runs from the next frame, which
// starts from the still picture as a renderer made with the picture does.
void SaverWindow::TakeRenderer() {
  renderer_ = rendererStart_.Take();
  rendererReady_ = true;
  stillShown_ = false;
  wholePicture_ = true;
  storeMatches_ = false;
}

// The picture on screen, kept with its place for the fade: a plain picture's own pixels, or the
// renderer's last frame (the newer one in the window's image, when frames were drawn there).
void SaverWindow::KeepOutgoing() {
  outgoingAt_ = Offset();
  if (plain_) {
    outgoing_ = std::move(fittedPicture_);
    fittedPicture_ = Bitmap32();
    return;
  }
  if (!renderer_ || !rendererReady_ || !picture_) return;  // nothing shown: the fade starts from black
  QImage* store = frameInStore_ ? FrameStore() : nullptr;
  const bool inStore = store && store->constBits() == frameStoreBits_;
  const PixelView view = inStore ? StoreView(*store) : PixelView{};
  rendererReady_ = false;
  Bitmap32& picture = picture_->Picture;
  if (view.Data && view.Width == picture.Width() && view.Height == picture.Height()) {
    // The frame on screen is in the window's image, and the renderer holds no buffer of its
    // own: the picture's pixels, which go with the old picture anyway, take the copy.
    renderer_.reset();
    outgoing_ = std::move(picture);
    picture = Bitmap32();
    for (int y = 0; y < view.Height; ++y) std::copy_n(view.Row(y), view.Width, outgoing_.Row(y));
    return;
  }
  outgoing_ = renderer_->TakeDisplayFrame();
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
  if (fading_) EndFade();
  outgoing_ = Bitmap32();
  repaint();  // paintEvent paints black everywhere outside the new picture
}

// The fade runs one step per pass, so the frame loop keeps its pace. This pass shows the first
// step; its time, or the display frame when it took less, decides how many steps fill fadeMs.
// (The time until the next pass is not counted: after a load the event loop may be late once,
// which would cut the fade short.)
void SaverWindow::FadeTransition(uint32_t fadeMs) {
  // A picture project whose file is missing left the picture as it was: nothing to fade.
  if (!pictureChanged_) return;
  fadeWidth_ = screenWidth_;
  fadeHeight_ = screenHeight_;
  if (!fadePool_)
    fadePool_ = std::make_unique<WorkerPool>(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  fadeStep_ = 0;
  fading_ = true;
  const uint32_t t0 = tick_();
  ShowFadeStep(kFirstFadeAlpha);
  const double frameMs = pacer_.Paced() ? 1000.0 / pacer_.Rate() : 0.0;
  fadeSteps_ = FadeStepCount(fadeMs, std::max(tick_() - t0, static_cast<uint32_t>(frameMs)));
}

void SaverWindow::NextFadeStep() {
  if (fadeWidth_ != screenWidth_ || fadeHeight_ != screenHeight_) {
    EndFade();  // the hosting window changed size: the new picture is shown at once
    return;
  }
  if (fadeStep_ >= fadeSteps_) {
    EndFade();
    DrawFrame();
    return;
  }
  ++fadeStep_;
  ShowFadeStep(FadeAlpha(fadeStep_, fadeSteps_));
  if (fadeStep_ == fadeSteps_) EndFade();
}

void SaverWindow::ShowFadeStep(int alpha) {
  fadeAlpha_ = alpha;
  repaint();  // paintEvent blends the step into the window's image
  ++framesDrawn_;
  if (fps_) fps_->Frame();
}

// Ends the fade: its buffers go, the picture's display time starts, and the next pass draws the
// picture as the loop does.
void SaverWindow::EndFade() {
  fading_ = false;
  outgoing_ = Bitmap32();
  fadeShown_ = Bitmap32();
  wholePicture_ = true;
  storeMatches_ = false;
  stillShown_ = false;
  if (slideshow_) slideshow_->RestartDisplayTime();
}

// The fade step of fadeAlpha_ over the whole window. Into the backing store's own image when
// this paint goes there and it has the screen's 32-bit layout (no copy at all); else blended into
// fadeShown_ and drawn. False when there is nothing to blend.
bool SaverWindow::PaintFadeStep(QPainter& p) {
  const int w = screenWidth_, h = screenHeight_;
  if (fadeWidth_ != w || fadeHeight_ != h) return false;
  const Bitmap32* incoming = nullptr;
  if (plain_) incoming = &fittedPicture_;
  else if (rendererReady_ || StartingWater()) incoming = &picture_->Picture;
  static const Bitmap32 none;
  if (!incoming) incoming = &none;
  const DisplayOffset at = Offset();
  WorkerPool* pool = fadePool_.get();

  if (QImage* image = StoreImage(&p)) {
    // The const bits: the image wraps the window system's shared buffer, which a detach
    // would leave behind.
    auto* bits = const_cast<uchar*>(std::as_const(*image).bits());
    FadeStepInto(bits, static_cast<size_t>(image->bytesPerLine()), w, h, outgoing_, outgoingAt_.X, outgoingAt_.Y,
                 *incoming, at.X, at.Y, fadeAlpha_, pool);
    return true;
  }
  fadeShown_.SetSize(w, h);
  FadeStepInto(reinterpret_cast<uint8_t*>(fadeShown_.Data()), fadeShown_.Stride(), w, h, outgoing_, outgoingAt_.X,
               outgoingAt_.Y, *incoming, at.X, at.Y, fadeAlpha_, pool);
  p.drawImage(0, 0, View(fadeShown_));
  return true;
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
  if (!helpToggle_ && renderer_ && rendererReady_) {
    SyncShownFrame();
    renderer_->RestoreStill();
    storeMatches_ = false;
    wholePicture_ = true;
  }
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
  // A picture being made is not waited for beyond its current stage, and is dropped.
  loader_.Cancel();
  // The renderer being started reads the project: it ends before the project goes.
  rendererStart_.Cancel();
  firstPending_ = false;
  refitLoad_ = false;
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
  fading_ = false;
  outgoing_ = Bitmap32();
  fadeShown_ = Bitmap32();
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
  // The window's image is remade at the new size: frames drawn into it come back first.
  SyncShownFrame();
  storeMatches_ = false;
  screenWidth_ = width();
  screenHeight_ = height();
  // A burst of size changes refits once, from the event loop.
  if (refitPending_) return;
  refitPending_ = true;
  QTimer::singleShot(0, this, [this] { Refit(); });
}

// The current picture again, fitted to the new size. With pictures made on the loading thread
// the refit is made there too, as a picture change is, and the current picture goes on until
// the new fit is ready (ShowRefit).
void SaverWindow::Refit() {
  refitPending_ = false;
  if (closed_ || !slideshow_) return;
  if (firstPending_) {
    // The first picture, being made for the old size, is made again for the new one.
    loader_.Start(RequestFor(slideshow_->CurrentFile()));
    return;
  }
  if (slideshow_->LastLoaded().empty()) return;
  if (backgroundLoads_) {
    // A picture change being made is made for the new size anyway (PictureReady asks again);
    // an older refit gives way to this one.
    if (loader_.Busy() && !refitLoad_) return;
    loader_.Start(RequestFor(slideshow_->LastLoaded()));
    refitLoad_ = true;
    return;
  }
  refitting_ = true;
  try {
    LoadPicture(slideshow_->LastLoaded());
  } catch (const std::exception&) {
    // The next picture change tries again.
  }
  refitting_ = false;
  repaint();
}

// The refit made on the loading thread, once ready, replaces the picture shown (no fade). A
// picture change that took the loading thread over makes its own picture for the new size.
void SaverWindow::ShowRefit() {
  if (!refitLoad_) return;
  if (!loader_.Busy() || !slideshow_ || loader_.Request().File != slideshow_->LastLoaded()) {
    refitLoad_ = false;
    return;
  }
  // After a further size change the refit for it is about to start.
  if (refitPending_ || !loader_.Ready()) return;
  refitLoad_ = false;
  refitting_ = true;
  try {
    ShowPrepared(loader_.Take());
  } catch (const std::exception&) {
    // The next picture change tries again.
  }
  refitting_ = false;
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
