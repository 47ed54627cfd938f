#include "platform/BigBuffers.h"

#include <sys/mman.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace cv {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// The big buffer freed last, kept backed for the next allocation of its very size: the show's
// next picture at the screen's size then takes the pages of the one before it instead of
// faulting in (and the kernel clearing) 33 MB at 4K. At most one is kept, and it is let go
// before any other big allocation, so it never adds to a peak.
struct Kept {
  std::mutex lock;
  void* p = nullptr;
  size_t bytes = 0;
};

Kept& KeptBuffer() {
  static Kept* kept = new Kept;  // never destroyed: buffers are freed during static destruction
  return *kept;
}

}  // namespace

size_t KeptBufferBytes() {
  Kept& kept = KeptBuffer();
  std::lock_guard<std::mutex> hold(kept.lock);
  return kept.p ? kept.bytes : 0;
}

void* AllocateBuffer(size_t bytes) {
  if (bytes < kBigBufferBytes) return ::operator new(bytes);
  {
    Kept& kept = KeptBuffer();
    void* old = nullptr;
    {
      std::lock_guard<std::mutex> hold(kept.lock);
      if (kept.p && kept.bytes == bytes) return std::exchange(kept.p, nullptr);
      old = std::exchange(kept.p, nullptr);
    }
    std::free(old);
  }
  void* p = nullptr;
  // posix_memalign, not aligned_alloc: the size need not be a whole number of huge pages.
  if (posix_memalign(&p, kHugePage, bytes) != 0) throw std::bad_alloc();
  // Only the whole huge pages inside the buffer: the tail keeps small pages, so the resident
  // size is what the buffer holds and no more. Refused advice (no huge pages configured)
  // leaves ordinary pages.
  madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
  return p;
}

void FreeBuffer(void* p, size_t bytes) noexcept {
  if (bytes < kBigBufferBytes) {
    ::operator delete(p);
    return;
  }
  if (!p) return;
  Kept& kept = KeptBuffer();
  void* old = nullptr;
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    old = std::exchange(kept.p, p);
    kept.bytes = bytes;
  }
  std::free(old);
}

void PrepareForWriting(void* p, size_t bytes) noexcept {
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it
#endif
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (!p || pageSize <= 0) return;
  const uintptr_t page = static_cast<uintptr_t>(pageSize);
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace cv
