// The recycling list view: rows only for what is visible, reuse, reload, jump, scroll events, remove all.
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiTestFixture.h"

#include <vector>

namespace qb::ui::test {
namespace {

class Rows : public RecyclingListDataSource {
public:
  int count = 1000;
  int created = 0;
  std::vector<int> asked;
  int GetNumberOfCells(RecyclingListView&) override { return count; }
  float GetCellViewSize(RecyclingListView&, int) override { return 100; }
  RecyclingListCell* GetCellView(RecyclingListView& list, int dataIndex, int) override {
    asked.push_back(dataIndex);
    if (RecyclingListCell* free = list.GetCellView("row")) return free;
    ++created;
    GameObject& object = list.scrollRect().content->gameObject().CreateChild("Row");
    auto& cell = object.AddComponent<RecyclingListCell>();
    cell.cellIdentifier = "row";
    return &cell;
  }
};

class RecyclingList : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // A 450-unit viewport (the scroll view's 12-unit inset on each side).
    ScrollRect& scroll = UiFactory::CreateScrollView(*canvas, "List", {0.5f, 0.5f}, {}, {600, 474});
    list = &scroll.gameObject().AddComponent<RecyclingListView>();
    list->dataSource = &rows;
    scrolled = list->scrollerScrolled.Connect([this](RecyclingListView&, Vector2 p, float) { positions.push_back(p.y); });
    driver.Step();
    list->ReloadData();
  }

  std::vector<int> Visible() const {
    std::vector<int> indices;
    for (const RecyclingListCell* cell : list->ActiveCellViews()) indices.push_back(cell->dataIndex);
    return indices;
  }

  Rows rows;
  RecyclingListView* list = nullptr;
  Connection scrolled;
  std::vector<float> positions;
};

TEST_F(RecyclingList, CreatesRowsOnlyForWhatIsVisibleAndReusesThem) {
  EXPECT_EQ(Visible(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(rows.created, 5);
  list->scrollRect().SetScrollOffset(1000);
  EXPECT_EQ(Visible(), (std::vector<int>{10, 11, 12, 13, 14}));
  EXPECT_EQ(rows.created, 5) << "rows that scrolled away are reused";
  list->scrollRect().SetScrollOffset(1060);
  EXPECT_EQ(Visible(), (std::vector<int>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(rows.created, 6);
  // A visible row sits at its place: row 11 starts 1100 below the content's top.
  const RectF row = list->ActiveCellViews()[1]->gameObject().GetComponent<RectTransform>()->ScreenRect();
  const RectF viewport = list->scrollRect().viewport->ScreenRect();
  EXPECT_FLOAT_EQ(row.y - viewport.y, 1100 - 1060);
  EXPECT_FLOAT_EQ(row.height, 100);
}

TEST_F(RecyclingList, ReloadJumpScrollEventsAndRemoveAll) {
  list->JumpToDataIndex(500);
  EXPECT_EQ(list->StartDataIndex(), 500);
  ASSERT_FALSE(positions.empty());
  EXPECT_NEAR(positions.back(), 1 - 50000.f / (100000.f - 450.f), 1e-5);

  rows.count = 800;
  list->ReloadDataKeepPosition();
  EXPECT_EQ(list->StartDataIndex(), 500);
  list->ReloadData();
  EXPECT_EQ(list->StartDataIndex(), 0);
  EXPECT_FLOAT_EQ(list->scrollRect().verticalNormalizedPosition(), 1);

  // Jumping past the end shows the last page.
  list->JumpToDataIndex(5000);
  EXPECT_EQ(list->EndDataIndex(), 799);
  EXPECT_NEAR(list->scrollRect().verticalNormalizedPosition(), 0, 1e-6);

  list->ClearAll();
  driver.Step();
  EXPECT_TRUE(list->ActiveCellViews().empty());
  EXPECT_EQ(list->scrollRect().content->gameObject().childCount(), 0u);
}

} // namespace
} // namespace qb::ui::test

namespace qb::ui::test {
namespace {

TEST_F(RecyclingList, DraggingScrollsTheListWithinItsEnds) {
  // The list's viewport spans canvas y 735 ... 1185 (y down); drag a row upwards by 300.
  Pointer(PointerPhase::Down, {540, 1100});
  Pointer(PointerPhase::Move, {540, 1000});
  Pointer(PointerPhase::Move, {540, 800});
  Pointer(PointerPhase::Up, {540, 800});
  driver.Step();
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 300);
  EXPECT_EQ(list->StartDataIndex(), 3);
  // Dragging down past the top stops at the top; the wheel scrolls too.
  Pointer(PointerPhase::Down, {540, 800});
  Pointer(PointerPhase::Move, {540, 1180});
  Pointer(PointerPhase::Up, {540, 1180});
  driver.Step(30);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 0);
  driver->System<InputQueue>().Push(WheelEvent{{540, 960}, -2});
  driver.Step();
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 180);

  // A drag spread over frames flings on after the release, slows down and stops.
  Pointer(PointerPhase::Down, {540, 1100});
  driver.Step();
  for (int i = 1; i <= 6; ++i) {
    Pointer(PointerPhase::Move, {540, 1100 - 30.f * static_cast<float>(i)});
    driver.Step();
  }
  Pointer(PointerPhase::Up, {540, 920});
  driver.Step();
  const float released = list->ScrollPosition();
  driver.Step(300);
  const float settled = list->ScrollPosition();
  EXPECT_GT(settled, released + 100);
  driver.Step(10);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), settled);
}

} // namespace
} // namespace qb::ui::test
