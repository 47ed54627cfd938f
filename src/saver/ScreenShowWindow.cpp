/*
 * Runs one show in a window laid over a given screen, and supplies the setup, timer, painting and
 * presenter helpers that the main saver window uses too. A step asks the controller for a frame,
 * hands it to the presenter, reports it presented, then arms a single-shot timer for the next
 * step. On Wayland a step may instead be held until the compositor's callback resumes it. The
 * controller works on a reference to the presenter, so the presenter is created first and
 * destroyed last.
 */
#include "saver/ScreenShowWindow.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/FpsMeter.h"
#include "saver/WaylandPresenter.h"
#include "saver/WindowPresenters.h"
#include "shell/ScreensaverProject.h"

namespace cv {

// Only enabled pictures enter the list, in project order; if none is enabled it stays empty, which
// the caller must check. Seed, screen size and frame rate are left for the caller to fill in.
ShowSetup ProjectShowSetup(const ScreensaverProject& project) {
  const ProductSettings& s = project.Setting;
  ShowSetup setup;
  for (int i = 0; i < project.FileList.Count(); ++i)
    if (project.FileList.IsEnabled(i)) setup.ShowList.push_back(project.FileList.Names[static_cast<size_t>(i)]);
  setup.Settings.Stretch = s.Stretch;
  setup.Settings.Random = s.Random;
  setup.Settings.Duration = s.Duration;
  setup.Settings.Speed = s.Speed;
  setup.Settings.ShowImageMode = s.ShowImageMode;
  setup.Settings.Transition = s.Transition;
  setup.Settings.Sound = s.Sound;
  setup.Settings.Proportional = s.Proportional;
  setup.Water = s.WaterQuality == 1 ? WaterQuality::Smooth : WaterQuality::Classic;
  return setup;
}

// With these attributes Qt does not clear the window before a paint, so the paint handler must
// cover the whole exposed region itself.
void PrepareShowWindow(QWidget& window) {
  window.setAttribute(Qt::WA_OpaquePaintEvent);
  window.setAttribute(Qt::WA_NoSystemBackground);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, Qt::black);
  window.setPalette(pal);
}

QTimer* MakeStepTimer(QWidget& window, std::function<void()> step) {
  auto* timer = new QTimer(&window);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, &window, std::move(step));
  return timer;
}

void StartStepTimer(QTimer& timer, ShowController::Clock::time_point next) {
  const auto wait = std::max(next - ShowController::Clock::now(), ShowController::Clock::duration{});
  // The cast drops fractions: a wait of 16.7 ms starts a 16 ms timer, so a step can come slightly
  // early. A time already past gives 0, and the cap keeps the value within int.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  timer.start(static_cast<int>(std::min<int64_t>(ms, 1 << 30)));
}

void PaintShow(QWidget& window, QPaintEvent* e, ImagePresenter* presenter, ShowController* controller) {
  QPainter p(&window);
  if (!presenter || !controller) {
    p.fillRect(e->rect(), Qt::black);
    return;
  }
  const ShowFrame* presenting = presenter->Presenting();
  presenter->Paint(p, e->region(), presenting ? *presenting : controller->Screen());
}

WindowPresenter MakeWindowPresenter(QWidget& window, bool direct, std::function<void()> frameWanted) {
  WindowPresenter made;
  const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
  if (direct && wayland) {
    std::unique_ptr<WaylandPresenter> presenter = WaylandPresenter::Create(window, std::move(frameWanted));
    made.wayland = presenter.get();
    made.presenter = std::move(presenter);
  } else if (direct) {
    auto presenter = std::make_unique<StorePresenter>(window);
    made.store = presenter.get();
    made.presenter = std::move(presenter);
  }
  // Also the fallback when no Wayland presenter could be created; both raw pointers are then null.
  if (!made.presenter) made.presenter = std::make_unique<ImagePresenter>(window);
  return made;
}

ScreenShowWindow::ScreenShowWindow(QWidget* parent, Qt::WindowFlags flags, QScreen* screen) : QWidget(parent, flags) {
  PrepareShowWindow(*this);
  setScreen(screen);
  setGeometry(screen->geometry());
  timer_ = MakeStepTimer(*this, [this] { StepNow(); });
}

ScreenShowWindow::~ScreenShowWindow() { EndShow(); }

void ScreenShowWindow::StartShow(ShowSetup setup, TickSource tick, bool direct, bool still, int barrierScreen,
                                 std::function<void(int)> leave) {
  barrierScreen_ = barrierScreen;
  leave_ = std::move(leave);
  WindowPresenter made = MakeWindowPresenter(*this, direct, [this] {
    // Queued, so the step runs from the event loop and not inside the presenter's callback; held_
    // is tested only when it runs.
    QMetaObject::invokeMethod(this, [this] { if (held_) StepNow(); }, Qt::QueuedConnection);
  });
  presenter_ = std::move(made.presenter);
  wayland_ = made.wayland;
  controller_ = std::make_unique<ShowController>(std::move(setup), std::move(tick), *presenter_, *this);
  controller_->SetStill(still);
  controller_->Start();
  timer_->start(0);
}

void ScreenShowWindow::StepNow() {
  if (!controller_) return;
  // On Wayland the next frame waits for the compositor's frame callback.
  held_ = wayland_ && !wayland_->ReadyForFrame();
  // The timer is not rearmed here; the frame callback takes the held step.
  if (held_) return;
  const ShowController::StepResult result = controller_->Step(ShowController::Clock::now());
  if (result.Frame) {
    presenter_->Present(*result.Frame);
    controller_->Presented();
    if (fps) fps->Frame();
  }
  if (!controller_ || controller_->Ended() || !result.Next) return;
  if (fps && controller_->Still()) fps->Pause();
  StartStepTimer(*timer_, *result.Next);
}

// Resetting the number to -1 makes a second call do nothing, so the barrier is left once per show.
void ScreenShowWindow::LeaveBarrier() {
  if (barrierScreen_ >= 0 && leave_) leave_(barrierScreen_);
  barrierScreen_ = -1;
}

// Can be called repeatedly, as the destructor does after an earlier end. The final update repaints
// the window black, since no controller remains.
void ScreenShowWindow::EndShow() {
  timer_->stop();
  LeaveBarrier();
  if (!controller_) return;
  controller_->Close();
  controller_.reset();
  presenter_.reset();
  wayland_ = nullptr;
  update();
}

void ScreenShowWindow::paintEvent(QPaintEvent* e) { PaintShow(*this, e, presenter_.get(), controller_.get()); }

}  // namespace cv
