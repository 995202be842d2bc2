// The workshop's list of local dictionaries: one row each with its name, and edit, upload and delete buttons (the
// last two hidden when the list was opened from the editor's fix tab to choose a dictionary). A delete asks
// nothing. Rows address their dictionary as a record, so two categories' dictionaries of one name stay apart.
#pragma once

#include "content/DictList.h"
#include "content/WordShopContainer.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListCell.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListView.h"

#include <functional>
#include <vector>

namespace qb {

class WorkShopView;

class LocalDictNodeView final : public ui::RecyclingListCell {
public:
  using Action = std::function<void(const WordShopContainer::DictPtr&)>;
  WordShopContainer::DictPtr WordDictInfo;
  Handle<ui::Label> dictText, infoText;
  Handle<ui::Button> editBt, uploadBt, delBt;
  Action editCallBack, delCallBack, upCallBack;

  static LocalDictNodeView& Build(GameObject& content, float width);
  void SetData(WordShopContainer::DictPtr dict, Action edit, Action del, Action upload, bool fromFix);

private:
  std::vector<Connection> clicks_;
};

class LocalDictView final : public DictList {
public:
  static constexpr float kRowHeight = 130;

  WorkShopView* workShopView = nullptr;
  bool OpenViaFixDict = false;

  static LocalDictView& Build(GameObject& window, WorkShopView& shell);

  void Open(bool fix);
  void Close();
  void OnDeleteDict(const WordShopContainer::DictPtr& dict);

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

protected:
  void Awake() override;
};

} // namespace qb
