#include "show/BufferPresenter.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "show/Scene.h"
#include "water/FadeBlend.h"
#include "water/WaterSurface.h"

namespace cv {
namespace {

FrameRect Clip(const FrameRect& r, const PixelView& screen) {
  const int x0 = std::max(r.X, 0), y0 = std::max(r.Y, 0);
  const int x1 = std::min(r.X + r.Width, screen.Width), y1 = std::min(r.Y + r.Height, screen.Height);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

void Fill(const PixelView& screen, const FrameRect& area, uint32_t colour) {
  const FrameRect r = Clip(area, screen);
  for (int y = r.Y; y < r.Y + r.Height; ++y) std::fill_n(screen.Row(y) + r.X, r.Width, colour);
}

// src 1:1 with its top-left corner at (x, y), clipped to the screen.
void Put(const PixelView& screen, int x, int y, const Bitmap32& src) {
  const FrameRect r = Clip({x, y, src.Width(), src.Height()}, screen);
  for (int row = r.Y; row < r.Y + r.Height; ++row)
    std::memcpy(screen.Row(row) + r.X, src.Row(row - y) + (r.X - x), static_cast<size_t>(r.Width) * 4);
}

// Black everywhere but the rectangle keep.
void FillAround(const PixelView& screen, const FrameRect& area) {
  const FrameRect keep = Clip(area, screen);
  if (keep.Width == 0) {
    Fill(screen, {0, 0, screen.Width, screen.Height}, kOpaqueBlack);
    return;
  }
  Fill(screen, {0, 0, screen.Width, keep.Y}, kOpaqueBlack);
  Fill(screen, {0, keep.Y + keep.Height, screen.Width, screen.Height - keep.Y - keep.Height}, kOpaqueBlack);
  Fill(screen, {0, keep.Y, keep.X, keep.Height}, kOpaqueBlack);
  Fill(screen, {keep.X + keep.Width, keep.Y, screen.Width - keep.X - keep.Width, keep.Height}, kOpaqueBlack);
}

int64_t AreaOf(const FrameRect& r) { return static_cast<int64_t>(r.Width) * r.Height; }

FrameRect Bounds(const FrameRect& a, const FrameRect& b) {
  const int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  const int x1 = std::max(a.X + a.Width, b.X + b.Width), y1 = std::max(a.Y + a.Height, b.Y + b.Height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void CoarseDamage(const std::vector<FrameRect>& rects, size_t maxRects, int gap, std::vector<FrameRect>& out) {
  maxRects = std::max<size_t>(maxRects, 1);
  out.clear();
  // Neighbours in a band (the same rows), near enough, become one.
  for (const FrameRect& r : rects) {
    if (r.Width <= 0 || r.Height <= 0) continue;
    if (!out.empty()) {
      FrameRect& last = out.back();
      if (last.Y == r.Y && last.Height == r.Height && int64_t{r.X} - (int64_t{last.X} + last.Width) <= gap) {
        last = Bounds(last, r);
        continue;
      }
    }
    out.push_back(r);
  }
  if (out.size() <= maxRects) return;
  // Still too many: each band one box, then the neighbours whose box adds least, joined in turn
  // (the leftmost pair of those that add equally). The pairs wait in a heap, each with the
  // versions of its two boxes, so a pair whose box has grown since is passed over: n log n for
  // the hundreds of bands of rain on a large screen, not n squared.
  std::vector<FrameRect> bands;
  for (const FrameRect& r : out) {
    if (!bands.empty() && bands.back().Y == r.Y && bands.back().Height == r.Height) bands.back() = Bounds(bands.back(), r);
    else bands.push_back(r);
  }
  const size_t n = bands.size();
  std::vector<size_t> next(n), prev(n);
  std::vector<uint32_t> version(n, 0);
  for (size_t i = 0; i < n; ++i) {
    next[i] = i + 1;
    prev[i] = i == 0 ? n : i - 1;  // n: none
  }
  struct Pair {
    int64_t added;
    size_t left, right;
    uint32_t leftVersion, rightVersion;
  };
  const auto later = [](const Pair& a, const Pair& b) { return a.added != b.added ? a.added > b.added : a.left > b.left; };
  std::vector<Pair> heap;
  heap.reserve(2 * n);
  const auto push = [&](size_t left, size_t right) {
    const int64_t added = AreaOf(Bounds(bands[left], bands[right])) - AreaOf(bands[left]) - AreaOf(bands[right]);
    heap.push_back({added, left, right, version[left], version[right]});
    std::push_heap(heap.begin(), heap.end(), later);
  };
  for (size_t i = 0; i + 1 < n; ++i) push(i, i + 1);
  for (size_t left = n; left > maxRects;) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const Pair p = heap.back();
    heap.pop_back();
    if (version[p.left] != p.leftVersion || version[p.right] != p.rightVersion) continue;
    // The right box joins the left one and leaves the list.
    bands[p.left] = Bounds(bands[p.left], bands[p.right]);
    ++version[p.left];
    ++version[p.right];
    next[p.left] = next[p.right];
    if (next[p.left] < n) prev[next[p.left]] = p.left;
    if (prev[p.left] < n) push(prev[p.left], p.left);
    if (next[p.left] < n) push(p.left, next[p.left]);
    --left;
  }
  out.clear();
  for (size_t i = 0; i < n; i = next[i]) out.push_back(bands[i]);
}

void BufferPresenter::SetBuffers(std::vector<PixelView> buffers) {
  slots_.clear();
  for (const PixelView& view : buffers) slots_.push_back({view, 0});
  target_ = 0;
  newest_ = -1;
  serial_ = 0;
  holds_ = 0;
  damage_.clear();
  for (Changes& c : changes_) c.serial = 0;
}

int BufferPresenter::AddBuffer(const PixelView& buffer) {
  slots_.push_back({buffer, 0});
  return static_cast<int>(slots_.size()) - 1;
}

void BufferPresenter::Copy(const Slot& from, Slot& to, const FrameRect& area) {
  const FrameRect r = Clip(area, to.view);
  for (int y = r.Y; y < r.Y + r.Height; ++y)
    std::memcpy(to.view.Row(y) + r.X, from.view.Row(y) + r.X, static_cast<size_t>(r.Width) * 4);
  copied_ += static_cast<int64_t>(r.Width) * r.Height;
}

void BufferPresenter::CatchUp(Slot& slot, const ShowFrame& frame) {
  if (serial_ == 0 || slot.holds == serial_) return;
  const Slot& newest = slots_[static_cast<size_t>(newest_)];
  // A few frames behind: it lacks only what those frames changed; and of that, when the next
  // frame is the next step of the same water, only what its renderer does not draw anew.
  bool known = slot.holds != 0 && serial_ - slot.holds <= kKeptChanges;
  for (uint64_t s = slot.holds + 1; known && s <= serial_; ++s) known = changes_[s % kKeptChanges].serial == s;
  if (known) {
    const bool nextWater = frame.What == ShowFrame::Kind::Water && frame.Advance && !frame.Restart &&
                           !frame.WholeScreen && frame.Shown && holds_ == frame.Shown->Id() && heldAt_ == frame.At;
    for (uint64_t s = slot.holds + 1; s <= serial_; ++s) {
      const Changes& c = changes_[s % kKeptChanges];
      for (const FrameRect& r : c.hasFresh && nextWater ? c.fresh : c.damage) Copy(newest, slot, r);
    }
  } else {
    Copy(newest, slot, {0, 0, slot.view.Width, slot.view.Height});
  }
  slot.holds = serial_;
}

PixelView BufferPresenter::Place(const PixelView& screen, const ShowFrame& frame) const {
  if (!frame.Shown || !screen.Data) return PixelView{};
  const int w = frame.Shown->Width(), h = frame.Shown->Height();
  if (frame.At.X < 0 || frame.At.Y < 0 || frame.At.X + w > screen.Width || frame.At.Y + h > screen.Height)
    return PixelView{};
  return PixelView{screen.Data + static_cast<size_t>(frame.At.Y) * screen.Stride + frame.At.X, w, h, screen.Stride};
}

void BufferPresenter::DrawStill(const PixelView& screen, const ShowFrame& frame) {
  if (frame.WholeScreen) Fill(screen, {0, 0, screen.Width, screen.Height}, kOpaqueBlack);
  if (frame.Shown) Put(screen, frame.At.X, frame.At.Y, frame.Shown->Still());
}

void BufferPresenter::DamageWhole(const ShowFrame& frame) {
  const PixelView& screen = slots_[static_cast<size_t>(target_)].view;
  damage_.clear();
  const FrameRect whole{0, 0, screen.Width, screen.Height};
  const FrameRect r = frame.WholeScreen || !frame.Shown
                          ? whole
                          : Clip({frame.At.X, frame.At.Y, frame.Shown->Width(), frame.Shown->Height()}, screen);
  if (r.Width > 0) damage_.push_back(r);
}

void BufferPresenter::Present(const ShowFrame& frame) {
  assert(target_ >= 0 && static_cast<size_t>(target_) < slots_.size());
  Slot& slot = slots_[static_cast<size_t>(target_)];
  assert(slot.view.Width == frame.ScreenWidth && slot.view.Height == frame.ScreenHeight);
  // The first frame on new buffers: what is not drawn is black, and the whole screen is new.
  // Black and fade steps write every pixel: what the buffer held does not matter.
  const bool first = serial_ == 0;
  if (frame.What == ShowFrame::Kind::Picture || frame.What == ShowFrame::Kind::Water) {
    if (first) Fill(slot.view, {0, 0, slot.view.Width, slot.view.Height}, kOpaqueBlack);
    else CatchUp(slot, frame);
  }
  catchUpIsDamage_ = true;
  Draw(frame, slot.view);
  if (first) {
    damage_.assign(1, FrameRect{0, 0, slot.view.Width, slot.view.Height});
    catchUpIsDamage_ = true;
  }
  slot.holds = ++serial_;
  newest_ = target_;
  Changes& kept = changes_[serial_ % kKeptChanges];
  kept.serial = serial_;
  kept.damage.assign(damage_.begin(), damage_.end());
  kept.hasFresh = !catchUpIsDamage_;
  if (kept.hasFresh) kept.fresh.assign(catchUp_.begin(), catchUp_.end());
}

void BufferPresenter::Draw(const ShowFrame& frame, const PixelView& screen) {
  switch (frame.What) {
    case ShowFrame::Kind::Black:
      Fill(screen, {0, 0, screen.Width, screen.Height}, kOpaqueBlack);
      holds_ = 0;
      DamageWhole(frame);
      return;
    case ShowFrame::Kind::Picture:
      DrawStill(screen, frame);
      holds_ = 0;
      DamageWhole(frame);
      return;
    case ShowFrame::Kind::Fade: {
      static const Bitmap32 none;
      FadeStepInto(reinterpret_cast<uint8_t*>(screen.Data), screen.Stride * 4, screen.Width, screen.Height,
                   *frame.From, frame.FromAt.X, frame.FromAt.Y, frame.Shown ? frame.Shown->Still() : none, frame.At.X,
                   frame.At.Y, frame.Alpha, frame.Pool);
      holds_ = 0;
      damage_.assign(1, FrameRect{0, 0, screen.Width, screen.Height});
      return;
    }
    case ShowFrame::Kind::Water:
      break;
  }
  Scene& scene = *frame.Shown;
  const bool kept = holds_ == scene.Id() && heldAt_ == frame.At && !frame.Restart;
  const PixelView place = Place(screen, frame);
  // After a cut: black around the picture, whose place keeps the last frame (or is drawn below).
  if (frame.WholeScreen) FillAround(screen, place.Data ? FrameRect{frame.At.X, frame.At.Y, place.Width, place.Height}
                                                       : FrameRect{0, 0, 0, 0});
  if (!frame.Advance) {
    if (!kept) DrawStill(screen, frame);
    DamageWhole(frame);
    return;
  }
  if (place.Data) {
    holds_ = scene.Renderer()->DrawInto(place, kept) ? scene.Id() : 0;
    heldAt_ = frame.At;
  } else {
    // A picture larger than the screen: drawn into a frame of its own, then its visible part.
    const bool ownKept = holds_ == scene.Id() && own_.Width() == scene.Width() && own_.Height() == scene.Height() &&
                         !frame.Restart;
    if (!ownKept) own_.SetSize(scene.Width(), scene.Height());
    holds_ = scene.Renderer()->DrawInto(own_.View(), ownKept) ? scene.Id() : 0;
    heldAt_ = frame.At;
    Put(screen, frame.At.X, frame.At.Y, own_);
  }
  if (frame.Region && kept && !frame.WholeScreen) {
    damage_.clear();
    for (const FrameRect& r : *frame.Region) {
      const FrameRect c = Clip({frame.At.X + r.X, frame.At.Y + r.Y, r.Width, r.Height}, screen);
      if (c.Width > 0) damage_.push_back(c);
    }
    if (const std::vector<FrameRect>* fresh = place.Data ? scene.Renderer()->NotRedrawn() : nullptr) {
      catchUp_.clear();
      int64_t boxes = 0, damage = 0;
      for (const FrameRect& r : *fresh) {
        const FrameRect c = Clip({frame.At.X + r.X, frame.At.Y + r.Y, r.Width, r.Height}, screen);
        if (c.Width > 0) catchUp_.push_back(c), boxes += AreaOf(c);
      }
      for (const FrameRect& r : damage_) damage += AreaOf(r);
      // Overlapping boxes of dense rain can cover more than the damage: then the damage.
      catchUpIsDamage_ = boxes >= damage;
    }
  } else {
    DamageWhole(frame);
  }
}

PixelView BufferPresenter::ShownPicture(const Scene& scene) {
  if (holds_ != scene.Id() || newest_ < 0) return PixelView{};
  ShowFrame at;
  at.Shown = const_cast<Scene*>(&scene);
  at.At = heldAt_;
  const PixelView place = Place(slots_[static_cast<size_t>(newest_)].view, at);
  if (!place.Data && own_.Width() == scene.Width() && own_.Height() == scene.Height() && !own_.Empty())
    return own_.View();
  return place;
}

}  // namespace cv
