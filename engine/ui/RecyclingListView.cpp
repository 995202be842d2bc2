// The recycling list: visible-range tracking, row reuse and the reload and jump operations.
#include "engine/ui/RecyclingListView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace qb::ui {

// Shows a long list with few row objects: rows that leave the viewport are deactivated and kept in
// recycled_, and the data source can take them back through GetCellView. Reload measures the data
// and resizes the content; RefreshVisible then matches active_ to the visible range. Scroll events
// and viewport changes lead to the same RefreshVisible. A row belongs to either active_ or
// recycled_, except while the data source is handing it over.
ScrollRect& RecyclingListView::scrollRect() {
  if (!scroll_) {
    scroll_ = gameObject().GetComponent<ScrollRect>();
    if (!scroll_) scroll_ = &gameObject().AddComponent<ScrollRect>();
  }
  return *scroll_;
}

void RecyclingListView::Awake() {
  scrolled_ = scrollRect().onValueChanged.Connect([this](Vector2 position) {
    // Rows are updated before the event is passed on, so listeners find the list already matching
    // the new offset.
    RefreshVisible();
    scrollerScrolled.Raise(*this, position, ScrollPosition());
  });
}

float RecyclingListView::ScrollPosition() { return scrollRect().scrollOffset(); }
float RecyclingListView::NormalizedScrollPosition() { return scrollRect().verticalNormalizedPosition(); }

void RecyclingListView::ReloadData() { Reload(false); }
void RecyclingListView::ReloadDataKeepPosition() { Reload(true); }

void RecyclingListView::Reload(bool keep) {
  ScrollRect& scroll = scrollRect();
  const float kept = keep ? scroll.scrollOffset() : 0.f;
  // Rows are freed before the refresh below asks for new ones, so the data source can reuse them.
  for (RecyclingListCell* cell : std::vector<RecyclingListCell*>(active_)) Recycle(*cell);
  active_.clear();
  sizes_.clear();
  const int count = dataSource ? std::max(0, dataSource->GetNumberOfCells(*this)) : 0;
  for (int i = 0; i < count; ++i) sizes_.push_back(dataSource->GetCellViewSize(*this, i));
  layout_.Reset(sizes_, spacing, paddingTop, paddingBottom);
  if (RectTransform* content = scroll.content.Get()) {
    // The content hangs from its parent's top edge and follows its width; with both vertical
    // anchors at 1, the size delta's y is the full height.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, layout_.ContentSize()});
  }
  scroll.StopMovement();
  // The kept offset may lie beyond the new content, for instance after rows were removed, so it is
  // clamped to the new range.
  const float offset = layout_.ClampOffset(kept, scroll.viewportHeight());
  if (scroll.scrollOffset() != offset) scroll.SetScrollOffset(offset); // raises the scroll event, which refreshes
  else RefreshVisible();
}

void RecyclingListView::JumpToDataIndex(int dataIndex) {
  // An empty list must stop here, as the clamp below needs an upper bound of at least 0.
  if (layout_.Count() == 0) return;
  ScrollRect& scroll = scrollRect();
  scroll.StopMovement();
  const auto index = static_cast<std::size_t>(std::clamp(dataIndex, 0, NumberOfCells() - 1));
  scroll.SetScrollOffset(layout_.OffsetOfIndex(index, scroll.viewportHeight()));
  RefreshVisible();
}

void RecyclingListView::ClearAll() {
  for (RecyclingListCell* cell : active_) Destroy(cell->gameObject());
  for (RecyclingListCell* cell : recycled_) Destroy(cell->gameObject());
  // Both lists are emptied before the scroll offset is reset, because the scroll event runs
  // RefreshVisible, which must not meet destroyed rows.
  active_.clear();
  recycled_.clear();
  sizes_.clear();
  layout_.Reset(sizes_, spacing, paddingTop, paddingBottom);
  if (RectTransform* content = scrollRect().content.Get()) content->SetSizeDelta({0, 0});
  scrollRect().SetScrollOffset(0);
}

void RecyclingListView::RefreshActiveCellViews() {
  for (RecyclingListCell* cell : active_) cell->RefreshCellView();
}

RecyclingListCell* RecyclingListView::GetCellView(std::string_view cellIdentifier) {
  for (auto it = recycled_.begin(); it != recycled_.end(); ++it) {
    RecyclingListCell* cell = *it;
    if (cell->cellIdentifier != cellIdentifier) continue;
    // The row is now in neither list; RefreshVisible adds it to active_ once the data source
    // returns it. The erase invalidates the iterator, so the loop must not go on.
    recycled_.erase(it);
    cell->gameObject().SetActive(true);
    return cell;
  }
  return nullptr;
}

// Does not remove the row from active_; the caller has to do that.
void RecyclingListView::Recycle(RecyclingListCell& cell) {
  cell.gameObject().SetActive(false);
  cell.dataIndex = -1;
  recycled_.push_back(&cell);
}

// Needs dataIndex set to an index within the current layout, as the lookups are not
// bounds-checked. The y offset is negative because y grows upwards: a start of 18 becomes -18.
void RecyclingListView::PlaceCell(RecyclingListCell& cell) {
  auto* rect = cell.gameObject().GetComponent<RectTransform>();
  if (!rect) rect = &cell.gameObject().AddComponent<RectTransform>();
  const auto index = static_cast<std::size_t>(cell.dataIndex);
  rect->SetAnchors({0, 1}, {1, 1});
  rect->SetPivot({0.5f, 1});
  rect->SetSizeDelta({0, layout_.CellSize(index)});
  rect->SetAnchoredPosition({0, -layout_.CellStart(index)});
}

void RecyclingListView::RefreshVisible() {
  ScrollRect& scroll = scrollRect();
  const float viewport = scroll.viewportHeight();
  lastViewport_ = viewport;
  const RecyclingListLayout::Range range = layout_.Visible(scroll.scrollOffset(), viewport);
  // Rows that left the view go back to the free list.
  for (RecyclingListCell* cell : std::vector<RecyclingListCell*>(active_)) {
    const auto index = static_cast<std::size_t>(cell->dataIndex);
    if (index < range.first || index >= range.end) {
      std::erase(active_, cell);
      Recycle(*cell);
    }
  }
  if (!dataSource) return;
  for (std::size_t i = range.first; i < range.end; ++i) {
    const bool shown = std::any_of(active_.begin(), active_.end(),
                                   [&](const RecyclingListCell* c) { return c->dataIndex == static_cast<int>(i); });
    // A row still in view is left as it is and not filled again; changed data needs
    // RefreshActiveCellViews or a reload.
    if (shown) continue;
    // The cell index passed here is provisional: with rows 3 and 4 active, a new row 2 is given
    // index 2 and becomes 0 after the sort below.
    RecyclingListCell* cell = dataSource->GetCellView(*this, static_cast<int>(i), static_cast<int>(active_.size()));
    if (!cell) {
      log::Warning("ui: the recycling list's data source gave no row for index {}", i);
      // The index stays without a row and is asked for again at the next refresh.
      continue;
    }
    // A data source may return a free row without going through GetCellView; left in recycled_, it
    // could be handed out a second time while on show.
    std::erase(recycled_, cell);
    if (RectTransform* content = scroll.content.Get(); content && cell->gameObject().parent() != &content->gameObject())
      cell->gameObject().SetParent(&content->gameObject());
    cell->dataIndex = static_cast<int>(i);
    if (!cell->gameObject().activeSelf()) cell->gameObject().SetActive(true);
    PlaceCell(*cell);
    active_.push_back(cell);
  }
  std::sort(active_.begin(), active_.end(),
            [](const RecyclingListCell* a, const RecyclingListCell* b) { return a->dataIndex < b->dataIndex; });
  for (std::size_t i = 0; i < active_.size(); ++i) active_[i]->cellIndex = static_cast<int>(i);
}

// Scroll events do not cover a resize, so the height is compared with the one RefreshVisible last
// recorded.
void RecyclingListView::LateUpdate() {
  // The viewport can change size (a resized panel): show what it now covers.
  if (scrollRect().viewportHeight() != lastViewport_) RefreshVisible();
}

} // namespace qb::ui
