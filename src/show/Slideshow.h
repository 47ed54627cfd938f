// The slideshow's decisions, free of any window: which picture comes next, when a change is
// due, how a plain picture is fitted, where a picture is drawn, and the alpha of each fade
// step. The saver window connects them to its events and paints.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace cv {

// The settings the show copies from the project when the window is shown.
struct SlideshowSettings {
  bool Stretch = true;
  bool Proportional = false;
  bool Random = true;
  int Duration = 30;  // seconds
  int Speed = 100;    // percent
  bool Transition = true;
  bool Sound = true;
  int ShowImageMode = 0;  // 0 and 2 random, other values in list order
};

// Time a fade takes, in milliseconds.
inline constexpr uint32_t kFadeTimeMs = 2000;

struct DisplaySize {
  int Width = 0;
  int Height = 0;
  bool operator==(const DisplaySize&) const = default;
};
struct DisplayOffset {
  int X = 0;
  int Y = 0;
  bool operator==(const DisplayOffset&) const = default;
};

// The next index of a list of n entries: at random (never the same entry twice in a row when
// n >= 2) or the next one, wrapping at n. From current = -1 the first sequential choice is 0.
// The show's pictures and the music's tracks are chosen alike.
int NextIndex(int current, int n, bool random, std::mt19937& rng);

// The size a plain picture of w x h is displayed at on a screen of screenW x screenH: its own
// size without Stretch; the screen size with Stretch; with Proportional as well, the largest
// size of the picture's aspect ratio that fits the screen.
DisplaySize PlainDisplaySize(bool stretch, bool proportional, int screenW, int screenH, int w, int h);

// Top-left corner of a picture of the display size: centred (negative offsets crop a picture
// larger than the screen on both sides) unless Stretch without Proportional, which draws at 0,0.
DisplayOffset DrawOffset(bool stretch, bool proportional, int screenW, int screenH, int displayW,
                  int displayH);

// The number of fade steps after the first one: the fade time divided by the time the first
// step took. A first step that took no measurable time counts as one millisecond.
int FadeStepCount(uint32_t fadeMs, uint32_t firstStepMs);
// The alpha of fade step i (1..steps): from just above 10 up to exactly 255 at the last step.
// The first step, before the step count is known, uses kFirstFadeAlpha.
int FadeAlpha(int i, int steps);
inline constexpr int kFirstFadeAlpha = 10;

// What the slideshow asks of its window when a picture changes.
class SlideshowHost {
 public:
  virtual ~SlideshowHost() = default;
  // Loads the picture file. Returns false when it left everything as it was (a picture project
  // whose file does not exist); throws when loading failed.
  virtual bool LoadPicture(const std::string& file) = 0;
  // Asked when a change to file is due, before LoadPicture: false while the picture is still
  // being made elsewhere (the change then waits, and the same file is asked for again at the
  // next pass); true when LoadPicture can take it now. A host that loads in LoadPicture
  // itself is always ready.
  virtual bool PictureReady(const std::string& file) {
    (void)file;
    return true;
  }
  virtual void FadeTransition(uint32_t fadeMs) = 0;
  // Clears the whole screen to black (the cut used without fades).
  virtual void FillBlack() = 0;
};

// The show list and the choice and timing of its pictures.
class Slideshow {
 public:
  using TickSource = std::function<uint32_t()>;

  // showList: full paths in file-list order. tick: the millisecond tick counter.
  Slideshow(std::vector<std::string> showList, const SlideshowSettings& settings, TickSource tick,
             uint32_t seed);

  // Advances PictureIndex to the next picture (random or sequential by ShowImageMode).
  void NextPicture();
  // The first choice of the show handler: PictureIndex from -1, CurrentFile set.
  void ChooseFirst();
  // The next choice in place of a first picture that could not be shown: PictureIndex
  // advanced as NextPicture does, CurrentFile set.
  void ChooseAnother();
  // The first load, by the show handler: loads CurrentFile and starts its display time.
  // Load errors pass through (the window then stays black without passes).
  void LoadFirst(SlideshowHost& host);
  // The picture-change step of an idle pass. Returns true when a change took place. A load
  // error passes through with LastChangeTick unchanged, so the next pass tries the next
  // picture at once. While the host's next picture is not ready the change waits (false),
  // keeping the picture it chose; the display time of the new picture counts from the pass
  // that shows it.
  bool PictureChangeStep(SlideshowHost& host);
  // Milliseconds until PictureChangeStep changes the picture (0 when it is due); nullopt
  // when the show never changes it. Lets a still picture sleep until then.
  std::optional<uint32_t> TimeToNextChange() const;
  // Starts the display time of the current picture again (when a fade that runs over several
  // passes has ended, so the picture is shown for its whole duration).
  void RestartDisplayTime() { lastChangeTick_ = tick_(); }

  const std::vector<std::string>& ShowList() const { return showList_; }
  int PictureIndex() const { return pictureIndex_; }
  const std::string& CurrentFile() const { return currentFile_; }
  const std::string& LastLoaded() const { return lastLoaded_; }
  uint32_t LastChangeTick() const { return lastChangeTick_; }
  const SlideshowSettings& Settings() const { return settings_; }

 private:
  void Load(SlideshowHost& host);

  std::vector<std::string> showList_;
  SlideshowSettings settings_;
  TickSource tick_;
  std::mt19937 rng_;
  int pictureIndex_ = -1;
  std::string currentFile_;
  std::string lastLoaded_;
  uint32_t lastChangeTick_ = 0;
  // CurrentFile was chosen for a change that waits for the host.
  bool choiceWaiting_ = false;
};

}  // namespace cv
