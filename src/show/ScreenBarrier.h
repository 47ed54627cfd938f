// One show on several screens: a controller per screen, each fitted to its own screen, all made
// from one setup (one seed, so the same pictures in the same order) and one tick counter. The
// barrier keeps their picture changes together: a screen whose next picture is ready waits
// until every screen's is, then each takes the change at its next step (within a frame of the
// others). A screen whose picture takes longer to make holds the others back, so no screen
// falls behind across changes; the first pictures go up as each is made.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace cv {

class ScreenBarrier {
 public:
  ScreenBarrier();

  // A new screen: the hook for its ShowSetup::ChangeTogether (it keeps the barrier alive). A
  // barrier of one screen lets each change go at once.
  std::function<bool()> Join();
  // The screen's show ended (or never started): it holds nobody back from now on.
  void Leave(int screen);
  int Screens() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace cv
