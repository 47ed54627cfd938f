// Ends the program cleanly on SIGTERM, SIGINT and SIGHUP: watches the termination self-pipe
// on the event loop and, when a signal arrives, closes every window the normal way. The
// saver window then stops its sound and music in its close handler, the configuration
// window saves the selection as it always does on closing, and the entry point removes the
// extracted files after the mode returns, exactly as at a normal end.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace cv {

class TerminationWatcher : public QObject {
  Q_OBJECT

 public:
  // Installs the signal handlers (again) and starts watching; needs a QApplication. A signal
  // that arrived before is handled on the first pass of the event loop.
  explicit TerminationWatcher(QObject* parent = nullptr);

  // True once a termination signal has been seen: from then on every window that is shown
  // is closed at once, so a window opened late (the next modal form) cannot keep the
  // program alive.
  bool Terminating() const { return terminating_; }

 signals:
  // Emitted once, before the windows are closed, with the signal number.
  void Terminated(int signal);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnPipeReadable();
  static void CloseAllWindows();

  QSocketNotifier* notifier_ = nullptr;
  bool terminating_ = false;
};

}  // namespace cv
