// What a recycling list asks of its data: the number of rows, each row's height, and the row for an index (taken
// from RecyclingListView::GetCellView when one of its kind is free, otherwise made under the list's content).
#pragma once

namespace qb::ui {

class RecyclingListCell;
class RecyclingListView;

class RecyclingListDataSource {
public:
  virtual ~RecyclingListDataSource() = default;
  virtual int GetNumberOfCells(RecyclingListView& list) = 0;
  virtual float GetCellViewSize(RecyclingListView& list, int dataIndex) = 0;
  virtual RecyclingListCell* GetCellView(RecyclingListView& list, int dataIndex, int cellIndex) = 0;
};

} // namespace qb::ui
