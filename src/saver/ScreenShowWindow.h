// What the windows of the show have in common, and the window that shows one controller's show
// on one screen besides the saver window: the saver's other monitors (OtherScreens) and the
// wallpaper's desktop windows.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "show/ShowController.h"

class QPaintEvent;
class QScreen;
class QTimer;

namespace cv {

class FpsMeter;
class ScreensaverProject;
class ImagePresenter;
class StorePresenter;
class WaylandPresenter;

// The show of a project as its settings say (the user's laid over the author's already): its
// selected pictures in list order, the slideshow settings and the water's quality (any value
// but smooth is classic). The screen, seed and pace are the caller's.
ShowSetup ProjectShowSetup(const ScreensaverProject& project);

// A window of the show paints everything itself, black where nothing is drawn yet.
void PrepareShowWindow(QWidget& window);
// The single-shot precise timer that takes the show's next step.
QTimer* MakeStepTimer(QWidget& window, std::function<void()> step);
// Starts the timer for a step at `next`, in whole milliseconds (the pacer's deadlines keep the
// average rate exact).
void StartStepTimer(QTimer& timer, ShowController::Clock::time_point next);
// Paints the frame the presenter is putting on the screen, or the controller's screen; black
// without a show.
void PaintShow(QWidget& window, QPaintEvent* e, ImagePresenter* presenter, ShowController* controller);

// The presenter of a window. direct: the frames go straight into the window system's image of
// the window (on Wayland the compositor's buffers, whose frame callbacks call frameWanted from
// the toolkit's dispatch of events; elsewhere the backing store), when it can; else an image of
// its own, drawn by the toolkit.
struct WindowPresenter {
  std::unique_ptr<ImagePresenter> presenter;
  WaylandPresenter* wayland = nullptr;  // presenter, when it writes the compositor's buffers
  StorePresenter* store = nullptr;      // presenter, when it writes the backing store
};
WindowPresenter MakeWindowPresenter(QWidget& window, bool direct, std::function<void()> frameWanted);

class ScreenShowWindow : public QWidget, public ShowListener {
 public:
  using TickSource = ShowController::TickSource;

  ScreenShowWindow(QWidget* parent, Qt::WindowFlags flags, QScreen* screen);
  ~ScreenShowWindow() override;

  ShowController* Controller() const { return controller_.get(); }
  std::unique_ptr<FpsMeter> fps;  // the frames reported on stderr

 protected:
  // Starts the show here (the window shown): setup made for this screen's size, its water
  // still or not, the presenter direct or not (MakeWindowPresenter), the window screen
  // `barrierScreen` of a barrier that leave(barrierScreen) leaves.
  void StartShow(ShowSetup setup, TickSource tick, bool direct, bool still, int barrierScreen,
                 std::function<void(int)> leave);
  // Ends the show (the window goes black) and leaves the barrier.
  void EndShow();
  void LeaveBarrier();
  // Steps the show now: on Wayland once the compositor has asked for the next frame.
  void StepNow();
  void paintEvent(QPaintEvent* e) override;

  QTimer* timer_ = nullptr;
  std::unique_ptr<ShowController> controller_;

 private:
  std::unique_ptr<ImagePresenter> presenter_;
  WaylandPresenter* wayland_ = nullptr;  // presenter_, when it writes the compositor's buffers
  bool held_ = false;                    // a step waits for the compositor's frame callback
  int barrierScreen_ = -1;
  std::function<void(int)> leave_;
};

}  // namespace cv
