// The widget gallery's recycling list: 200 players with their scores, rows made on demand and reused.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/RecyclingListDataSource.h"

namespace qb::app {

class GalleryList : public Component, public ui::RecyclingListDataSource {
public:
  int count = 200;
  // Rows made so far (the rest were reused).
  int createdRows = 0;

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;
};

} // namespace qb::app
