// Setting a label's text again, once its buffers have grown, allocates nothing: parse, layout and the text buffer
// reuse their storage (a string builder relies on this every frame).
#include "engine/ui/Label.h"
#include "tests/engine/ui/UiTestFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// Counts every allocation of this test program: every form of operator new is replaced, and every form of delete
// with it, so the pairs still match.
namespace {
void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (alignment > alignof(std::max_align_t)) {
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

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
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
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace qb::ui::test {
namespace {

class LabelAllocations : public UiTest {};

TEST_F(LabelAllocations, SettingTextFromACharRangeDoesNotAllocateOnceWarm) {
  GameObject& box = UiFactory::CreateObject(*canvas, "Box", {0.5f, 0.5f}, {}, {600, 200});
  Label& label = UiFactory::CreateLabel(box, "Text", "", 40, Color::Black());
  char buffer[64];
  auto write = [&](int n) {
    const int length = std::snprintf(buffer, sizeof buffer, "<color=#FF7A59>%d</color> 分 <size=50>第%d名</size>", n,
                                     n % 12);
    label.SetCharArray(buffer, sizeof buffer, 0, static_cast<std::size_t>(length));
    label.layout();
  };
  for (int i = 0; i < 24; ++i) write(90000 + i);  // warm up the buffers with the longest texts
  const long before = allocations.load();
  for (int i = 0; i < 1000; ++i) write(10000 + i);
  EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace qb::ui::test
