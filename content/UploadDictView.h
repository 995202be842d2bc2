// The workshop's page of my uploads: each row the dictionary's name, its review state with an icon and, for every
// state but pending, the reason of a refusal in a taller row; a download button copies it back into the local
// dictionaries. The cloud is asked only while the store's SyncUploadFlag is clear (the first opening in a run and
// after each successful upload). Main thread only.
#pragma once

#include "content/DictList.h"
#include "content/WordShopContainer.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListCell.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListView.h"

#include <functional>
#include <vector>

namespace qb {

class WorkShopView;

class UploadDictNodeView final : public ui::RecyclingListCell {
public:
  using Action = std::function<void(const UploadWordDictInfo&)>;
  UploadWordDictInfo WordDictInfo;
  Handle<ui::Label> dictText, statusText, msg; // msg only in the taller row
  Handle<ui::Image> im;
  Action cb;

  // A row; `withReason`: the taller one with the reason line.
  static UploadDictNodeView& Build(GameObject& content, float width, bool withReason);
  void SetData(const UploadWordDictInfo& wdi, const std::map<std::string, std::int32_t>& passExtraStatus,
               Action callback);
  void OnDownloadButtonClicked();

private:
  std::vector<Connection> clicks_;
};

class UploadDictView final : public DictList {
public:
  static constexpr float kRowHeight = 138;
  static constexpr float kBlockRowHeight = 205;

  WorkShopView* workShopView = nullptr;

  static UploadDictView& Build(GameObject& window, WorkShopView& shell);

  void Open();
  void Close();

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

private:
  Routine Fetch();
};

} // namespace qb
