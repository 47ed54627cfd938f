#include "water/SmoothWater.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>

#include <immintrin.h>

#include "water/LayerMap.h"
#include "water/SmoothWeather.h"
#include "water/Weather.h"
#include "water/WorkerPool.h"

namespace cv {
namespace {

constexpr int32_t kNoRow = kNoLayerRow;
int VectorBits();
// Frames of fewer pixels are drawn on the calling thread: waking a worker costs more.
constexpr int64_t kMinPixelsForThreads = 256 * 256;
constexpr int kCosSteps = 16;  // table steps per degree; linear between them (error < 1e-7)
// Phases beyond this are moved back by whole periods of the wave (which leaves the frame as
// it was) so that their fraction keeps its precision.
constexpr double kPhaseLimit = 1e7;

// The displacement's share at a pixel whose edge distance is d: none next to the edge, all
// of it kFadePixels further in, straight in between.
double FadeOf(int d) {
  return d <= 1 ? 0.0 : d > SmoothWater::kFadePixels ? 1.0 : (d - 1) / static_cast<double>(SmoothWater::kFadePixels);
}

// Bilinear weights of a sample at fractions wx, wy in 1/128: w00 + w01 + w10 + w11 = 128.
// Seven bits, so that every weight but the 128 of an unmoved sample fits the signed bytes of
// the processors' byte multiply-add (an unmoved sample is a copy).
using Weights = SmoothWater::Weights;
Weights WeightsOf(int wx, int wy) {
  const uint32_t x = static_cast<uint32_t>(wx), y = static_cast<uint32_t>(wy);
  const uint32_t w01 = ((128 - y) * x + 64) >> 7, w11 = (y * x + 64) >> 7;
  return {128 - y - w01, w01, y - w11, w11};
}
bool Unmoved(const Weights& w) { return w.w00 == 128; }

// The split of a coordinate into its whole part and its fraction in 1/128 (0..127).
void Split(double v, int64_t& whole, int& frac) {
  // floor without a library call (offsets are a few hundred pixels at most)
  int64_t n = static_cast<int64_t>(v);
  if (static_cast<double>(n) > v) --n;
  const double f = static_cast<double>(n);
  whole = n;
  frac = static_cast<int>((v - f) * 128.0 + 0.5);
  if (frac == 128) ++whole, frac = 0;
}

// Where the sample of a pixel at edge distance d lies, for a row displaced by (dy, dx) before
// the fade (m = max(|dy|, |dx|)): the displacement is faded in from the edge
// (fade, 0 .. 1) and then shortened to the edge distance less two (room). Every pixel within
// that room is of the layer, so every tap of weight above 0 is, and the shortening is
// continuous in the displacement (the sample comes to rest at the layer's edge instead of
// jumping). The whole rows and columns of the top-left tap, and the fractions in 1/128. One
// function for the per-pixel sampler and the rows' tables (which the compiler vectorises over
// d, eight floats at a time), so both give the same taps. Single precision suffices: the
// sample stays within the room (at most 253 pixels), 8 bits of whole and 15 of fraction.
struct TapParts {
  int32_t rows, columns, wy, wx;
};
inline __attribute__((always_inline)) TapParts TapPartsOf(float fade, float room, float dy, float dx, float m) {
  const float scale = m * fade > room ? room / m : fade;
  const float vy = dy * scale, vx = dx * scale;
  int32_t ry = static_cast<int32_t>(vy), rx = static_cast<int32_t>(vx);
  ry -= static_cast<float>(ry) > vy ? 1 : 0;
  rx -= static_cast<float>(rx) > vx ? 1 : 0;
  int32_t fy = static_cast<int32_t>((vy - static_cast<float>(ry)) * 128.0f + 0.5f);
  int32_t fx = static_cast<int32_t>((vx - static_cast<float>(rx)) * 128.0f + 0.5f);
  ry += fy >> 7, fy &= 127;
  rx += fx >> 7, fx &= 127;
  return {ry, rx, fy, fx};
}

// The fade and the room of each edge distance.
struct FadeTable {
  float fade[264], room[264];  // past 255 only for the vector loop's last lanes
  FadeTable() {
    for (int d = 0; d < 264; ++d) fade[d] = static_cast<float>(FadeOf(d)), room[d] = static_cast<float>(std::max(0, d - 2));
  }
};
const FadeTable kFade;

// A row's displacement as the tap arithmetic takes it.
struct RowShift {
  float dy, dx, m;
  RowShift(double y, double x) : dy(static_cast<float>(y)), dx(static_cast<float>(x)) {
    m = std::max(std::abs(dy), std::abs(dx));
  }
};

// The weights of fractions wx, wy as the signed bytes of the vector kernels (w00, w01, w10,
// w11 from the low byte up). An unmoved sample's 128 does not fit a signed byte: it is taken
// as half its pixel from the upper pair and half from the same pair again (down 0).
constexpr uint32_t kUnmovedBytes = 0x00400040u;
inline __attribute__((always_inline)) uint32_t BytesOf(uint32_t x, uint32_t y) {
  const uint32_t w01 = ((128 - y) * x + 64) >> 7, w11 = (y * x + 64) >> 7;
  const uint32_t w00 = 128 - y - w01, w10 = y - w11;
  return (x | y) == 0 ? kUnmovedBytes : w00 | (w01 << 8) | (w10 << 16) | (w11 << 24);
}
inline Weights WeightsOfBytes(uint32_t b) { return {b & 255, (b >> 8) & 255, (b >> 16) & 255, b >> 24}; }

// The taps of distances 0 .. n - 1 of a row (n a multiple of 8) into the table's columns.
using EdgeTaps = SmoothWater::EdgeTaps;
inline __attribute__((always_inline)) void RowTapsBody(int n, RowShift r, int width, EdgeTaps& taps) {
  for (int d = 0; d < n; ++d) {
    const TapParts t = TapPartsOf(kFade.fade[d], kFade.room[d], r.dy, r.dx, r.m);
    const uint32_t bytes = BytesOf(static_cast<uint32_t>(t.wx), static_cast<uint32_t>(t.wy));
    taps.offset[d] = t.rows * width + t.columns;
    taps.down[d] = (t.wx | t.wy) == 0 ? 0 : width;
    taps.bytes[d] = bytes;
  }
}
void RowTapsPlain(int n, RowShift r, int width, EdgeTaps& taps) { RowTapsBody(n, r, width, taps); }
__attribute__((target("avx2"))) void RowTapsAvx2(int n, RowShift r, int width, EdgeTaps& taps) {
  RowTapsBody(n, r, width, taps);
}

// The whole displacement of rows s0 .. s1 - 1 of layer L (offsets at [s * 4 + L]): the edge
// distance full from which the edge no longer shortens it (the pixels move as far as the
// inner ones) and the tap of that distance, as TapFor gives it. Made for all the rows at
// once, where one row at a time each row's drawing waited for its tap's arithmetic. full is
// at least kFadePixels + 1, so its fade is 1 and its room full - 2 (253 for the 1000 of a
// displacement beyond 250, whose tap is that of distance 255).
using RowWhole = SmoothWater::RowWhole;
inline __attribute__((always_inline)) RowWhole WholeTapOf(double dy, double dx, int width) {
  const double most = std::max(std::abs(dy), std::abs(dx));
  int full = 1000;
  if (most <= 250.0) {
    const int whole = static_cast<int>(most);
    full = std::max(SmoothWater::kFadePixels + 1, whole + (static_cast<double>(whole) < most ? 1 : 0) + 2);
  }
  const RowShift r(dy, dx);
  const TapParts t = TapPartsOf(kFade.fade[std::min(full, 255)], kFade.room[std::min(full, 255)], r.dy, r.dx, r.m);
  RowWhole w;
  w.full = full;
  w.offset = t.rows * width + t.columns;
  w.down = (t.wx | t.wy) == 0 ? 0 : width;
  w.bytes = BytesOf(static_cast<uint32_t>(t.wx), static_cast<uint32_t>(t.wy));
  return w;
}
inline __attribute__((always_inline)) void WholeTapsBody(int s0, int s1, int L, int width, const double* dys,
                                                          const double* dxs, RowWhole* out) {
  for (int s = s0; s < s1; ++s) {
    const size_t at = static_cast<size_t>(s) * 4 + static_cast<size_t>(L);
    out[at] = WholeTapOf(dys[at], dxs[at], width);
  }
}
void WholeTapsPlain(int s0, int s1, int L, int width, const double* dys, const double* dxs, RowWhole* out) {
  WholeTapsBody(s0, s1, L, width, dys, dxs, out);
}
__attribute__((target("avx2"))) void WholeTapsAvx2(int s0, int s1, int L, int width, const double* dys,
                                                   const double* dxs, RowWhole* out) {
  WholeTapsBody(s0, s1, L, width, dys, dxs, out);
}

// The angle a reduced by whole turns of period (the sign of a kept, as fmod keeps it), within
// a rounding of fmod's; far cheaper.
inline double Reduce(double a, double period) {
  const double turns = a / period;
  if (!(std::abs(turns) < 1e15)) return std::fmod(a, period);
  return a - period * static_cast<double>(static_cast<int64_t>(turns));
}

// The four taps blended with weights that sum to 128, per channel: two channels at a time in
// 16-bit lanes (255 x 128 + 64 fits), rounded to nearest.
inline uint32_t Blend4(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, Weights w) {
  constexpr uint32_t kEven = 0x00FF00FF, kHalf = 0x00400040;
  const uint32_t even = (p00 & kEven) * w.w00 + (p01 & kEven) * w.w01 + (p10 & kEven) * w.w10 + (p11 & kEven) * w.w11;
  const uint32_t odd = ((p00 >> 8) & kEven) * w.w00 + ((p01 >> 8) & kEven) * w.w01 + ((p10 >> 8) & kEven) * w.w10 +
                       ((p11 >> 8) & kEven) * w.w11;
  return (((even + kHalf) >> 7) & kEven) | ((((odd + kHalf) >> 7) & kEven) << 8);
}

// A run of pixels from two source rows with one set of weights, byte by byte (the four
// channels alike): a and b point at the top-left taps of the run's first pixel on the upper
// and lower row. Every path computes (w00 a[k] + w01 a[k+4] + w10 b[k] + w11 b[k+4] + 64) >> 7
// exactly: the vector ones pair each byte with its right neighbour's (unpack), multiply and
// add the pairs in one step (maddubs: no sum exceeds 128 x 255, so nothing saturates), and
// round with mulhrs(x, 256) = (x + 64) >> 7.
inline __attribute__((always_inline)) void BlendRowBody(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,
                                                        Weights w) {
  const uint16_t w00 = static_cast<uint16_t>(w.w00), w01 = static_cast<uint16_t>(w.w01),
                 w10 = static_cast<uint16_t>(w.w10), w11 = static_cast<uint16_t>(w.w11);
  for (int64_t k = 0; k < n; ++k) {
    const uint16_t v = static_cast<uint16_t>(w00 * a[k] + w01 * a[k + 4] + w10 * b[k] + w11 * b[k + 4] + 64);
    out[k] = static_cast<uint8_t>(v >> 7);
  }
}
// The baseline processor's (SSE2): the bytes widened to 16-bit lanes, four multiplies.
void BlendRowPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n, Weights w) {
  const __m128i w00 = _mm_set1_epi16(static_cast<short>(w.w00)), w01 = _mm_set1_epi16(static_cast<short>(w.w01));
  const __m128i w10 = _mm_set1_epi16(static_cast<short>(w.w10)), w11 = _mm_set1_epi16(static_cast<short>(w.w11));
  const __m128i half = _mm_set1_epi16(64), zero = _mm_setzero_si128();
  auto weigh = [&](__m128i p00, __m128i p01, __m128i p10, __m128i p11) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p00, w00), _mm_mullo_epi16(p01, w01)),
                                      _mm_add_epi16(_mm_mullo_epi16(p10, w10), _mm_mullo_epi16(p11, w11)));
    return _mm_srli_epi16(_mm_add_epi16(sum, half), 7);
  };
  int64_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k + 4));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + 4));
    const __m128i lo = weigh(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b0, zero),
                             _mm_unpacklo_epi8(b1, zero));
    const __m128i hi = weigh(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b0, zero),
                             _mm_unpackhi_epi8(b1, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
  }
  BlendRowBody(out + k, a + k, b + k, n - k, w);
}
// The byte pairs (w00, w01) and (w10, w11) as the 16-bit lanes maddubs takes.
inline short PairOf(uint32_t first, uint32_t second) { return static_cast<short>(first | (second << 8)); }

__attribute__((target("avx2"))) void BlendRowAvx2(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,
                                                  Weights w) {
  const __m256i top = _mm256_set1_epi16(PairOf(w.w00, w.w01)), bottom = _mm256_set1_epi16(PairOf(w.w10, w.w11));
  const __m256i round = _mm256_set1_epi16(256);
  int64_t k = 0;
  for (; k + 32 <= n; k += 32) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k + 4));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k + 4));
    const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a0, a1), top),
                                        _mm256_maddubs_epi16(_mm256_unpacklo_epi8(b0, b1), bottom));
    const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a0, a1), top),
                                        _mm256_maddubs_epi16(_mm256_unpackhi_epi8(b0, b1), bottom));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_packus_epi16(_mm256_mulhrs_epi16(lo, round), _mm256_mulhrs_epi16(hi, round)));
  }
  if (k == n) return;
  // The last pixels (n is a whole number of pixels) with masked loads and stores, which touch
  // nothing beyond them.
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>((n - k) / 4)), lanes);
  const __m256i a0 = _mm256_maskload_epi32(reinterpret_cast<const int*>(a + k), live);
  const __m256i a1 = _mm256_maskload_epi32(reinterpret_cast<const int*>(a + k + 4), live);
  const __m256i b0 = _mm256_maskload_epi32(reinterpret_cast<const int*>(b + k), live);
  const __m256i b1 = _mm256_maskload_epi32(reinterpret_cast<const int*>(b + k + 4), live);
  const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a0, a1), top),
                                      _mm256_maddubs_epi16(_mm256_unpacklo_epi8(b0, b1), bottom));
  const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a0, a1), top),
                                      _mm256_maddubs_epi16(_mm256_unpackhi_epi8(b0, b1), bottom));
  _mm256_maskstore_epi32(reinterpret_cast<int*>(out + k), live,
                         _mm256_packus_epi16(_mm256_mulhrs_epi16(lo, round), _mm256_mulhrs_epi16(hi, round)));
}
// The same with AVX-512: 16 pixels a step, the output aligned to whole vectors after a first
// masked step (a store across two cache lines costs two), the right neighbours taken from the
// vector and the next pixel's dword (valignd) in place of a second load across lines.
__attribute__((target("avx512bw"))) inline __m512i Blend64(__m512i a0, __m512i a1, __m512i b0, __m512i b1, __m512i top,
                                                          __m512i bottom, __m512i round) {
  const __m512i lo = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(a0, a1), top),
                                      _mm512_maddubs_epi16(_mm512_unpacklo_epi8(b0, b1), bottom));
  const __m512i hi = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(a0, a1), top),
                                      _mm512_maddubs_epi16(_mm512_unpackhi_epi8(b0, b1), bottom));
  return _mm512_packus_epi16(_mm512_mulhrs_epi16(lo, round), _mm512_mulhrs_epi16(hi, round));
}
// Up to 64 bytes with masked loads and stores, which touch nothing beyond the bytes they keep.
__attribute__((target("avx512bw"))) void BlendMasked512(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t bytes,
                                                       __m512i top, __m512i bottom, __m512i round) {
  const __mmask64 live = bytes >= 64 ? ~__mmask64{0} : (uint64_t{1} << bytes) - 1;
  const __m512i a0 = _mm512_maskz_loadu_epi8(live, a), a1 = _mm512_maskz_loadu_epi8(live, a + 4);
  const __m512i b0 = _mm512_maskz_loadu_epi8(live, b), b1 = _mm512_maskz_loadu_epi8(live, b + 4);
  _mm512_mask_storeu_epi8(out, live, Blend64(a0, a1, b0, b1, top, bottom, round));
}
__attribute__((target("avx512bw"))) void BlendRowAvx512(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,
                                                       Weights w) {
  const __m512i top = _mm512_set1_epi16(PairOf(w.w00, w.w01)), bottom = _mm512_set1_epi16(PairOf(w.w10, w.w11));
  const __m512i round = _mm512_set1_epi16(256);
  int64_t k = static_cast<int64_t>((64 - (reinterpret_cast<uintptr_t>(out) & 63)) & 63);
  if (k >= n) {
    BlendMasked512(out, a, b, n, top, bottom, round);
    return;
  }
  if (k > 0) BlendMasked512(out, a, b, k, top, bottom, round);
  for (; k + 64 <= n; k += 64) {
    const __m512i a0 = _mm512_loadu_si512(a + k), b0 = _mm512_loadu_si512(b + k);
    const __m512i a1 = _mm512_alignr_epi32(_mm512_castsi128_si512(_mm_loadu_si32(a + k + 64)), a0, 1);
    const __m512i b1 = _mm512_alignr_epi32(_mm512_castsi128_si512(_mm_loadu_si32(b + k + 64)), b0, 1);
    _mm512_store_si512(out + k, Blend64(a0, a1, b0, b1, top, bottom, round));
  }
  if (k < n) BlendMasked512(out + k, a + k, b + k, n - k, top, bottom, round);
}

// The edge pixels of a stretch that differ in their edge distance, each sampled with the tap
// of its distance. Pixels nearer the edge than 2 stand still and are copied; every other tap
// reads within its pixel's distance less one, so within the layer, right neighbours of weight
// 0 included.
void EdgePixelsPlain(uint32_t* row, const uint32_t* src, const uint8_t* dist, int x0, int x1, const EdgeTaps& taps,
                     const uint32_t*) {
  for (int i = x0; i < x1; ++i) {
    const int d = dist[i];
    const uint32_t* p = src + i + taps.offset[d];
    const int down = taps.down[d];
    row[i] = d < 2 ? src[i] : Blend4(p[0], p[1], p[down], p[down + 1], WeightsOfBytes(taps.bytes[d]));
  }
}
// The same a pixel at a time in 128-bit lanes: the pixel's two tap pairs side by side, each
// channel's four taps brought next to each other, multiplied and added in pairs (maddubs), the
// pairs of a channel added (hadd) and rounded as the row kernel rounds.
// The pixels nearer the edge than 2 take the unmoved tap of the table (offset 0, down 0, half
// and half from the pixel itself) with no branch; its right neighbour of weight 0 lies beyond
// the picture only for the picture's last pixel (srcEnd), which is copied.
template <class TableOf>
__attribute__((target("avx2"), always_inline)) inline void EdgePixelsAvx2Body(uint32_t* row, const uint32_t* src,
                                                                           const uint8_t* dist, int x0, int x1,
                                                                           TableOf tableOf, const uint32_t* srcEnd) {
  const __m128i order = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m128i round = _mm_set1_epi16(256);
  if (x0 < x1 && src + x1 >= srcEnd) {
    --x1;
    row[x1] = src[x1];  // the picture's last pixel is at distance 1: it stands still
  }
  // Two pixels a step, one in each half of a 256-bit vector.
  const __m256i order2 = _mm256_broadcastsi128_si256(order), round2 = _mm256_set1_epi16(256);
  int i = x0;
  for (; i + 2 <= x1; i += 2) {
    const int d0 = dist[i], d1 = dist[i + 1];
    const EdgeTaps& taps0 = tableOf(i);
    const EdgeTaps& taps1 = tableOf(i + 1);
    const uint32_t* p0 = src + i + taps0.offset[d0];
    const uint32_t* p1 = src + i + 1 + taps1.offset[d1];
    const __m128i t0 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + taps0.down[d0])));
    const __m128i t1 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + taps1.down[d1])));
    const __m256i w = _mm256_blend_epi32(_mm256_set1_epi32(static_cast<int>(taps0.bytes[d0])),
                                         _mm256_set1_epi32(static_cast<int>(taps1.bytes[d1])), 0xF0);
    const __m256i sums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(_mm256_set_m128i(t1, t0), order2), w);
    const __m256i v = _mm256_mulhrs_epi16(_mm256_hadd_epi16(sums, sums), round2);
    const __m256i packed = _mm256_packus_epi16(v, v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i),
                     _mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1)));
  }
  for (; i < x1; ++i) {
    const int d = dist[i];
    const EdgeTaps& taps = tableOf(i);
    const uint32_t* p = src + i + taps.offset[d];
    const __m128i taps4 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + taps.down[d])));
    const __m128i sums =
        _mm_maddubs_epi16(_mm_shuffle_epi8(taps4, order), _mm_set1_epi32(static_cast<int>(taps.bytes[d])));
    const __m128i v = _mm_mulhrs_epi16(_mm_hadd_epi16(sums, sums), round);
    row[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
  }
}

__attribute__((target("avx2"))) void EdgePixelsAvx2(uint32_t* row, const uint32_t* src, const uint8_t* dist, int x0,
                                                    int x1, const EdgeTaps& taps, const uint32_t* srcEnd) {
  EdgePixelsAvx2Body(row, src, dist, x0, x1, [&](int) -> const EdgeTaps& { return taps; }, srcEnd);
}
// The pixels of a jitter layer's row, each with the table of its column's row shift.
void JitterEdgePixelsPlain(uint32_t* row, const uint32_t* src, const uint8_t* dist, const int32_t* shift, int x0,
                           int x1, const EdgeTaps* tables, const uint32_t*) {
  for (int i = x0; i < x1; ++i) {
    const int d = dist[i];
    const EdgeTaps& t = tables[shift[i]];
    const uint32_t* p = src + i + t.offset[d];
    const int down = t.down[d];
    row[i] = d < 2 ? src[i] : Blend4(p[0], p[1], p[down], p[down + 1], WeightsOfBytes(t.bytes[d]));
  }
}
__attribute__((target("avx2"))) void JitterEdgePixelsAvx2(uint32_t* row, const uint32_t* src, const uint8_t* dist,
                                                          const int32_t* shift, int x0, int x1, const EdgeTaps* tables,
                                                          const uint32_t* srcEnd) {
  EdgePixelsAvx2Body(row, src, dist, x0, x1, [&](int i) -> const EdgeTaps& { return tables[shift[i]]; }, srcEnd);
}

// Pixels x0 <= i < x1 of from where shift[i] is v go to row, the others stay.
void SelectShiftPlain(uint32_t* row, const uint32_t* from, const int32_t* shift, int x0, int x1, int v) {
  const __m128i want = _mm_set1_epi32(v);
  int i = x0;
  for (; i + 4 <= x1; i += 4) {
    const __m128i take = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shift + i)), want);
    const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i moved = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_or_si128(_mm_and_si128(take, moved), _mm_andnot_si128(take, kept)));
  }
  for (; i < x1; ++i)
    if (shift[i] == v) row[i] = from[i];
}
__attribute__((target("avx512f"))) void SelectShiftAvx512(uint32_t* row, const uint32_t* from, const int32_t* shift,
                                                         int x0, int x1, int v) {
  const __m512i want = _mm512_set1_epi32(v);
  for (int i = x0; i < x1; i += 16) {
    const __mmask16 live = x1 - i >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (x1 - i)) - 1);
    const __mmask16 take = _mm512_mask_cmpeq_epi32_mask(live, _mm512_maskz_loadu_epi32(live, shift + i), want);
    _mm512_mask_storeu_epi32(row + i, take, _mm512_maskz_loadu_epi32(take, from + i));
  }
}

// The pixels at the ends of a mixed piece [lo, hi) whose distance is full or more are taken
// off it: lo moves past those at the start, hi back past those at the end. Sixteen distances
// at a time (an unpredictable branch a pixel cost more than the pixels); the loads stay within
// dist's own bytes [begin, end).
inline void TrimFull(const uint8_t* dist, const uint8_t* begin, const uint8_t* end, int full, int& lo, int& hi) {
  if (full > 255) return;
  const __m128i f = _mm_set1_epi8(static_cast<char>(full));
  auto atLeast = [&](const uint8_t* p) {  // bit k: p[k] >= full
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, f), d)));
  };
  while (lo < hi) {
    if (dist + lo + 16 > end) {
      if (dist[lo] < full) break;
      ++lo;
      continue;
    }
    const uint32_t below = ~atLeast(dist + lo) & 0xFFFF;
    const int run = below ? __builtin_ctz(below) : 16;
    lo = std::min(hi, lo + run);
    if (run < 16) break;
  }
  while (hi > lo) {
    if (dist + hi - 16 < begin) {
      if (dist[hi - 1] < full) break;
      --hi;
      continue;
    }
    const uint32_t below = ~atLeast(dist + hi - 16) & 0xFFFF;
    const int run = below ? __builtin_clz(below << 16) : 16;
    hi = std::max(lo, hi - run);
    if (run < 16) break;
  }
}

int CpuVectorBits() {
  static const int bits = __builtin_cpu_supports("avx512bw") ? 512 : __builtin_cpu_supports("avx2") ? 256 : 128;
  return bits;
}
std::atomic<int> vectorBitsLimit{512};
int VectorBits() { return std::min(CpuVectorBits(), vectorBitsLimit.load(std::memory_order_relaxed)); }

using BlendRowFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int64_t, Weights);
using EdgePixelsFn = void (*)(uint32_t*, const uint32_t*, const uint8_t*, int, int, const EdgeTaps&, const uint32_t*);

}  // namespace

SmoothWater::SmoothWater() {
  cosTable_.resize(360 * kCosSteps + 2);
  for (size_t k = 0; k < cosTable_.size(); ++k)
    cosTable_[k] = std::cos(static_cast<double>(k) / kCosSteps * M_PI / 180.0);
}

SmoothWater::~SmoothWater() = default;

void SmoothWater::LimitVectorBits(int bits) { vectorBitsLimit.store(bits, std::memory_order_relaxed); }

void SmoothWater::Start(PictureProject& project) {
  project_ = &project;
  speed_ = project.Speed;
  SetWeather(false);
  Reset();
  SetWeather(project.Weather.Kind > 0);
}

const Bitmap32* SmoothWater::Picture() const { return project_ ? &project_->Picture : nullptr; }

bool SmoothWater::PictureUnchanged() const {
  return ready_ && project_ && project_->Picture.Data() == picData_ && project_->Picture.Width() == width_ &&
         project_->Picture.Height() == height_;
}

void SmoothWater::Reset() {
  ready_ = false;
  layersChanged_ = false;
  under_.clear();
  output_ = Bitmap32();
  if (!project_) return;
  const Bitmap32& pic = project_->Picture;
  width_ = pic.Width();
  height_ = pic.Height();
  picData_ = pic.Data();
  random_.Seed(seed_ ? *seed_
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  phase_.fill(0);
  const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);

  // Row shifts: a negative Jitter counts as none.
  jitter_.assign(4 * w, 0);
  for (size_t L = 0; L < 4; ++L) {
    const int32_t range = project_->Waves[L].Jitter;
    int32_t most = 0;
    for (size_t c = 0; c < w; ++c) {
      const int32_t v = range > 0 ? random_.Random(range) : 0;
      jitter_[L * w + c] = v;
      most = std::max(most, v);
    }
    hasJitter_[L] = most > 0;
    jitterShifts_[L] = most + 1;
  }

  BuildLayers();
  // The frame is made after the mask has gone, when the caller lets it go.
  if (releaseMask_) {
    project_->RegionMask = Bitmap32();
    project_->LayerCodes = std::vector<uint8_t>();
    project_->LayerCodesWidth = project_->LayerCodesHeight = 0;
  }
  rowDy_.assign(h * 4, 0.0);
  rowDx_.assign(h * 4, 0.0);
  rowWhole_.assign(h * 4, RowWhole{});
  // Threads as classic takes them: the calling thread alone unless asked, and for small
  // pictures always; strips of rows claimed as threads come free.
  int parts = threadsWanted_ > 0 ? threadsWanted_ : 1;
  if (static_cast<int64_t>(w) * static_cast<int64_t>(h) < kMinPixelsForThreads) parts = 1;
  parts = std::clamp(parts, 1, 8);
  if (parts == 1) {
    pool_.reset();
  } else if (!pool_ || pool_->Threads() != parts) {
    pool_ = std::make_unique<WorkerPool>(parts);
  }
  strips_ = parts == 1 ? 1 : std::min(parts * 4, std::max(height_, 1));
  stripTaps_.resize(static_cast<size_t>(strips_));
  const bool anyJitter = hasJitter_[0] || hasJitter_[1] || hasJitter_[2] || hasJitter_[3];
  stripShiftTaps_.resize(anyJitter ? static_cast<size_t>(strips_) * kMaxShifts : 0);
  stripRow_.assign(anyJitter ? static_cast<size_t>(strips_) * w : 0, 0);
  ready_ = true;
  StepPhases();
}

void SmoothWater::BuildLayers() {
  const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);
  layerMap_.assign(w * h, -1);
  topRow_.fill(kNoRow);
  bottomRow_.fill(0);
  ReadLayerMap(*project_, width_, height_, stretchMask_, layerMap_.data(), topRow_, bottomRow_);

  // Edge distances: a two-pass chessboard distance transform in which a pixel's neighbour of
  // another layer, or beyond the picture, is at distance 1.
  edgeDist_.assign(w * h, 0);
  auto pass = [&](int r, int c, int dr, int dc) {
    const size_t at = static_cast<size_t>(r) * w + static_cast<size_t>(c);
    const int8_t L = layerMap_[at];
    if (L < 0) return;
    int d = edgeDist_[at] == 0 ? 255 : edgeDist_[at];
    const int neighbours[4][2] = {{dr, -1}, {dr, 0}, {dr, 1}, {0, dc}};
    for (const auto& n : neighbours) {
      const int rr = r + n[0], cc = c + n[1];
      if (rr < 0 || rr >= height_ || cc < 0 || cc >= width_) {
        d = 1;
        continue;
      }
      const size_t q = static_cast<size_t>(rr) * w + static_cast<size_t>(cc);
      d = std::min(d, layerMap_[q] != L ? 1 : edgeDist_[q] == 0 ? 255 : edgeDist_[q] + 1);
    }
    edgeDist_[at] = static_cast<uint8_t>(std::min(d, 255));
  };
  for (int r = 0; r < height_; ++r)
    for (int c = 0; c < width_; ++c) pass(r, c, -1, -1);
  for (int r = height_ - 1; r >= 0; --r)
    for (int c = width_ - 1; c >= 0; --c) pass(r, c, 1, 1);

  // Inner and edge runs. A pixel is inner when it is at full displacement and every tap of
  // any sample the layer can take from it lies within its layer: its edge distance exceeds
  // the largest offset the layer gives (the amplitude, which perspective ramps up to a row's
  // worth more at the bottom) by two. Jitter layers take each column's offsets from another
  // row of the layer, within the same bound.
  std::array<int, 4>& innerFrom = innerFrom_;
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    const int32_t span = bottomRow_[L] > topRow_[L] ? bottomRow_[L] - topRow_[L] : 1;
    const double most = std::abs(static_cast<double>(wave.Amplitude)) * (wave.Perspective == 1 ? 1.0 + 1.0 / span : 1.0);
    innerFrom[L] = std::max(kFadePixels + 1, static_cast<int>(std::ceil(std::min(most, 1000.0))) + 2);
  }
  runs_.clear();
  runIndex_.assign(h * 8 + 1, 0);
  std::array<std::array<std::vector<Run>, 2>, 4> rowRuns;
  for (int r = 0; r < height_; ++r) {
    const int8_t* lm = layerMap_.data() + static_cast<size_t>(r) * w;
    const uint8_t* dist = edgeDist_.data() + static_cast<size_t>(r) * w;
    for (auto& kinds : rowRuns)
      for (auto& list : kinds) list.clear();
    for (int c = 0; c < width_;) {
      const int8_t L = lm[c];
      const bool inner = L >= 0 && dist[c] >= innerFrom[static_cast<size_t>(L)];
      const int start = c;
      while (c < width_ && lm[c] == L && (L < 0 || (dist[c] >= innerFrom[static_cast<size_t>(L)]) == inner)) ++c;
      if (L >= 0) rowRuns[static_cast<size_t>(L)][inner ? 0 : 1].push_back({start, c});
    }
    for (size_t L = 0; L < 4; ++L)
      for (size_t kind = 0; kind < 2; ++kind) {
        runIndex_[(static_cast<size_t>(r) * 4 + L) * 2 + kind] = static_cast<uint32_t>(runs_.size());
        runs_.insert(runs_.end(), rowRuns[L][kind].begin(), rowRuns[L][kind].end());
      }
  }
  runIndex_[h * 8] = static_cast<uint32_t>(runs_.size());

  // The runs of the layers without jitter in column order, the inner ones whole, the edge ones
  // cut into stretches of one edge distance, long enough for the row kernel, and the pixels
  // between them (sampled one by one).
  segments_.clear();
  mixedDist_.clear();
  segIndex_.assign(h * 4 + 1, 0);
  auto mixed = [&](int x0, int x1, const uint8_t* dist) {
    segments_.push_back({x0, x1, -1, static_cast<uint32_t>(mixedDist_.size())});
    mixedDist_.insert(mixedDist_.end(), dist + x0, dist + x1);
  };
  for (int r = 0; r < height_; ++r) {
    const uint8_t* dist = edgeDist_.data() + static_cast<size_t>(r) * w;
    for (size_t L = 0; L < 4; ++L) {
      const size_t at = static_cast<size_t>(r) * 4 + L;
      segIndex_[at] = static_cast<uint32_t>(segments_.size());
      if (hasJitter_[L]) continue;
      const Run* inner = runs_.data() + runIndex_[at * 2];
      const Run* edge = runs_.data() + runIndex_[at * 2 + 1];
      const Run* end = runs_.data() + runIndex_[at * 2 + 2];
      for (const Run* in = inner, *run = edge; in != edge || run != end;) {
        if (run == end || (in != edge && in->x0 < run->x0)) {
          segments_.push_back({in->x0, in->x1, kInnerSegment, 0});
          ++in;
          continue;
        }
        int mixedFrom = run->x0;
        for (int c = run->x0; c < run->x1;) {
          int e = c + 1;
          while (e < run->x1 && dist[e] == dist[c]) ++e;
          if (e - c >= kUniformStretch) {
            if (mixedFrom < c) mixed(mixedFrom, c, dist);
            segments_.push_back({c, e, dist[c], 0});
            mixedFrom = e;
          }
          c = e;
        }
        if (mixedFrom < run->x1) mixed(mixedFrom, run->x1, dist);
        ++run;
      }
    }
  }
  segIndex_[h * 4] = static_cast<uint32_t>(segments_.size());
  FindWaterRects();
}

// Every pixel of a moving layer is written in every frame and no other pixel is: on each row
// the columns from its first to its last pixel of a moving layer can change, widened to whole
// steps of kWaterRectStep columns so that neighbouring rows of a natural mask share their
// rectangle (a rectangle is a request to the window system).
void SmoothWater::FindWaterRects() {
  constexpr int kWaterRectStep = 16;
  waterRects_.clear();
  std::array<bool, 4> moving{};
  for (size_t L = 0; L < 4; ++L) moving[L] = project_->Waves[L].CycleDegrees > 0;
  for (int r = 0; r < height_; ++r) {
    const int8_t* lm = layerMap_.data() + static_cast<size_t>(r) * static_cast<size_t>(width_);
    int first = width_, last = -1;
    for (int c = 0; c < width_; ++c) {
      if (lm[c] < 0 || !moving[static_cast<size_t>(lm[c])]) continue;
      first = std::min(first, c);
      last = c;
    }
    if (last < first) continue;
    const int x0 = first / kWaterRectStep * kWaterRectStep;
    const int x1 = std::min(width_, (last / kWaterRectStep + 1) * kWaterRectStep);
    FrameRect* back = waterRects_.empty() ? nullptr : &waterRects_.back();
    if (back && back->Y + back->Height == r && back->X == x0 && back->Width == x1 - x0) ++back->Height;
    else waterRects_.push_back({x0, r, x1 - x0, 1});
  }
}

void SmoothWater::MaskChanged(int top, int bottom) {
  if (!PictureUnchanged() || std::max(top, 0) > std::min(bottom, height_ - 1)) return;
  BuildLayers();
  if (weather_) weather_->SetArea(width_, height_, layerMap_.data());  // rings follow the new water
  // Every layer pixel is drawn in every frame, but a pixel that left the layers keeps what
  // the last frame put there: the frame starts again from the still picture, particles and
  // all (the weather draws them anew at the next frame).
  if (!output_.Empty()) output_.Draw(0, 0, project_->Picture);
  under_.clear();
  layersChanged_ = true;
}

const Bitmap32& SmoothWater::DisplayFrame() const {
  return output_.Empty() && PictureUnchanged() ? project_->Picture : output_;
}

void SmoothWater::EnsureOutput() {
  if (output_.Width() == width_ && output_.Height() == height_) return;
  output_.SetSize(width_, height_);
  output_.Draw(0, 0, project_->Picture);
}

void SmoothWater::SetWeather(bool on) {
  if (!output_.Empty()) RestoreQuads(output_.View(), under_);
  under_.clear();
  weatherOn_ = on;
  weatherMoved_ = false;
  weatherDrawn_ = false;
  drawnBoxes_.clear();
  weather_.reset();
  if (!on) return;
  const WeatherParams weather = project_ ? project_->Weather : WeatherParams{};
  weather_ = MakeSmoothWeather(weather.Kind, random_);
  if (!weather_) return;
  // Rings spread on the pixels of any layer.
  weather_->SetArea(ready_ ? width_ : 0, ready_ ? height_ : 0, ready_ ? layerMap_.data() : nullptr);
  weather_->SetParams(weather, speed_);
  weather_->SetCount(weather.Count);
  weather_->Init();
}

std::pair<int, int> SmoothWater::ChangedRows() const {
  if (!ready_ || !project_ || height_ <= 0) return {0, -1};
  int first = height_, last = -1;
  for (size_t L = 0; L < 4; ++L) {
    if (project_->Waves[L].CycleDegrees <= 0 || topRow_[L] > bottomRow_[L]) continue;
    first = std::min(first, topRow_[L]);
    last = std::max(last, bottomRow_[L]);
  }
  return {first, last};
}

const std::vector<FrameRect>& SmoothWater::NextFrameRegion() {
  notRedrawnKnown_ = false;
  if (!PictureUnchanged()) return region_.Build(0, 0, 0, -1, {}, {});
  nextBoxes_.clear();
  if (weatherOn_) {
    if (!weatherMoved_) {
      // The particles are still where the last frame drew them: their boxes are taken here
      // rather than at every frame, which a caller without regions would not use.
      if (weather_ && weatherDrawn_) weather_->Boxes(drawnBoxes_);
      else drawnBoxes_.clear();
      MoveWeather();
    }
    weatherMoved_ = true;
    if (weather_) weather_->Boxes(nextBoxes_);
  }
  // After a change of the layers every row may have changed (pixels that left the water
  // were given the still picture again).
  notRedrawnKnown_ = !layersChanged_;
  if (layersChanged_) return region_.Build(width_, height_, 0, height_ - 1, drawnBoxes_, nextBoxes_);
  // Every pixel of a moving layer is written in every frame: beyond them a frame changes only
  // the pixels under the particles it takes off and those it draws.
  notRedrawn_.assign(drawnBoxes_.begin(), drawnBoxes_.end());
  notRedrawn_.insert(notRedrawn_.end(), nextBoxes_.begin(), nextBoxes_.end());
  return region_.Build(width_, height_, waterRects_, drawnBoxes_, nextBoxes_);
}

void SmoothWater::RestoreStill() {
  if (!PictureUnchanged() || output_.Empty()) return;
  output_.Draw(0, 0, project_->Picture);
  under_.clear();
}

// The phase moves by PhaseStep x speed / 100 unrounded, so a slow wave moves slowly rather
// than in whole degrees.
void SmoothWater::StepPhases() {
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    const double k = wave.PhaseStep * (speed_ / 100.0);
    double p = wave.Forward != 0 ? phase_[L] + k : phase_[L] - k;
    if (!std::isfinite(p)) p = 0;
    if (std::abs(p) > kPhaseLimit) {
      // A multiple of both 360 and the cycle, keeping the sign (the angles are reduced with
      // the sign of the dividend) and far from the angles the rows add.
      const double period = wave.CycleDegrees > 0 ? static_cast<double>(std::lcm(int64_t{360}, int64_t{wave.CycleDegrees})) : 360.0;
      const double keep = kPhaseLimit / 2;
      const double cut = std::floor((std::abs(p) - keep) / period) * period;
      p = p > 0 ? p - cut : p + cut;
    }
    phase_[L] = p;
  }
}

// For row s of layer L: x = (height - s) * freq * 360 / height + phase (unrounded),
// dy = cos(x mod CycleDegrees) * amp, dx = cos(x mod 360) * amp, with the perspective ramp
// of classic (amp from 0 by Amplitude / span per row, freq down by a tenth of freq / span).
void SmoothWater::ComputeRowOffsets() {
  const double* table = cosTable_.data();
  const auto wholeTaps = VectorBits() >= 256 ? &WholeTapsAvx2 : &WholeTapsPlain;
  auto cosDeg = [table](double a) {
    a = std::abs(a);
    if (a >= 360.0) a = Reduce(a, 360.0);
    if (!(a < 360.0)) a = std::fmod(a, 360.0);  // what a rounding of Reduce may leave
    const double at = a * kCosSteps;
    const int k = static_cast<int>(at);
    const double f = at - k;
    return table[k] + (table[k + 1] - table[k]) * f;
  };
  for (size_t L = 0; L < 4; ++L) {
    const WaveParams& wave = project_->Waves[L];
    drawLayer_[L] = wave.CycleDegrees > 0 && topRow_[L] <= bottomRow_[L];
    if (!drawLayer_[L]) continue;
    const bool horizontal = wave.Horizontal == 1, vertical = wave.Vertical == 1;
    const double cycle = wave.CycleDegrees;
    double amp = wave.Amplitude;
    double freq = wave.Cycles / (360.0 / cycle);
    double ampStep = 0, freqStep = 0;
    const bool perspective = wave.Perspective == 1;
    if (perspective) {
      amp = 0;
      const int32_t span = bottomRow_[L] - topRow_[L];
      ampStep = span == 0 ? wave.Amplitude : static_cast<double>(wave.Amplitude) / span;
      freqStep = span == 0 ? freq : freq / span;
    }
    const double height = height_;
    const bool sameAngle = wave.CycleDegrees == 360;
    for (int s = topRow_[L]; s <= bottomRow_[L]; ++s) {
      if (perspective) {
        amp += ampStep;
        freq -= freqStep / 10;
      }
      const double x = (height - s) * freq * 360 / height + phase_[L];
      const size_t at = static_cast<size_t>(s) * 4 + L;
      // With CycleDegrees 360 (nearly every wave) both take the same angle: one cosine.
      const double across = horizontal || sameAngle ? cosDeg(Reduce(x, 360.0)) * amp : 0.0;
      rowDx_[at] = horizontal ? across : 0.0;
      rowDy_[at] = !vertical ? 0.0 : sameAngle ? across : cosDeg(Reduce(x, cycle)) * amp;
    }
    if (!hasJitter_[L]) wholeTaps(topRow_[L], bottomRow_[L] + 1, L, width_, rowDy_.data(), rowDx_.data(), rowWhole_.data());
  }
}

// The sample of a pixel at edge distance d displaced by (dy, dx) before the fade (TapPartsOf).
// Taps of weight 0 are read from the sample's own row or column, so nothing outside the layer
// (or the picture) is touched.
SmoothWater::Tap SmoothWater::TapFor(int d, double dy, double dx) const {
  const int at = std::clamp(d, 0, 255);
  const RowShift r(dy, dx);
  const TapParts p = TapPartsOf(kFade.fade[at], kFade.room[at], r.dy, r.dx, r.m);
  Tap t;
  t.offset = int64_t{p.rows} * width_ + p.columns;
  t.down = p.wy == 0 ? 0 : width_;
  t.right = p.wx == 0 ? 0 : 1;
  t.weights = WeightsOf(p.wx, p.wy);
  return t;
}

// One pixel (s, i) of its layer displaced by (dy, dx) before the fade.
uint32_t SmoothWater::SamplePixel(int s, int i, double dy, double dx) const {
  const int64_t w = width_, h = height_;
  const size_t here = static_cast<size_t>(s) * static_cast<size_t>(w) + static_cast<size_t>(i);
  if (sampling_ == Sampling::Layer) {
    const Tap t = TapFor(edgeDist_[here], dy, dx);
    const uint32_t* p = picData_ + static_cast<int64_t>(here) + t.offset;
    return Blend4(p[0], p[t.right], p[t.down], p[t.down + t.right], t.weights);
  }
  int64_t y0, x0;
  int wy, wx;
  Split(dy, y0, wy);
  Split(dx, x0, wx);
  const int64_t r0 = std::clamp<int64_t>(s + y0, 0, h - 1), r1 = std::clamp<int64_t>(s + y0 + 1, 0, h - 1);
  const int64_t c0 = std::clamp<int64_t>(i + x0, 0, w - 1), c1 = std::clamp<int64_t>(i + x0 + 1, 0, w - 1);
  return Blend4(picData_[r0 * w + c0], picData_[r0 * w + c1], picData_[r1 * w + c0], picData_[r1 * w + c1],
                WeightsOf(wx, wy));
}

void SmoothWater::DrawWater(uint32_t* out, int64_t stride) {
  ComputeRowOffsets();
  out_ = out;
  outStride_ = stride;
  if (pool_ && strips_ > 1) {
    pool_->Run(&SmoothWater::DrawPart, this, strips_);
  } else {
    DrawRows(0, height_, 0);
  }
  StepPhases();
}

void SmoothWater::DrawPart(void* self, int part, int parts) {
  auto* water = static_cast<SmoothWater*>(self);
  const int h = water->height_;
  const int s0 = static_cast<int>(static_cast<int64_t>(h) * part / parts);
  const int s1 = static_cast<int>(static_cast<int64_t>(h) * (part + 1) / parts);
  water->DrawRows(s0, s1, part);
}

// Rows s0 .. s1 - 1 of the frame; every row reads only the picture and the tables, and writes
// only its own pixels, so strips of rows can be drawn at the same time (each with its own
// tap table).
void SmoothWater::DrawRows(int s0, int s1, int strip) {
  EdgeTaps& taps = stripTaps_[static_cast<size_t>(strip)];
  uint32_t* const out = out_;
  const int64_t stride = outStride_;
  const int bits = VectorBits();
  const BlendRowFn blend = bits >= 512 ? &BlendRowAvx512 : bits >= 256 ? &BlendRowAvx2 : &BlendRowPlain;
  const EdgePixelsFn edgePixels = bits >= 256 ? &EdgePixelsAvx2 : &EdgePixelsPlain;
  const auto rowTaps = bits >= 256 ? &RowTapsAvx2 : &RowTapsPlain;
  const auto select = bits >= 512 ? &SelectShiftAvx512 : &SelectShiftPlain;
  const bool rowKernel = rowKernel_ && sampling_ == Sampling::Layer;
  const size_t w = static_cast<size_t>(width_);
  // A stretch of pixels sampled with one tap: a copy when the tap does not move them.
  auto stretch = [&](uint32_t* row, const uint32_t* src, int x0, int x1, int64_t offset, const Weights& weights) {
    const uint32_t* p = src + x0 + offset;
    if (Unmoved(weights)) {
      std::memcpy(row + x0, p, static_cast<size_t>(x1 - x0) * 4);
      return;
    }
    blend(reinterpret_cast<uint8_t*>(row + x0), reinterpret_cast<const uint8_t*>(p),
          reinterpret_cast<const uint8_t*>(p + w), int64_t{x1 - x0} * 4, weights);
  };
  const uint32_t* picEnd = picData_ + w * static_cast<size_t>(height_);
  const uint8_t* distBegin = mixedDist_.data();
  const uint8_t* distEnd = distBegin + mixedDist_.size();
  for (int s = s0; s < s1; ++s) {
    uint32_t* row = out + s * stride;
    const uint32_t* src = picData_ + static_cast<size_t>(s) * w;
    for (int L = 0; L < 4; ++L) {
      const size_t Ls = static_cast<size_t>(L);
      if (!drawLayer_[Ls]) continue;
      const size_t at = (static_cast<size_t>(s) * 4 + Ls) * 2;
      const Run* inner = runs_.data() + runIndex_[at];
      const Run* edge = runs_.data() + runIndex_[at + 1];
      const Run* end = runs_.data() + runIndex_[at + 2];
      if (inner == end) continue;
      if (!hasJitter_[Ls]) {
        const double dy = rowDy_[static_cast<size_t>(s) * 4 + Ls], dx = rowDx_[static_cast<size_t>(s) * 4 + Ls];
        if (!rowKernel) {
          for (const Run* r = inner; r != end; ++r)
            for (int i = r->x0; i < r->x1; ++i) row[i] = SamplePixel(s, i, dy, dx);
          continue;
        }
        // The whole displacement (WholeTaps made it with the row's offsets); then one tap a
        // distance for the edge pixels, which differ only in their edge distance: the
        // distances below full eight at a time, the whole tap for the rest of the layer's.
        const RowWhole& rw = rowWhole_[static_cast<size_t>(s) * 4 + Ls];
        const int full = rw.full;
        const int known = std::min(innerFrom_[Ls], 256);
        const int64_t wholeOffset = rw.offset;
        const Weights wholeWeights = rw.down == 0 ? Weights{} : WeightsOfBytes(rw.bytes);
        if (edge != end) {
          const int made = std::min((std::min(full, known) + 7) & ~7, 256);
          rowTaps(made, RowShift(dy, dx), width_, taps);
          if (made < known) {
            const bool still = Unmoved(wholeWeights);
            const uint32_t bytes = still ? kUnmovedBytes
                                         : wholeWeights.w00 | (wholeWeights.w01 << 8) | (wholeWeights.w10 << 16) |
                                               (wholeWeights.w11 << 24);
            for (int d = made; d < known; ++d) {
              taps.offset[d] = static_cast<int32_t>(wholeOffset);
              taps.down[d] = still ? 0 : width_;
              taps.bytes[d] = bytes;
            }
          }
        }
        // The pieces in column order. Neighbouring pixels at the whole displacement (inner runs,
        // stretches of distance full or more, the ends of the mixed pieces that far in) are
        // drawn in one stretch; stretches of a lesser distance with their tap; the pixels
        // beside a layer's side, each of its own distance, one by one.
        int wholeFrom = 0, wholeTo = 0;
        auto flush = [&] {
          if (wholeFrom < wholeTo) stretch(row, src, wholeFrom, wholeTo, wholeOffset, wholeWeights);
          wholeFrom = wholeTo = 0;
        };
        auto addWhole = [&](int x0, int x1) {
          if (x0 == x1) return;
          if (x0 != wholeTo) flush(), wholeFrom = x0;
          wholeTo = x1;
        };
        const size_t sa = static_cast<size_t>(s) * 4 + Ls;
        for (const Segment* g = segments_.data() + segIndex_[sa], *ge = segments_.data() + segIndex_[sa + 1]; g != ge; ++g) {
          if (g->d >= full) {  // the inner runs among them
            addWhole(g->x0, g->x1);
          } else if (g->d >= 0) {
            flush();
            const int d = g->d;
            stretch(row, src, g->x0, g->x1, taps.offset[d], taps.down[d] == 0 ? Weights{} : WeightsOfBytes(taps.bytes[d]));
          } else {
            // The piece's distances, kept apart in the order they are read.
            const uint8_t* pieceDist = mixedDist_.data() + g->dist - g->x0;
            int lo = g->x0, hi = g->x1;
            TrimFull(pieceDist, distBegin, distEnd, full, lo, hi);
            addWhole(g->x0, lo);
            if (lo < hi) {
              flush();
              edgePixels(row, src, pieceDist, lo, hi, taps, picEnd);
            }
            addWhole(hi, g->x1);
          }
        }
        flush();
        continue;
      }
      // Jitter: column i shows the wave of the row its shift lies below, within the layer.
      const int32_t* jt = jitter_.data() + Ls * w;
      const int shifts = jitterShifts_[Ls];
      if (rowKernel && shifts <= kMaxShifts && innerFrom_[Ls] <= 248) {
        // A row's pixels take one of a few rows' waves: each shift's taps are made once (the
        // whole tap for the inner pixels, one a distance for the edge ones). The inner runs are
        // drawn whole with every shift's tap, the first straight into the row and the others
        // beside it, each column then taking its own shift's; the edge pixels one by one.
        EdgeTaps* shiftTaps = stripShiftTaps_.data() + static_cast<size_t>(strip) * kMaxShifts;
        uint32_t* beside = stripRow_.data() + static_cast<size_t>(strip) * w;
        const int made = (innerFrom_[Ls] + 7) & ~7;
        std::array<int64_t, kMaxShifts> wholeOffset{};
        std::array<Weights, kMaxShifts> wholeWeights{};
        for (int v = 0; v < shifts; ++v) {
          const int from = std::clamp(s + v, topRow_[Ls], bottomRow_[Ls]);
          const size_t o = static_cast<size_t>(from) * 4 + Ls;
          const RowWhole whole = WholeTapOf(rowDy_[o], rowDx_[o], width_);
          wholeOffset[static_cast<size_t>(v)] = whole.offset;
          wholeWeights[static_cast<size_t>(v)] = whole.down == 0 ? Weights{} : WeightsOfBytes(whole.bytes);
          if (edge != end) rowTaps(made, RowShift(rowDy_[o], rowDx_[o]), width_, shiftTaps[v]);
        }
        for (const Run* r = inner; r != edge; ++r) {
          stretch(row, src, r->x0, r->x1, wholeOffset[0], wholeWeights[0]);
          for (int v = 1; v < shifts; ++v) {
            stretch(beside, src, r->x0, r->x1, wholeOffset[static_cast<size_t>(v)], wholeWeights[static_cast<size_t>(v)]);
            select(row, beside, jt, r->x0, r->x1, v);
          }
        }
        const uint8_t* dist = edgeDist_.data() + static_cast<size_t>(s) * w;
        const auto jitterEdge = bits >= 256 ? &JitterEdgePixelsAvx2 : &JitterEdgePixelsPlain;
        for (const Run* r = edge; r != end; ++r) jitterEdge(row, src, dist, jt, r->x0, r->x1, shiftTaps, picEnd);
        continue;
      }
      for (const Run* r = inner; r != end; ++r)
        for (int i = r->x0; i < r->x1; ++i) {
          const int from = std::clamp(s + jt[i], topRow_[Ls], bottomRow_[Ls]);
          const size_t o = static_cast<size_t>(from) * 4 + Ls;
          row[i] = SamplePixel(s, i, rowDy_[o], rowDx_[o]);
        }
    }
  }
}

void SmoothWater::NextFrame() {
  if (!PictureUnchanged()) return;
  const bool kept = !output_.Empty();
  EnsureOutput();
  DrawInto(output_.View(), kept);
}

bool SmoothWater::DrawInto(const PixelView& target, bool kept) {
  if (!PictureUnchanged() || !target.Data || target.Width != width_ || target.Height != height_ ||
      target.Stride < static_cast<size_t>(width_))
    return false;
  if (kept && !layersChanged_) {
    RestoreQuads(target, under_);
  } else {
    const Bitmap32& still = project_->Picture;
    for (int y = 0; y < height_; ++y) std::memcpy(target.Row(y), still.Row(y), static_cast<size_t>(width_) * 4);
  }
  under_.clear();
  layersChanged_ = false;
  if (target.Data != output_.Data()) output_ = Bitmap32();
  DrawWater(target.Data, static_cast<int64_t>(target.Stride));
  if (weatherOn_) DrawWeather(target, &under_);
  return true;
}

void SmoothWater::MoveWeather() {
  if (!weather_) return;
  weather_->SetParams(project_->Weather, speed_);
  weather_->Move();
}

void SmoothWater::DrawWeather(const PixelView& layer, std::vector<SavedQuad>* saved) {
  if (!weatherMoved_) MoveWeather();
  weatherMoved_ = false;
  if (weather_) weather_->Draw(layer, saved);
  weatherDrawn_ = true;
}

}  // namespace cv
