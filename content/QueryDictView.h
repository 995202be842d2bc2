// The workshop's browse page of shared dictionaries (with their words, as the cloud pages them in: the store's
// QueryDicts), three names to a row and filtered by category; 1.5 s after opening and after a scroll to the end
// (at most one request per 3 s) the next page is fetched. A name opens the detail page: the words, and a report
// field unless the dictionary is the player's own. Reports go out at most once per 300 s (the time kept under
// "lastReportWDKey"). Main thread only.
#pragma once

#include "content/WordShopContainer.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class WorkShopView;

class WordDictDetailView final : public Component, public ui::RecyclingListDataSource {
public:
  static constexpr float kRowHeight = 100;
  static constexpr float kToastSeconds = 2.0f;
  static inline const std::string lastReportWDKey = "lastReportWDKey";
  static inline std::int64_t LastReportDate = 0; // whole seconds since 1970 UTC

  Handle<ui::RecyclingListView> scroller;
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

private:
  std::vector<Connection> links_;
};

class QueryDictView final : public Component, public ui::RecyclingListDataSource {
public:
  static constexpr float kRowHeight = 100;
  static constexpr double kRequestGap = 3.0;
  static constexpr double kFetchDelay = 1.5;

  Handle<ui::RecyclingListView> scroller;
  std::string currentType = WordShopContainer::DefaltAllKey;
  Handle<ui::Dropdown> dp;
  GameObject* stats = nullptr;
  WordDictDetailView* DictDetailView = nullptr;
  GameObject* NonData = nullptr;
  double QueryMoreFlag = 0; // real-time second of the pending fetch request; 0 when none

  static QueryDictView& Build(GameObject& window, WorkShopView& shell);

  void Open();
  void Close();
  void OnDpSelect();
  void OnWordClicked(int index);
  void ScrollerScrolledDelegate(float normalizedY);
  const std::vector<std::string>& Options() const { return options_; }

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  Routine FetchMore();
  void SetOptions(std::vector<std::string> options);
  void Reload();

  std::vector<std::string> options_;
  std::vector<Connection> links_;
  Connection scrollLink_;
};

} // namespace qb
