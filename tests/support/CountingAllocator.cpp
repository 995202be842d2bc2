// The replaced global allocation functions behind AllocationCount(). Every form of new is replaced, and every form
// of delete with it, so the pairs still match (malloc and free underneath).
#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Both counters are raised in Allocate, which every form of operator new reaches, either directly
// or through AllocateOrThrow. One total covers all threads and the other belongs to the calling
// thread.
std::atomic<std::uint64_t> allocations{0};
// Each thread has its own copy, so a plain increment needs no atomic.
thread_local std::uint64_t threadAllocations = 0;

// Counts the request before trying it, so a failed attempt is counted as well. Returns null on
// failure.
void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  ++threadAllocations;
  // malloc(0) may return null, which AllocateOrThrow would take for exhausted memory.
  if (size == 0) size = 1;
  if (alignment > alignof(std::max_align_t)) {
    // Rounds up to a multiple of the alignment, as C11 asks of aligned_alloc: 100 bytes at 64
    // become 163 / 64 * 64 = 128.
    size = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, size);
  }
  return std::malloc(size);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

} // namespace

// Relaxed order is enough for a bare count; it does not order other memory between threads.
std::uint64_t qb::test::AllocationCount() { return allocations.load(std::memory_order_relaxed); }
std::uint64_t qb::test::ThreadAllocationCount() { return threadAllocations; }

// GCC cannot see that the replaced operators pair malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
// Calls Allocate directly, since an exception leaving a noexcept function would end the program;
// the caller gets null instead.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// The alignment can be ignored, because free accepts memory from aligned_alloc as well as from
// malloc.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
