#include "water/FadeBlend.h"

#include "water/WorkerPool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cv {
namespace {

// Per colour byte, second + floor((first - second) * alpha / 256) equals
// floor((first * alpha + second * (256 - alpha)) / 256), a sum of two products that fits 16
// unsigned bits. The vector kernels work on the pixels as they lie, without unpacking bytes:
// blue and red are the low bytes of 16-bit lanes (masked with 0x00FF00FF, multiplied with
// mullo, the sum shifted down by 8); green and the padding byte are the high bytes (masked
// with 0xFF00FF00, so a lane holds 256 * v, and mulhi_epu16 by 256 * weight gives v * weight
// exactly), and of their sum only green's high byte is kept; the alpha byte is then set to
// 0xFF, so every step is opaque whatever the pictures' fourth byte holds. 256 * weight must
// fit 16 bits, so alpha 0 (weight 256 for second) is a copy made opaque.
inline uint32_t BlendPixel(uint32_t f, uint32_t s, int alpha) {
  uint32_t out = kOpaque;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int fc = static_cast<int>((f >> shift) & 0xFF), sc = static_cast<int>((s >> shift) & 0xFF);
    out |= static_cast<uint32_t>(sc + (((fc - sc) * alpha) >> 8)) << shift;
  }
  return out;
}

// Frames at least this large do not stay in the caches between two steps of a fade: their
// output is written with streaming stores, which skip reading each destination line before
// overwriting it. That keeps the memory traffic of a 32-bit blend at that of the 24-bit
// blend it replaced, whose pixels were a quarter smaller.
constexpr size_t kStreamingPixels = size_t{1} << 19;  // 2 MB of pixels

#if defined(__x86_64__)
template <bool Stream>
__attribute__((target("avx2"))) size_t BlendAvx2(uint32_t* dst, const uint32_t* first, const uint32_t* second,
                                                 size_t n, int alpha) {
  size_t i = 0;
  if (Stream) {
    // Streaming stores want 32-byte aligned addresses.
    for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 31) != 0; ++i)
      dst[i] = BlendPixel(first[i], second[i], alpha);
  }
  const __m256i wf = _mm256_set1_epi16(static_cast<int16_t>(alpha));
  const __m256i ws = _mm256_set1_epi16(static_cast<int16_t>(256 - alpha));
  const __m256i wfHigh = _mm256_set1_epi16(static_cast<int16_t>(alpha << 8));
  const __m256i wsHigh = _mm256_set1_epi16(static_cast<int16_t>((256 - alpha) << 8));
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m256i green = _mm256_set1_epi32(0x0000FF00);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
  for (; i + 8 <= n; i += 8) {
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
    const __m256i blueRed = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(f, low), wf), _mm256_mullo_epi16(_mm256_and_si256(s, low), ws)),
        8);
    const __m256i greenPad = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(f, high), wfHigh),
                                              _mm256_mulhi_epu16(_mm256_and_si256(s, high), wsHigh));
    const __m256i out = _mm256_or_si256(_mm256_or_si256(blueRed, opaque), _mm256_and_si256(greenPad, green));
    if (Stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), out);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  if (Stream) _mm_sfence();
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The same with SSE2, which every x86-64 processor has.
size_t BlendSse2(uint32_t* dst, const uint32_t* first, const uint32_t* second, size_t n, int alpha) {
  size_t i = 0;
  const __m128i wf = _mm_set1_epi16(static_cast<int16_t>(alpha));
  const __m128i ws = _mm_set1_epi16(static_cast<int16_t>(256 - alpha));
  const __m128i wfHigh = _mm_set1_epi16(static_cast<int16_t>(alpha << 8));
  const __m128i wsHigh = _mm_set1_epi16(static_cast<int16_t>((256 - alpha) << 8));
  const __m128i low = _mm_set1_epi32(0x00FF00FF);
  const __m128i high = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i green = _mm_set1_epi32(0x0000FF00);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  for (; i + 4 <= n; i += 4) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
    const __m128i blueRed =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(f, low), wf), _mm_mullo_epi16(_mm_and_si128(s, low), ws)), 8);
    const __m128i greenPad =
        _mm_add_epi16(_mm_mulhi_epu16(_mm_and_si128(f, high), wfHigh), _mm_mulhi_epu16(_mm_and_si128(s, high), wsHigh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_or_si128(blueRed, opaque), _mm_and_si128(greenPad, green)));
  }
  return i;
}
#endif

void BlendPixels(uint32_t* dst, const uint32_t* first, const uint32_t* second, size_t n, int alpha, bool stream) {
  size_t i = 0;
  if (alpha == 0) {
    for (; i < n; ++i) dst[i] = second[i] | kOpaque;
    return;
  }
#if defined(__x86_64__)
  if (HasAvx2()) i = stream ? BlendAvx2<true>(dst, first, second, n, alpha) : BlendAvx2<false>(dst, first, second, n, alpha);
  else i = BlendSse2(dst, first, second, n, alpha);
#endif
  for (; i < n; ++i) dst[i] = BlendPixel(first[i], second[i], alpha);
}

struct BlendJob {
  uint32_t* dst;
  const uint32_t* first;
  const uint32_t* second;
  size_t n;
  int alpha;
  bool stream;

  static void Part(void* self, int part, int parts) {
    const BlendJob& job = *static_cast<BlendJob*>(self);
    // Part boundaries on 64-byte lines (16 pixels), so no two threads write one cache line.
    const size_t lines = (job.n + 15) / 16;
    const size_t from = std::min(job.n, lines * static_cast<size_t>(part) / static_cast<size_t>(parts) * 16);
    const size_t to = std::min(job.n, lines * static_cast<size_t>(part + 1) / static_cast<size_t>(parts) * 16);
    if (from < to) BlendPixels(job.dst + from, job.first + from, job.second + from, to - from, job.alpha, job.stream);
  }
};

struct FadeStepJob {
  uint8_t* dst;
  size_t stride;
  int width, height;
  const Bitmap32* outgoing;
  int ox, oy;
  const Bitmap32* incoming;
  int x, y;
  int alpha;
  const uint32_t* black;  // width opaque black pixels
  bool stream;

  // The columns [c0, c1) of the screen that a picture of width w at column at covers on row r,
  // when row r - top is one of its rows; else an empty range.
  static void Cover(int r, int top, int at, const Bitmap32& picture, int width, int& c0, int& c1) {
    const int pr = r - top;
    if (pr < 0 || pr >= picture.Height()) {
      c0 = c1 = 0;
      return;
    }
    c0 = std::clamp(at, 0, width);
    c1 = std::clamp(at + picture.Width(), c0, width);
  }

  void Rows(int from, int to) const {
    for (int r = from; r < to; ++r) {
      auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(r) * stride);
      int i0, i1, o0, o1;
      Cover(r, y, x, *incoming, width, i0, i1);
      Cover(r, oy, ox, *outgoing, width, o0, o1);
      // The row in pieces between the edges of both pictures; each piece blends one picture's
      // pixels or black over the other's or black.
      int edges[6] = {0, i0, i1, o0, o1, width};
      std::sort(edges, edges + 6);
      for (int e = 0; e + 1 < 6; ++e) {
        const int a = edges[e], b = edges[e + 1];
        if (a >= b) continue;
        const uint32_t* first = a >= i0 && b <= i1 ? incoming->Row(r - y) + (a - x) : black;
        const uint32_t* second = a >= o0 && b <= o1 ? outgoing->Row(r - oy) + (a - ox) : black;
        BlendPixels(d + a, first, second, static_cast<size_t>(b - a), alpha, stream);
      }
    }
  }

  static void Part(void* self, int part, int parts) {
    const FadeStepJob& job = *static_cast<FadeStepJob*>(self);
    const int64_t h = job.height;
    job.Rows(static_cast<int>(h * part / parts), static_cast<int>(h * (part + 1) / parts));
  }
};


}  // namespace

void FadeStepInto(uint8_t* dst, size_t stride, int width, int height, const Bitmap32& outgoing,
                  const Bitmap32& incoming, int x, int y, int alpha, WorkerPool* pool) {
  FadeStepInto(dst, stride, std::min(width, outgoing.Width()), std::min(height, outgoing.Height()), outgoing, 0, 0,
               incoming, x, y, alpha, pool);
}

void FadeStepInto(uint8_t* dst, size_t stride, int width, int height, const Bitmap32& outgoing, int outX,
                  int outY, const Bitmap32& incoming, int inX, int inY, int alpha, WorkerPool* pool) {
  if (!dst || width <= 0 || height <= 0) return;
  const std::vector<uint32_t> black(static_cast<size_t>(width), kOpaqueBlack);
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  FadeStepJob job{dst,  stride, width, height, &outgoing, outX, outY, &incoming, inX, inY, std::clamp(alpha, 0, 255),
                  black.data(), n >= kStreamingPixels};
  if (pool && n >= (size_t{1} << 14)) pool->Run(&FadeStepJob::Part, &job, std::min(height, pool->Threads() * 4));
  else job.Rows(0, height);
}

void AlphaBlend(Bitmap32& dst, const Bitmap32& first, const Bitmap32& second, int alpha, WorkerPool* pool) {
  alpha = std::clamp(alpha, 0, 255);
  if (dst.Width() == first.Width() && dst.Width() == second.Width() && dst.Height() == first.Height() &&
      dst.Height() == second.Height()) {
    const size_t n = dst.PixelCount();
    BlendJob job{dst.Data(), first.Data(), second.Data(), n, alpha, n >= kStreamingPixels};
    if (pool && n >= (size_t{1} << 14)) pool->Run(&BlendJob::Part, &job, pool->Threads() * 4);
    else BlendJob::Part(&job, 0, 1);
    return;
  }
  const int w = std::min({dst.Width(), first.Width(), second.Width()});
  const int h = std::min({dst.Height(), first.Height(), second.Height()});
  for (int y = 0; y < h; ++y) BlendPixels(dst.Row(y), first.Row(y), second.Row(y), static_cast<size_t>(w), alpha, false);
}

}  // namespace cv
