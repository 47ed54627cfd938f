// Smooth resampling of whole pictures (bilinear, 15-bit fixed-point weights).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

// Resamples src into dst's current size, each colour byte on its own; every written pixel is
// opaque (alpha 0xFF). Nothing happens when either bitmap is empty.
void SmoothResize(const Bitmap32& src, Bitmap32& dst);
// The same for dst's rows first .. end - 1 only (clipped to dst), each row as SmoothResize
// makes it: bands of rows can be made on several threads at once.
void SmoothResizeRows(const Bitmap32& src, Bitmap32& dst, int first, int end);

// SmoothResize of a source that comes one row at a time (a decoder's scanlines), into dst's
// current size: only two source rows are held, never the whole source. Each destination row
// is the one SmoothResize makes, written as soon as the rows it needs are in. Rows beyond h
// are ignored.
class SmoothRowResizer {
 public:
  // A source of w x h pixels into dst (which keeps its size).
  SmoothRowResizer(int w, int h, Bitmap32& dst);
  // The next source row (w pixels), top to bottom.
  void Add(const uint32_t* row);

 private:
  int w_, h_;
  Bitmap32& dst_;
  int next_ = 0;  // the source row Add takes next
  int made_ = 0;  // destination rows written
  std::vector<int32_t> colIndex_, colFrac_;
  std::vector<uint32_t> rows_[2];  // source rows i kept at i % 2
};

// Reduces src into dst's current size by area averaging: each destination pixel is the mean of
// the source area it covers, the pixels at its edges weighted by the part they cover. For
// reductions beyond 2:1, where the bilinear resize skips source pixels and fine detail turns
// into moiré. Any sizes work: an axis that grows mixes the one or two source pixels under each
// destination pixel. Every written pixel is opaque; nothing happens when either bitmap is
// empty.
void AreaResize(const Bitmap32& src, Bitmap32& dst);
// The same for dst's rows first .. end - 1 only, each row as AreaResize makes it.
void AreaResizeRows(const Bitmap32& src, Bitmap32& dst, int first, int end);

// AreaResize of a source that comes one row at a time (a decoder's scanlines), into dst's
// current size: only the sums of the destination rows a source row falls into are held, never
// the whole source. Each destination row is the one AreaResize makes, written once its last
// source row is in. Rows beyond h are ignored.
class AreaRowResizer {
 public:
  AreaRowResizer(int w, int h, Bitmap32& dst);
  ~AreaRowResizer();
  AreaRowResizer(const AreaRowResizer&) = delete;
  AreaRowResizer& operator=(const AreaRowResizer&) = delete;
  void Add(const uint32_t* row);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cv
