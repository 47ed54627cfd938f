// Storage for large pixel and table buffers. A buffer of several megabytes is placed on
// 2 MB boundaries and the kernel is asked to back it with huge pages: filling a fresh
// 4K frame (33 MB) then takes some sixteen page faults instead of eight thousand, which
// decides how soon the show's first frame appears, most of all on virtual machines where a
// page fault is expensive. Small buffers come from the ordinary heap.
#pragma once

#include <cstddef>
#include <new>

namespace cv {

// Bytes from which a buffer is placed for huge pages.
inline constexpr size_t kBigBufferBytes = size_t{4} << 20;

// Memory for bytes (any size; 0 gives a valid pointer). Throws std::bad_alloc.
void* AllocateBuffer(size_t bytes);
// Frees what AllocateBuffer(bytes) returned, with the same byte count. The big buffer freed
// last stays backed until the next big allocation, which takes it when it asks for the same
// byte count (the show's pictures at the screen's size follow one another) and frees it
// otherwise.
void FreeBuffer(void* p, size_t bytes) noexcept;
// The bytes of the big buffer kept for reuse (0 when none is).
size_t KeptBufferBytes();

// Asks the kernel to back the whole pages inside [p, p + bytes) with memory now, in one call,
// instead of one page fault at a time when they are first written: for a large mapping made
// elsewhere (a window system's shared image). Does nothing where the kernel cannot.
void PrepareForWriting(void* p, size_t bytes) noexcept;

// A standard allocator over AllocateBuffer, for std::vector.
template <class T>
struct BigBufferAllocator {
  using value_type = T;
  BigBufferAllocator() = default;
  template <class U>
  BigBufferAllocator(const BigBufferAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBuffer(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeBuffer(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BigBufferAllocator<U>&) const noexcept { return true; }
};

}  // namespace cv
