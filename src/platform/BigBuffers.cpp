#include "platform/BigBuffers.h"

#include <sys/mman.h>

#include <cstdlib>

namespace cv {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void* AllocateBuffer(size_t bytes) {
  if (bytes < kBigBufferBytes) return ::operator new(bytes);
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
  if (bytes < kBigBufferBytes) ::operator delete(p);
  else std::free(p);
}

}  // namespace cv
