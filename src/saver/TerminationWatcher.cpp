#include "saver/TerminationWatcher.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "platform/TerminationSignals.h"

namespace cv {

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent) {
  const int fd = InstallTerminationPipe();
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatcher::OnPipeReadable);
}

void TerminationWatcher::OnPipeReadable() {
  const int sig = DrainTerminationPipe();
  if (terminating_ || sig == 0) return;
  terminating_ = true;
  qApp->installEventFilter(this);
  emit Terminated(sig);
  CloseAllWindows();
}

void TerminationWatcher::CloseAllWindows() {
  // Innermost modal window first: each close ends that window's own event loop, so the
  // nested loops unwind in order and every close handler runs.
  for (int guard = 0; guard < 64; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->close()) break;
  }
  // QWidget::close and not QApplication::closeAllWindows: a show embedded in a window of the
  // screensaver framework is not a top-level window for Qt, and closeAllWindows would skip it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() != Qt::Desktop) w->close();
}

bool TerminationWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->isWindow()) {
      // Closed from the event loop, after the show has completed (a modal exec is then
      // running and ends with the close).
      QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
        if (p) p->close();
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace cv
