// Counts the heap allocations of a whole program: linking the counting-allocator target replaces every form of the
// global operator new (and the matching deletes). Tests and benchmarks read the count before and after the work
// that must not allocate.
#pragma once

#include <cstdint>

namespace qb::test {

// Allocations made through operator new since the program started; any thread.
std::uint64_t AllocationCount();
// Allocations made by the calling thread since it started (a frame's own, apart from socket and server threads).
std::uint64_t ThreadAllocationCount();

} // namespace qb::test
