#include "image/Resample.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace cv {
namespace {

// Every pixel the resampler writes is opaque, whatever the source's alpha byte holds: its
// colour bytes are blended, and the alpha is set, not blended (four weights truncated to
// 15 bits would not add up to 255 again).
// One colour channel (the byte at bit `shift`) of the weighted sum of four pixels.
inline uint32_t Blend4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t w00, uint32_t w10,
                       uint32_t w01, uint32_t w11, int shift) {
  const uint32_t sum = ((p00 >> shift) & 0xFF) * w00 + ((p10 >> shift) & 0xFF) * w10 +
                       ((p01 >> shift) & 0xFF) * w01 + ((p11 >> shift) & 0xFF) * w11;
  return (sum >> 15) << shift;
}

}  // namespace

// Destination pixel (x, y) samples the source at (x * (w - 1) / W, y * (h - 1) / H), each
// quotient truncated to 15 fraction bits. The integer parts pick the upper-left neighbour,
// the fractions f give the weights (1 - f) and f per axis; the four products of the two axes'
// weights are themselves truncated to 15 bits, and the weighted sum of each colour byte is
// shifted right by 15. Since x < W the sample stays below w - 1, so the right and lower
// neighbours always exist: the last source column and row are approached but never reached.
void SmoothResize(const Bitmap32& src, Bitmap32& dst) { SmoothResizeRows(src, dst, 0, dst.Height()); }

namespace {

// The columns of the bilinear resize: for destination x, the left source neighbour and the
// 15-bit fraction towards the right one.
void SmoothColumns(int w, int W, std::vector<int32_t>& colIndex, std::vector<int32_t>& colFrac) {
  colIndex.resize(static_cast<size_t>(W));
  colFrac.resize(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    const int64_t fx = (int64_t{x} * (w - 1) << 15) / W;
    colIndex[static_cast<size_t>(x)] = static_cast<int32_t>(fx >> 15);
    colFrac[static_cast<size_t>(x)] = static_cast<int32_t>(fx & 0x7FFF);
  }
}

// The source row of destination row y (the upper neighbour) and its 15-bit fraction.
int64_t SmoothRowPosition(int y, int h, int H) { return (int64_t{y} * (h - 1) << 15) / H; }

// One destination row of the bilinear resize from its two source rows.
void SmoothRow(const uint32_t* r0, const uint32_t* r1, uint32_t wy1, uint32_t* d, int W, const int32_t* colIndex,
               const int32_t* colFrac) {
  const uint32_t wy0 = 32768 - wy1;
  for (int x = 0; x < W; ++x) {
    const uint32_t wx1 = static_cast<uint32_t>(colFrac[x]), wx0 = 32768 - wx1;
    const uint32_t w00 = (wx0 * wy0) >> 15, w10 = (wx1 * wy0) >> 15;
    const uint32_t w01 = (wx0 * wy1) >> 15, w11 = (wx1 * wy1) >> 15;
    const size_t o = static_cast<size_t>(colIndex[x]);
    const uint32_t p00 = r0[o], p10 = r0[o + 1], p01 = r1[o], p11 = r1[o + 1];
    d[x] = kOpaque | Blend4(p00, p10, p01, p11, w00, w10, w01, w11, 0) | Blend4(p00, p10, p01, p11, w00, w10, w01, w11, 8) |
           Blend4(p00, p10, p01, p11, w00, w10, w01, w11, 16);
  }
}

}  // namespace

void SmoothResizeRows(const Bitmap32& src, Bitmap32& dst, int first, int end) {
  const int W = dst.Width(), H = dst.Height(), w = src.Width(), h = src.Height();
  if (W < 1 || H < 1 || w < 1 || h < 1) return;
  first = std::max(first, 0);
  end = std::min(end, H);
  if (first >= end) return;
  if (W == w && H == h) {
    for (int y = first; y < end; ++y) {
      const uint32_t* s = src.Row(y);
      uint32_t* d = dst.Row(y);
      for (int x = 0; x < W; ++x) d[x] = s[x] | kOpaque;
    }
    return;
  }
  if (w == 1) {
    for (int y = first; y < end; ++y) {
      const uint32_t s = src.Row(static_cast<int>(int64_t{y} * h / H))[0] | kOpaque;
      std::fill_n(dst.Row(y), W, s);
    }
    return;
  }
  std::vector<int32_t> colIndex, colFrac;
  SmoothColumns(w, W, colIndex, colFrac);
  for (int y = first; y < end; ++y) {
    const int64_t fy = SmoothRowPosition(y, h, H);
    const int iy = static_cast<int>(fy >> 15);
    const uint32_t* r0 = src.Row(iy);
    const uint32_t* r1 = src.Row(std::min(iy + 1, h - 1));  // a one-row source has weight 0 here
    SmoothRow(r0, r1, static_cast<uint32_t>(fy & 0x7FFF), dst.Row(y), W, colIndex.data(), colFrac.data());
  }
}

SmoothRowResizer::SmoothRowResizer(int w, int h, Bitmap32& dst) : w_(w), h_(h), dst_(dst) {
  if (w_ > 1 && !(w_ == dst_.Width() && h_ == dst_.Height())) SmoothColumns(w_, dst_.Width(), colIndex_, colFrac_);
  rows_[0].resize(static_cast<size_t>(std::max(w_, 0)));
  rows_[1].resize(static_cast<size_t>(std::max(w_, 0)));
}

// Destination row y needs source rows iy and iy + 1 (clamped); the rows come in order, so the
// two latest are kept, and every destination row is made as soon as its lower row is in.
void SmoothRowResizer::Add(const uint32_t* row) {
  const int W = dst_.Width(), H = dst_.Height();
  const int i = next_++;
  if (W < 1 || H < 1 || w_ < 1 || h_ < 1 || i >= h_) return;
  std::copy_n(row, w_, rows_[static_cast<size_t>(i & 1)].data());
  while (made_ < H) {
    const int y = made_;
    uint32_t* d = dst_.Row(y);
    if (W == w_ && H == h_) {
      if (y > i) return;
      for (int x = 0; x < W; ++x) d[x] = row[x] | kOpaque;
    } else if (w_ == 1) {
      const int from = static_cast<int>(int64_t{y} * h_ / H);
      if (from > i) return;
      std::fill_n(d, W, rows_[static_cast<size_t>(from & 1)][0] | kOpaque);
    } else {
      const int64_t fy = SmoothRowPosition(y, h_, H);
      const int iy = static_cast<int>(fy >> 15);
      const int below = std::min(iy + 1, h_ - 1);
      if (below > i) return;
      SmoothRow(rows_[static_cast<size_t>(iy & 1)].data(), rows_[static_cast<size_t>(below & 1)].data(),
                static_cast<uint32_t>(fy & 0x7FFF), d, W, colIndex_.data(), colFrac_.data());
    }
    ++made_;
  }
}

namespace {

// The source pixels each destination pixel of one axis covers, with the share of each: output
// o covers [o * n / N, (o + 1) * n / N) of the source; the shares of one output add up to 1.
struct AreaTaps {
  std::vector<int32_t> first;   // first source pixel of output o
  std::vector<int32_t> count;   // how many
  std::vector<uint32_t> at;     // where output o's weights start in weight
  std::vector<float> weight;
};

AreaTaps MakeTaps(int n, int N) {
  AreaTaps t;
  t.first.resize(static_cast<size_t>(N));
  t.count.resize(static_cast<size_t>(N));
  t.at.resize(static_cast<size_t>(N));
  const double scale = static_cast<double>(n) / N;
  for (int o = 0; o < N; ++o) {
    const double lo = o * scale, hi = (o + 1) * scale;
    int i0 = static_cast<int>(lo), i1 = std::min(n, static_cast<int>(std::ceil(hi)));
    if (i1 <= i0) i1 = std::min(n, i0 + 1);
    t.first[static_cast<size_t>(o)] = i0;
    t.count[static_cast<size_t>(o)] = i1 - i0;
    t.at[static_cast<size_t>(o)] = static_cast<uint32_t>(t.weight.size());
    double sum = 0;
    const size_t from = t.weight.size();
    for (int i = i0; i < i1; ++i) {
      const double cover = std::min<double>(hi, i + 1) - std::max<double>(lo, i);
      t.weight.push_back(static_cast<float>(std::max(cover, 0.0)));
      sum += std::max(cover, 0.0);
    }
    for (size_t k = from; k < t.weight.size(); ++k) t.weight[k] = sum > 0 ? static_cast<float>(t.weight[k] / sum) : 1.0f;
  }
  return t;
}

}  // namespace

void AreaResize(const Bitmap32& src, Bitmap32& dst) { AreaResizeRows(src, dst, 0, dst.Height()); }

namespace {

// One source row's colours summed over each destination column's taps, as AreaResizeRows
// sums them.
void AreaRowSums(const uint32_t* row, const AreaTaps& tx, int W, float* sums) {
  for (int x = 0; x < W; ++x) {
    const size_t xo = static_cast<size_t>(x);
    const uint32_t* p = row + tx.first[xo];
    const float* wx = tx.weight.data() + tx.at[xo];
    float b = 0, g = 0, r = 0;
    for (int i = 0; i < tx.count[xo]; ++i) {
      const uint32_t v = p[i];
      b += wx[i] * static_cast<float>(v & 0xFF);
      g += wx[i] * static_cast<float>((v >> 8) & 0xFF);
      r += wx[i] * static_cast<float>((v >> 16) & 0xFF);
    }
    sums[xo * 3] = b;
    sums[xo * 3 + 1] = g;
    sums[xo * 3 + 2] = r;
  }
}

void WriteAreaRow(const std::vector<float>& acc, int W, uint32_t* d) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); };
  for (int x = 0; x < W; ++x) {
    const size_t xo = static_cast<size_t>(x) * 3;
    d[x] = kOpaque | byte(acc[xo]) | byte(acc[xo + 1]) << 8 | byte(acc[xo + 2]) << 16;
  }
}

}  // namespace

struct AreaRowResizer::State {
  int w, h, W, H;
  Bitmap32& dst;
  AreaTaps tx, ty;
  int next = 0;  // the source row Add takes next
  int made = 0;  // destination rows written
  // The sums of destination rows made, made + 1, ...: those the rows so far fell into.
  std::deque<std::vector<float>> open;
  std::vector<float> sums;
};

AreaRowResizer::AreaRowResizer(int w, int h, Bitmap32& dst)
    : state_(new State{w, h, dst.Width(), dst.Height(), dst, MakeTaps(std::max(w, 1), std::max(dst.Width(), 1)),
                       MakeTaps(std::max(h, 1), std::max(dst.Height(), 1))}) {
  state_->sums.resize(static_cast<size_t>(std::max(state_->W, 0)) * 3);
}

AreaRowResizer::~AreaRowResizer() = default;

void AreaRowResizer::Add(const uint32_t* row) {
  State& s = *state_;
  if (s.W < 1 || s.H < 1 || s.w < 1 || s.h < 1 || s.next >= s.h) return;
  const int i = s.next++;
  AreaRowSums(row, s.tx, s.W, s.sums.data());
  // The destination rows whose taps hold row i, from the first not yet written: their taps
  // start and end in order, so they finish in order.
  for (int y = s.made; y < s.H && s.ty.first[static_cast<size_t>(y)] <= i; ++y) {
    const size_t yo = static_cast<size_t>(y);
    const int k = i - s.ty.first[yo];
    if (k >= s.ty.count[yo]) continue;
    const size_t slot = static_cast<size_t>(y - s.made);
    while (s.open.size() <= slot) s.open.emplace_back(static_cast<size_t>(s.W) * 3, 0.0f);
    std::vector<float>& acc = s.open[slot];
    const float wy = s.ty.weight[s.ty.at[yo] + static_cast<size_t>(k)];
    for (size_t j = 0; j < acc.size(); j += 3) {
      acc[j] += wy * s.sums[j];
      acc[j + 1] += wy * s.sums[j + 1];
      acc[j + 2] += wy * s.sums[j + 2];
    }
  }
  while (s.made < s.H && !s.open.empty() &&
         s.ty.first[static_cast<size_t>(s.made)] + s.ty.count[static_cast<size_t>(s.made)] - 1 <= i) {
    WriteAreaRow(s.open.front(), s.W, s.dst.Row(s.made));
    s.open.pop_front();
    ++s.made;
  }
}

void AreaResizeRows(const Bitmap32& src, Bitmap32& dst, int first, int end) {
  const int W = dst.Width(), H = dst.Height(), w = src.Width(), h = src.Height();
  if (W < 1 || H < 1 || w < 1 || h < 1) return;
  first = std::max(first, 0);
  end = std::min(end, H);
  if (first >= end) return;
  const AreaTaps tx = MakeTaps(w, W);
  const AreaTaps ty = MakeTaps(h, H);
  std::vector<float> acc(static_cast<size_t>(W) * 3);
  std::vector<float> sums(acc.size());
  for (int y = first; y < end; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const size_t yo = static_cast<size_t>(y);
    for (int k = 0; k < ty.count[yo]; ++k) {
      const float wy = ty.weight[ty.at[yo] + static_cast<size_t>(k)];
      AreaRowSums(src.Row(ty.first[yo] + k), tx, W, sums.data());
      for (size_t j = 0; j < acc.size(); ++j) acc[j] += wy * sums[j];
    }
    WriteAreaRow(acc, W, dst.Row(y));
  }
}

}  // namespace cv
