// The editor's word grid: one of the store's editing lists (Index 0 the create tab's, 1 the fix tab's), three
// words to a row, each with a delete button calling DelCallBack with the word's index.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListView.h"

#include <functional>
#include <string>
#include <vector>

namespace qb {

class WordDictView final : public Component, public ui::RecyclingListDataSource {
public:
  static constexpr float kRowHeight = 100;

  Handle<ui::RecyclingListView> scroller;
  int Index = 0;
  std::function<void(int)> DelCallBack;

  // The grid on `parent`, its top `top` below the parent's and `height` tall.
  static WordDictView& Build(GameObject& parent, float top, float height);

  void Refresh();
  // The list shown; null while the store has none.
  const std::vector<std::string>* Words() const;

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;
};

} // namespace qb
