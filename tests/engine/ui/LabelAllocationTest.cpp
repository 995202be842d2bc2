// Setting a label's text again, once its buffers have grown, allocates nothing: parse, layout and the text buffer
// reuse their storage (a string builder relies on this every frame).
#include "engine/ui/Label.h"
#include "tests/engine/ui/UiTestFixture.h"
#include "tests/support/CountingAllocator.h"

#include <cstdint>
#include <cstdio>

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
  const std::uint64_t before = qb::test::AllocationCount();
  for (int i = 0; i < 1000; ++i) write(10000 + i);
  EXPECT_EQ(qb::test::AllocationCount() - before, 0u);
}

} // namespace
} // namespace qb::ui::test
