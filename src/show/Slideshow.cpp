/*
 * Chooses the pictures of a show, times their changes and works out the sizes, offsets and fade
 * alphas for drawing them. A file must be chosen before LoadFirst, which loads whatever
 * currentFile_ holds and starts the clock. After that, PictureChangeStep compares the ticks since
 * the last change with the duration, picks a file, and has the host load it and then fade or go
 * black.
 */
#include "show/Slideshow.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace cv {

namespace {
// Nearest integer, halves to even (the default rounding mode of the FPU).
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

int NextIndex(int current, int n, bool random, std::mt19937& rng) {
  if (random) {
    if (n < 2) return 0;
    // A current of -1 equals no draw, so the first choice can be any entry.
    std::uniform_int_distribution<int> pick(0, n - 1);
    int next = pick(rng);
    while (next == current) next = pick(rng);
    return next;
  }
  int next = current + 1;
  if (next >= n) next = 0;
  return next;
}

DisplaySize PlainDisplaySize(bool stretch, bool proportional, int screenW, int screenH, int w, int h) {
  if (!stretch) return {w, h};
  if (!proportional || w <= 0 || h <= 0 || screenH <= 0) return {screenW, screenH};
  // Compare the aspect ratios in integers first, as the fitting of picture projects does:
  // a picture wider than the screen's ratio spans the width, any other spans the height.
  const double r = static_cast<double>(w) / h;
  // A 1600x900 picture on 800x600: 800 * 900 / 600 = 1200 < 1600, so it spans the width and is 450
  // high.
  if (static_cast<int64_t>(screenW) * h / screenH < w) return {screenW, Nearest(screenW / r)};
  return {Nearest(screenH * r), screenH};
}

DisplayOffset DrawOffset(bool stretch, bool proportional, int screenW, int screenH, int displayW,
                  int displayH) {
  if (!stretch || proportional) return {(screenW - displayW) / 2, (screenH - displayH) / 2};
  return {0, 0};
}

int FadeStepCount(uint32_t fadeMs, uint32_t firstStepMs) {
  // 2000 ms with a 16 ms first step gives 125; a first step longer than the fade gives 0, which
  // FadeAlpha does not accept.
  return static_cast<int>(fadeMs / std::max<uint32_t>(firstStepMs, 1));
}

int FadeAlpha(int i, int steps) {
  assert(steps > 0 && i >= 1 && i <= steps);
  return Nearest(static_cast<double>(i) * 245.0 / steps) + 10;
}

Slideshow::Slideshow(std::vector<std::string> showList, const SlideshowSettings& settings,
                       TickSource tick, uint32_t seed)
    : showList_(std::move(showList)), settings_(settings), tick_(std::move(tick)), rng_(seed) {}

void Slideshow::NextPicture() {
  const bool random = settings_.ShowImageMode == 0 || settings_.ShowImageMode == 2;
  pictureIndex_ = NextIndex(pictureIndex_, static_cast<int>(showList_.size()), random, rng_);
}

void Slideshow::ChooseFirst() {
  assert(!showList_.empty());
  pictureIndex_ = -1;
  NextPicture();
  currentFile_ = showList_[static_cast<size_t>(pictureIndex_)];
}

void Slideshow::ChooseAnother() {
  assert(!showList_.empty());
  NextPicture();
  currentFile_ = showList_[static_cast<size_t>(pictureIndex_)];
}

void Slideshow::Load(SlideshowHost& host) {
  // After false or a throw, lastLoaded_ still names the earlier picture.
  if (host.LoadPicture(currentFile_)) lastLoaded_ = currentFile_;
}

void Slideshow::LoadFirst(SlideshowHost& host) {
  Load(host);
  lastChangeTick_ = tick_();
}

std::optional<uint32_t> Slideshow::TimeToNextChange() const {
  if (!settings_.Random || showList_.empty()) return std::nullopt;
  const int64_t due = std::max<int64_t>(settings_.Duration, 0) * 1000;
  // The cast to 32 bits comes before the widening, so a wrapped counter still gives the true
  // elapsed time.
  const int64_t elapsed = static_cast<uint32_t>(tick_() - lastChangeTick_);
  return elapsed >= due ? 0u : static_cast<uint32_t>(due - elapsed);
}

bool Slideshow::PictureChangeStep(SlideshowHost& host) {
  if (!settings_.Random || showList_.empty()) return false;
  // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
  const uint32_t elapsedSeconds = (tick_() - lastChangeTick_) / 1000;
  if (static_cast<int64_t>(elapsedSeconds) < settings_.Duration) return false;
  // A waiting choice is kept, or random mode would pick another file on each pass.
  if (!choiceWaiting_) {
    NextPicture();
    currentFile_ = showList_[static_cast<size_t>(pictureIndex_)];
  }
  // A file listed twice in a row is not loaded or faded again, but its display time restarts.
  if (currentFile_ != lastLoaded_) {
    choiceWaiting_ = !host.PictureReady(currentFile_);
    if (choiceWaiting_) return false;
    Load(host);
    if (settings_.Transition) {
      host.FadeTransition(kFadeTimeMs);
    } else {
      host.FillBlack();
    }
  }
  lastChangeTick_ = tick_();
  return true;
}

}  // namespace cv
