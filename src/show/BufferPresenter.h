// Puts the show into screen buffers that a compositor reads in turn (the wl_shm buffers of a
// surface): each frame goes into whichever buffer the compositor has let go, and the water is
// drawn straight into it. A buffer that was handed over a frame ago misses only that frame's
// changes, which are copied across from the newest buffer before the next frame is drawn over
// them, so the renderer always finds the frame it drew last (DrawInto with kept) and writes
// only the rows that move. Each frame reports the rectangles where it differs from the frame
// before, for the compositor's damage. A bitmap in memory is the case of one buffer
// (BitmapPresenter).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/Bitmap32.h"
#include "show/Presenter.h"

namespace cv {

// The damage of a frame as a compositor is told it: at most maxRects rectangles (at least one)
// covering rects (sorted by row then column, banded, as FrameRegion makes them; empty ones are
// dropped). Neighbours in a band at most gap pixels apart are joined first (kAnyGap: each band
// one box); when more remain, each band becomes one box and the neighbouring boxes whose union
// adds least are joined in turn until maxRects are left. Each rectangle is a request to the
// compositor (and a closure allocated by libwayland), which for the hundreds of small tiles of
// rain or snow cost more than the pixels they spare; a compositor repaints the box around more
// than a few rectangles anyway (wlroots past 20).
inline constexpr int kAnyGap = std::numeric_limits<int>::max();
void CoarseDamage(const std::vector<FrameRect>& rects, size_t maxRects, int gap, std::vector<FrameRect>& out);

class BufferPresenter : public Presenter {
 public:
  // The screen's buffers, all of the screen's size (not owned; they stay valid until the next
  // SetBuffers). What they held is forgotten: the next frame is drawn whole.
  void SetBuffers(std::vector<PixelView> buffers);
  // One more buffer of the screen's size, which holds nothing known yet: the first frame drawn
  // into it copies the newest frame across whole. Returns its number.
  int AddBuffer(const PixelView& buffer);
  // The buffer the next Present draws into (0 .. count-1).
  void DrawInto(int buffer) { target_ = buffer; }
  // The buffer for the next frame among those busy(i) says the compositor has let go: the
  // newest, which needs no catching up, else the first free one; -1 when every one is busy.
  template <class Busy>
  int FreeBuffer(const Busy& busy) const {
    if (newest_ >= 0 && !busy(newest_)) return newest_;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
      if (!busy(i)) return i;
    return -1;
  }

  void Present(const ShowFrame& frame) override;
  PixelView ShownPicture(const Scene& scene) override;

  // The buffer that holds the newest frame; -1 before the first.
  int Newest() const { return newest_; }
  // Where the newest frame differs from the one before (screen coordinates).
  const std::vector<FrameRect>& Damage() const { return damage_; }
  // Pixels copied across from the newest buffer before the frames so far (the cost of the
  // second buffer).
  int64_t PixelsCopied() const { return copied_; }

 private:
  struct Slot {
    PixelView view;
    uint64_t holds = 0;  // the serial of the frame it holds; 0: nothing known
  };
  // What one frame changed, for the buffers that missed it.
  struct Changes {
    uint64_t serial = 0;  // the frame's; 0: nothing kept
    std::vector<FrameRect> damage;
    // Of the damage, what its renderer would not draw anew at its next step (hasFresh).
    std::vector<FrameRect> fresh;
    bool hasFresh = false;
  };
  // A compositor may hold two buffers while a third is drawn: a buffer two or three frames
  // behind is brought up on those frames' changes, not the whole screen.
  static constexpr size_t kKeptChanges = 3;
  // Brings the target buffer up to the newest frame.
  void CatchUp(Slot& slot, const ShowFrame& frame);
  void Copy(const Slot& from, Slot& to, const FrameRect& r);
  PixelView Place(const PixelView& screen, const ShowFrame& frame) const;
  void DrawStill(const PixelView& screen, const ShowFrame& frame);
  void DamageWhole(const ShowFrame& frame);
  void Draw(const ShowFrame& frame, const PixelView& screen);

  std::vector<Slot> slots_;
  int target_ = 0;
  int newest_ = -1;
  uint64_t serial_ = 0;  // frames presented since SetBuffers
  uint64_t holds_ = 0;   // the scene whose last water frame the newest buffer holds
  DisplayOffset heldAt_;
  Bitmap32 own_;  // water frames of a picture that does not fit the screen
  std::vector<FrameRect> damage_;
  // What a buffer one frame behind lacks of the newest frame, when that is less than damage_
  // (a renderer that draws all of its water anew in every frame): catchUpIsDamage_ otherwise.
  std::vector<FrameRect> catchUp_;
  bool catchUpIsDamage_ = true;
  std::array<Changes, kKeptChanges> changes_;  // the last frames', at serial % kKeptChanges
  int64_t copied_ = 0;
};

}  // namespace cv
