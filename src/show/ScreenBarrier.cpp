#include "show/ScreenBarrier.h"

#include <algorithm>
#include <utility>

namespace cv {

struct ScreenBarrier::State {
  struct Screen {
    bool ready = false;  // its next picture is ready and waits
    bool go = false;     // the change every screen was ready for is still to be taken here
    bool gone = false;
  };
  std::vector<Screen> screens;

  bool Ask(size_t i) {
    Screen& me = screens[i];
    me.ready = true;
    const bool all = std::all_of(screens.begin(), screens.end(), [](const Screen& s) { return s.ready || s.gone; });
    // The last screen to be ready releases the change on every screen waiting for it.
    if (all)
      for (Screen& s : screens)
        if (s.ready && !s.gone) s.go = true;
    if (!me.go) return false;
    me.go = false;
    me.ready = false;
    return true;
  }
};

ScreenBarrier::ScreenBarrier() : state_(std::make_shared<State>()) {}

std::function<bool()> ScreenBarrier::Join() {
  state_->screens.emplace_back();
  return [state = state_, i = state_->screens.size() - 1] { return state->Ask(i); };
}

void ScreenBarrier::Leave(int screen) {
  if (screen < 0 || static_cast<size_t>(screen) >= state_->screens.size()) return;
  state_->screens[static_cast<size_t>(screen)].gone = true;
  // Those waiting only for this screen go at their next ask.
  auto& all = state_->screens;
  if (std::all_of(all.begin(), all.end(), [](const State::Screen& s) { return s.ready || s.gone; }))
    for (State::Screen& s : all)
      if (s.ready && !s.gone) s.go = true;
}

int ScreenBarrier::Screens() const { return static_cast<int>(state_->screens.size()); }

}  // namespace cv
