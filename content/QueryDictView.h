// The workshop's browse page of shared dictionaries (with their words, as the cloud pages them in: the store's
// QueryDicts), three names to a row and filtered by category; 1.5 s after opening and after a scroll to the end
// (at most one request per 3 s) the next page is fetched. A name opens the detail page: the words, and a report
// field unless the dictionary is the player's own. Reports go out at most once per 300 s (the time kept under
// "lastReportWDKey"). Main thread only.
#pragma once

#include "content/DictList.h"
#include "content/WordShopContainer.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class WorkShopView;

class WordDictDetailView final : public DictList {
public:
  static constexpr float kRowHeight = 100;
  static constexpr float kToastSeconds = 2.0f;
  static inline const std::string lastReportWDKey = "lastReportWDKey";
  static inline std::int64_t LastReportDate = 0; // whole seconds since 1970 UTC

  Handle<ui::Label> DictName;
  Handle<ui::InputField> InputField;
  Handle<ui::Button> ReportBt;
  std::vector<std::string> words;

  static WordDictDetailView& Build(GameObject& window);

  void Open(const std::string& dict, const UploadWordDictInfo& wdi);
  void Close();
  void OnReport();

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

protected:
  void Awake() override;
};

class QueryDictView final : public SharedDictList {
public:
  WordDictDetailView* DictDetailView = nullptr;

  QueryDictView() : SharedDictList(WordShopContainer::queryTimestamp, 0) {}
  static QueryDictView& Build(GameObject& window, WorkShopView& shell);

  void Open();
  void Close();
  void OnDpSelect();
  void OnWordClicked(int index);

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

protected:
  void Awake() override;
  void ShowPage() override;
};

} // namespace qb
