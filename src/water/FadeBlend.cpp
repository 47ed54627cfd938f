#include "water/FadeBlend.h"

#include "water/WorkerPool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cv {


namespace {

// second + floor((first - second) * alpha / 256) over n bytes. With SSE2 the product's high
// half does the shift: (2 * diff) * (alpha << 7) >> 16 = diff * alpha >> 8, both factors fit
// 16 bits (|2 diff| <= 510, alpha << 7 <= 32640), and the high half of a signed product is
// its floor. The result lies between second and first, so packing back to bytes is exact.
#if defined(__x86_64__)
// The same with 32 bytes a step, on processors that have AVX2 (chosen at run time). The
// unpacks and the pack work within 128-bit halves, so the byte order comes out unchanged.
__attribute__((target("avx2"))) size_t BlendBytesAvx2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                                                      size_t n, int alpha) {
  size_t i = 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a = _mm256_set1_epi16(static_cast<int16_t>(alpha << 7));
  for (; i + 32 <= n; i += 32) {
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
    const __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
    const __m256i dl = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(f, zero), sl), 1);
    const __m256i dh = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(f, zero), sh), 1);
    const __m256i rl = _mm256_add_epi16(sl, _mm256_mulhi_epi16(dl, a));
    const __m256i rh = _mm256_add_epi16(sh, _mm256_mulhi_epi16(dh, a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(rl, rh));
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

void BlendBytes(uint8_t* dst, const uint8_t* first, const uint8_t* second, size_t n, int alpha) {
  size_t i = 0;
#if defined(__x86_64__)
  if (HasAvx2()) i = BlendBytesAvx2(dst, first, second, n, alpha);
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_set1_epi16(static_cast<int16_t>(alpha << 7));
  for (; i + 16 <= n; i += 16) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
    const __m128i fl = _mm_unpacklo_epi8(f, zero), fh = _mm_unpackhi_epi8(f, zero);
    const __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
    const __m128i dl = _mm_slli_epi16(_mm_sub_epi16(fl, sl), 1);
    const __m128i dh = _mm_slli_epi16(_mm_sub_epi16(fh, sh), 1);
    const __m128i rl = _mm_add_epi16(sl, _mm_mulhi_epi16(dl, a));
    const __m128i rh = _mm_add_epi16(sh, _mm_mulhi_epi16(dh, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(rl, rh));
  }
#endif
  for (; i < n; ++i)
    dst[i] = static_cast<uint8_t>(second[i] + (((first[i] - second[i]) * alpha) >> 8));
}

struct BlendJob {
  uint8_t* dst;
  const uint8_t* first;
  const uint8_t* second;
  size_t n;
  int alpha;

  static void Part(void* self, int part, int parts) {
    const BlendJob& job = *static_cast<BlendJob*>(self);
    // Part boundaries on 64-byte lines, so no two threads write one cache line.
    const size_t lines = (job.n + 63) / 64;
    const size_t from = std::min(job.n, lines * static_cast<size_t>(part) / static_cast<size_t>(parts) * 64);
    const size_t to = std::min(job.n, lines * static_cast<size_t>(part + 1) / static_cast<size_t>(parts) * 64);
    if (from < to) BlendBytes(job.dst + from, job.first + from, job.second + from, to - from, job.alpha);
  }
};

}  // namespace

void AlphaBlend(FastBitmap24& dst, const FastBitmap24& first, const FastBitmap24& second, int alpha, WorkerPool* pool) {
  alpha = std::clamp(alpha, 0, 255);
  if (dst.Width() == first.Width() && dst.Width() == second.Width() && dst.Height() == first.Height() &&
      dst.Height() == second.Height()) {
    BlendJob job{dst.Data(), first.Data(), second.Data(), dst.ByteCount(), alpha};
    if (pool && job.n >= (size_t{1} << 16)) pool->Run(&BlendJob::Part, &job, pool->Threads() * 4);
    else BlendJob::Part(&job, 0, 1);
    return;
  }
  const int w = std::min({dst.Width(), first.Width(), second.Width()});
  const int h = std::min({dst.Height(), first.Height(), second.Height()});
  for (int y = 0; y < h; ++y) BlendBytes(dst.Row(y), first.Row(y), second.Row(y), static_cast<size_t>(w) * 3, alpha);
}

}  // namespace cv
