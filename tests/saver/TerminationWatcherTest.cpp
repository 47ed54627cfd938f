// A termination signal closes every window through its normal close handler.
#include <csignal>

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "saver/TerminationWatcher.h"

namespace cv {
namespace {

// A window that counts how often its close handler ran.
class Recorder : public QDialog {
 public:
  int closes = 0;

 protected:
  void closeEvent(QCloseEvent* e) override {
    ++closes;
    QDialog::closeEvent(e);
  }
};

TEST(TerminationWatcher, SignalsCloseNestedModalWindowsAndLaterOnes) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    TerminationWatcher watcher;
    int reported = 0;
    QObject::connect(&watcher, &TerminationWatcher::Terminated, [&](int s) { reported = s; });

    // A main window with a modal form over it, as in the configuration; the signal comes
    // while the inner form's event loop runs.
    Recorder outer, inner;
    int innerResult = -1;
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] { raise(sig); });
      innerResult = inner.exec();
    });
    const int outerResult = outer.exec();
    EXPECT_EQ(inner.closes, 1);
    EXPECT_EQ(outer.closes, 1);
    EXPECT_EQ(innerResult, QDialog::Rejected);
    EXPECT_EQ(outerResult, QDialog::Rejected);
    EXPECT_EQ(reported, sig);
    EXPECT_TRUE(watcher.Terminating());

    // A window opened after the signal (the next form of a sequence) ends at once too.
    Recorder late;
    late.exec();
    EXPECT_EQ(late.closes, 1);
  }
}

}  // namespace
}  // namespace cv
