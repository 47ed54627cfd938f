// main() of the Qt test suites: a QApplication on the offscreen platform (unless the
// environment chose another, as the end-to-end tests under Xvfb do), then GoogleTest.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "common/TestUtil.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Grids keep their thumbnails in the user's cache; the suites use one of their own.
  cvtest::TempDir cache;
  setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
