// A vertical list over a scroll view that holds rows only for what is visible: as it scrolls, rows that leave the
// viewport are deactivated and kept for reuse, and the data source is asked for the rows that come in. It sits on
// the scroll view's object and lays its rows out in the scroll view's content.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/core/Vector2.h"
#include "engine/ui/RecyclingListCell.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListLayout.h"
#include "engine/ui/ScrollRect.h"

#include <string_view>
#include <vector>

namespace qb::ui {

class RecyclingListView : public Component {
public:
  // Not owned; it must outlive the list's use of it (views set themselves and clear it when destroyed).
  RecyclingListDataSource* dataSource = nullptr;
  float spacing = 0;
  float paddingTop = 0;
  float paddingBottom = 0;
  // Raised on every scroll: the list, the scroll view's normalised position (y: 1 top, 0 bottom), and the offset.
  Signal<RecyclingListView&, Vector2, float> scrollerScrolled;

  // Asks the data source again for the count and sizes and rebuilds the visible rows, at the top or keeping the
  // current scroll position (clamped to the new content).
  void ReloadData();
  void ReloadDataKeepPosition();
  // Scrolls at once so the row of `dataIndex` is at the top (as far as the content allows).
  void JumpToDataIndex(int dataIndex);
  // Destroys every row, visible and recycled, and empties the content.
  void ClearAll();
  // Asks the data source to refill the visible rows in place.
  void RefreshActiveCellViews();

  // A free row of this kind, activated and handed back to the data source; nullptr when none is free.
  RecyclingListCell* GetCellView(std::string_view cellIdentifier);

  int NumberOfCells() const { return static_cast<int>(layout_.Count()); }
  const std::vector<RecyclingListCell*>& ActiveCellViews() const { return active_; }
  int StartDataIndex() const { return active_.empty() ? -1 : active_.front()->dataIndex; }
  int EndDataIndex() const { return active_.empty() ? -1 : active_.back()->dataIndex; }
  ScrollRect& scrollRect();
  float ScrollPosition();
  float NormalizedScrollPosition();

protected:
  void Awake() override;
  void LateUpdate() override;

private:
  void Reload(bool keep);
  void RefreshVisible();
  void Recycle(RecyclingListCell& cell);
  void PlaceCell(RecyclingListCell& cell);

  ScrollRect* scroll_ = nullptr;
  Connection scrolled_;
  RecyclingListLayout layout_;
  std::vector<float> sizes_;
  std::vector<RecyclingListCell*> active_;    // sorted by data index
  std::vector<RecyclingListCell*> recycled_;
  float lastViewport_ = -1;
};

} // namespace qb::ui
